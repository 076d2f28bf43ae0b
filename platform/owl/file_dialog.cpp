/*
 * Fills an OPENFILENAMEW from the caller's TData, runs the system dialog passed in as a function
 * pointer and writes the answer back into the same TData. The structure points into TData's own
 * strings and a local buffer, so those strings must not change while the dialog runs. After
 * IDCANCEL only Error has been written.
 */
#include "platform/owl/file_dialog.h"

#include <algorithm>
#include <vector>

#include "platform/win32/message_box.h"

TOpenSaveDialog::TData::TData(uint32_t flags, LPCWSTR filter, LPCWSTR initialDir, LPCWSTR defExt,
                              int filterIndex, int maxPath)
    : Flags(flags),
      FilterIndex(filterIndex),
      InitialDir(initialDir ? initialDir : u""),
      DefExt(defExt ? defExt : u""),
      MaxPath(maxPath > 0 ? maxPath : kDefaultMaxPath) {
  SetFilter(filter);
}

void TOpenSaveDialog::TData::SetFilter(LPCWSTR filter) {
  Filter.clear();
  if (!filter || !*filter) return;
  Filter = filter;
  std::replace(Filter.begin(), Filter.end(), u'|', u'\0');
  // Ends in two NULs whether or not the text ended in a bar.
  if (Filter.back() != u'\0') Filter.push_back(u'\0');
  // Both "a|*.a" and "a|*.a|" end up as a, NUL, *.a, NUL, NUL.
  Filter.push_back(u'\0');
}

TOpenSaveDialog::TOpenSaveDialog(TWindow* parent, TData& data, LPCWSTR title)
    : parent_(parent), data_(data), title_(title ? title : u""), hasTitle_(title != nullptr) {}

int TOpenSaveDialog::Run(BOOL (*dialog)(OPENFILENAMEW*)) {
  // The name buffer: as long as MaxPath, holding the initial name (cut to fit).
  std::vector<char16_t> file(static_cast<size_t>(std::max(data_.MaxPath, 1)), u'\0');
  // The last unit stays NUL as the terminator: a MaxPath of 10 takes at most 9 units of the name.
  const size_t initial = std::min(data_.FileName.size(), file.size() - 1);
  std::copy_n(data_.FileName.begin(), initial, file.begin());

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = parent_ ? parent_->GetHandle() : nullptr;
  ofn.lpstrFilter = data_.SystemFilter();
  ofn.nFilterIndex = static_cast<DWORD>(std::max(data_.FilterIndex, 0));
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = data_.InitialDir.empty() ? nullptr : data_.InitialDir.c_str();
  // A null title leaves the choice to the system, while an empty one is passed on as given.
  ofn.lpstrTitle = hasTitle_ ? title_.c_str() : nullptr;
  ofn.Flags = data_.Flags;
  ofn.lpstrDefExt = data_.DefExt.empty() ? nullptr : data_.DefExt.c_str();

  if (!dialog(&ofn)) {
    data_.Error = CommDlgExtendedError();
    return IDCANCEL;
  }
  data_.Error = 0;
  data_.Flags = ofn.Flags;
  data_.FilterIndex = static_cast<int>(ofn.nFilterIndex);
  // Stops at the first NUL, as the whole buffer would carry its padding into the name.
  data_.FileName.assign(file.data(), std::find(file.begin(), file.end(), u'\0') - file.begin());
  return IDOK;
}

TFileSaveDialog::TFileSaveDialog(TWindow* parent, TData& data, LPCWSTR title)
    : TOpenSaveDialog(parent, data, title) {}

int TFileSaveDialog::Execute() { return Run(&GetSaveFileNameW); }
