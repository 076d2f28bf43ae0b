// The window library's save-file dialog: TOpenSaveDialog::TData carries what the dialog is
// asked (flags, the filter in the library's "name|pattern|..." form, the initial directory,
// the default extension) and what it answers (the file chosen, the filter used, the reason a
// refusal gave); TFileSaveDialog runs the system's save dialog (GetSaveFileNameW, answered by
// the UI script) over it.
//
//   TOpenSaveDialog::TData data(OFN_HIDEREADONLY, u"Nex Files (*.nex)|*.nex", nullptr, u"nex");
//   if (TFileSaveDialog(parent, data, u"Export").Execute() == IDOK) Write(data.FileName);
#pragma once

#include <cstdint>
#include <string>

#include "platform/owl/window.h"
#include "platform/win32/ui_script.h"

class TOpenSaveDialog {
 public:
  class TData {
   public:
    // A file name that does not fit maxPath units (terminator included) is refused by the
    // dialog; 0 takes kDefaultMaxPath, as long as a Linux path may be.
    static constexpr int kDefaultMaxPath = 4096;

    explicit TData(uint32_t flags = 0, LPCWSTR filter = nullptr, LPCWSTR initialDir = nullptr,
                   LPCWSTR defExt = nullptr, int filterIndex = 0, int maxPath = 0);

    // SetFilter(): "name|pattern|name|pattern" (a trailing '|' may be left off); null or empty
    // for none. Kept with each '|' turned into the NUL the system's dialog expects.
    void SetFilter(LPCWSTR filter);
    // The filter as the system's dialog takes it: pairs of NUL-terminated texts, then an
    // empty one; null when there is no filter.
    LPCWSTR SystemFilter() const { return Filter.empty() ? nullptr : Filter.c_str(); }

    uint32_t Flags;           // the OFN_ flags; the dialog's own answer replaces them after OK
    uint32_t Error = 0;       // CommDlgExtendedError after a refusal, 0 after OK or a cancel
    std::u16string FileName;  // in: the initial file name; out: the path chosen
    std::u16string Filter;    // NUL-separated, see SystemFilter
    int FilterIndex;          // 1-based; 0 for the first
    std::u16string InitialDir;
    std::u16string DefExt;  // without the dot
    int MaxPath;
  };

 protected:
  TOpenSaveDialog(TWindow* parent, TData& data, LPCWSTR title);
  virtual ~TOpenSaveDialog() = default;
  TOpenSaveDialog(const TOpenSaveDialog&) = delete;
  TOpenSaveDialog& operator=(const TOpenSaveDialog&) = delete;

  // Run(): the system's dialog of that kind over the data; IDOK with the data's answer filled
  // in, IDCANCEL when cancelled or refused (Error tells which).
  int Run(BOOL (*dialog)(OPENFILENAMEW*));

 private:
  TWindow* parent_;
  TData& data_;
  std::u16string title_;
  bool hasTitle_;
};

// TFileSaveDialog: the save dialog. The data is the caller's and must outlive the dialog.
class TFileSaveDialog : public TOpenSaveDialog {
 public:
  // title: null for the system's own ("Save As").
  TFileSaveDialog(TWindow* parent, TData& data, LPCWSTR title = nullptr);

  // Execute(): IDOK with data.FileName the path chosen, else IDCANCEL.
  int Execute();
};
