#include "foundation/locale_info.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include "foundation/format_stream.h"
#include "foundation/resource_string.h"
#include "foundation/text_stream.h"
#include "host/texts/host_strings.h"
#include "platform/win32/locale_info.h"
#include "platform/win32/message_box.h"
#include "tests/foundation/child_process.h"

namespace {

using QMK::String;

platform::LocaleValues TableLocale(const char* name) { return *platform::FindLocaleValues(name); }

String HostText(unsigned id) {
  String text;
  LoadResourceString(&text, nullptr, id, true);
  return text;
}

// --- the set-up as it runs in this process: German settings ---

class InstalledLocale : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kymora::RegisterHostStrings();
    platform::SetLocaleValuesForTesting(TableLocale("de-DE"));
    platform::ClearMessageBoxRecords();
    LocaleInfo::Instance();
  }

  static const LocaleInfo& Info() { return LocaleInfo::Instance(); }
};

TEST_F(InstalledLocale, ReadsTheUserSettingsAndShowsNoWarning) {
  const LocaleInfo& info = Info();
  EXPECT_STREQ(info.DecimalSeparatorA(), ",");
  EXPECT_EQ(std::u16string_view(info.DecimalSeparator()), u",");
  EXPECT_EQ(std::u16string_view(info.ThousandsSeparator()), u".");
  EXPECT_EQ(std::u16string_view(info.ListSeparator()), u";");
  EXPECT_EQ(std::u16string_view(info.DateSeparator()), u".");
  EXPECT_EQ(std::u16string_view(info.TimeSeparator()), u":");
  EXPECT_EQ(info.TimeFormat().View(), u"HH:mm:ss");
  EXPECT_EQ(info.ShortDateFormat().View(), u"dd.MM.yyyy");
  EXPECT_EQ(info.LongDateFormat().View(), u"dddd, d. MMMM yyyy");
  EXPECT_EQ(info.AnsiCodePage(), 1252);
  EXPECT_TRUE(info.Is24HourClock());
  EXPECT_FALSE(info.TimeMarkerFirst());
  EXPECT_TRUE(info.LocaleInstalled());
  EXPECT_EQ(info.NumberDecimalPoint(), L',');
  EXPECT_TRUE(std::locale() == info.InstalledLocale());
  EXPECT_EQ(&LocaleInfo::Instance(), &info);
  EXPECT_TRUE(platform::MessageBoxRecords().empty());
}

TEST_F(InstalledLocale, StreamsWriteAndReadTheUserDecimalSeparatorWithoutGrouping) {
  QMK::OStringStream out;
  out << 0.5 << L' ' << 1234567 << L' ' << std::fixed << 1234567.25;
  EXPECT_EQ(out.str().View(), u"0,5 1234567 1234567,250000");

  std::wostringstream wide;
  wide << 2.5;
  EXPECT_EQ(wide.str(), L"2,5");
  std::ostringstream narrow;
  narrow << 2.5 << ' ' << 7654321;
  EXPECT_EQ(narrow.str(), "2,5 7654321");

  EXPECT_EQ(QMK::FormatText(String(u"%1 ms"), 0.25).View(), u"0,25 ms");

  QMK::basic_istrstream in(u"1,5 2,25");
  double a = 0;
  double b = 0;
  in >> a >> b;
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, 2.25);
}

TEST_F(InstalledLocale, CalculationTextsAndTheCLibraryKeepTheFullStop) {
  std::wostringstream classic;
  classic.imbue(std::locale::classic());
  classic << 0.5;
  EXPECT_EQ(classic.str(), L"0.5");

  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  char printed[16];
  std::snprintf(printed, sizeof(printed), "%.2f", 0.5);
  EXPECT_STREQ(printed, "0.50");
  EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);
}

TEST_F(InstalledLocale, FacetsOfUnknownLocalesAreRefused) {
  EXPECT_THROW(NoThousandsSep<wchar_t>("Klingon"), std::runtime_error);
  EXPECT_THROW(QMK::time_getEx<wchar_t>("xx_YY"), std::runtime_error);
}

// --- date and time parsing ---

using GetOperation = std::time_get<wchar_t>::iter_type (std::time_get<wchar_t>::*)(
    std::time_get<wchar_t>::iter_type, std::time_get<wchar_t>::iter_type, std::ios_base&,
    std::ios_base::iostate&, std::tm*) const;

struct Parsed {
  bool ok;
  std::tm time;
  std::u16string rest;  // what the parser left unread
};

Parsed Parse(const std::locale& locale, GetOperation operation, const char16_t* text,
             int dayOfMonth = 1) {
  QMK::basic_istrstream in(text);
  in.imbue(locale);
  Parsed parsed{false, std::tm{}, u""};
  parsed.time.tm_mday = dayOfMonth;
  std::ios_base::iostate err = std::ios_base::goodbit;
  const auto& facet = std::use_facet<std::time_get<wchar_t>>(locale);
  (facet.*operation)(std::istreambuf_iterator<wchar_t>(in), std::istreambuf_iterator<wchar_t>(),
                     in, err, &parsed.time);
  parsed.ok = (err & std::ios_base::failbit) == 0;
  for (auto c = in.rdbuf()->sbumpc(); c != std::char_traits<wchar_t>::eof();
       c = in.rdbuf()->sbumpc()) {
    char16_t units[2];
    parsed.rest.append(units, QMK::EncodeUtf16(static_cast<wchar_t>(c), units));
  }
  return parsed;
}

std::locale EnglishUs() {
  return std::locale(std::locale::classic(), new QMK::time_getEx<wchar_t>("en-US"));
}

TEST_F(InstalledLocale, DateOrderComesFromTheShortDateFormat) {
  const auto orderOf = [](const std::locale& locale) {
    return std::use_facet<std::time_get<wchar_t>>(locale).date_order();
  };
  EXPECT_EQ(orderOf(Info().InstalledLocale()), std::time_base::dmy);
  EXPECT_EQ(orderOf(EnglishUs()), std::time_base::mdy);
  EXPECT_EQ(orderOf(std::locale(std::locale::classic(), new QMK::time_getEx<wchar_t>("sv-SE"))),
            std::time_base::ymd);
}

TEST_F(InstalledLocale, ParsesDates) {
  struct Case {
    const char16_t* text;
    bool english;  // month-day-year instead of the user's day-month-year
    bool ok;
    int year, month, day;  // calendar values when ok
  };
  const Case kCases[] = {
      {u"3.4.2024", false, true, 2024, 4, 3},
      {u"03/04/24", false, true, 2024, 4, 3},
      {u"3 . 4 , 2024", false, true, 2024, 4, 3},
      {u"3:4:2024", false, true, 2024, 4, 3},
      {u"3 March 2024", false, true, 2024, 3, 3},
      {u"March 3, 2024", false, true, 2024, 3, 3},
      {u"3 mar 99", false, true, 1999, 3, 3},
      {u"1.1.2036", false, true, 2036, 1, 1},
      {u"31.12.9999", false, true, 9999, 12, 31},
      {u"1.1.34", false, true, 2034, 1, 1},
      {u"1.1.35", false, true, 1935, 1, 1},
      {u"1.1.200", false, false, 0, 0, 0},
      {u"3-4-2024", false, false, 0, 0, 0},
      {u"3.13.2024", false, false, 0, 0, 0},
      {u"32.1.2024", false, false, 0, 0, 0},
      {u"1.1.", false, false, 0, 0, 0},
      {u"3 Foo 2024", false, false, 0, 0, 0},
      {u"4/3/2024", true, true, 2024, 4, 3},
      {u"April 3 2024", true, true, 2024, 4, 3},
      // The user's date separator is a separator only where the user chose it.
      {u"4.3.2024", true, true, 2024, 4, 3},
      {u"3 April 2024", true, false, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::u16string_view(c.text).size() << " units, english "
                                    << c.english << ", case " << (&c - kCases));
    const Parsed parsed = Parse(c.english ? EnglishUs() : Info().InstalledLocale(),
                                &std::time_get<wchar_t>::get_date, c.text);
    ASSERT_EQ(parsed.ok, c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parsed.time.tm_year + 1900, c.year);
    EXPECT_EQ(parsed.time.tm_mon + 1, c.month);
    EXPECT_EQ(parsed.time.tm_mday, c.day);
  }
}

TEST_F(InstalledLocale, ParsesYears) {
  struct Case {
    const char16_t* text;
    bool ok;
    int year;
  };
  const Case kCases[] = {
      {u"34", true, 2034},   {u"35", true, 1935},     {u"99", true, 1999},
      {u"135", true, 2035},  {u"136", false, 0},      {u"200", false, 0},
      {u"1899", false, 0},   {u"1900", true, 1900},   {u"2035", true, 2035},
      {u"2036", true, 2036}, {u"2100", true, 2100},   {u"9999", true, 9999},
      {u"10000", false, 0},  {u"-1", false, 0},       {u"x", false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "year case " << (&c - kCases));
    const Parsed parsed =
        Parse(Info().InstalledLocale(), &std::time_get<wchar_t>::get_year, c.text);
    ASSERT_EQ(parsed.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(parsed.time.tm_year + 1900, c.year);
    }
  }
}

TEST_F(InstalledLocale, ParsesTimesAndDurations) {
  struct Case {
    const char16_t* text;
    bool user;       // the user's locale (decimal ','), else one with a full stop
    int dayOfMonth;  // 0: the record holds a duration
    bool ok;
    int hour, minute, second;
    const char16_t* rest;
  };
  const Case kCases[] = {
      {u"12:30", false, 1, true, 12, 30, 0, u""},
      {u"12:30:15", false, 1, true, 12, 30, 15, u""},
      {u"1:30.5", false, 1, true, 0, 1, 30, u".5"},
      {u"1:30,5", true, 1, true, 0, 1, 30, u",5"},
      {u"1:30.5", true, 1, false, 0, 0, 0, u".5"},
      {u"26:00", false, 0, false, 0, 0, 0, u""},
      {u"26:00", false, 1, false, 0, 0, 0, u""},
      {u"26:00:00", false, 0, true, 26, 0, 0, u""},
      {u"26:00:00", false, 5, false, 0, 0, 0, u""},
      {u"12:60", false, 1, false, 0, 0, 0, u""},
      {u"12:30:60", false, 1, false, 0, 0, 0, u""},
      {u"12:30x", false, 1, false, 0, 0, 0, u"x"},
      {u"12", false, 1, false, 0, 0, 0, u""},
      {u"-1:30", false, 1, false, 0, 0, 0, u":30"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "time case " << (&c - kCases));
    const Parsed parsed = Parse(c.user ? Info().InstalledLocale() : EnglishUs(),
                                &std::time_get<wchar_t>::get_time, c.text, c.dayOfMonth);
    ASSERT_EQ(parsed.ok, c.ok);
    EXPECT_EQ(parsed.rest, c.rest);
    if (!c.ok) continue;
    EXPECT_EQ(parsed.time.tm_hour, c.hour);
    EXPECT_EQ(parsed.time.tm_min, c.minute);
    EXPECT_EQ(parsed.time.tm_sec, c.second);
  }
}

TEST_F(InstalledLocale, ParsesMonthAndWeekdayNames) {
  const std::locale& locale = Info().InstalledLocale();
  EXPECT_EQ(Parse(locale, &std::time_get<wchar_t>::get_monthname, u"Mar").time.tm_mon, 2);
  EXPECT_EQ(Parse(locale, &std::time_get<wchar_t>::get_monthname, u"march").time.tm_mon, 2);
  EXPECT_FALSE(Parse(locale, &std::time_get<wchar_t>::get_monthname, u"Marc").ok);
  EXPECT_EQ(Parse(locale, &std::time_get<wchar_t>::get_weekday, u"Thursday").time.tm_wday, 4);
  const Parsed shortDay = Parse(locale, &std::time_get<wchar_t>::get_weekday, u"Thu, 1");
  EXPECT_EQ(shortDay.time.tm_wday, 4);
  EXPECT_EQ(shortDay.rest, u", 1");
}

// --- scenarios that need a set-up of their own: each runs in a fresh child process ---

class LocaleSetUp : public ::testing::Test {
 protected:
  // Starts the set-up with the given user settings, as the first user would.
  static const LocaleInfo& StartWith(const platform::LocaleValues& values) {
    kymora::RegisterHostStrings();
    platform::SetLocaleValuesForTesting(values);
    platform::ClearMessageBoxRecords();
    return LocaleInfo::Instance();
  }

  static void ExpectOneWarning(unsigned textId) {
    const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].caption, std::u16string(HostText(20007).View()));
    EXPECT_NE(boxes[0].type & 0x2000u, 0u) << "task-modal";
    if (textId != 0) {
      EXPECT_EQ(boxes[0].text, std::u16string(HostText(textId).View()));
    }
  }
};

TEST_F(LocaleSetUp, CommaDecimalSeparatorNeedsNoWarning) {
  EXPECT_IN_CHILD_PROCESS({
    const LocaleInfo& info = StartWith(TableLocale("fr-FR"));
    EXPECT_TRUE(info.LocaleInstalled());
    EXPECT_TRUE(platform::MessageBoxRecords().empty());
    QMK::OStringStream out;
    out << 1234.5;
    EXPECT_EQ(out.str().View(), u"1234,5");
  });
}

TEST_F(LocaleSetUp, ListSeparatorLikeTheDecimalOneWarnsOnce) {
  EXPECT_IN_CHILD_PROCESS({
    platform::LocaleValues values = TableLocale("de-DE");
    values.listSeparator = u",";
    values.dateSeparator = u",";  // also in conflict: the later check's text wins
    StartWith(values);
    LocaleInfo::Instance();
    ExpectOneWarning(20010);
  });
}

TEST_F(LocaleSetUp, DateSeparatorLikeTheDecimalOneWarns) {
  EXPECT_IN_CHILD_PROCESS({
    platform::LocaleValues values = TableLocale("de-DE");
    values.dateSeparator = u",";
    StartWith(values);
    ExpectOneWarning(20009);
  });
}

TEST_F(LocaleSetUp, UnusualDecimalSeparatorIsNamedWithItsCodes) {
  EXPECT_IN_CHILD_PROCESS({
    platform::LocaleValues values = TableLocale("de-DE");
    values.decimalSeparator = u"\u00B7";
    const LocaleInfo& info = StartWith(values);
    ExpectOneWarning(0);
    const String expected = QMK::FormatText(HostText(20011), u"\u00B7", u" b7");
    ASSERT_FALSE(platform::MessageBoxRecords().empty());
    EXPECT_EQ(platform::MessageBoxRecords()[0].text, std::u16string(expected.View()));
    EXPECT_NE(platform::MessageBoxRecords()[0].text.find(u"\"\u00B7\" (character codes: b7)"),
              std::u16string::npos);
    // The set-up stays in force, with the separator's character.
    EXPECT_TRUE(info.LocaleInstalled());
    EXPECT_EQ(info.NumberDecimalPoint(), L'\u00B7');
  });
}

TEST_F(LocaleSetUp, UnreadableSettingsWarnAndInstallNothing) {
  EXPECT_IN_CHILD_PROCESS({
    platform::LocaleValues values = TableLocale("fr-FR");
    values.timeFormat = u"";  // a format without characters counts as unreadable
    const LocaleInfo& info = StartWith(values);
    ExpectOneWarning(20008);
    EXPECT_FALSE(info.LocaleInstalled());
    EXPECT_EQ(std::u16string_view(info.DecimalSeparator()), u",");  // read before the failure
    EXPECT_TRUE(info.ShortDateFormat().IsEmpty());
    EXPECT_EQ(info.NumberDecimalPoint(), L'.');
  });
}

TEST_F(LocaleSetUp, RunTimeLocaleSetUpElsewhereIsLeftAlone) {
  EXPECT_IN_CHILD_PROCESS({
    if (!std::setlocale(LC_NUMERIC, "C.UTF-8")) std::_Exit(0);  // no such locale: nothing to test
    platform::LocaleValues values = TableLocale("de-DE");
    values.listSeparator = u",";  // would warn if the set-up went on
    const LocaleInfo& info = StartWith(values);
    EXPECT_FALSE(info.LocaleInstalled());
    EXPECT_TRUE(platform::MessageBoxRecords().empty());
    std::wostringstream out;
    out << 0.5;
    EXPECT_EQ(out.str(), L"0.5");
  });
}

}  // namespace
