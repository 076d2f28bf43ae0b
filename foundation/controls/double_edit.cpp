#include "foundation/controls/double_edit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "foundation/format_stream.h"
#include "foundation/locale_info.h"
#include "foundation/resource_string.h"
#include "foundation/text_stream.h"
#include "platform/win32/message_box.h"
#include "platform/owl/application.h"

namespace {

bool IsAsciiSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Exponents are kept within a range that no double reaches from any mantissa of an edit text
// (at most 255 digits), so that huge exponent texts need no big numbers.
constexpr long kExponentLimit = 100000;

// The host's text for a value out of range: %1 lower, %2 upper bound.
constexpr unsigned kRangeMessageId = 20001;

TCharSet NumberCharacters(wchar_t decimalPoint) {
  TCharSet characters(u"-+eE0-9");
  if (decimalPoint > 0 && decimalPoint <= 0xFFFF) characters += static_cast<char16_t>(decimalPoint);
  return characters;
}

const QMK::String& RangeMessageTemplate() {
  static const QMK::String text = [] {
    QMK::String loaded;
    LoadResourceString(&loaded, nullptr, kRangeMessageId, true);
    return loaded;
  }();
  return text;
}

// The window the range message belongs to: the last active popup of the application's main
// window, when that window has an object; null otherwise.
TWindow* RangeMessageOwner() {
  const TApplication* application = platform::GetApplicationObject();
  const TWindow* mainWindow = application ? application->GetMainWindow() : nullptr;
  if (!mainWindow || !mainWindow->GetHandle()) return nullptr;
  return GetWindowPtr(GetLastActivePopup(mainWindow->GetHandle()));
}

}  // namespace

QMK::String FormatEditValue(double value, int precision) {
  QMK::OStringStream out;
  out.precision(precision >= 1 ? precision : kDefaultEditPrecision);
  out << value;
  return out.str();
}

EditNumber ScanEditNumber(std::u16string_view text, wchar_t decimalPoint) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && IsAsciiSpace(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  std::string integerDigits;
  std::string fractionDigits;
  for (; i < n && IsDigit(text[i]); ++i) integerDigits += static_cast<char>(text[i]);
  if (i < n && static_cast<wchar_t>(text[i]) == decimalPoint) {
    size_t j = i + 1;
    for (; j < n && IsDigit(text[j]); ++j) fractionDigits += static_cast<char>(text[j]);
    // A separator without a digit on either side is no part of a number.
    if (!integerDigits.empty() || !fractionDigits.empty()) i = j;
  }
  if (integerDigits.empty() && fractionDigits.empty()) return {};

  long exponent = 0;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    size_t j = i + 1;
    bool negativeExponent = false;
    if (j < n && (text[j] == u'+' || text[j] == u'-')) {
      negativeExponent = text[j] == u'-';
      ++j;
    }
    if (j < n && IsDigit(text[j])) {
      for (; j < n && IsDigit(text[j]); ++j) {
        exponent = std::min(exponent * 10 + (text[j] - u'0'), kExponentLimit);
      }
      if (negativeExponent) exponent = -exponent;
      i = j;
    }
  }

  std::string ascii = integerDigits.empty() ? std::string("0") : integerDigits;
  if (!fractionDigits.empty()) ascii += '.' + fractionDigits;
  ascii += 'e' + std::to_string(exponent);
  double value = 0;
  const std::from_chars_result read =
      std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (read.ec == std::errc::result_out_of_range) {
    // Out of range either way: the order of the first non-zero digit tells which.
    const std::string all = integerDigits + fractionDigits;
    const long firstNonZero = static_cast<long>(all.find_first_not_of('0'));
    const long order = static_cast<long>(integerDigits.size()) - firstNonZero + exponent;
    value = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return {negative ? -value : value, i};
}

bool IsEditNumber(std::u16string_view text, wchar_t decimalPoint) {
  if (text.empty() || IsAsciiSpace(text.front())) return false;
  const EditNumber number = ScanEditNumber(text, decimalPoint);
  return number.length != 0 && number.length == text.size();
}

double RoundEditValue(double value, int precision) {
  if (value == 0 || !std::isfinite(value)) return value;
  const int n = precision >= 1 ? precision : kDefaultEditPrecision;
  // The exponent is rounded, not truncated: leading digits below sqrt(10) keep one digit more.
  const double e = std::floor(std::log(std::fabs(value)) / std::log(10.0) + 0.5);
  const double c = std::pow(10.0, n - e);
  const double rounded = std::floor(c * value + 0.5) / c;
  return std::isfinite(rounded) ? rounded : value;
}

FltRangeValidator::FltRangeValidator(double upper, double lower)
    : FltRangeValidator(upper, lower, LocaleInfo::Instance().NumberDecimalPoint()) {}

FltRangeValidator::FltRangeValidator(double upper, double lower, wchar_t decimalPoint)
    : TFilterValidator(NumberCharacters(decimalPoint)),
      upper_(upper),
      lower_(lower),
      decimalPoint_(decimalPoint) {}

void FltRangeValidator::ShowRangeError(TWindow*) {
  const QMK::String message = QMK::FormatText(RangeMessageTemplate(), lower_, upper_);
  const TApplication* application = platform::GetApplicationObject();
  const char16_t* caption = application && application->GetName() ? application->GetName() : u"";
  if (TWindow* owner = RangeMessageOwner()) {
    MessageBoxW(owner->GetHandle(), message.CStr(), caption, MB_ICONEXCLAMATION);
  } else {
    MessageBoxExW(GetActiveWindow(), message.CStr(), caption, MB_TASKMODAL | MB_ICONEXCLAMATION, 0);
  }
}

bool FltRangeValidator::IsValidInput(LPWSTR input, bool) {
  return TFilterValidator::IsValid(input);
}

bool FltRangeValidator::IsValid(LPCWSTR input) {
  if (!input || !TFilterValidator::IsValid(input)) return false;
  const std::u16string_view text(input);
  // Text without a number is refused rather than read as 0.
  if (!IsEditNumber(text, decimalPoint_)) return false;
  const double value = ScanEditNumber(text, decimalPoint_).value;
  return lower_ <= value && value <= upper_;
}

uint FltRangeValidator::Transfer(LPWSTR, void*, TTransferDirection) { return 0; }

DEFINE_RESPONSE_TABLE1(ValidatingEdit, TEdit)
  EV_WM_CHAR,
  EV_WM_CHILDINVALID,
END_RESPONSE_TABLE;

ValidatingEdit::ValidatingEdit(TWindow* parent, int resourceId)
    : TWindow(parent), TEdit(parent, resourceId, kMaxCharacters + 1) {}

DoubleEdit::DoubleEdit(TWindow* parent, int resourceId)
    : TWindow(parent), ValidatingEdit(parent, resourceId) {}

DoubleEdit::DoubleEdit(TWindow* parent, int resourceId, double min, double max)
    : TWindow(parent), ValidatingEdit(parent, resourceId) {
  SetValidator(new FltRangeValidator(max, min));
}

void DoubleEdit::SetValue(double value) {
  const QMK::String text = FormatEditValue(value, precision_);
  SetText(text.CStr());
  // Kept as the control holds it, so that a text the control shortened never matches.
  written_ = Written{GetText(), value};
}

double DoubleEdit::GetValue() const {
  // The whole text, as the validator checked it: a number is never cut short.
  const std::u16string text = GetText();
  if (written_ && text == written_->text) return written_->value;
  const EditNumber number = ScanEditNumber(text, LocaleInfo::Instance().NumberDecimalPoint());
  return RoundEditValue(number.value, precision_);
}
