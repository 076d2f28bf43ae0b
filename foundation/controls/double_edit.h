// The floating-point edit field of the dialogs (thresholds, times, bin widths, tolerances) with
// its optional range validator, and the number text rules they share: values are shown with
// nine significant digits and read back rounded to about as many, in the decimal separator the
// module's streams write.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/qmk_string.h"
#include "platform/owl/controls.h"
#include "platform/owl/validator.h"

// kDefaultEditPrecision: the significant digits of an edit field whose precision is below 1.
inline constexpr int kDefaultEditPrecision = 9;

// FormatEditValue(): value as an edit field shows it, written by the wide string stream in
// general notation with precision significant digits (below 1: nine), trailing zeros
// dropped, and the decimal point of the global stream locale.
QMK::String FormatEditValue(double value, int precision);

// EditNumber: a number read from the start of an edit text.
struct EditNumber {
  double value = 0;   // 0 when there is no number
  size_t length = 0;  // units read, leading blanks included; 0 when there is no number
};

// ScanEditNumber(): the longest decimal number at the start of text after ASCII white space:
// an optional sign, digits with at most one decimalPoint (at least one digit), and an
// optional exponent (e or E, optional sign, digits). Exactly that separator is taken, whatever
// the C library's locale. A magnitude beyond the double range reads as infinity, one below
// it as zero. Texts such as "inf", "nan" or hexadecimal numbers are no numbers.
EditNumber ScanEditNumber(std::u16string_view text, wchar_t decimalPoint);

// IsEditNumber(): text is one number as ScanEditNumber reads it, with nothing before or
// after it; an empty text, a lone sign or "1e" are not.
bool IsEditNumber(std::u16string_view text, wchar_t decimalPoint);

// RoundEditValue(): value rounded to about precision significant digits (below 1: nine): with
// e the decimal exponent rounded to the nearest integer and c = 10^(N - e), floor(c*v + 0.5)/c.
// Zero, infinities and NaN come back as they are, and so does a value for which that step
// would give no finite result (magnitudes near the bottom of the double range).
double RoundEditValue(double value, int precision);

// FltRangeValidator: admits the characters of a floating-point number ("-+eE0-9" and the
// decimal point) and accepts a text that is one number from lower to upper; when the window
// library finds the text invalid it shows the range message.
class FltRangeValidator : public TFilterValidator {
 public:
  // Note the order: upper bound first. The decimal point is the one the module's streams
  // write (LocaleInfo, set up on first use).
  FltRangeValidator(double upper, double lower);
  // The same with a given decimal point.
  FltRangeValidator(double upper, double lower, wchar_t decimalPoint);

  // ShowRangeError(): a message box with the host's range text (%1 lower, %2 upper bound),
  // captioned with the application's name, owned by the last active popup of the application's
  // main window, else task-modal over the active window. owner is not used.
  void ShowRangeError(TWindow* owner);

  void Error(TWindow* owner) override { ShowRangeError(owner); }
  // While typing only the characters count: a number on its way ("-", "1e") may stand.
  bool IsValidInput(LPWSTR input, bool suppressFill) override;
  // Every character admitted, the text one number (an empty text is none) and in the range.
  bool IsValid(LPCWSTR input) override;
  // Transfers no data: the dialogs read the value with DoubleEdit::GetValue.
  uint Transfer(LPWSTR text, void* buffer, TTransferDirection direction) override;

  double GetUpper() const { return upper_; }
  double GetLower() const { return lower_; }
  wchar_t GetDecimalPoint() const { return decimalPoint_; }

 private:
  double upper_;
  double lower_;
  wchar_t decimalPoint_;
};

// ValidatingEdit: an alias of a dialog's edit control, holding up to 255 characters, whose
// typing and invalid-text reports go to the library edit's validator handling.
class ValidatingEdit : public TEdit {
 public:
  static constexpr uint kMaxCharacters = 255;

  ValidatingEdit(TWindow* parent, int resourceId);

  DECLARE_RESPONSE_TABLE(ValidatingEdit);
};

// DoubleEdit: an edit field for one floating-point value, written with nine significant
// digits and read back rounded to about as many. A value it was given comes back exactly
// while its text stands as it was written.
class DoubleEdit : public ValidatingEdit {
 public:
  // Without a validator.
  DoubleEdit(TWindow* parent, int resourceId);
  // With a FltRangeValidator that accepts min <= value <= max (the edit owns it).
  DoubleEdit(TWindow* parent, int resourceId, double min, double max);

  // SetValue(): the value as the control's text (FormatEditValue).
  void SetValue(double value);
  // GetValue(): the value SetValue last wrote, bit for bit, while the control's text is still
  // the text it wrote; otherwise the whole text read as a number in the streams' decimal
  // point and rounded (RoundEditValue), 0 for a text without a number.
  double GetValue() const;

  // Significant digits; below 1 (as both constructors leave it) means nine.
  int GetPrecision() const { return precision_; }

 private:
  // What SetValue wrote: nine digits do not give every double back (0.1 + 0.2, 1/3), and a
  // dialog closed without an edit must not change the value it showed.
  struct Written {
    std::u16string text;
    double value;
  };

  int32_t precision_ = 0;
  std::optional<Written> written_;
};
