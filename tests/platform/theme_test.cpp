/*
 * Exercises the theme functions the way a caller meets them: loaded from a library by name and
 * bound one by one. Without a fake theme the library cannot be loaded, which means the classic
 * look. While a ScopedFakeTheme lives, the library loads, hands out handles, draws into a
 * recording DC and logs the calls made. Once it is destroyed the log is empty and pointers bound
 * earlier still answer, but with failures.
 */
#include "platform/win32/theme.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/com/library.h"
#include "platform/com/sync.h"

namespace {

// The theme functions as a caller binds them by name.
struct ThemeApi {
  HMODULE library = nullptr;
  OpenThemeDataProc open = nullptr;
  CloseThemeDataProc close = nullptr;
  DrawThemeBackgroundProc draw = nullptr;
  DrawThemeParentBackgroundProc drawParent = nullptr;
  GetThemeBackgroundContentRectProc content = nullptr;
  IsThemeActiveProc active = nullptr;

  // Succeeds only if the library loads and all six names resolve. After a partial failure the
  // library stays loaded until the destructor frees it.
  bool Bind() {
    library = LoadLibraryW(kThemeLibraryName);
    if (!library) return false;
    open = reinterpret_cast<OpenThemeDataProc>(GetProcAddress(library, "OpenThemeData"));
    close = reinterpret_cast<CloseThemeDataProc>(GetProcAddress(library, "CloseThemeData"));
    draw = reinterpret_cast<DrawThemeBackgroundProc>(GetProcAddress(library, "DrawThemeBackground"));
    drawParent = reinterpret_cast<DrawThemeParentBackgroundProc>(
        GetProcAddress(library, "DrawThemeParentBackground"));
    content = reinterpret_cast<GetThemeBackgroundContentRectProc>(
        GetProcAddress(library, "GetThemeBackgroundContentRect"));
    active = reinterpret_cast<IsThemeActiveProc>(GetProcAddress(library, "IsThemeActive"));
    return open && close && draw && drawParent && content && active;
  }
  // Balances the load in Bind(). The check covers an object that was never bound or whose load
  // failed.
  ~ThemeApi() {
    if (library) FreeLibrary(library);
  }
};

TEST(Theme, NoThemeLibraryByDefault) {
  EXPECT_EQ(LoadLibraryW(kThemeLibraryName), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Theme, FakeThemeOpensKnownClassesAndRecordsWhatItDraws) {
  platform::ScopedFakeTheme fake;
  ThemeApi api;
  ASSERT_TRUE(api.Bind());
  EXPECT_TRUE(api.active());

  // The list is tried from left to right: this theme does not know "Edit", so the handle is for
  // "button". Class names match whatever their case.
  HTHEME button = api.open(nullptr, u"Edit;button");
  ASSERT_TRUE(button) << "the first class of the list the theme knows";
  EXPECT_EQ(api.open(nullptr, u"Edit"), nullptr);
  EXPECT_EQ(api.open(nullptr, nullptr), nullptr);
  // The two refused opens made no handle, so only the button's counts.
  EXPECT_EQ(platform::FakeThemeOpenHandles(), 1);

  HDC dc = platform::CreateRecordingDC(100, 100);
  const RECT rect{0, 0, 75, 23};
  const RECT clip{0, 0, 40, 23};
  EXPECT_EQ(api.draw(button, dc, BP_PUSHBUTTON, PBS_PRESSED, &rect, nullptr), S_OK);
  EXPECT_EQ(api.draw(button, dc, BP_PUSHBUTTON, PBS_HOT, &rect, &clip), S_OK);
  RECT content{};
  EXPECT_EQ(api.content(button, dc, BP_PUSHBUTTON, PBS_NORMAL, &rect, &content), S_OK);
  // The content rectangle is the outer one drawn in by 3 on each side: 75 - 3 = 72 and 23 - 3 =
  // 20.
  EXPECT_EQ(content, (RECT{3, 3, 72, 20}));
  EXPECT_EQ(api.close(button), S_OK);
  EXPECT_EQ(api.close(button), E_HANDLE) << "closed twice";
  // A closed handle is refused with E_HANDLE while the theme is still installed; after
  // uninstalling, the answer is E_FAIL.
  EXPECT_EQ(api.draw(button, dc, BP_PUSHBUTTON, PBS_NORMAL, &rect, nullptr), E_HANDLE);
  EXPECT_EQ(platform::FakeThemeOpenHandles(), 0);

  const auto calls = platform::FakeThemeCalls();
  std::vector<std::string> names;
  for (const auto& call : calls) names.push_back(call.function);
  // Refused calls are logged too: the two failed opens, the second close and the draw on the
  // closed handle. The indexes used below count from this list, so 1 is the first open and 4 and 5
  // are the two successful draws.
  const std::vector<std::string> expected = {
      "IsThemeActive",       "OpenThemeData",  "OpenThemeData",       "OpenThemeData",
      "DrawThemeBackground", "DrawThemeBackground", "GetThemeBackgroundContentRect",
      "CloseThemeData",      "CloseThemeData", "DrawThemeBackground"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(calls[1].classList, u"Edit;button");
  EXPECT_EQ(calls[4].part, BP_PUSHBUTTON);
  EXPECT_EQ(calls[4].state, PBS_PRESSED);
  EXPECT_EQ(calls[4].rect, rect);
  EXPECT_FALSE(calls[4].hasClip);
  EXPECT_TRUE(calls[5].hasClip);
  EXPECT_EQ(calls[5].clip, clip);

  // Drawn as a plain rectangle in the state's colour, cut to the clip.
  const std::string text = platform::RecordingOf(dc)->Text();
  const COLORREF pressed = platform::FakeThemeStateColour(PBS_PRESSED);
  const std::string fill = "FillRect((0,0,75,23),brush BS_SOLID RGB(" + std::to_string(GetRValue(pressed)) + "," +
                           std::to_string(GetGValue(pressed)) + "," + std::to_string(GetBValue(pressed)) + "))";
  EXPECT_NE(text.find(fill), std::string::npos) << text;
  // The second draw covers 75 columns but is clipped to 40, so the recorded rectangle is the
  // intersection of the two.
  EXPECT_NE(text.find("FillRect((0,0,40,23)"), std::string::npos) << text;
  DeleteDC(dc);
}

TEST(Theme, OptionsAndUninstalling) {
  platform::FakeThemeOptions options;
  options.classes = {u"TOOLBAR"};
  options.active = false;
  HMODULE stale = nullptr;
  {
    platform::ScopedFakeTheme fake(options);
    // Declared after the fake and so destroyed before it: this library reference is released while
    // the theme is still installed.
    ThemeApi api;
    ASSERT_TRUE(api.Bind());
    EXPECT_FALSE(api.active());
    EXPECT_EQ(api.open(nullptr, u"BUTTON"), nullptr);
    HTHEME toolbar = api.open(nullptr, u"Toolbar");
    ASSERT_TRUE(toolbar);
    api.close(toolbar);
    // Keeps the handle's value past its reference, to show below that a module handle from an
    // uninstalled theme resolves no names.
    stale = LoadLibraryW(kThemeLibraryName);
    FreeLibrary(stale);
  }
  EXPECT_EQ(LoadLibraryW(kThemeLibraryName), nullptr) << "the classic look again";
  EXPECT_EQ(GetProcAddress(stale, "OpenThemeData"), nullptr);
  // Calls were logged inside the scope, so an empty list shows that uninstalling drops the log.
  EXPECT_TRUE(platform::FakeThemeCalls().empty());
}

TEST(Theme, FunctionsBoundBeforeUninstallingAnswerAsWithoutATheme) {
  ThemeApi api;  // outlives the fake, as a caller's bound pointers do
  HTHEME opened = nullptr;
  {
    platform::ScopedFakeTheme fake;
    ASSERT_TRUE(api.Bind());
    opened = api.open(nullptr, u"BUTTON");
    ASSERT_TRUE(opened);
  }
  HDC dc = platform::CreateRecordingDC(100, 100);
  const RECT rect{0, 0, 75, 23};
  RECT content{};
  EXPECT_EQ(api.open(nullptr, u"BUTTON"), nullptr);
  EXPECT_FALSE(api.active());
  // The handle was never closed, yet it is worth nothing now. E_FAIL tells the caller to fall back
  // to classic drawing, and the DC must stay untouched.
  EXPECT_EQ(api.draw(opened, dc, BP_PUSHBUTTON, PBS_NORMAL, &rect, nullptr), E_FAIL);
  EXPECT_EQ(api.drawParent(nullptr, dc, &rect), E_FAIL);
  EXPECT_EQ(api.content(opened, dc, BP_PUSHBUTTON, PBS_NORMAL, &rect, &content), E_FAIL);
  EXPECT_EQ(api.close(opened), E_FAIL);
  EXPECT_EQ(platform::RecordingOf(dc)->Text(), "") << "nothing drawn";
  EXPECT_TRUE(platform::FakeThemeCalls().empty()) << "nothing recorded";
  DeleteDC(dc);
}

}  // namespace
