/*
 * Checks an edit's text against a character set or a whole-number range, and moves a range value
 * to and from a transfer buffer. Valid() asks the virtual IsValid() and calls the virtual Error()
 * when the answer is no and there is an owner, so a derived validator changes the rule or the
 * message by overriding. TRangeValidator runs the filter's character test first and then parses
 * the text with ParseWhole(). Messages go through ShowValidatorMessage(), which chooses the owning
 * window and the caption.
 */
#include "platform/owl/validator.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/win32/message_box.h"
#include "platform/owl/application.h"

namespace {

// A whole number: an optional sign, then at least one digit, nothing else; nullopt when it is
// not one or does not fit 64 bits.
std::optional<long long> ParseWhole(LPCWSTR text) {
  if (!text) return std::nullopt;
  size_t i = 0;
  bool negative = false;
  if (text[i] == u'+' || text[i] == u'-') negative = text[i++] == u'-';
  if (!text[i]) return std::nullopt;
  long long value = 0;
  for (; text[i]; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    // Tested before the multiplication, so that value * 10 + 9 cannot overflow.
    if (value > (0x7FFFFFFFFFFFFFFFll - 9) / 10) return std::nullopt;
    value = value * 10 + (text[i] - u'0');
  }
  return negative ? -value : value;
}

std::u16string Decimal(long long value) {
  std::u16string text;
  for (char c : std::to_string(value)) text.push_back(static_cast<char16_t>(c));
  return text;
}

}  // namespace

TCharSet::TCharSet(LPCWSTR expression) {
  if (!expression) return;
  const std::u16string e(expression);
  for (size_t i = 0; i < e.size(); ++i) {
    // A range needs a character on both sides of the '-'. In "-+0-9" the first '-' and the '+' are
    // added singly, then "0-9" is taken as one range and i skips to its end.
    if (i + 2 < e.size() && e[i + 1] == u'-') {
      const char16_t first = e[i];
      const char16_t last = e[i + 2];
      // The counter is wider than char16_t, so a range ending at 0xFFFF still ends the loop.
      for (unsigned c = first; c <= last; ++c) members_.set(c);
      i += 2;
    } else {
      members_.set(e[i]);
    }
  }
}

void TValidator::Error(TWindow*) {}

bool TValidator::IsValidInput(LPWSTR, bool) { return true; }

bool TValidator::IsValid(LPCWSTR) { return true; }

uint TValidator::Transfer(LPWSTR, void*, TTransferDirection) { return 0; }

int TValidator::Adjust(std::u16string&, int&, int&, int) { return 0; }

bool TValidator::Valid(LPCWSTR input, TWindow* owner) {
  if (IsValid(input)) return true;
  if (owner) Error(owner);
  return false;
}

void TFilterValidator::Error(TWindow* owner) {
  platform::owl::ShowValidatorMessage(owner, u"Invalid character in input.");
}

// Only the characters: a text being typed need not be a whole valid value yet, so a derived
// IsValid is not asked.
bool TFilterValidator::IsValidInput(LPWSTR input, bool) { return HasOnlyValidChars(input); }

bool TFilterValidator::IsValid(LPCWSTR input) { return HasOnlyValidChars(input); }

bool TFilterValidator::HasOnlyValidChars(LPCWSTR input) const {
  // Null and empty texts pass the filter; TRangeValidator still refuses both, because ParseWhole()
  // finds no digit.
  if (!input) return true;
  for (const WCHAR* p = input; *p; ++p) {
    if (!validChars_.Has(*p)) return false;
  }
  return true;
}

TRangeValidator::TRangeValidator(int32_t min, int32_t max)
    : TFilterValidator(TCharSet(min < 0 ? u"-+0-9" : u"+0-9")), min_(min), max_(max) {}

void TRangeValidator::SetMin(int32_t min) {
  min_ = min;
  // Whether '-' may be typed depends on min, so the set is rebuilt with it; this replaces a set
  // given through SetValidChars().
  validChars_ = TCharSet(min < 0 ? u"-+0-9" : u"+0-9");
}

void TRangeValidator::SetMax(int32_t max) { max_ = max; }

void TRangeValidator::Error(TWindow* owner) {
  platform::owl::ShowValidatorMessage(
      owner, u"The value must be a whole number from " + Decimal(min_) + u" to " + Decimal(max_) + u".");
}

bool TRangeValidator::IsValid(LPCWSTR input) {
  if (!TFilterValidator::IsValid(input)) return false;
  const auto value = ParseWhole(input);
  return value && *value >= min_ && *value <= max_;
}

uint TRangeValidator::Transfer(LPWSTR text, void* buffer, TTransferDirection direction) {
  if (!HasOption(voTransfer)) return 0;
  // Answered before the null check, so the size can be asked without a text or a buffer.
  if (direction == tdSizeData) return sizeof(int32_t);
  if (!text || !buffer) return 0;
  if (direction == tdGetData) {
    const auto value = ParseWhole(text);
    // A text that is not a number within the range is stored as 0.
    const int32_t stored = value && *value >= min_ && *value <= max_ ? static_cast<int32_t>(*value) : 0;
    std::memcpy(buffer, &stored, sizeof(stored));
  } else {
    // The text buffer is the edit's: as many units as the longest number and its terminator.
    int32_t value;
    std::memcpy(&value, buffer, sizeof(value));
    const std::u16string digits = Decimal(value);
    // The longest case, -2147483648, takes 11 units, 12 with the terminator.
    std::copy(digits.begin(), digits.end(), text);
    text[digits.size()] = 0;
  }
  return sizeof(int32_t);
}

namespace platform::owl {

HWND ValidatorMessageOwner(TWindow* owner) {
  if (owner && owner->GetHandle()) return owner->GetHandle();
  return GetActiveWindow();
}

void ShowValidatorMessage(TWindow* owner, const std::u16string& text) {
  const TApplication* application = GetApplicationObject();
  const std::u16string caption = application && application->GetName() ? application->GetName() : u"";
  MessageBoxW(ValidatorMessageOwner(owner), text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_OK);
}

}  // namespace platform::owl
