/*
 * Checks that two calls of SystemColours::Get() yield the same object and that its fields equal
 * what GetSysColor reports while the test runs; white alone is compared with a fixed RGB value.
 */
#include "foundation/controls/system_colours.h"

#include <gtest/gtest.h>

#include "platform/win32/system_metrics.h"

namespace {

TEST(SystemColours, AreTheSystemsButtonAndWindowColoursAndWhite) {
  const SystemColours& colours = SystemColours::Get();
  EXPECT_EQ(&SystemColours::Get(), &colours);
  EXPECT_EQ(colours.buttonText, GetSysColor(COLOR_BTNTEXT));
  EXPECT_EQ(colours.buttonShadow, GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(colours.buttonFace, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(colours.buttonHighlight, GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(colours.white, RGB(255, 255, 255));
  EXPECT_EQ(colours.window, GetSysColor(COLOR_WINDOW));
}

}  // namespace
