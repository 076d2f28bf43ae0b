/*
 * A version registered for a module must read back unchanged, non-ASCII text included, and
 * malformed bytes must yield no version rather than a partial one.
 */
#include "platform/win32/version_resource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int moduleTag;
// The address of a private variable serves as a module handle that no real module has.
const HMODULE kModule = reinterpret_cast<HMODULE>(&moduleTag);

TEST(VersionResource, ReadsBackWhatTheModuleRegisteredAndNothingBroken) {
  EXPECT_FALSE(platform::FindVersionResource(kModule)) << "none registered";
  platform::RegisterVersionResource(kModule, {u"1.2.3", u"Spike analysis \u00b5V"});
  const std::optional<platform::ModuleVersion> version = platform::FindVersionResource(kModule);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->fileVersion, u"1.2.3");
  EXPECT_EQ(version->description, u"Spike analysis \u00b5V");

  // Bytes that end inside a text, or a length beyond them, hold no version.
  const std::vector<std::vector<BYTE>> kBroken = {
      {},
      {1, 0, 0},
      {1, 0, 0, 0, 'x', 0},
      {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
  };
  // Each pass registers under the same type, name and language, so a lookup must not return the
  // good version from before.
  for (const std::vector<BYTE>& bytes : kBroken) {
    SCOPED_TRACE(bytes.size());
    platform::RegisterResource(kModule, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO),
                               MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), bytes);
    EXPECT_FALSE(platform::FindVersionResource(kModule));
  }
  platform::UnregisterModuleResources(kModule);
}

}  // namespace
