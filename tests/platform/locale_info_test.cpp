/*
 * Checks how locale values are chosen and how GetLocaleInfoW and GetLocaleInfoA hand them out. One
 * fixture controls the environment variables that pick the user default, and a second replaces the
 * user default with altered German values. The table tests need neither, since they call the
 * lookup and date order functions directly. The user default is state shared by the whole process,
 * so the fixtures reset it after each test, and a test that changes the environment resets it
 * before asking again.
 */
#include "platform/win32/locale_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/com/sync.h"

namespace {

// Sets environment variables for one test and puts the old values back.
class LocaleEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // An unset variable and an empty one are kept apart, so that TearDown can restore either
      // exactly.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    // Comes after the variables are cleared, so that values taken from the old environment are not
    // used again.
    platform::ResetLocaleValuesForTesting();
  }
  void TearDown() override {
    // saved_ was filled in the order of kNames, so one index serves both.
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
    platform::ResetLocaleValuesForTesting();
  }

  // The returned count includes the terminator, hence the minus one: "de-DE" answers 6 and gives 5
  // units. An empty value answers 1 and gives an empty string, while a failure gives "(failed)",
  // which no test expects.
  static std::u16string UserText(LCTYPE type) {
    char16_t buffer[64] = {};
    const int written = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 64);
    return written > 0 ? std::u16string(buffer, static_cast<size_t>(written - 1)) : u"(failed)";
  }

  // The order is also that of the columns in the environment test's cases; change them together.
  static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocaleEnvironment, UserDefaultFollowsLcAllThenLcNumericThenLang) {
  struct Case {
    const char* lcAll;
    const char* lcNumeric;
    const char* lang;
    const char16_t* name;
  };
  // Each row fills a weaker variable with a different locale, so the result names the variable
  // that won. Empty strings count as unset: with "", "" and "sv_SE" the answer comes from LANG.
  // "C" and an unknown locale end at en-US.
  const Case kCases[] = {
      {nullptr, nullptr, nullptr, u"en-US"},
      {nullptr, nullptr, "de_DE.UTF-8", u"de-DE"},
      {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", u"fr-FR"},
      {"it_IT@euro", "fr_FR.UTF-8", "de_DE.UTF-8", u"it-IT"},
      {"", "", "sv_SE", u"sv-SE"},
      {nullptr, nullptr, "C.UTF-8", u"en-US"},
      {nullptr, nullptr, "xx_YY.UTF-8", u"en-US"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << (c.lcAll ? c.lcAll : "-") << " / " << (c.lcNumeric ? c.lcNumeric : "-") << " / "
                 << (c.lang ? c.lang : "-"));
    // Same order as kNames. A null entry unsets the variable, which also wipes what the previous
    // row left there.
    const char* values[] = {c.lcAll, c.lcNumeric, c.lang};
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (values[i]) {
        setenv(kNames[i], values[i], 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
    platform::ResetLocaleValuesForTesting();
    EXPECT_EQ(UserText(LOCALE_SNAME), c.name);
  }
}

TEST_F(LocaleEnvironment, GermanEnvironmentGivesGermanSeparators) {
  setenv("LANG", "de_DE.UTF-8", 1);
  platform::ResetLocaleValuesForTesting();
  EXPECT_EQ(UserText(LOCALE_SDECIMAL), u",");
  EXPECT_EQ(UserText(LOCALE_STHOUSAND), u".");
  EXPECT_EQ(UserText(LOCALE_SLIST), u";");
  EXPECT_EQ(UserText(LOCALE_SDATE), u".");
  EXPECT_EQ(UserText(LOCALE_SSHORTDATE), u"dd.MM.yyyy");
  EXPECT_EQ(UserText(LOCALE_ITIME), u"1");
  // Day first, which agrees with DateOrderOf for "dd.MM.yyyy".
  EXPECT_EQ(UserText(LOCALE_IDATE), u"1");
  // The language as four hexadecimal digits of text, the same value GetUserDefaultLangID returns
  // as a number.
  EXPECT_EQ(UserText(LOCALE_ILANGUAGE), u"0407");
  EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
}

TEST(LocaleTable, FindsLocalesByTheirManyNames) {
  struct Case {
    const char* name;
    const char16_t* found;  // null: not found
  };
  // Encoding and modifier are ignored. A region without its own entry falls back to the language,
  // so de_AT finds de-DE, while de_CH has an entry. A language's English name finds its default
  // even with another country behind it: "English_United Kingdom.1252" is en-US, not en-GB.
  const Case kCases[] = {
      {"de-DE", u"de-DE"},   {"de_DE.UTF-8@euro", u"de-DE"},
      {"de_AT", u"de-DE"},   {"de_CH", u"de-CH"},
      {"DE", u"de-DE"},      {"German", u"de-DE"},
      {"English", u"en-US"}, {"English_United Kingdom.1252", u"en-US"},
      {"en_GB", u"en-GB"},   {"C", u"en-US"},
      {"POSIX", u"en-US"},   {"", u"en-US"},
      {"xx", nullptr},       {"Klingon", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<platform::LocaleValues> values = platform::FindLocaleValues(c.name);
    ASSERT_EQ(values.has_value(), c.found != nullptr);
    if (values) {
      EXPECT_EQ(values->name, c.found);
    }
  }
}

TEST(LocaleTable, DateOrderOfAShortDateFormat) {
  struct Case {
    const char16_t* format;
    int order;
  };
  // 0 is month first, 1 day first, 2 year-month-day and 3 year-day-month; other orders or a
  // missing part give -1. Quoted text must be skipped: the d and y in 'day' would otherwise read
  // as day, year, month and give -1 instead of 1.
  const Case kCases[] = {
      {u"M/d/yyyy", 0},     {u"dd.MM.yyyy", 1},    {u"yyyy-MM-dd", 2},
      {u"yyyy/dd/MM", 3},   {u"'day' d M yy", 1},  {u"d/yyyy/M", -1},
      {u"dd.MM", -1},       {u"", -1},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(platform::DateOrderOf(c.format), c.order)
        << std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format));
  }
}

class LocaleProvider : public ::testing::Test {
 protected:
  void SetUp() override {
    // Works on a copy of the German entry, so the table itself keeps its comma.
    platform::LocaleValues values = *platform::FindLocaleValues("de-DE");
    // Differs from the table's comma and fits in one byte of Windows-1252, which the ANSI test
    // relies on.
    values.decimalSeparator = u"\u00B7";
    values.longDateFormat = u"dddd, d. MMMM yyyy";
    platform::SetLocaleValuesForTesting(values);
  }
  void TearDown() override { platform::ResetLocaleValuesForTesting(); }
};

TEST_F(LocaleProvider, AnswersSizesAndCopiesLikeWindows) {
  // Size 0 asks for the units needed, terminator included.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLONGDATE, nullptr, 0), 19);
  char16_t buffer[32];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  SetLastError(0);
  // One unit short: the call fails and leaves the first unit alone instead of cutting the text.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLONGDATE, buffer, 18), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(buffer[0], u'#');
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLONGDATE, buffer, 19), 19);
  EXPECT_EQ(std::u16string(buffer), u"dddd, d. MMMM yyyy");
  // The user default is what tests set; the table's own entry keeps its values.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 32), 2);
  EXPECT_EQ(buffer[0], u'\u00B7');
  // Naming German by its identifier reads the table, even though the user default was derived from
  // it.
  EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_SDECIMAL, buffer, 32), 2);
  EXPECT_EQ(buffer[0], u',');
  EXPECT_EQ(GetLocaleInfoW(LOCALE_INVARIANT, LOCALE_SDECIMAL, buffer, 32), 2);
  EXPECT_EQ(buffer[0], u'.');
}

TEST_F(LocaleProvider, RefusesWhatItCannotAnswer) {
  char16_t buffer[8];
  struct Case {
    const char* name;
    LCID locale;
    LCTYPE type;
    LPWSTR data;
    int size;
    DWORD error;
  };
  // Each row breaks one rule with the other arguments valid, so the error can be traced to that
  // rule.
  const Case kCases[] = {
      {"unknown type", LOCALE_USER_DEFAULT, 0x7777, buffer, 8, ERROR_INVALID_FLAGS},
      {"unknown locale", 0x0499, LOCALE_SDECIMAL, buffer, 8, ERROR_INVALID_PARAMETER},
      {"null buffer with a size", LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 8,
       ERROR_INVALID_PARAMETER},
      {"negative size", LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, -1, ERROR_INVALID_PARAMETER},
      {"number of a text", LOCALE_USER_DEFAULT, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER, buffer, 8,
       ERROR_INVALID_FLAGS},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(c.locale, c.type, c.data, c.size), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(LocaleProvider, ReturnsNumbersAndAnsiText) {
  DWORD number = 0;
  // The wide call counts the buffer in 2-byte units, so a 4-byte DWORD has size 2. The ANSI call
  // below counts bytes and needs 4.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPWSTR>(&number), 2),
            2);
  EXPECT_EQ(number, 1252u);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ITIME | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPSTR>(&number), 4),
            4);
  EXPECT_EQ(number, 1u);

  char narrow[8] = {};
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, narrow, 8), 2);
  EXPECT_EQ(static_cast<unsigned char>(narrow[0]), 0xB7);  // Windows-1252
  // "dd.MM.yyyy" is 10 bytes plus the terminator, so the 8-byte buffer in the next call is too
  // small.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, nullptr, 0), 11);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, narrow, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
