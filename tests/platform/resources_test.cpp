/*
 * Registers resources under a made-up module handle and reads them back through the Win32 calls: a
 * find call for the handle, then LoadResource, LockResource and SizeofResource for the bytes, or
 * LoadStringW for texts. String tables are compared both as raw blocks, built here by a separate
 * encoder, and as loaded texts. Registrations outlive a single test, so the fixture removes them
 * afterwards for the test module and for the null handle. The cases also pin down the error codes,
 * the choice of language and the reading of damaged blocks.
 */
#include "platform/win32/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/library.h"
#include "platform/com/sync.h"

namespace {

constexpr LANGID kEnUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr LANGID kEnGb = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK);
constexpr LANGID kEsEs = MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MODERN);
constexpr LANGID kDeDe = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
constexpr LANGID kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);

// Any address stands for a module: the registry does not ask the loader.
int moduleTag;
const HMODULE kModule = reinterpret_cast<HMODULE>(&moduleTag);

// A null lock gives an empty vector, so a failed lookup and a resource of size 0 look alike here.
// Tests that must tell them apart check the handle itself.
std::vector<BYTE> Bytes(HMODULE module, HRSRC resource) {
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
  if (!data) return {};
  return std::vector<BYTE>(data, data + SizeofResource(module, resource));
}

// A string-table block as stored: per entry a 16-bit count and the units, little-endian.
std::vector<BYTE> Block(std::initializer_list<std::u16string> texts) {
  std::vector<BYTE> bytes;
  auto put = [&bytes](char16_t u) {
    bytes.push_back(static_cast<BYTE>(u & 0xFF));
    bytes.push_back(static_cast<BYTE>(u >> 8));
  };
  for (const std::u16string& t : texts) {
    // The count is in 16-bit units, not bytes, and no terminator is stored: u"BC" becomes 02 00 42
    // 00 43 00.
    put(static_cast<char16_t>(t.size()));
    for (char16_t u : t) put(u);
  }
  return bytes;
}

// Takes the length from the returned count, so a missing string gives an empty text. With 256
// units of room, at most 255 plus the terminator can come back.
std::u16string Load(HMODULE module, UINT id) {
  char16_t buffer[256];
  const int n = LoadStringW(module, id, buffer, 256);
  return std::u16string(buffer, n);
}

class Resources : public ::testing::Test {
 protected:
  // Runs also after tests that removed the module themselves, so removing it twice has to be
  // harmless.
  void TearDown() override {
    platform::UnregisterModuleResources(kModule);
    platform::UnregisterModuleResources(nullptr);
  }

  // Stores the bytes exactly as given, without string-table packing, which lets a test put a
  // damaged block under RT_STRING.
  static void Raw(LPCWSTR type, LPCWSTR name, LANGID language, std::vector<BYTE> bytes) {
    platform::RegisterResource(kModule, type, name, language, bytes);
  }
};

TEST_F(Resources, StringTableIsStoredInBlocksOfSixteen) {
  // Id 1 is block 1, entry 1. Id 17 is 16 + 1, so block 2, entry 1, and id 31 is 16 + 15, so block
  // 2, entry 15.
  platform::RegisterStringTable(kModule, kEnUs, {{1, u"A"}, {17, u"BC"}, {31, u"D"}});

  // Block (id >> 4) + 1; entries by id & 15, missing ones with count 0.
  HRSRC first = FindResourceExW(kModule, RT_STRING, MAKEINTRESOURCEW(1), kEnUs);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Bytes(kModule, first), Block({u"", u"A", u"", u"", u"", u"", u"", u"", u"", u"", u"",
                                          u"", u"", u"", u"", u""}));
  HRSRC second = FindResourceExW(kModule, RT_STRING, MAKEINTRESOURCEW(2), kEnUs);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Bytes(kModule, second), Block({u"", u"BC", u"", u"", u"", u"", u"", u"", u"", u"", u"",
                                           u"", u"", u"", u"", u"D"}));
  // Block 3 would hold ids 32 to 47; with none of them registered the block does not exist at all.
  EXPECT_EQ(FindResourceExW(kModule, RT_STRING, MAKEINTRESOURCEW(3), kEnUs), nullptr);
}

TEST_F(Resources, LaterRegistrationsMergeIntoTheBlocks) {
  platform::RegisterStringTable(kModule, kEnUs, {{1, u"one"}, {2, u"two"}});
  // Id 2 is in both calls and the later text wins; id 1 is absent from this call and keeps its
  // text.
  platform::RegisterStringTable(kModule, kEnUs, {{2, u"TWO"}, {3, u"three"}});
  EXPECT_EQ(Load(kModule, 1), u"one");
  EXPECT_EQ(Load(kModule, 2), u"TWO");
  EXPECT_EQ(Load(kModule, 3), u"three");

  // An empty text removes the entry; a block without entries is gone.
  platform::RegisterStringTable(kModule, kEnUs, {{1, u""}, {2, u""}, {3, u""}});
  EXPECT_EQ(Load(kModule, 2), u"");
  EXPECT_EQ(FindResourceExW(kModule, RT_STRING, MAKEINTRESOURCEW(1), kEnUs), nullptr);
}

TEST_F(Resources, RefusesWhatATableCannotHold) {
  // One unit more than a 16-bit count can express. Dropping the first unit further down gives
  // 0xFFFF units, the longest text that fits.
  const std::u16string tooLong(0x10000, u'x');
  EXPECT_THROW(platform::RegisterStringTable(kModule, kEnUs, {{0x10000, u"x"}}),
               std::invalid_argument);
  EXPECT_THROW(platform::RegisterStringTable(kModule, kEnUs, {{5, tooLong}}),
               std::invalid_argument);
  EXPECT_THROW(Raw(nullptr, MAKEINTRESOURCEW(1), kEnUs, {1}), std::invalid_argument);
  // MAKEINTRESOURCEW(0) is a null pointer, so a name of id 0 is refused just as the null type
  // above is.
  EXPECT_THROW(Raw(RT_BITMAP, MAKEINTRESOURCEW(0), kEnUs, {1}), std::invalid_argument);
  // The largest id and the longest text fit.
  platform::RegisterStringTable(kModule, kEnUs, {{0xFFFF, tooLong.substr(1)}});
  char16_t* text = nullptr;
  // A buffer size of 0 asks for a pointer to the stored text, so its full length can be checked
  // without a buffer of 65535 units.
  EXPECT_EQ(LoadStringW(kModule, 0xFFFF, reinterpret_cast<LPWSTR>(&text), 0), 0xFFFF);
}

TEST_F(Resources, FailedLookupsSayWhatIsMissing) {
  Raw(RT_BITMAP, MAKEINTRESOURCEW(7), kEnUs, {1, 2, 3});
  struct Case {
    const char* name;
    HMODULE module;
    LPCWSTR type;
    LPCWSTR resource;
    WORD language;
    DWORD error;
  };
  int otherTag;
  // Only bitmap 7 in US English is registered. Each case departs from that key in one part, so the
  // error tells which level of the search failed: module, type, name or language.
  const Case kCases[] = {
      {"module without resources", reinterpret_cast<HMODULE>(&otherTag), RT_BITMAP,
       MAKEINTRESOURCEW(7), kEnUs, ERROR_RESOURCE_DATA_NOT_FOUND},
      {"no such type", kModule, RT_DIALOG, MAKEINTRESOURCEW(7), kEnUs,
       ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"no such name", kModule, RT_BITMAP, MAKEINTRESOURCEW(8), kEnUs,
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"null name", kModule, RT_BITMAP, nullptr, kEnUs, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"no such language", kModule, RT_BITMAP, MAKEINTRESOURCEW(7), kEnGb,
       ERROR_RESOURCE_LANG_NOT_FOUND},
  };
  for (const Case& c : kCases) {
    // Clears the error of the previous case, so that a lookup which sets none cannot pass on an
    // old value.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(FindResourceExW(c.module, c.type, c.resource, c.language), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

TEST_F(Resources, SystemChoosesNeutralThenUsEnglishThenAnyEnglishThenAny) {
  struct Case {
    const char* name;
    std::vector<LANGID> registered;
    LANGID chosen;
  };
  // Where several languages are registered, the chosen one is not the first, so taking the first
  // registration would fail. "Lowest" compares the numeric ids: German is 0x0407 and Spanish
  // 0x0C0A, so German wins.
  const Case kCases[] = {
      {"only one", {kDeDe}, kDeDe},
      {"lowest when no English", {kEsEs, kDeDe}, kDeDe},
      {"any English", {kEsEs, kEnGb, kDeDe}, kEnGb},
      {"US English", {kEnGb, kEnUs, kEsEs}, kEnUs},
      {"neutral default",
       {kEnUs, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)},
       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)},
      {"neutral", {kEnUs, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), kNeutral}, kNeutral},
  };
  for (const Case& c : kCases) {
    // The data of each resource is its own language id, low byte first, so the bytes read back
    // tell which registration was chosen.
    for (LANGID language : c.registered)
      Raw(RT_RCDATA, MAKEINTRESOURCEW(1), language,
          {static_cast<BYTE>(language & 0xFF), static_cast<BYTE>(language >> 8)});
    const std::vector<BYTE> expected = {static_cast<BYTE>(c.chosen & 0xFF),
                                        static_cast<BYTE>(c.chosen >> 8)};
    EXPECT_EQ(Bytes(kModule, FindResourceW(kModule, MAKEINTRESOURCEW(1), RT_RCDATA)), expected)
        << c.name;
    // The neutral language leaves the choice to the system here too.
    EXPECT_EQ(Bytes(kModule, FindResourceExW(kModule, RT_RCDATA, MAKEINTRESOURCEW(1), kNeutral)),
              expected)
        << c.name;
    // The cases share the name 1, so languages left over from one would take part in the choice of
    // the next.
    platform::UnregisterModuleResources(kModule);
  }
}

TEST_F(Resources, NamesAreNumbersOrTextsWithoutCase) {
  Raw(RT_BITMAP, u"Glyph", kEnUs, {1});
  Raw(u"PNG", MAKEINTRESOURCEW(118), kEnUs, {2});
  EXPECT_EQ(Bytes(kModule, FindResourceW(kModule, u"GLYPH", RT_BITMAP)), std::vector<BYTE>{1});
  // A text of '#' and digits stands for the number, so this finds the resource registered as 118.
  EXPECT_EQ(Bytes(kModule, FindResourceW(kModule, u"#118", u"png")), std::vector<BYTE>{2});
  EXPECT_EQ(Bytes(kModule, FindResourceW(kModule, MAKEINTRESOURCEW(118), u"Png")),
            std::vector<BYTE>{2});
  // The trailing letter makes this an ordinary text name, and nothing is registered under it.
  EXPECT_EQ(FindResourceW(kModule, u"#118x", u"PNG"), nullptr);
}

TEST_F(Resources, DataLivesUntilTheModuleIsRemoved) {
  Raw(RT_DIALOG, MAKEINTRESOURCEW(122), kEnUs, {9, 8, 7});
  Raw(RT_MENU, MAKEINTRESOURCEW(107), kEnUs, {});
  HRSRC dialog = FindResourceW(kModule, MAKEINTRESOURCEW(122), RT_DIALOG);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Bytes(kModule, dialog), (std::vector<BYTE>{9, 8, 7}));
  // Empty data is still data.
  HRSRC menu = FindResourceW(kModule, MAKEINTRESOURCEW(107), RT_MENU);
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(LoadResource(kModule, menu), nullptr);
  EXPECT_EQ(SizeofResource(kModule, menu), 0u);

  // The same key replaces the registration.
  Raw(RT_DIALOG, MAKEINTRESOURCEW(122), kEnUs, {1});
  dialog = FindResourceW(kModule, MAKEINTRESOURCEW(122), RT_DIALOG);
  EXPECT_EQ(Bytes(kModule, dialog), std::vector<BYTE>{1});

  platform::UnregisterModuleResources(kModule);
  EXPECT_EQ(FindResourceW(kModule, MAKEINTRESOURCEW(122), RT_DIALOG), nullptr);
  SetLastError(ERROR_SUCCESS);
  // The handle outlived its module. It is turned down with an error and a size of 0 instead of
  // being followed to data that is gone.
  EXPECT_EQ(LoadResource(kModule, dialog), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SizeofResource(kModule, dialog), 0u);
  EXPECT_EQ(LoadResource(kModule, nullptr), nullptr);
}

TEST_F(Resources, NullHandleIsTheProgram) {
  // The null handle and GetModuleHandleW(nullptr) name one module: what is registered through one
  // is found and removed through the other, while kModule sees none of it.
  platform::RegisterStringTable(nullptr, kEnUs, {{57348, u"host text"}});
  EXPECT_EQ(Load(nullptr, 57348), u"host text");
  EXPECT_EQ(Load(GetModuleHandleW(nullptr), 57348), u"host text");
  EXPECT_EQ(Load(kModule, 57348), u"");
  platform::UnregisterModuleResources(GetModuleHandleW(nullptr));
  EXPECT_EQ(Load(nullptr, 57348), u"");
}

TEST_F(Resources, LoadStringCopiesCutsOrPointsIntoTheTable) {
  platform::RegisterStringTable(kModule, kEnUs, {{107, u"Neuvane"}});
  struct Case {
    const char* name;
    UINT id;
    int bufferMax;
    int answer;
    std::u16string text;
  };
  // The buffer size includes the terminator: with 4, three units fit and the answer is 3. The last
  // id is 0x1006B, which would wrongly find 107 if it were cut to 16 bits.
  const Case kCases[] = {
      {"fits", 107, 8, 7, u"Neuvane"},
      {"cut to fit", 107, 4, 3, u"Neu"},
      {"room for the terminator only", 107, 1, 0, u""},
      {"missing", 108, 8, 0, u""},
      {"beyond 16 bits", 107 + 0x10000, 8, 0, u""},
  };
  for (const Case& c : kCases) {
    char16_t buffer[16];
    // The filler keeps a stray zero on the stack from passing for the terminator that LoadStringW
    // has to write.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(LoadStringW(kModule, c.id, buffer, c.bufferMax), c.answer) << c.name;
    EXPECT_EQ(std::u16string(buffer), c.text) << c.name;
  }

  // Size 0: a read-only pointer to the unterminated text in the table.
  const char16_t* text = nullptr;
  EXPECT_EQ(LoadStringW(kModule, 107, reinterpret_cast<LPWSTR>(&text), 0), 7);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, 7), u"Neuvane");

  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(LoadStringW(kModule, 107, nullptr, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  char16_t buffer[4];
  EXPECT_EQ(LoadStringW(kModule, 107, buffer, -1), 0);
}

TEST_F(Resources, DamagedBlocksReadAsMissingEntries) {
  // Entry 0 claims 200 units in a block of a few bytes.
  Raw(RT_STRING, MAKEINTRESOURCEW(1), kEnUs, {200, 0, 'a', 0});
  EXPECT_EQ(Load(kModule, 0), u"");
  // Entry 1 is reached by stepping over entry 0, so a count that overruns the block hides the
  // entries after it too.
  EXPECT_EQ(Load(kModule, 1), u"");

  // Ten bytes: entry 0 takes six (02 00 61 00 62 00) and entry 1 four (01 00 63 00). The block
  // ends there, without the other fourteen entries.
  const std::vector<BYTE> good = Block({u"ab", u"c"});
  EXPECT_EQ(platform::StringInBlock(good.data(), good.size(), 0), u"ab");
  EXPECT_EQ(platform::StringInBlock(good.data(), good.size(), 1), u"c");
  EXPECT_EQ(platform::StringInBlock(good.data(), good.size(), 2), u"");
  // A block has entries 0 to 15, so 16 is out of range whatever the data holds.
  EXPECT_EQ(platform::StringInBlock(good.data(), good.size(), 16), u"");
  // Cut inside the second entry, and an odd byte count.
  EXPECT_EQ(platform::StringInBlock(good.data(), good.size() - 2, 1), u"");
  // Seven bytes leave one byte after entry 0, half of the next count. The cut to eight above keeps
  // that count but loses its unit.
  EXPECT_EQ(platform::StringInBlock(good.data(), 7, 1), u"");
  EXPECT_EQ(platform::StringInBlock(nullptr, 10, 0), u"");
}

}  // namespace
