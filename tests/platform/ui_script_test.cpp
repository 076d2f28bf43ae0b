/*
 * Runs the modal parts of the user interface, message boxes, popup menus and file dialogs, without
 * anyone to click on them. A UiScript holds one optional answering function for each kind, and a
 * ScopedUiScript installs it for a scope. An answer counts only if the real control could have
 * given it; otherwise a default or a cancellation takes its place. Each request is recorded with
 * its final answer. Script and records are shared by the whole process, so the fixtures clear both
 * around each test.
 */
#include "platform/win32/ui_script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/com/codepage.h"
#include "platform/win32/message_box.h"
#include "tests/platform/window_test_support.h"

namespace {

using platform::FileDialogAnswer;
using platform::FileDialogRequest;
using platform::PopupMenuAnswer;
using platform::PopupMenuItem;
using platform::PopupMenuRequest;
using platform::UiKind;
using platform::UiRecord;
using platform::UiScript;
using window_testing::WindowTest;

// Sets the message-box answer alone; menus and file dialogs shown under this script go unanswered
// and count as cancelled.
UiScript MessageBoxScript(std::function<int(const platform::MessageBoxRequest&)> answer) {
  UiScript script;
  script.messageBox = std::move(answer);
  return script;
}

UiScript MenuScript(std::function<PopupMenuAnswer(const PopupMenuRequest&)> answer) {
  UiScript script;
  script.popupMenu = std::move(answer);
  return script;
}

PopupMenuItem Item(UINT id, std::u16string text, bool grayed = false) {
  PopupMenuItem item;
  item.id = id;
  item.text = std::move(text);
  item.grayed = grayed;
  return item;
}

// Clears script and records on both sides of a test, so that the exact record counts checked below
// hold in any test order. The base fixture is set up first and torn down last.
class UiScriptTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    platform::ClearUiScript();
    platform::ClearUiRecords();
  }
  void TearDown() override {
    platform::ClearUiScript();
    platform::ClearUiRecords();
    WindowTest::TearDown();
  }
};

TEST_F(UiScriptTest, MessageBoxesAskTheScriptForButtonsTheyHave) {
  struct Case {
    const char* name;
    UINT type;
    int scripted;
    int answer;
  };
  // A scripted answer of 0, or one for a button the box does not have, gives the default button.
  // With MB_OKCANCEL | MB_DEFBUTTON2 that is the second button, hence IDCANCEL.
  const Case kCases[] = {
      {"scripted No", MB_YESNO, IDNO, IDNO},
      {"scripted Cancel", MB_YESNOCANCEL | MB_DEFBUTTON2, IDCANCEL, IDCANCEL},
      {"0: the default button", MB_OKCANCEL | MB_DEFBUTTON2, 0, IDCANCEL},
      {"a button the box lacks: the default", MB_OK, IDNO, IDOK},
      {"unknown button set: OK alone", 0xE, IDYES, IDOK},
  };
  std::vector<platform::MessageBoxRequest> asked;
  platform::ScopedUiScript script(MessageBoxScript([&](const platform::MessageBoxRequest& r) {
    asked.push_back(r);
    for (const Case& c : kCases) {
      // The case is found by its type, so each row needs a type of its own; a repeated one would
      // get the first row's answer.
      if (r.type == c.type) return c.scripted;
    }
    return 0;
  }));
  for (const Case& c : kCases) EXPECT_EQ(MessageBoxW(nullptr, u"Replace?", u"Neuvane", c.type), c.answer) << c.name;
  ASSERT_EQ(asked.size(), std::size(kCases));
  EXPECT_EQ(asked[0].text, u"Replace?");
  const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
  ASSERT_EQ(boxes.size(), std::size(kCases));
  // The record holds the answer the caller received, not the scripted one: the fourth box stores
  // IDOK although the script said IDNO.
  for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i].answer, kCases[i].answer) << kCases[i].name;
  // Clearing the boxes leaves the other records.
  platform::ScriptPopupMenuChoice(PopupMenuRequest{});
  platform::ClearMessageBoxRecords();
  ASSERT_EQ(platform::UiRecords().size(), 1u);
  EXPECT_EQ(platform::UiRecords()[0].kind, UiKind::kPopupMenu);
}

TEST_F(UiScriptTest, PopupMenusReturnOnlyCommandsThatCanBeChosen) {
  // The menu has one item of each sort: plain commands, a separator, a grayed command (300) and a
  // submenu that holds 401. The submenu's own item has id 0 and so is no command.
  PopupMenuRequest request;
  request.point = {300, 200};
  PopupMenuItem separator;
  separator.separator = true;
  PopupMenuItem more = Item(0, u"More");
  more.submenu = {Item(401, u"Deep")};
  request.items = {Item(117, u"0"), separator, Item(222, u"Set Bin Size..."), Item(300, u"Off", true), more};
  EXPECT_EQ(platform::ScriptPopupMenuChoice(request), 0u);  // no script: cancelled
  struct Case {
    UINT scripted;
    UINT answer;
  };
  // Commands are searched in submenus as well, so 401 is accepted. The grayed 300 and the absent
  // 999 become 0, which also stands for a cancelled menu.
  const Case kCases[] = {{222, 222}, {401, 401}, {300, 0}, {0, 0}, {999, 0}};
  for (const Case& c : kCases) {
    platform::ScopedUiScript script(MenuScript([&](const PopupMenuRequest&) {
      PopupMenuAnswer answer;
      answer.command = c.scripted;
      return answer;
    }));
    EXPECT_EQ(platform::ScriptPopupMenuChoice(request), c.answer) << c.scripted;
  }
  const std::vector<UiRecord> records = platform::UiRecords();
  // One record comes from the call without a script and five from the cases, so case i is at index
  // i + 1: records[3] is the grayed 300, stored as 0.
  ASSERT_EQ(records.size(), 1 + std::size(kCases));
  EXPECT_EQ(records[0].popupMenu.items[2].text, u"Set Bin Size...");
  EXPECT_EQ(records[0].popupMenu.point, (POINT{300, 200}));
  EXPECT_EQ(records[1].answer, 222);
  EXPECT_EQ(records[3].answer, 0);
}

TEST_F(UiScriptTest, AMenuClosedByAClickLeavesTheClickInTheQueue) {
  const HWND gadgets = Create(WS_POPUP | WS_VISIBLE, {100, 100, 300, 130});
  // Handles the messages left from creating the window first, so the button message found later
  // can only come from the menu.
  platform::PumpMessages();
  platform::ScopedUiScript script(MenuScript([](const PopupMenuRequest&) {
    PopupMenuAnswer answer;
    // The position is in screen coordinates. The window's origin is (100,100) and a bare popup has
    // no frame, so the click arrives at client point (50,10).
    answer.cursorAt = POINT{150, 110};
    answer.closingClick = true;
    return answer;
  }));
  PopupMenuRequest request;
  request.owner = gadgets;
  EXPECT_EQ(platform::ScriptPopupMenuChoice(request), 0u);
  POINT cursor;
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor, (POINT{150, 110}));
  MSG msg;
  // The click is only looked at here, not dispatched: closing the menu must queue it for the
  // window under the cursor.
  ASSERT_TRUE(PeekMessageW(&msg, gadgets, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE));
  EXPECT_EQ(PointOf(msg.lParam), (POINT{50, 10}));
  EXPECT_EQ(msg.wParam, MK_LBUTTON);
}

// Gives each test a real directory with one existing file, there.nex, and a filled-in
// OPENFILENAMEW. The record points into the fixture's own members, so file, title and dirText must
// stay in place while it is used, and each call writes its results back into them.
class FileDialogTest : public UiScriptTest {
 protected:
  void SetUp() override {
    UiScriptTest::SetUp();
    // The process id keeps test processes running side by side out of each other's directory.
    dir = std::filesystem::temp_directory_path() / ("ui_script_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "there.nex") << "x";
    dirText = platform::Utf8ToUtf16(dir.string());
    ofn = OPENFILENAMEW{};
    ofn.lStructSize = sizeof(ofn);
    // Names and patterns alternate, each ended by a null. The literal's own terminator adds the
    // second null that closes the list.
    ofn.lpstrFilter = u"Nex Files (*.nex)\0*.nex\0All Files\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = static_cast<DWORD>(std::size(file));
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = static_cast<DWORD>(std::size(title));
    ofn.lpstrInitialDir = dirText.c_str();
    ofn.lpstrDefExt = u"nex";
    ofn.lpstrTitle = u"Export to NeuroExplorer";
    ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING;
    // The buffer is input as well as output: its text is the name first proposed, and the array
    // has no initial value of its own.
    file[0] = 0;
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    UiScriptTest::TearDown();
  }

  // Answers open and save dialogs alike with the same path and filter. A filter index of 0 is
  // passed by tests that do not look at the filter.
  static UiScript Answer(std::u16string path, DWORD filterIndex = 0) {
    UiScript script;
    script.fileDialog = [path, filterIndex](UiKind, const FileDialogRequest&) {
      return std::optional<FileDialogAnswer>(FileDialogAnswer{path, filterIndex});
    };
    return script;
  }

  std::filesystem::path dir;
  std::u16string dirText;
  OPENFILENAMEW ofn{};
  WCHAR file[260];
  WCHAR title[64];
};

TEST_F(FileDialogTest, WithoutAScriptADialogIsCancelledAndRecorded) {
  // Seven characters are the six of "spikes" and the terminator.
  std::copy_n(u"spikes", 7, file);
  EXPECT_FALSE(GetSaveFileNameW(&ofn));
  // Zero marks a plain cancellation; a failure would also return FALSE but leave an error code.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  const std::vector<UiRecord> records = platform::UiRecords();
  ASSERT_EQ(records.size(), 1u);
  const FileDialogRequest& r = records[0].fileDialog;
  EXPECT_EQ(records[0].kind, UiKind::kSaveFileDialog);
  EXPECT_EQ(records[0].answer, IDCANCEL);
  EXPECT_EQ(r.title, u"Export to NeuroExplorer");
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0].name, u"Nex Files (*.nex)");
  EXPECT_EQ(r.filters[0].pattern, u"*.nex");
  EXPECT_EQ(r.filters[1].pattern, u"*.*");
  EXPECT_EQ(r.initialFile, u"spikes");
  EXPECT_EQ(r.initialDir, dirText);
  EXPECT_EQ(r.defaultExt, u"nex");
  // The three flags from SetUp combined: 0x4 + 0x80000 + 0x800000.
  EXPECT_EQ(r.flags, 0x880004u);
}

TEST_F(FileDialogTest, AnswersBecomePathsAsTheDialogWouldWriteThem) {
  struct Case {
    const char* name;
    std::u16string answer;
    std::u16string path;  // under dir
    bool extensionDifferent;
  };
  // The default extension is added only to a name without one. An extension other than "nex" is
  // kept and reported through OFN_EXTENSIONDIFFERENT.
  const Case kCases[] = {
      {"a name gets the directory and the default extension", u"out", u"/out.nex", false},
      {"an extension of its own is kept", u"out.txt", u"/out.txt", true},
      {"an absolute path is kept", dirText + u"/sub.nex", u"/sub.nex", false},
  };
  for (const Case& c : kCases) {
    platform::ScopedUiScript script(Answer(c.answer, 2));
    // The previous pass wrote 2 here, so without this reset the check below would prove nothing.
    // Flags are deliberately carried over: the third case passes only if the call also clears
    // OFN_EXTENSIONDIFFERENT left by the second.
    ofn.nFilterIndex = 1;
    ASSERT_TRUE(GetSaveFileNameW(&ofn)) << c.name;
    const std::u16string expected = dirText + c.path;
    EXPECT_EQ(std::u16string(file), expected) << c.name;
    // Both offsets count characters from the start of the buffer. The name begins after the
    // directory and one slash, and the extension just after the last dot.
    EXPECT_EQ(ofn.nFileOffset, dirText.size() + 1) << c.name;
    EXPECT_EQ(std::u16string(file + ofn.nFileExtension), expected.substr(expected.rfind(u'.') + 1)) << c.name;
    EXPECT_EQ(std::u16string(title), c.path.substr(1)) << c.name;
    EXPECT_EQ(ofn.nFilterIndex, 2u) << c.name;
    EXPECT_EQ((ofn.Flags & OFN_EXTENSIONDIFFERENT) != 0, c.extensionDifferent) << c.name;
    EXPECT_EQ(platform::UiRecords().back().path, expected) << c.name;
  }
}

TEST_F(FileDialogTest, AnswersADialogCouldNotGiveAreRefused) {
  struct Case {
    const char* name;
    bool save;
    DWORD flags;
    std::u16string answer;
    int confirm;  // the scripted answer to the replace question, 0 for none asked
    BOOL result;
    DWORD error;
  };
  // Refused answers look like a cancellation, FALSE with error 0, except the path that does not
  // fit, which sets an error. The replace question is asked only with OFN_OVERWRITEPROMPT and an
  // existing file.
  const Case kCases[] = {
      {"open: a missing file under OFN_FILEMUSTEXIST", false, OFN_FILEMUSTEXIST, u"missing.nex", 0, FALSE, 0},
      {"open: an existing one", false, OFN_FILEMUSTEXIST, u"there.nex", 0, TRUE, 0},
      {"path must exist", true, OFN_PATHMUSTEXIST, u"no/such/dir/x.nex", 0, FALSE, 0},
      {"save over a file: replace No", true, OFN_OVERWRITEPROMPT, u"there.nex", IDNO, FALSE, 0},
      {"save over a file: replace Yes", true, OFN_OVERWRITEPROMPT, u"there.nex", IDYES, TRUE, 0},
      {"save over a file without the prompt", true, 0, u"there.nex", 0, TRUE, 0},
      {"too long for the buffer", true, 0, std::u16string(300, u'a'), 0, FALSE, FNERR_BUFFERTOOSMALL},
  };
  for (const Case& c : kCases) {
    // Makes the message-box count below belong to this case alone.
    platform::ClearUiRecords();
    UiScript script = Answer(c.answer);
    script.messageBox = [&](const platform::MessageBoxRequest&) { return c.confirm; };
    platform::ScopedUiScript scoped(std::move(script));
    ofn.Flags = c.flags;
    EXPECT_EQ(c.save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn), c.result) << c.name;
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.name;
    EXPECT_EQ(platform::MessageBoxRecords().size(), c.confirm ? 1u : 0u) << c.name;
    if (c.error == FNERR_BUFFERTOOSMALL) {
      // On this error the first character of the buffer carries the size needed: directory, slash,
      // 300 letters, four for ".nex" and the terminator. The buffer holds only 260.
      EXPECT_EQ(file[0], static_cast<WCHAR>(dirText.size() + 1 + 300 + 4 + 1)) << c.name;
    }
  }
  OPENFILENAMEW bad = ofn;
  bad.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameW(&bad));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  bad = ofn;
  // The older, shorter record size is accepted, so the error that follows comes from the null file
  // buffer and not from the size.
  bad.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  bad.lpstrFile = nullptr;
  EXPECT_FALSE(GetOpenFileNameW(&bad));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
}

// A nested script replaces the outer one completely until its scope ends. The inner box therefore
// does not reach the outer IDNO but gets the default button of MB_YESNO, which is IDYES; the last
// box, shown after the inner scope, gets IDNO again.
TEST_F(UiScriptTest, ScopedScriptsNestAndRecordsFollowTheOrderShown) {
  platform::ScopedUiScript outer(MessageBoxScript([](const platform::MessageBoxRequest&) { return IDNO; }));
  {
    // A menu whose answer shows a box first: the menu is recorded before the box.
    platform::ScopedUiScript inner(MenuScript([](const PopupMenuRequest&) {
      MessageBoxW(nullptr, u"inner", nullptr, MB_YESNO);
      return PopupMenuAnswer{};
    }));
    platform::ScriptPopupMenuChoice(PopupMenuRequest{});
  }
  EXPECT_EQ(MessageBoxW(nullptr, u"outer", nullptr, MB_YESNO), IDNO);
  const std::vector<UiRecord> records = platform::UiRecords();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].kind, UiKind::kPopupMenu);
  EXPECT_EQ(records[1].messageBox.text, u"inner");
  EXPECT_EQ(records[1].answer, IDYES);  // the inner script has no message-box answer
  EXPECT_EQ(records[2].answer, IDNO);
}

}  // namespace
