/*
 * Checks that GUIDs survive the way from text to fields and back, that malformed text is refused,
 * and that they work as keys of a hash set.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

constexpr GUID kCategory = MakeGuid("{D6F52E84-B34D-11D3-80C7-005004AD3C53}");

TEST(Guid, LiteralFieldsAndTextRoundTrip) {
  EXPECT_EQ(kCategory.Data1, 0xD6F52E84u);
  EXPECT_EQ(kCategory.Data2, 0xB34Du);
  EXPECT_EQ(kCategory.Data3, 0x11D3u);
  EXPECT_EQ(kCategory.Data4[0], 0x80u);
  EXPECT_EQ(kCategory.Data4[7], 0x53u);
  EXPECT_EQ(FormatGuid(kCategory), u"{D6F52E84-B34D-11D3-80C7-005004AD3C53}");
  GUID parsed{};
  // Lower case and missing braces are both accepted.
  ASSERT_TRUE(ParseGuid(u"d6f52e84-b34d-11d3-80c7-005004ad3c53", parsed));
  EXPECT_EQ(parsed, kCategory);
}

TEST(Guid, MalformedTextIsRefused) {
  const char16_t* kBad[] = {
      u"", u"{D6F52E84-B34D-11D3-80C7-005004AD3C53", u"{D6F52E84B34D-11D3-80C7-005004AD3C53}",
      u"{D6F52E84-B34D-11D3-80C7-005004AD3C5G}", u"(D6F52E84-B34D-11D3-80C7-005004AD3C53)",
  };
  for (const char16_t* text : kBad) {
    // Starts from a non-null value, so the check below proves that a failed parse clears the
    // output.
    GUID g = kCategory;
    EXPECT_FALSE(ParseGuid(text, g));
    EXPECT_EQ(g, GUID_NULL);
  }
}

TEST(Guid, HashSeparatesNeighbours) {
  std::unordered_set<GUID> set;
  GUID g = kCategory;
  for (int i = 0; i < 256; ++i) {
    g.Data4[7] = static_cast<uint8_t>(i);
    set.insert(g);
  }
  EXPECT_EQ(set.size(), 256u);
  // The loop covers all last bytes, 0x53 included, so the original must be found.
  EXPECT_TRUE(set.count(kCategory));
}

}  // namespace
