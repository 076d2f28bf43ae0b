#include "foundation/locale_info.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "foundation/format_stream.h"
#include "foundation/resource_string.h"
#include "foundation/text_stream.h"
#include "platform/win32/locale_info.h"
#include "platform/win32/message_box.h"

namespace {

// The host program's texts for the set-up's warnings.
constexpr unsigned kCaptionText = 20007;
constexpr unsigned kUnreadableText = 20008;
constexpr unsigned kDateSeparatorText = 20009;
constexpr unsigned kListSeparatorText = 20010;
constexpr unsigned kDecimalSeparatorText = 20011;

constexpr UINT kTaskModal = 0x00002000;  // MB_TASKMODAL

// Each host text is loaded once and kept for the process.
const QMK::String& HostText(unsigned id) {
  static std::mutex mutex;
  static std::map<unsigned, QMK::String> texts;
  const std::lock_guard<std::mutex> lock(mutex);
  auto found = texts.find(id);
  if (found == texts.end()) {
    QMK::String text;
    LoadResourceString(&text, nullptr, id, true);
    found = texts.emplace(id, text).first;
  }
  return found->second;
}

void ShowWarning(const QMK::String& text) {
  MessageBoxW(nullptr, text.CStr(), HostText(kCaptionText).CStr(), MB_OK | kTaskModal);
}

std::optional<std::u16string> UserLocaleText(LCTYPE type) {
  const int needed = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::u16string text(static_cast<size_t>(needed), u'\0');
  const int read = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text.data(), needed);
  if (read <= 0) return std::nullopt;
  text.resize(static_cast<size_t>(read - 1));
  return text;
}

struct Punctuation {
  std::u16string decimal;
  std::u16string thousands;
  std::u16string shortDate;
};

// A locale's punctuation by name: "" asks the user default, anything else the locale table.
Punctuation PunctuationOf(const char* name) {
  Punctuation punctuation;
  if (!name || !*name) {
    std::optional<std::u16string> decimal = UserLocaleText(LOCALE_SDECIMAL);
    std::optional<std::u16string> thousands = UserLocaleText(LOCALE_STHOUSAND);
    std::optional<std::u16string> shortDate = UserLocaleText(LOCALE_SSHORTDATE);
    if (!decimal || !thousands || !shortDate) throw std::runtime_error("bad locale name");
    punctuation = {std::move(*decimal), std::move(*thousands), std::move(*shortDate)};
  } else {
    std::optional<platform::LocaleValues> values = platform::FindLocaleValues(name);
    if (!values) throw std::runtime_error(std::string("bad locale name: ") + name);
    punctuation = {values->decimalSeparator, values->thousandsSeparator, values->shortDateFormat};
  }
  return punctuation;
}

template <class CharT>
CharT PunctuationChar(const std::u16string& text, CharT fallback) {
  if (text.empty()) return fallback;
  unsigned used = 0;
  const wchar_t first = QMK::DecodeUtf16(text.data(), text.size(), &used);
  if constexpr (sizeof(CharT) == 1) {
    // Narrow text is UTF-8 here: a byte above 0x7F would not be a character of its own.
    if (first < 0 || first > 0x7F) return fallback;
  }
  return static_cast<CharT>(first);
}

template <class CharT>
CharT DecimalPointOf(const Punctuation& punctuation) {
  return PunctuationChar<CharT>(punctuation.decimal, CharT('.'));
}

// The thousands separator only matters to grouping, which these facets never do; it must
// still differ from the decimal point for the standard parser.
template <class CharT>
CharT ThousandsSepOf(const Punctuation& punctuation, CharT decimalPoint) {
  const CharT other = decimalPoint == CharT(',') ? CharT('.') : CharT(',');
  const CharT sep = PunctuationChar<CharT>(punctuation.thousands, other);
  return sep == decimalPoint ? other : sep;
}

// The platform's order codes 0..3 in the standard's terms; -1 is no order.
std::time_base::dateorder DateOrderOf(std::u16string_view format) {
  constexpr std::time_base::dateorder kOrders[] = {std::time_base::mdy, std::time_base::dmy,
                                                   std::time_base::ymd, std::time_base::ydm};
  const int order = platform::DateOrderOf(format);
  return order >= 0 ? kOrders[order] : std::time_base::no_order;
}

constexpr const wchar_t* kMonthNames[] = {
    L"January",   L"February", L"March",    L"April",    L"May", L"June", L"July", L"August",
    L"September", L"October",  L"November", L"December", L"Jan", L"Feb",  L"Mar",  L"Apr",
    L"May",       L"Jun",      L"Jul",      L"Aug",      L"Sep", L"Oct",  L"Nov",  L"Dec"};
constexpr const wchar_t* kWeekdayNames[] = {
    L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday",
    L"Sun",    L"Mon",    L"Tue",     L"Wed",       L"Thu",      L"Fri",    L"Sat"};

using Iterator = std::istreambuf_iterator<wchar_t>;

wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; }
bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Reads the longest run that is a prefix of some name (case-insensitively) and answers the
// index of the name it spells out, -1 for none. The input cannot be read twice, so a run that
// leaves every name behind is consumed.
template <size_t N>
int MatchName(Iterator& it, const Iterator& end, const wchar_t* const (&names)[N]) {
  bool alive[N];
  std::fill_n(alive, N, true);
  size_t pos = 0;
  while (it != end) {
    const wchar_t c = LowerAscii(*it);
    bool extends = false;
    for (size_t i = 0; i < N; ++i) {
      if (!alive[i]) continue;
      if (names[i][pos] != 0 && LowerAscii(names[i][pos]) == c) {
        extends = true;
      }
    }
    if (!extends) break;
    for (size_t i = 0; i < N; ++i) {
      if (alive[i] && (names[i][pos] == 0 || LowerAscii(names[i][pos]) != c)) alive[i] = false;
    }
    ++it;
    ++pos;
  }
  for (size_t i = 0; i < N && pos > 0; ++i) {
    if (alive[i] && names[i][pos] == 0) return static_cast<int>(i);
  }
  return -1;
}

// A decimal integer with an optional sign; large values saturate, which no field accepts.
bool ReadNumber(Iterator& it, const Iterator& end, long* value) {
  constexpr long kCap = 1000000000;
  bool negative = false;
  if (it != end && (*it == L'+' || *it == L'-')) {
    negative = *it == L'-';
    ++it;
  }
  long number = 0;
  int digits = 0;
  while (it != end && *it >= L'0' && *it <= L'9') {
    number = std::min(number * 10 + (*it - L'0'), kCap);
    ++it;
    ++digits;
  }
  if (digits == 0) return false;
  *value = negative ? -number : number;
  return true;
}

void SkipBlanks(Iterator& it, const Iterator& end) {
  while (it != end && *it == L' ') ++it;
}

Iterator Finish(Iterator it, const Iterator& end, std::ios_base::iostate& err, bool ok) {
  if (!ok) err |= std::ios_base::failbit;
  if (it == end) err |= std::ios_base::eofbit;
  return it;
}

}  // namespace

// --- facets ---

template <class CharT>
NoThousandsSep<CharT>::NoThousandsSep(const char* name, size_t refs) : std::numpunct<CharT>(refs) {
  const Punctuation punctuation = PunctuationOf(name);
  decimalPoint_ = DecimalPointOf<CharT>(punctuation);
  thousandsSep_ = ThousandsSepOf<CharT>(punctuation, decimalPoint_);
}

template <class CharT>
NoThousandsSep<CharT>::NoThousandsSep(const char* name, CharT decimalPoint, CharT thousandsSep,
                                      size_t refs)
    : NoThousandsSep(name, refs) {
  decimalPoint_ = decimalPoint;
  thousandsSep_ = thousandsSep;
}

template class NoThousandsSep<char>;
template class NoThousandsSep<wchar_t>;

CRTBug_UserRadix_NoThousandsSep<wchar_t>::CRTBug_UserRadix_NoThousandsSep(const char* name,
                                                                          wchar_t decimalPoint,
                                                                          wchar_t thousandsSep,
                                                                          size_t refs)
    : NoThousandsSep<wchar_t>(name, decimalPoint, thousandsSep, refs) {}

namespace QMK {

bool YearFromNumber(long number, int* tmYear) {
  // Years from 2036 on are years like any other: the old window ended with 32-bit time.
  if (number < 0) return false;
  if (number < 35) {
    *tmYear = static_cast<int>(number) + 100;
  } else if (number <= 135) {
    *tmYear = static_cast<int>(number);
  } else if (number >= 1900 && number <= 9999) {
    *tmYear = static_cast<int>(number) - 1900;
  } else {
    return false;
  }
  return true;
}

time_get<wchar_t>::time_get(const char* name, size_t refs)
    : std::time_get<wchar_t>(refs), order_(DateOrderOf(PunctuationOf(name).shortDate)) {}

std::time_base::dateorder time_get<wchar_t>::do_date_order() const { return order_; }

time_get<wchar_t>::iter_type time_get<wchar_t>::do_get_time(iter_type begin, iter_type end,
                                                            std::ios_base& io,
                                                            std::ios_base::iostate& err,
                                                            std::tm* t) const {
  long hours = 0;
  long minutes = 0;
  long seconds = 0;
  if (!ReadNumber(begin, end, &hours) || hours < 0 || begin == end || *begin != L':') {
    return Finish(begin, end, err, false);
  }
  ++begin;
  if (!ReadNumber(begin, end, &minutes) || minutes < 0 || minutes > 59) {
    return Finish(begin, end, err, false);
  }
  // A record whose day of month is 0 holds a duration: its hours may pass 23.
  const bool hoursFit = hours <= 23 || t->tm_mday == 0;
  if (begin == end) {
    if (hours > 23) return Finish(begin, end, err, false);
  } else if (*begin == L':') {
    ++begin;
    if (!ReadNumber(begin, end, &seconds) || seconds < 0 || seconds > 59 || !hoursFit) {
      return Finish(begin, end, err, false);
    }
  } else if (*begin == std::use_facet<std::numpunct<wchar_t>>(io.getloc()).decimal_point()) {
    // minutes:seconds with a fraction, which is left for the caller.
    if (!hoursFit) return Finish(begin, end, err, false);
    seconds = minutes;
    minutes = hours;
    hours = 0;
  } else {
    return Finish(begin, end, err, false);
  }
  t->tm_hour = static_cast<int>(hours);
  t->tm_min = static_cast<int>(minutes);
  t->tm_sec = static_cast<int>(seconds);
  return Finish(begin, end, err, true);
}

time_get<wchar_t>::iter_type time_get<wchar_t>::do_get_date(iter_type begin, iter_type end,
                                                            std::ios_base& /*io*/,
                                                            std::ios_base::iostate& err,
                                                            std::tm* t) const {
  enum Field { kDay, kMonth, kYear };
  const auto fieldsOf = [](dateorder order, Field* fields) {
    static constexpr Field kOrders[][3] = {
        {kMonth, kDay, kYear}, {kDay, kMonth, kYear}, {kYear, kMonth, kDay}, {kYear, kDay, kMonth}};
    const int index = order == dmy ? 1 : order == ymd ? 2 : order == ydm ? 3 : 0;
    std::copy_n(kOrders[index], 3, fields);
  };
  const char16_t userSeparator = LocaleInfo::Instance().DateSeparator()[0];
  const auto isSeparator = [userSeparator](wchar_t c) {
    return c == L':' || c == L',' || c == L'/' || (userSeparator != 0 && c == userSeparator);
  };

  Field fields[3];
  fieldsOf(order_, fields);
  long values[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      SkipBlanks(begin, end);
      if (begin != end && isSeparator(*begin)) ++begin;
      SkipBlanks(begin, end);
    }
    if (begin == end) return Finish(begin, end, err, false);
    if (IsAsciiLetter(*begin)) {
      // A date that starts with a month name is month-day-year.
      if (i == 0) fieldsOf(mdy, fields);
      if (fields[i] != kMonth) return Finish(begin, end, err, false);
      const int month = MatchName(begin, end, kMonthNames);
      if (month < 0) return Finish(begin, end, err, false);
      values[i] = month % 12 + 1;
    } else if (!ReadNumber(begin, end, &values[i])) {
      return Finish(begin, end, err, false);
    }
  }
  long day = 0;
  long month = 0;
  long year = 0;
  for (int i = 0; i < 3; ++i) {
    (fields[i] == kDay ? day : fields[i] == kMonth ? month : year) = values[i];
  }
  int tmYear = 0;
  if (day < 1 || day > 31 || month < 1 || month > 12 || !YearFromNumber(year, &tmYear)) {
    return Finish(begin, end, err, false);
  }
  t->tm_mday = static_cast<int>(day);
  t->tm_mon = static_cast<int>(month - 1);
  t->tm_year = tmYear;
  return Finish(begin, end, err, true);
}

time_get<wchar_t>::iter_type time_get<wchar_t>::do_get_weekday(iter_type begin, iter_type end,
                                                               std::ios_base& /*io*/,
                                                               std::ios_base::iostate& err,
                                                               std::tm* t) const {
  const int day = MatchName(begin, end, kWeekdayNames);
  if (day >= 0) t->tm_wday = day % 7;
  return Finish(begin, end, err, day >= 0);
}

time_get<wchar_t>::iter_type time_get<wchar_t>::do_get_monthname(iter_type begin, iter_type end,
                                                                 std::ios_base& /*io*/,
                                                                 std::ios_base::iostate& err,
                                                                 std::tm* t) const {
  const int month = MatchName(begin, end, kMonthNames);
  if (month >= 0) t->tm_mon = month % 12;
  return Finish(begin, end, err, month >= 0);
}

time_get<wchar_t>::iter_type time_get<wchar_t>::do_get_year(iter_type begin, iter_type end,
                                                            std::ios_base& /*io*/,
                                                            std::ios_base::iostate& err,
                                                            std::tm* t) const {
  long number = 0;
  int tmYear = 0;
  const bool ok = ReadNumber(begin, end, &number) && YearFromNumber(number, &tmYear);
  if (ok) t->tm_year = tmYear;
  return Finish(begin, end, err, ok);
}

}  // namespace QMK

// --- LocaleInfo ---

namespace {

template <size_t N>
bool ReadUserText(LCTYPE type, char16_t (&out)[N]) {
  return GetLocaleInfoW(LOCALE_USER_DEFAULT, type, out, static_cast<int>(N)) > 0;
}

// Sized by a first call, read by a second; a format without characters counts as unreadable.
bool ReadUserFormat(LCTYPE type, QMK::String* out) {
  const int needed = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, nullptr, 0);
  if (needed > 1) {
    char16_t* units = out->AllocBuffer(static_cast<unsigned>(needed));
    const int read = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, units, needed);
    if (read > 1) {
      out->SetLength(static_cast<unsigned>(read - 1));
      return true;
    }
  }
  *out = QMK::String();
  return false;
}

unsigned NumberOf(const char16_t* text) {
  unsigned value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = std::min(value * 10 + static_cast<unsigned>(*text - u'0'), 0xFFFFFFu);
  }
  return value;
}

}  // namespace

const LocaleInfo& LocaleInfo::Instance() {
  static const LocaleInfo instance;
  return instance;
}

LocaleInfo::LocaleInfo() {
  if (!ReadSettings()) {
    ShowWarning(HostText(kUnreadableText));
    return;
  }
  // Another party that set up the run-time locale keeps it, and its conventions.
  const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
  if (!numeric || std::strcmp(numeric, "C") != 0) return;
  InstallLocale();
  const QMK::String message = CheckSeparators();
  if (!message.IsEmpty()) ShowWarning(message);
}

LocaleInfo::~LocaleInfo() {
  // Our facets live in this library: once it is unloaded a global locale holding them would
  // send every later stream of the process into code that is gone.
  if (localeInstalled_ && std::locale() == installedLocale_) std::locale::global(previousLocale_);
}

bool LocaleInfo::ReadSettings() {
  char16_t clock[8] = {};
  char16_t markerPosition[8] = {};
  char16_t codePage[8] = {};
  const bool read =
      GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimalSeparatorA_,
                     static_cast<int>(sizeof(decimalSeparatorA_))) > 0 &&
      ReadUserText(LOCALE_SDECIMAL, decimalSeparator_) &&
      ReadUserText(LOCALE_STHOUSAND, thousandsSeparator_) &&
      ReadUserText(LOCALE_STIME, timeSeparator_) && ReadUserText(LOCALE_SDATE, dateSeparator_) &&
      ReadUserText(LOCALE_SLIST, listSeparator_) && ReadUserText(LOCALE_S1159, amDesignator_) &&
      ReadUserText(LOCALE_S2359, pmDesignator_) && ReadUserText(LOCALE_ITIME, clock) &&
      ReadUserText(LOCALE_ITIMEMARKPOSN, markerPosition) &&
      ReadUserText(LOCALE_IDEFAULTANSICODEPAGE, codePage) &&
      ReadUserFormat(LOCALE_STIMEFORMAT, &timeFormat_) &&
      ReadUserFormat(LOCALE_SLONGDATE, &longDateFormat_) &&
      ReadUserFormat(LOCALE_SSHORTDATE, &shortDateFormat_);
  if (!read) return false;
  is24HourClock_ = std::u16string_view(clock) == u"1";
  // Kept unsigned: code pages run up to 65001.
  ansiCodePage_ = static_cast<uint16_t>(std::min(NumberOf(codePage), 0xFFFFu));
  timeMarkerFirst_ = NumberOf(markerPosition) != 0;
  return true;
}

void LocaleInfo::InstallLocale() {
  // The run-time library's LC_NUMERIC stays "C" on purpose: printf, strtod and every library
  // in the process keep writing and reading numbers with '.', whatever the user chose. The
  // module's own number texts go through C++ streams, whose facets below carry the user's
  // separators. LC_TIME follows the environment, when it names an installed locale (a failed
  // setlocale changes nothing).
  std::setlocale(LC_TIME, "");
  // Built on the classic locale rather than a named one: no system locale needs to be
  // installed, and only the facets replaced here depend on the user.
  std::locale built;
  try {
    built = std::locale(std::locale::classic(), new NoThousandsSep<char>(""));
    built = std::locale(built, new NoThousandsSep<wchar_t>(""));
    built = std::locale(built, new QMK::time_getEx<wchar_t>(""));
  } catch (const std::runtime_error&) {
    const Punctuation user{decimalSeparator_, thousandsSeparator_, u""};
    const wchar_t decimalPoint = DecimalPointOf<wchar_t>(user);
    built = std::locale(std::locale::classic(),
                        new CRTBug_UserRadix_NoThousandsSep<wchar_t>(
                            "English", decimalPoint, ThousandsSepOf<wchar_t>(user, decimalPoint)));
    built = std::locale(built, new QMK::time_getEx<wchar_t>("English"));
  }
  installedLocale_ = built;
  previousLocale_ = std::locale::global(built);
  localeInstalled_ = true;
}

QMK::String LocaleInfo::CheckSeparators() const {
  QMK::String message;
  const std::u16string_view decimal(decimalSeparator_);
  if (decimal == std::u16string_view(dateSeparator_)) message = HostText(kDateSeparatorText);
  if (decimal == std::u16string_view(listSeparator_)) message = HostText(kListSeparatorText);
  if (decimal.size() > 1 || (decimal != u"," && decimal != u".")) {
    QMK::OStringStream codes;
    codes << std::hex;
    for (char16_t unit : decimal) codes << L' ' << static_cast<unsigned>(unit);
    message = QMK::FormatText(HostText(kDecimalSeparatorText), QMK::String(decimalSeparator_),
                              codes.str());
  }
  return message;
}

wchar_t LocaleInfo::NumberDecimalPoint() const {
  return std::use_facet<std::numpunct<wchar_t>>(installedLocale_).decimal_point();
}
