/*
 * Checks how texts are looked up by module, id and language, and how brand tokens in them are
 * replaced. The fixture registers a small English table and a smaller Spanish one under a made-up
 * module handle and removes them afterwards, since registrations outlive a test. Lookups mostly
 * run through a helper whose target already holds text, so a missing entry passes only if the
 * target is emptied. The last test swaps the fixture's tables for those of the module and the host
 * and loads each entry back.
 */
#include "foundation/resource_string.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/texts/host_strings.h"
#include "platform/owl/application.h"
#include "platform/win32/resources.h"
#include "resources/module_strings.h"

namespace {

constexpr LANGID kEnUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr LANGID kEsEs = MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MODERN);

// Only the address matters: it gives a handle that is not null and differs from that of any other
// object.
int moduleTag;
const HMODULE kModule = reinterpret_cast<HMODULE>(&moduleTag);

std::u16string Text(const QMK::String& s) { return std::u16string(s.View()); }

std::u16string Loaded(HMODULE module, unsigned id, bool substitute) {
  QMK::String out(u"stale");
  LoadResourceString(&out, module, id, substitute);
  return Text(out);
}

class ResourceString : public ::testing::Test {
 protected:
  void SetUp() override {
    // String tables are organised in blocks of 16 ids: 107 and 108 share the block from 96 to 111,
    // while 200 lies in the one from 192.
    platform::RegisterStringTable(kModule, kEnUs,
                                  {{0, u"entry zero"},
                                   {107, u"Neuvane"},
                                   {108, u"only in English"},
                                   {200, u"a longer text of twenty"},
                                   {300, u"KYMOFORWINDOWS uses KYMO files"}});
    // The Spanish block of 107 lacks 108; there is no Spanish block for 200.
    platform::RegisterStringTable(kModule, kEsEs, {{107, u"Neuvane (es)"}});
  }
  void TearDown() override {
    platform::UnregisterModuleResources(kModule);
    // The null handle stands for the host, whose strings the last test registers.
    platform::UnregisterModuleResources(nullptr);
  }
};

TEST_F(ResourceString, LoadsTheEntryIntoANewString) {
  QMK::String out;
  LoadResourceString(&out, kModule, 107, false);
  EXPECT_EQ(Text(out), u"Neuvane");
  EXPECT_EQ(out.Capacity(), 8u);  // max(n + 1, 8)
  // 23 units and the terminator make 24, above the minimum of 8.
  LoadResourceString(&out, kModule, 200, false);
  EXPECT_EQ(Text(out), u"a longer text of twenty");
  EXPECT_EQ(out.Capacity(), 24u);
}

TEST_F(ResourceString, MissingTextsAreEmpty) {
  struct Case {
    const char* name;
    HMODULE module;
    unsigned id;
  };
  int otherTag;
  // Id 0 is registered as "entry zero" and must still come out empty. 109 lies in the same block
  // as 107, so the block is found and just the entry is missing.
  const Case kCases[] = {
      {"id 0 never reads the table", kModule, 0},
      {"missing entry in a block", kModule, 109},
      {"missing block", kModule, 5000},
      {"module without a table", reinterpret_cast<HMODULE>(&otherTag), 107},
      {"no host table", nullptr, 107},
      {"above 16 bits does not alias id 107", kModule, 107 + 0x10000},
  };
  for (const Case& c : kCases) EXPECT_EQ(Loaded(c.module, c.id, true), u"") << c.name;
}

TEST_F(ResourceString, LooksInTheApplicationsLanguageFirst) {
  // Without an application the system chooses (here US English).
  EXPECT_EQ(Loaded(kModule, 107, false), u"Neuvane");
  // Constructing the application is enough for the lookup to find it; nothing is passed to Loaded.
  TApplication application;
  application.SetCurrentLanguage(kEsEs);
  EXPECT_EQ(Loaded(kModule, 107, false), u"Neuvane (es)");
  // The Spanish block lacks the entry, or there is no Spanish block at all.
  EXPECT_EQ(Loaded(kModule, 108, false), u"only in English");
  EXPECT_EQ(Loaded(kModule, 200, false), u"a longer text of twenty");
  application.SetCurrentLanguage(kEnUs);
  EXPECT_EQ(Loaded(kModule, 107, false), u"Neuvane");
}

TEST_F(ResourceString, BrandWordsReplaceTheirTokens) {
  struct Case {
    std::u16string text;
    std::u16string substituted;
  };
  // Matching is case-sensitive and may start anywhere: in "KYMKYMOO" the attempt at the first K
  // fails, and the token is found at index 3.
  const Case kCases[] = {
      {u"KYMOFORWINDOWS uses KYMO files", u"Kymora uses Kymora files"},
      {u"KYMO and KYMO", u"Kymora and Kymora"},
      {u"KYMOKYMO", u"KymoraKymora"},
      {u"VOLTRIX by OEM", u"Voltrix by Quillmark"},
      {u"kymo, Kymo and oem stay", u"kymo, Kymo and oem stay"},
      // A replaced word is not searched again: "Kymora" + "FORWINDOWS" is no token.
      {u"KYMOFORWINDOWSFORWINDOWS", u"KymoraFORWINDOWS"},
      {u"KYMKYMOO", u"KYMKymoraO"},
      {u"", u""},
  };
  for (const Case& c : kCases) {
    QMK::String text(c.text.c_str());
    BrandWordTable::Instance().Apply(&text);
    EXPECT_EQ(Text(text), c.substituted);
  }

  EXPECT_EQ(Loaded(kModule, 300, true), u"Kymora uses Kymora files");
  EXPECT_EQ(Loaded(kModule, 300, false), u"KYMOFORWINDOWS uses KYMO files");
}

TEST_F(ResourceString, BrandWordTableOrder) {
  const auto entries = BrandWordTable::Instance().Entries();
  ASSERT_EQ(entries.size(), 4u);
  // The longer token has to come before its own prefix. With KYMO first, "KYMOFORWINDOWS" would
  // turn into "KymoraFORWINDOWS".
  const std::u16string kTokens[] = {u"KYMOFORWINDOWS", u"KYMO", u"VOLTRIX", u"OEM"};
  const std::u16string kWords[] = {u"Kymora", u"Kymora", u"Voltrix", u"Quillmark"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Text(entries[i].token), kTokens[i]);
    EXPECT_EQ(Text(entries[i].word), kWords[i]);
  }
  EXPECT_EQ(&BrandWordTable::Instance(), &BrandWordTable::Instance());
}

// The module's and the host's tables load back entry by entry.
TEST_F(ResourceString, ModuleAndHostTablesLoadBack) {
  // The fixture's entries go first, so that a text found below can only come from the tables
  // registered next.
  platform::UnregisterModuleResources(kModule);
  RegisterModuleStrings(kModule);
  kymora::RegisterHostStrings();
  struct Table {
    HMODULE module;
    std::span<const platform::StringTableEntry> entries;
  };
  for (const Table& table :
       {Table{kModule, ModuleStringTable()}, Table{nullptr, kymora::HostStringTable()}}) {
    // Starting at 0 also demands that the first id is at least 1, as id 0 could never be loaded.
    unsigned previous = 0;
    for (const platform::StringTableEntry& entry : table.entries) {
      EXPECT_GT(entry.id, previous) << "ascending, without duplicates";
      previous = entry.id;
      EXPECT_FALSE(entry.text.empty()) << entry.id;
      // Loaded without substitution, because the table holds the raw tokens.
      EXPECT_EQ(Loaded(table.module, entry.id, false), entry.text) << entry.id;
    }
  }
  EXPECT_EQ(Loaded(kModule, StringId::kModuleName, true), u"Neuvane");
  // The text sits two ids above the constant, and the constant's own id has none.
  EXPECT_EQ(Loaded(kModule, StringId::kCommandViewsMenu + 2, true), u"Neuvane Views");
  EXPECT_EQ(Loaded(kModule, StringId::kCommandViewsMenu, true), u"");

  // Every host id the module asks for has a text.
  std::set<unsigned> hostIds;
  for (const auto& entry : kymora::HostStringTable()) hostIds.insert(entry.id);
  // The loop above visits just the ids a table has, so a missing one would go unnoticed without
  // this check.
  for (unsigned id = 57345; id <= 57361; ++id) EXPECT_TRUE(hostIds.count(id)) << id;
  for (unsigned id : {20001u, 20007u, 20008u, 20009u, 20010u, 20011u, 20012u, 20013u, 20014u,
                      20015u, 20016u, 20017u, 20018u})
    EXPECT_TRUE(hostIds.count(id)) << id;
  EXPECT_EQ(Loaded(nullptr, kymora::HostStringId::kNewerVersion, true),
            u"The file was written by a newer version of Kymora and cannot be read by this "
            u"version.");
}

}  // namespace
