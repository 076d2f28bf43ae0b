/*
 * Answers GetLocaleInfoW and GetLocaleInfoA from a built-in table of locale settings instead of
 * asking the operating system. Both functions go through Lookup, which picks a set of values by
 * locale id and then one value by type, as text or as a number; Deliver copies the result out or
 * reports the size needed. The user's default locale is found by name from environment variables
 * on first use and cached in one mutex-guarded state, where values set for testing take
 * precedence. Failures answer 0 with the last error set.
 */
#include "platform/win32/locale_info.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/com/codepage.h"
#include "platform/com/sync.h"

namespace platform {
namespace {

struct LocaleEntry {
  const char16_t* name;
  const char* englishLanguage;  // the language's English name, as Windows run-time names use it
  LANGID language;
  const char16_t* decimalSeparator;
  const char16_t* thousandsSeparator;
  const char16_t* listSeparator;
  const char16_t* timeSeparator;
  const char16_t* dateSeparator;
  const char16_t* amDesignator;
  const char16_t* pmDesignator;
  const char16_t* timeFormat;
  const char16_t* shortDateFormat;
  const char16_t* longDateFormat;
  int timeFormat24;
  int timeMarkerPosition;
};

// The usual settings of a few common locales. The first entry of a language stands for the
// language alone, and en-US for any locale we do not know.
constexpr LocaleEntry kLocales[] = {
    {u"en-US", "English", 0x0409, u".", u",", u",", u":", u"/", u"AM", u"PM", u"h:mm:ss tt",
     u"M/d/yyyy", u"dddd, MMMM d, yyyy", 0, 0},
    {u"en-GB", "English", 0x0809, u".", u",", u",", u":", u"/", u"AM", u"PM", u"HH:mm:ss",
     u"dd/MM/yyyy", u"dd MMMM yyyy", 1, 0},
    {u"de-DE", "German", 0x0407, u",", u".", u";", u":", u".", u"", u"", u"HH:mm:ss", u"dd.MM.yyyy",
     u"dddd, d. MMMM yyyy", 1, 0},
    {u"de-CH", "German", 0x0807, u".", u"'", u";", u":", u".", u"", u"", u"HH:mm:ss", u"dd.MM.yyyy",
     u"dddd, d. MMMM yyyy", 1, 0},
    {u"fr-FR", "French", 0x040C, u",", u"\u00A0", u";", u":", u"/", u"", u"", u"HH:mm:ss",
     u"dd/MM/yyyy", u"dddd d MMMM yyyy", 1, 0},
    {u"es-ES", "Spanish", 0x0C0A, u",", u".", u";", u":", u"/", u"a. m.", u"p. m.", u"H:mm:ss",
     u"dd/MM/yyyy", u"dddd, d' de 'MMMM' de 'yyyy", 1, 0},
    {u"it-IT", "Italian", 0x0410, u",", u".", u";", u":", u"/", u"", u"", u"HH:mm:ss",
     u"dd/MM/yyyy", u"dddd d MMMM yyyy", 1, 0},
    {u"nl-NL", "Dutch", 0x0413, u",", u".", u";", u":", u"-", u"", u"", u"HH:mm:ss", u"d-M-yyyy",
     u"dddd d MMMM yyyy", 1, 0},
    {u"pt-BR", "Portuguese", 0x0416, u",", u".", u";", u":", u"/", u"", u"", u"HH:mm:ss",
     u"dd/MM/yyyy", u"dddd, d' de 'MMMM' de 'yyyy", 1, 0},
    {u"sv-SE", "Swedish", 0x041D, u",", u"\u00A0", u";", u":", u"-", u"", u"", u"HH:mm:ss",
     u"yyyy-MM-dd", u"'den 'd MMMM yyyy", 1, 0},
};

// LOCALE_INVARIANT, as a table of one so that it reads like the others.
constexpr LocaleEntry kInvariant[] = {
    {u"", "", 0x007F, u".", u",", u",", u":", u"/", u"AM", u"PM", u"HH:mm:ss", u"MM/dd/yyyy",
     u"dddd, dd MMMM yyyy", 1, 0},
};

// The ANSI code page is the same constant for every locale, so it is filled in here and has no
// column in the table.
LocaleValues ToValues(const LocaleEntry& entry) {
  LocaleValues values;
  values.name = entry.name;
  values.language = entry.language;
  values.decimalSeparator = entry.decimalSeparator;
  values.thousandsSeparator = entry.thousandsSeparator;
  values.listSeparator = entry.listSeparator;
  values.timeSeparator = entry.timeSeparator;
  values.dateSeparator = entry.dateSeparator;
  values.amDesignator = entry.amDesignator;
  values.pmDesignator = entry.pmDesignator;
  values.timeFormat = entry.timeFormat;
  values.shortDateFormat = entry.shortDateFormat;
  values.longDateFormat = entry.longDateFormat;
  values.timeFormat24 = entry.timeFormat24;
  values.timeMarkerPosition = entry.timeMarkerPosition;
  values.ansiCodePage = kAnsiCodePage;
  return values;
}

// Folds ASCII letters only, which is enough for the locale and language names compared here.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return platform::AsciiLower(x) == platform::AsciiLower(y);
         });
}

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text);  // table names are ASCII
  return out;
}

// Digits come out lowest first, so each goes in at the front. The loop body runs before the test
// so that 0 gives "0" and not an empty text.
std::u16string DecimalText(unsigned value) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return text;
}

// Always four lower-case hex digits, filled from the right: 0x040C gives "040c".
std::u16string LanguageIdText(LANGID language) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string text(4, u'0');
  for (int i = 3, v = language; i >= 0; --i, v >>= 4) text[static_cast<size_t>(i)] = kHex[v & 0xF];
  return text;
}

// The types that have a numeric form. An empty result makes Lookup fail a LOCALE_RETURN_NUMBER
// request for a text-only type such as LOCALE_SDECIMAL.
std::optional<DWORD> NumberValue(const LocaleValues& values, LCTYPE type) {
  switch (type) {
    case LOCALE_ILANGUAGE:
      return values.language;
    case LOCALE_IDATE:
      // Year-day-month has no value of its own and counts as year first; any other order,
      // or a format without all three fields, counts as month-day-year.
      return static_cast<DWORD>(std::clamp(DateOrderOf(values.shortDateFormat), 0, 2));
    case LOCALE_ITIME:
      return static_cast<DWORD>(values.timeFormat24);
    case LOCALE_ITIMEMARKPOSN:
      return static_cast<DWORD>(values.timeMarkerPosition);
    case LOCALE_IDEFAULTANSICODEPAGE:
      return values.ansiCodePage;
    default:
      return std::nullopt;
  }
}

std::optional<std::u16string> TextValue(const LocaleValues& values, LCTYPE type) {
  switch (type) {
    // The language id is hexadecimal as text, unlike the other numeric types below, which are
    // decimal.
    case LOCALE_ILANGUAGE:
      return LanguageIdText(values.language);
    case LOCALE_IDATE:
    case LOCALE_ITIME:
    case LOCALE_ITIMEMARKPOSN:
    case LOCALE_IDEFAULTANSICODEPAGE:
      // The dereference relies on NumberValue having a case for each of the four types above; a
      // type added to this group needs one there as well.
      return DecimalText(*NumberValue(values, type));
    case LOCALE_SNAME:
      return values.name;
    case LOCALE_SLIST:
      return values.listSeparator;
    case LOCALE_SDECIMAL:
      return values.decimalSeparator;
    case LOCALE_STHOUSAND:
      return values.thousandsSeparator;
    // Grouping is the same for every locale, so it is not part of LocaleValues.
    case LOCALE_SGROUPING:
      return std::u16string(u"3;0");
    case LOCALE_SDATE:
      return values.dateSeparator;
    case LOCALE_STIME:
      return values.timeSeparator;
    case LOCALE_SSHORTDATE:
      return values.shortDateFormat;
    case LOCALE_SLONGDATE:
      return values.longDateFormat;
    case LOCALE_S1159:
      return values.amDesignator;
    case LOCALE_S2359:
      return values.pmDesignator;
    case LOCALE_STIMEFORMAT:
      return values.timeFormat;
    default:
      return std::nullopt;
  }
}

struct ProviderState {
  // Guards both optionals below; whoever reads or changes them holds it.
  std::mutex mutex;
  std::optional<LocaleValues> testValues;
  // Filled by CurrentValues on first need and kept, so later changes to the environment go
  // unnoticed until ResetLocaleValuesForTesting clears it.
  std::optional<LocaleValues> environmentValues;
};

ProviderState& State() {
  static ProviderState state;
  return state;
}

// Caller holds the state's mutex.
const LocaleValues& CurrentValues(ProviderState& state) {
  // The reference returned points into the state, so the caller must copy the values before it
  // releases the mutex.
  if (state.testValues) return *state.testValues;
  if (!state.environmentValues) {
    state.environmentValues = FindLocaleValues(LocaleNameFromEnvironment());
    // An environment name that matches no table entry falls back to en-US, so the cache is always
    // filled after this and the search is not repeated.
    if (!state.environmentValues) state.environmentValues = ToValues(kLocales[0]);
  }
  return *state.environmentValues;
}

// Only the default and neutral ids see the environment or the testing values; an explicit id
// always gets the table's own settings.
std::optional<LocaleValues> ValuesFor(LCID locale) {
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT ||
      locale == LOCALE_NEUTRAL) {
    return UserDefaultLocaleValues();
  }
  // The low 16 bits of an LCID are the language id and the sort order sits above them, so
  // 0x00010407 is looked up as 0x0407.
  const auto language = static_cast<LANGID>(locale & 0xFFFF);
  if (language == kInvariant[0].language) return ToValues(kInvariant[0]);
  // The id must match in full: 0x0007, German without a region, finds nothing here, although
  // FindLocaleValues accepts the name "de".
  for (const LocaleEntry& entry : kLocales) {
    if (entry.language == language) return ToValues(entry);
  }
  return std::nullopt;
}

// The value as the W function answers it: either text, or with LOCALE_RETURN_NUMBER a number.
struct Answer {
  std::u16string text;
  // When set, this is the answer and text stays empty; the callers test it first.
  std::optional<DWORD> number;
};

std::optional<Answer> Lookup(LCID locale, LCTYPE type, bool hasBuffer, int size) {
  // A null buffer is accepted only with size 0, which asks for the required size.
  if (size < 0 || (size > 0 && !hasBuffer)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  // The modifier flags are removed so that the switches see the bare type. Of the three, only
  // LOCALE_RETURN_NUMBER changes the result.
  const LCTYPE base = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  const std::optional<LocaleValues> values = ValuesFor(locale);
  if (!values) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  Answer answer;
  if (type & LOCALE_RETURN_NUMBER) {
    answer.number = NumberValue(*values, base);
    if (answer.number) return answer;
  } else if (std::optional<std::u16string> text = TextValue(*values, base)) {
    answer.text = std::move(*text);
    return answer;
  }
  // Reached when the type is unknown, or when a number was asked for and the type has none.
  SetLastError(ERROR_INVALID_FLAGS);
  return std::nullopt;
}

// Copies count elements (terminator included) when they fit, as the Windows functions do.
template <class T>
int Deliver(const T* source, int count, T* data, int size) {
  // Size 0 is a query: nothing is written and the needed count is returned. A buffer that is too
  // small is also left untouched, with no partial copy: "." needs 2 elements, so size 1 answers 0.
  if (size == 0) return count;
  if (size < count) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy_n(source, count, data);
  return count;
}

}  // namespace

// Collects d, M and y in the order they first appear, skipping quoted text. In "dddd, d' de 'MMMM'
// de 'yyyy" the d of the quoted "de" is ignored and the order is "dMy", which gives 1. A format
// lacking one of the fields gives -1.
int DateOrderOf(std::u16string_view format) {
  std::u16string order;
  bool quoted = false;
  for (char16_t c : format) {
    if (c == u'\'') {
      quoted = !quoted;
    } else if (!quoted && (c == u'd' || c == u'M' || c == u'y') &&
               order.find(c) == std::u16string::npos) {
      order += c;
    }
  }
  if (order == u"Mdy") return 0;
  if (order == u"dMy") return 1;
  if (order == u"yMd") return 2;
  if (order == u"ydM") return 3;
  return -1;
}

std::optional<LocaleValues> FindLocaleValues(std::string_view name) {
  // Cuts off an encoding or modifier, whichever starts first: "de_DE.UTF-8@euro" becomes "de_DE".
  // With neither present the minimum is npos and the whole name stays.
  name = name.substr(0, std::min(name.find('@'), name.find('.')));
  if (name.empty() || EqualNoCase(name, "C") || EqualNoCase(name, "POSIX")) {
    return ToValues(kLocales[0]);
  }
  const size_t split = name.find_first_of("_-");
  const std::string_view language = name.substr(0, split);
  const std::string_view region = split == std::string_view::npos ? "" : name.substr(split + 1);
  const LocaleEntry* first = nullptr;
  for (const LocaleEntry& entry : kLocales) {
    const std::string entryName = Narrow(entry.name);
    // The fixed offsets require table names of the form "de-DE": a two-letter language, one
    // separator, then the region. The English name is accepted too, so "German_Germany" matches
    // the language.
    if (!EqualNoCase(language, std::string_view(entryName).substr(0, 2)) &&
        !EqualNoCase(language, entry.englishLanguage)) {
      continue;
    }
    // Remembers the fallback for a missing or unmatched region: "de" and "de_AT" both end up as
    // de-DE, while "de_CH" returns its own entry below. The order of the table therefore matters.
    if (!first) first = &entry;
    if (EqualNoCase(region, std::string_view(entryName).substr(3))) return ToValues(entry);
  }
  if (first) return ToValues(*first);
  return std::nullopt;
}

// The first variable that is set and not empty wins. An empty result, when none is, leads
// FindLocaleValues to en-US.
std::string LocaleNameFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return std::string();
}

// Returns a copy, made while the mutex is still held, so callers can use it without locking.
LocaleValues UserDefaultLocaleValues() {
  ProviderState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  return CurrentValues(state);
}

void SetLocaleValuesForTesting(const LocaleValues& values) {
  ProviderState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  state.testValues = values;
}

void ResetLocaleValuesForTesting() {
  ProviderState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  state.testValues.reset();
  // Dropping the cached values as well makes the next lookup read the environment again.
  state.environmentValues.reset();
}

}  // namespace platform

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
  const std::optional<platform::Answer> answer =
      platform::Lookup(locale, type, data != nullptr, size);
  if (!answer) return 0;
  if (answer->number) {
    // A number is handed out as its raw bytes spread over two WCHARs, not as digits. The size
    // counts WCHARs, so the caller must pass at least 2, and a size query answers 2.
    const DWORD number = *answer->number;
    WCHAR units[2];
    std::memcpy(units, &number, sizeof(number));
    return platform::Deliver(units, 2, data, size);
  }
  const std::u16string& text = answer->text;
  return platform::Deliver(text.c_str(), static_cast<int>(text.size() + 1), data, size);
}

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
  const std::optional<platform::Answer> answer =
      platform::Lookup(locale, type, data != nullptr, size);
  if (!answer) return 0;
  if (answer->number) {
    const DWORD number = *answer->number;
    // Here the size counts bytes, so the same number needs 4.
    char bytes[sizeof(number)];
    std::memcpy(bytes, &number, sizeof(number));
    return platform::Deliver(bytes, static_cast<int>(sizeof(bytes)), data, size);
  }
  // Converted before measuring, because the size and the answer count bytes of the ANSI text,
  // which can differ from the number of UTF-16 units.
  const std::string text = platform::Utf16ToAnsi(answer->text);
  return platform::Deliver(text.c_str(), static_cast<int>(text.size() + 1), data, size);
}

// The language id widened to an LCID leaves the sort order bits 0, the default sort.
LCID GetUserDefaultLCID() { return GetUserDefaultLangID(); }

LANGID GetUserDefaultLangID() {
  const LANGID language = platform::UserDefaultLocaleValues().language;
  // Values set for testing may carry language 0; US English is answered then.
  return language != 0 ? language : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}
