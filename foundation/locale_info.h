// LocaleInfo, the process-wide record of the user's regional settings, whose first use installs
// the number and date conventions the module's text input and output follow: a global C++
// locale without digit grouping and with the module's date parser. Edit-field validators, the
// views' hint and statistics texts and the date parser read it; the facets live here too.
#pragma once

#include <cstdint>
#include <ctime>
#include <locale>
#include <string>

#include "foundation/qmk_string.h"

// NoThousandsSep: numeric punctuation of a named locale, with no digit grouping. Names are those
// of the platform's locale table ("" is the user default, else e.g. "de-DE", "de_DE.UTF-8",
// "English"); an unknown name throws std::runtime_error, as a by-name facet does. An 8-bit
// facet takes a separator only when it is ASCII ('.' or ',' otherwise).
template <class CharT>
class NoThousandsSep : public std::numpunct<CharT> {
 public:
  explicit NoThousandsSep(const char* name, size_t refs = 0);

 protected:
  NoThousandsSep(const char* name, CharT decimalPoint, CharT thousandsSep, size_t refs);

  CharT do_decimal_point() const override { return decimalPoint_; }
  CharT do_thousands_sep() const override { return thousandsSep_; }
  std::string do_grouping() const override { return std::string(); }

 private:
  CharT decimalPoint_;
  CharT thousandsSep_;
};

// CRTBug_UserRadix_NoThousandsSep: a NoThousandsSep for a named locale that answers the
// decimal point and thousands separator given to it instead of the locale's.
template <class CharT>
class CRTBug_UserRadix_NoThousandsSep;

template <>
class CRTBug_UserRadix_NoThousandsSep<wchar_t> : public NoThousandsSep<wchar_t> {
 public:
  CRTBug_UserRadix_NoThousandsSep(const char* name, wchar_t decimalPoint, wchar_t thousandsSep,
                                  size_t refs = 0);
};

namespace QMK {

// time_get: the date and time parser of the module's locale, a std::time_get for wide
// characters. Day and month names are the English ones; the date order is that of the named
// locale's short date format (month-day-year when it gives none). It differs from the standard
// parser in the separators it takes between date fields, in the years it accepts and in times
// (hours:minutes[:seconds], durations, minutes:seconds followed by a fraction).
template <class CharT>
class time_get;

template <>
class time_get<wchar_t> : public std::time_get<wchar_t> {
 public:
  // name as for NoThousandsSep; throws std::runtime_error for an unknown one.
  explicit time_get(const char* name, size_t refs = 0);

 protected:
  dateorder do_date_order() const override;
  iter_type do_get_time(iter_type begin, iter_type end, std::ios_base& io,
                        std::ios_base::iostate& err, std::tm* t) const override;
  iter_type do_get_date(iter_type begin, iter_type end, std::ios_base& io,
                        std::ios_base::iostate& err, std::tm* t) const override;
  iter_type do_get_weekday(iter_type begin, iter_type end, std::ios_base& io,
                           std::ios_base::iostate& err, std::tm* t) const override;
  iter_type do_get_monthname(iter_type begin, iter_type end, std::ios_base& io,
                             std::ios_base::iostate& err, std::tm* t) const override;
  iter_type do_get_year(iter_type begin, iter_type end, std::ios_base& io,
                        std::ios_base::iostate& err, std::tm* t) const override;

 private:
  dateorder order_;
};

// time_getEx: the parser as the locale set-up installs it, built from a locale name.
template <class CharT>
class time_getEx : public time_get<CharT> {
 public:
  explicit time_getEx(const char* name, size_t refs = 0) : time_get<CharT>(name, refs) {}
};

// YearFromNumber(): the years a date text may hold, as std::tm counts them (years since 1900):
// 0-34 are 2000-2034, 35-135 years since 1900 (1935-2035), 1900-9999 the year itself; other
// numbers are no year.
bool YearFromNumber(long number, int* tmYear);

}  // namespace QMK

// LocaleInfo: the user-default locale's settings, read once per process on first use.
class LocaleInfo {
 public:
  // Instance(): the one instance, built on first use (thread-safe) and kept until exit.
  static const LocaleInfo& Instance();

  virtual ~LocaleInfo();
  LocaleInfo(const LocaleInfo&) = delete;
  LocaleInfo& operator=(const LocaleInfo&) = delete;

  // The separators and designators as the regional settings give them ("" when unread).
  const char* DecimalSeparatorA() const { return decimalSeparatorA_; }
  const char16_t* DecimalSeparator() const { return decimalSeparator_; }
  const char16_t* ThousandsSeparator() const { return thousandsSeparator_; }
  const char16_t* TimeSeparator() const { return timeSeparator_; }
  const char16_t* DateSeparator() const { return dateSeparator_; }
  const char16_t* ListSeparator() const { return listSeparator_; }
  const char16_t* AMDesignator() const { return amDesignator_; }
  const char16_t* PMDesignator() const { return pmDesignator_; }
  const QMK::String& TimeFormat() const { return timeFormat_; }
  const QMK::String& ShortDateFormat() const { return shortDateFormat_; }
  const QMK::String& LongDateFormat() const { return longDateFormat_; }

  // InstalledLocale(): the global locale the set-up installed, else the global locale as it
  // was when the set-up ran.
  const std::locale& InstalledLocale() const { return installedLocale_; }
  // NumberDecimalPoint(): the decimal point wide streams under InstalledLocale() write and
  // read; number input must accept exactly this one.
  wchar_t NumberDecimalPoint() const;

  uint16_t AnsiCodePage() const { return ansiCodePage_; }
  bool Is24HourClock() const { return is24HourClock_; }
  bool TimeMarkerFirst() const { return timeMarkerFirst_; }
  bool LocaleInstalled() const { return localeInstalled_; }

 private:
  LocaleInfo();

  bool ReadSettings();
  void InstallLocale();
  QMK::String CheckSeparators() const;

  char decimalSeparatorA_[8] = {};
  char16_t decimalSeparator_[8] = {};
  char16_t thousandsSeparator_[8] = {};
  char16_t timeSeparator_[8] = {};
  char16_t dateSeparator_[8] = {};
  char16_t listSeparator_[8] = {};
  char16_t amDesignator_[16] = {};
  char16_t pmDesignator_[16] = {};
  QMK::String timeFormat_;
  QMK::String shortDateFormat_;
  QMK::String longDateFormat_;
  std::locale installedLocale_;
  std::locale previousLocale_;  // given back when the module unloads
  uint16_t ansiCodePage_ = 0;
  bool is24HourClock_ = false;
  bool timeMarkerFirst_ = false;
  bool localeInstalled_ = false;
};
