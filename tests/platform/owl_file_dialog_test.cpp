/*
 * Runs the save dialog against scripted answers and checks both directions of its data exchange:
 * what the dialog is asked to show, and what it writes back into TData. RunSave installs a script
 * that records the request and returns either a path or a cancellation, then executes the dialog.
 * The same TData goes in and comes out, so a test can run it twice and see what the first run
 * left.
 */
#include "platform/owl/file_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/message_box.h"
#include "platform/win32/ui_script.h"

namespace {

using platform::FileDialogAnswer;
using platform::FileDialogRequest;
using platform::UiKind;

constexpr DWORD kExportFlags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING;

// Runs the save dialog over data, answered with path (nullopt: cancelled); what the script
// was asked comes back in asked.
int RunSave(TOpenSaveDialog::TData& data, std::optional<std::u16string> path,
            FileDialogRequest* asked = nullptr, LPCWSTR title = nullptr) {
  platform::UiScript script;
  script.fileDialog = [&](UiKind kind,
                          const FileDialogRequest& request) -> std::optional<FileDialogAnswer> {
    EXPECT_EQ(kind, UiKind::kSaveFileDialog);
    if (asked) *asked = request;
    if (!path) return std::nullopt;
    return FileDialogAnswer{*path, 0};
  };
  // Has to stay alive until Execute returns, since the script's callback is called from within it.
  platform::ScopedUiScript scoped(script);
  return TFileSaveDialog(nullptr, data, title).Execute();
}

TEST(OwlFileSaveDialog, AsksWhatItsDataSaysAndAnswersThePathChosen) {
  // The filter string is a list of name and pattern pairs split by bars, so its four fields make
  // two filters.
  TOpenSaveDialog::TData data(kExportFlags, u"Nex Files (*.nex)|*.nex|All Files (*.*)|*.*|",
                              u"/tmp", u"nex");
  FileDialogRequest asked;
  ASSERT_EQ(RunSave(data, u"/tmp/spikes", &asked, u"Export to NeuroExplorer"), IDOK);
  EXPECT_EQ(asked.title, u"Export to NeuroExplorer");
  ASSERT_EQ(asked.filters.size(), 2u);
  EXPECT_EQ(asked.filters[0].name, u"Nex Files (*.nex)");
  EXPECT_EQ(asked.filters[0].pattern, u"*.nex");
  EXPECT_EQ(asked.filters[1].pattern, u"*.*");
  EXPECT_EQ(asked.defaultExt, u"nex");
  EXPECT_EQ(asked.initialDir, u"/tmp");
  EXPECT_EQ(asked.flags, kExportFlags);
  EXPECT_EQ(asked.owner, nullptr);
  EXPECT_EQ(data.FileName, u"/tmp/spikes.nex") << "the default extension added";
  EXPECT_EQ(data.Error, 0u);
  // The name has the default extension, so the flags come back unchanged. The next run uses the
  // same data and gains one more bit.
  EXPECT_EQ(data.Flags, kExportFlags);

  // Another extension than the default one: the name stays, and the dialog's flags say so.
  ASSERT_EQ(RunSave(data, u"/tmp/spikes.txt"), IDOK);
  EXPECT_EQ(data.FileName, u"/tmp/spikes.txt");
  EXPECT_TRUE(data.Flags & OFN_EXTENSIONDIFFERENT);
}

TEST(OwlFileSaveDialog, FiltersWithOrWithoutTheLastBarAndNoFilterAtAll) {
  struct Case {
    const char* what;
    LPCWSTR filter;
    size_t filters;
  } cases[] = {
      {"trailing bar", u"Nex Files (*.nex)|*.nex|", 1},
      {"no trailing bar", u"Nex Files (*.nex)|*.nex", 1},
      {"empty", u"", 0},
      {"null", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOpenSaveDialog::TData data(0, c.filter);
    // Null and a filter without any pairs are treated alike: the system gets no filter at all, not
    // an empty list.
    EXPECT_EQ(data.SystemFilter() == nullptr, c.filters == 0);
    FileDialogRequest asked;
    ASSERT_EQ(RunSave(data, u"/tmp/a.nex", &asked), IDOK);
    EXPECT_EQ(asked.filters.size(), c.filters);
    EXPECT_EQ(asked.title, u"Save As") << "no title of its own";
  }
}

TEST(OwlFileSaveDialog, ACancelOrARefusalKeepsTheNameAndTellsWhich) {
  TOpenSaveDialog::TData data(kExportFlags, u"Nex Files (*.nex)|*.nex|", nullptr, u"nex");
  data.FileName = u"before.nex";
  FileDialogRequest asked;
  EXPECT_EQ(RunSave(data, std::nullopt, &asked), IDCANCEL);
  EXPECT_EQ(asked.initialFile, u"before.nex");
  EXPECT_EQ(data.FileName, u"before.nex");
  // Cancelling and failing both return IDCANCEL, so Error is what separates them; 0 means that the
  // user cancelled.
  EXPECT_EQ(data.Error, 0u) << "cancelled, not refused";

  // A path longer than the data allows is refused by the dialog.
  TOpenSaveDialog::TData small(0, nullptr, nullptr, nullptr, 0, 8);
  small.FileName = u"a-name-longer-than-eight";
  EXPECT_EQ(RunSave(small, u"/tmp/far-too-long.nex", &asked), IDCANCEL);
  EXPECT_EQ(asked.initialFile, u"a-name-") << "cut to the buffer";
  EXPECT_EQ(small.Error, FNERR_BUFFERTOOSMALL);
  // Only the copy handed to the dialog was cut to a-name-; the caller's own string keeps its full
  // length after a refusal.
  EXPECT_EQ(small.FileName, u"a-name-longer-than-eight");
}

}  // namespace
