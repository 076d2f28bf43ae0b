/*
 * Fixes the values that the metric, colour, work-area and monitor calls report, so that layout
 * code gives the same result on each host. The first tests read the default single 1920x1080
 * monitor, and the last one installs a two-monitor layout and looks it up by point, rectangle,
 * window and enumeration. Windowing state is shared between tests, so the fixture resets it before
 * and after each one. Brushes come from a replaceable function, which the colour test supplies
 * itself.
 */
#include "platform/win32/system_metrics.h"

#include <gtest/gtest.h>

#include "platform/win32/window.h"

namespace {

class SystemMetricsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetWindowingForTesting(); }
  void TearDown() override { platform::ResetWindowingForTesting(); }
};

TEST_F(SystemMetricsTest, MetricsAreThoseOfAClassic96DpiWindows) {
  struct Case {
    int index;
    int value;
  };
  // Some values follow from others: the full-screen client height is the work area less a caption,
  // 1040 - 19 = 1021, and the maximized width adds a sizing frame on both sides, 1920 + 2 * 4 =
  // 1928. An index that is not known gives 0.
  const Case kCases[] = {
      {SM_CXSCREEN, 1920},    {SM_CYSCREEN, 1080},    {SM_CXVSCROLL, 16},    {SM_CYHSCROLL, 16},
      {SM_CXHSCROLL, 16},     {SM_CYVSCROLL, 16},     {SM_CYCAPTION, 19},    {SM_CXBORDER, 1},
      {SM_CXEDGE, 2},         {SM_CXFIXEDFRAME, 3},   {SM_CYFIXEDFRAME, 3},  {SM_CXSIZEFRAME, 4},
      {SM_CXICON, 32},        {SM_CXSMICON, 16},      {SM_CXMENUCHECK, 13},  {SM_CYMENUCHECK, 13},
      {SM_CXDOUBLECLK, 4},    {SM_CYMENU, 19},        {SM_CMONITORS, 1},     {SM_CXFULLSCREEN, 1920},
      {SM_CYFULLSCREEN, 1021}, {SM_CXMAXIMIZED, 1928}, {SM_MOUSEPRESENT, 1}, {12345, 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
  EXPECT_EQ(GetDoubleClickTime(), 500u);
}

TEST_F(SystemMetricsTest, SystemColoursAreFixed) {
  struct Case {
    int index;
    COLORREF colour;
  };
  // COLORREF keeps red in the lowest byte, so colours with unequal channels are written with RGB()
  // and only greys, black and white as plain hex. The last two rows lie just outside the known
  // indexes and give 0.
  const Case kCases[] = {
      {COLOR_BTNFACE, 0xF0F0F0},          {COLOR_3DFACE, 0xF0F0F0},
      {COLOR_BTNTEXT, 0x000000},          {COLOR_BTNSHADOW, RGB(160, 160, 160)},
      {COLOR_BTNHIGHLIGHT, 0xFFFFFF},     {COLOR_WINDOW, 0xFFFFFF},
      {COLOR_WINDOWTEXT, 0x000000},       {COLOR_HIGHLIGHT, RGB(51, 153, 255)},
      {COLOR_INFOBK, RGB(255, 255, 225)}, {COLOR_INFOTEXT, 0x000000},
      {COLOR_GRAYTEXT, RGB(109, 109, 109)}, {COLOR_MENUBAR, 0xF0F0F0},
      {-1, 0},                            {31, 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(GetSysColor(c.index), c.colour) << c.index;
  // The brushes come from the DC layer.
  platform::ScopedWindowGdiForTesting gdi(
      nullptr, nullptr, {[](int index) { return reinterpret_cast<HBRUSH>(uintptr_t{0x100} + index); }, nullptr, nullptr});
  EXPECT_EQ(GetSysColorBrush(COLOR_INFOBK), reinterpret_cast<HBRUSH>(uintptr_t{0x100} + COLOR_INFOBK));
  // The function would have answered 0x163 here, so null shows that the index is refused before it
  // is asked.
  EXPECT_EQ(GetSysColorBrush(99), nullptr);
  // Replaces the functions above with an empty set for the rest of the scope; a valid index then
  // yields null instead of a call through a missing function.
  platform::ScopedWindowGdiForTesting none(nullptr, nullptr, {});
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), nullptr);
}

TEST_F(SystemMetricsTest, TheDefaultMonitorLeavesRoomForTheTaskBar) {
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work, (RECT{0, 0, 1920, 1040}));
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  // The point lies far off the screen, so only the nearest-monitor flag makes this lookup succeed.
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{5000, 5000}, MONITOR_DEFAULTTONEAREST), &info));
  EXPECT_EQ(info.rcMonitor, (RECT{0, 0, 1920, 1080}));
  EXPECT_EQ(info.rcWork, work);
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  EXPECT_EQ(std::u16string(info.szDevice), u"\\\\.\\DISPLAY1");
  MONITORINFO wrongSize{};
  // The size tells the call which of the two record types it is filling, so a value matching
  // neither has to be refused.
  wrongSize.cbSize = 3;
  EXPECT_FALSE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &wrongSize));
  EXPECT_FALSE(GetMonitorInfoW(nullptr, &info));
  UINT hover = 0;
  EXPECT_TRUE(SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &hover, 0));
  EXPECT_EQ(hover, 400u);
  EXPECT_FALSE(SystemParametersInfoW(0x9999, 0, &hover, 0));
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETWORKAREA, 0, nullptr, 0));
}

TEST_F(SystemMetricsTest, MonitorsAreFoundByPointRectangleAndWindow) {
  // A primary monitor and a second one to its right, each with its own task bar.
  ASSERT_TRUE(platform::SetMonitorsForTesting({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                               {{1920, 0, 3200, 1024}, {1920, 30, 3200, 1024}}}));
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  // The virtual screen spans both monitors, from 0 to 3200, while SM_CXSCREEN still describes the
  // primary one alone.
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL);
  const HMONITOR second = MonitorFromPoint(POINT{2000, 10}, MONITOR_DEFAULTTONULL);
  ASSERT_NE(primary, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(primary, second);
  struct Case {
    const char* name;
    POINT point;
    DWORD flags;
    HMONITOR expected;
  };
  // Right and bottom edges are exclusive, so {3199, 1023} is the last pixel of the second monitor.
  // The point {2500, 1100} is on neither, and the flag alone decides between null, the nearest and
  // the primary.
  const Case kCases[] = {
      {"inside the second", {3199, 1023}, MONITOR_DEFAULTTONULL, second},
      {"below the second: none", {2500, 1100}, MONITOR_DEFAULTTONULL, nullptr},
      {"below the second: nearest", {2500, 1100}, MONITOR_DEFAULTTONEAREST, second},
      {"below the second: primary", {2500, 1100}, MONITOR_DEFAULTTOPRIMARY, primary},
      {"left of everything: nearest", {-50, 500}, MONITOR_DEFAULTTONEAREST, primary},
  };
  for (const Case& c : kCases) EXPECT_EQ(MonitorFromPoint(c.point, c.flags), c.expected) << c.name;
  // Of its 400 columns 120 fall on the primary monitor and 280 on the second, so the larger
  // overlap wins, not the left edge.
  const RECT mostlySecond{1800, 100, 2200, 200};
  EXPECT_EQ(MonitorFromRect(&mostlySecond, MONITOR_DEFAULTTONULL), second);
  const RECT nowhere{5000, 0, 5100, 100};
  EXPECT_EQ(MonitorFromRect(&nowhere, MONITOR_DEFAULTTONEAREST), second);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"MonitorProbe";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  const HWND hwnd = CreateWindowExW(0, u"MonitorProbe", nullptr, WS_POPUP, 2100, 500, 100, 100, nullptr,
                                    nullptr, nullptr, nullptr);
  EXPECT_EQ(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), second);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(second, &info);
  EXPECT_EQ(info.dwFlags, 0u);
  EXPECT_EQ(info.rcWork, (RECT{1920, 30, 3200, 1024}));

  int count = 0;
  // A lambda passed as a callback cannot capture, so the counter travels through the LPARAM.
  // Returning TRUE keeps the enumeration going.
  EnumDisplayMonitors(nullptr, nullptr, [](HMONITOR, HDC, RECT*, LPARAM data) -> BOOL {
    ++*reinterpret_cast<int*>(data);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&count));
  EXPECT_EQ(count, 2);

  // Layouts that make no sense are refused and change nothing.
  EXPECT_FALSE(platform::SetMonitorsForTesting({}));
  // The work area is 200 wide on a monitor of 100, so it does not fit inside; the next layout has
  // a monitor of zero width.
  EXPECT_FALSE(platform::SetMonitorsForTesting({{{0, 0, 100, 100}, {0, 0, 200, 50}}}));
  EXPECT_FALSE(platform::SetMonitorsForTesting({{{0, 0, 0, 100}, {0, 0, 0, 100}}}));
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  platform::ResetMonitorsForTesting();
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
}

}  // namespace
