#include "foundation/xqmk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/log_sink.h"
#include "host/texts/host_strings.h"
#include "platform/win32/resources.h"

namespace {

constexpr LANGID kEnUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

std::u16string Text(const QMK::String& s) { return std::u16string(s.View()); }

HRESULT Code(uint32_t bits) { return static_cast<HRESULT>(bits); }

// Captures the log lines and gives every host error id a text of its own, with a brand token,
// so that each code shows which host string it took.
class XqmkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QMK::SetLogSinkForTesting([this](std::string_view line) { lines_.emplace_back(line); });
    std::vector<std::u16string> texts;
    for (unsigned id = 57345; id <= 57361; ++id) texts.push_back(Digits(id) + u" KYMO");
    std::vector<platform::StringTableEntry> entries;
    for (unsigned id = 57345; id <= 57361; ++id) entries.push_back({id, texts[id - 57345]});
    platform::RegisterStringTable(nullptr, kEnUs, entries);
  }
  void TearDown() override {
    QMK::SetLogSinkForTesting({});
    platform::UnregisterModuleResources(nullptr);
  }

  static std::u16string Digits(unsigned id) {
    const std::string digits = "host " + std::to_string(id);
    return std::u16string(digits.begin(), digits.end());
  }
  static std::u16string HostText(unsigned id) { return Digits(id) + u" Kymora"; }

  std::vector<std::string> lines_;
};

TEST_F(XqmkTest, FamilyCodesTakeTheirHostTexts) {
  // 0xA0048200 + index -> host string id; 0 for none.
  const unsigned kExpected[31] = {57345, 57346, 57347, 57348, 57349, 57349, 57352, 57350,
                                  57351, 57354, 0,     0,     0,     0,     0,     0,
                                  0,     0,     57358, 0,     0,     0,     0,     0,
                                  0,     0,     57359, 57360, 0,     57361, 0};
  for (uint32_t index = 0; index < 31; ++index) {
    const HRESULT code = Code(0xA0048200u + index);
    const XQMK error(code);
    EXPECT_EQ(error.Code(), code);
    EXPECT_EQ(Text(error.GetMessage()), kExpected[index] ? HostText(kExpected[index]) : u"")
        << std::hex << code;
  }
  EXPECT_EQ(lines_.size(), 31u);
}

TEST_F(XqmkTest, OnlyFamilyCodesInsideTheTableReadIt) {
  struct Case {
    uint32_t code;
    bool family;
  };
  const Case kCases[] = {
      {0xA0048000, true},  // below 0x8200: no entry, and no read in front of the table
      {0xA00481FF, true},  {0xA004821F, true},  // just past the table
      {0xA004FFFF, true},  {0x20048203, true},  // the severity bit is not part of the family
      {0xA0040203, false},                      // bit 15 clear
      {0x80048203, false},                      // no customer bit
      {0xA0058203, false},                      // another facility
      {0xA8048203, false},                      // a reserved facility bit set
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(QMK::IsXQMKCode(Code(c.code)), c.family) << std::hex << c.code;
    const bool inTable = c.family && (c.code & 0xFFFF) - 0x8200u < 31;
    const XQMK error(Code(c.code));
    EXPECT_EQ(Text(error.GetMessage()), inTable ? HostText(57348) : u"") << std::hex << c.code;
  }
}

TEST_F(XqmkTest, OldStorageLibraryReadsAsNewerVersionButKeepsItsCode) {
  const XQMK error(STG_E_OLDDLL);
  EXPECT_EQ(error.Code(), STG_E_OLDDLL);
  EXPECT_EQ(Text(error.GetMessage()), HostText(57349));
}

TEST_F(XqmkTest, TheHostsOwnTexts) {
  platform::UnregisterModuleResources(nullptr);
  kymora::RegisterHostStrings();
  EXPECT_EQ(Text(XQMK(QMK::kXQMKDamagedString).GetMessage()), u"The stored text is damaged.");
  EXPECT_EQ(Text(XQMK(STG_E_OLDDLL).GetMessage()),
            u"The file was written by a newer version of Kymora and cannot be read by this "
            u"version.");
}

TEST_F(XqmkTest, SystemTextsAreTidied) {
  struct Case {
    HRESULT code;
    std::u16string message;
  };
  const Case kCases[] = {
      // Facility 7: the Win32 code's text; the line break goes, the full stop is not doubled.
      {E_ACCESSDENIED, u"Access is denied."},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), u"The system cannot find the file specified."},
      // A text without a full stop gets one.
      {E_FAIL, u"Unspecified error."},
      {REGDB_E_CLASSNOTREG, u"Class not registered."},
      {STG_E_MEDIUMFULL, u"There is not enough disk space to complete the operation."},
  };
  for (const Case& c : kCases) {
    const XQMK error(c.code);
    EXPECT_EQ(error.Code(), c.code);
    EXPECT_EQ(Text(error.GetMessage()), c.message) << std::hex << c.code;
  }
}

TEST_F(XqmkTest, UnknownCodeLogsAnEmptyMessage) {
  const XQMK error(Code(0x80041234u));
  EXPECT_EQ(Text(error.GetMessage()), u"");
  EXPECT_STREQ(error.what(), "");
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], "QMKBOOTLOG: XQMK: ");
}

TEST_F(XqmkTest, EveryConstructionLogsOneLineAndCopiesNone) {
  const XQMK fromCode(E_ACCESSDENIED);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], "QMKBOOTLOG: XQMK: Access is denied.");
  EXPECT_STREQ(fromCode.what(), "Access is denied.");

  const QMK::String text(u"Kymo data not modified. 5 \u00b5V");
  const XQMK fromText(text);
  EXPECT_EQ(fromText.Code(), QMK::kXQMKOwnText);
  EXPECT_EQ(fromText.GetMessage().CStr(), text.CStr()) << "shares the text";
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[1], "QMKBOOTLOG: XQMK: Kymo data not modified. 5 \xc2\xb5V");

  XQMK copy(fromText);
  EXPECT_EQ(copy.Code(), QMK::kXQMKOwnText);
  EXPECT_EQ(copy.GetMessage().CStr(), text.CStr());
  copy = fromCode;
  EXPECT_EQ(copy.Code(), E_ACCESSDENIED);
  EXPECT_EQ(Text(copy.GetMessage()), u"Access is denied.");
  EXPECT_EQ(lines_.size(), 2u);

  // Thrown, caught and kept: one line, for the construction only.
  try {
    throw XQMK(QMK::String(u"thrown"));
  } catch (const XQMK& caught) {
    const XQMK kept = caught;
    EXPECT_EQ(Text(kept.GetMessage()), u"thrown");
  }
  EXPECT_EQ(lines_.size(), 3u);
}

TEST_F(XqmkTest, IsAStandardException) {
  try {
    throw XQMK(E_ACCESSDENIED);
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Access is denied.");
  }
}

}  // namespace
