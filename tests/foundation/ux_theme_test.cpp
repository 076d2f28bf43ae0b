/*
 * Runs the theme wrappers first without the theme library, where loading throws and the drawing
 * calls report failure, and then with a fake library, whose call log shows what the wrappers
 * passed on. The order matters, since the failing half cannot be observed after a successful
 * binding.
 */
#include "foundation/controls/ux_theme.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/foundation/child_process.h"

namespace {

using namespace QMKLinkingUtils;

// Both cases in one test: the binding made once the library is there stays for the process,
// so the test runs in a process where nothing has bound the theme yet.
void NoThemeThenTheFakeOne() {
  const RECT rect{2, 3, 40, 20};
  // The second pass shows that a failed load gives the same answers when repeated.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(GetUxThemeDLL(), TXInvalidModule);
    EXPECT_EQ(OpenThemeData(nullptr, u"BUTTON"), nullptr);
    EXPECT_EQ(CloseThemeData(nullptr), E_FAIL);
    EXPECT_EQ(DrawThemeBackground(nullptr, nullptr, BP_PUSHBUTTON, PBS_NORMAL, &rect), E_FAIL);
    EXPECT_EQ(DrawThemeParentBackground(nullptr, nullptr, &rect), E_FAIL);
  }

  platform::ScopedFakeTheme fake;
  EXPECT_TRUE(GetUxThemeDLL().IsLoaded());
  HTHEME theme = OpenThemeData(nullptr, u"BUTTON");
  // On failure this returns from the function only; the child process still reports it through its
  // exit code.
  ASSERT_NE(theme, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(DrawThemeBackground(theme, dc, BP_PUSHBUTTON, PBS_HOT, &rect), S_OK);
  EXPECT_EQ(DrawThemeParentBackground(nullptr, dc, &rect), S_OK);
  EXPECT_EQ(CloseThemeData(theme), S_OK);
  DeleteDC(dc);

  const std::vector<platform::FakeThemeCall> calls = platform::FakeThemeCalls();
  // The failed calls above reached no library, so the log holds just the four made under the fake.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].function, "OpenThemeData");
  EXPECT_EQ(calls[0].classList, u"BUTTON");
  EXPECT_EQ(calls[1].function, "DrawThemeBackground");
  EXPECT_EQ(calls[1].theme, theme);
  EXPECT_EQ(calls[1].part, BP_PUSHBUTTON);
  EXPECT_EQ(calls[1].state, PBS_HOT);
  EXPECT_EQ(calls[1].rect.left, 2);
  EXPECT_EQ(calls[1].rect.bottom, 20);
  EXPECT_FALSE(calls[1].hasClip) << "drawn without a clip rectangle";
  EXPECT_EQ(calls[2].function, "DrawThemeParentBackground");
  EXPECT_EQ(calls[3].function, "CloseThemeData");
  EXPECT_EQ(platform::FakeThemeOpenHandles(), 0);
}

TEST(UxTheme, AnswersNoThemeWithoutTheLibraryAndBindsOnceItIsThere) {
  EXPECT_IN_CHILD_PROCESS(NoThemeThenTheFakeOne());
}

}  // namespace
