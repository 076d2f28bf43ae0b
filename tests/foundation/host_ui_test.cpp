/*
 * Exercises the replaceable callbacks that answer for a host application's language and
 * visibility. The installed set outlives a test, so an empty set is put back at the end.
 */
#include "foundation/controls/host_ui.h"

#include <gtest/gtest.h>

namespace {

TEST(HostUiQueries, WithoutAnswersThereIsNoHostApplication) {
  SetHostUiQueries({});
  LANGID language = 0x1234;
  EXPECT_FALSE(QueryHostUiLanguage(&language));
  // A failed query leaves the caller's value as it was.
  EXPECT_EQ(language, 0x1234);
  EXPECT_TRUE(IsHostApplicationVisible());
}

TEST(HostUiQueries, InstalledAnswersAreAskedEachTime) {
  // Static, so the captureless lambda can read it; changing it after installation shows that no
  // answer is cached.
  static bool visible = true;
  SetHostUiQueries({[](LANGID* language) {
                      *language = MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH);
                      return true;
                    },
                    [] { return visible; }});
  LANGID language = 0;
  EXPECT_TRUE(QueryHostUiLanguage(&language));
  EXPECT_EQ(language, MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH));
  EXPECT_FALSE(QueryHostUiLanguage(nullptr));
  EXPECT_TRUE(IsHostApplicationVisible());
  visible = false;
  EXPECT_FALSE(IsHostApplicationVisible());
  SetHostUiQueries({});
}

}  // namespace
