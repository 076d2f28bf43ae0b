// The window library's input validators: TCharSet (a set of UTF-16 characters), TValidator
// with its options, TFilterValidator (only characters of a set) and TRangeValidator (a whole
// number in a range). An edit control (platform/owl/controls.h) owns one and consults it while the user
// types and when its dialog closes.
#pragma once

#include <bitset>
#include <string>

#include "platform/owl/window.h"

// TCharSet: the library's set has 8-bit members; this one keeps every UTF-16 unit, so that a
// character beyond Latin-1 admits only itself.
class TCharSet {
 public:
  TCharSet() = default;
  // A set expression: characters, and ranges "a-z"; a '-' first or last stands for itself.
  explicit TCharSet(LPCWSTR expression);

  bool Has(char16_t c) const { return members_.test(c); }
  void Enable(char16_t c) { members_.set(c); }
  void Disable(char16_t c) { members_.reset(c); }
  bool IsEmpty() const { return members_.none(); }
  TCharSet& operator+=(char16_t c) {
    Enable(c);
    return *this;
  }
  TCharSet& operator-=(char16_t c) {
    Disable(c);
    return *this;
  }
  TCharSet& operator|=(const TCharSet& other) {
    members_ |= other.members_;
    return *this;
  }
  friend bool operator==(const TCharSet& a, const TCharSet& b) { return a.members_ == b.members_; }

 private:
  std::bitset<0x10000> members_;
};

// The options of a validator.
enum TValidatorOptions : uint16_t {
  voFill = 0x0001,      // IsValidInput may complete the text (picture validators)
  voTransfer = 0x0002,  // Transfer moves the value, not the text, through transfer buffers
  voOnAppend = 0x0004,  // check input only when it is added at the end
  voReserved = 0x00F8,
};

// TValidator: accepts everything. Virtual operations in this order: destructor, Error,
// IsValidInput, IsValid, Transfer, Adjust.
class TValidator : public TStreamableBase {
 public:
  TValidator() = default;
  ~TValidator() override = default;
  TValidator(const TValidator&) = delete;
  TValidator& operator=(const TValidator&) = delete;

  // Tells the user the text is not valid; owner is the edit. The base says nothing.
  virtual void Error(TWindow* owner);
  // Whether a text being typed may stand; with voFill and not suppressFill it may complete the
  // text in place (the buffer has room for the edit's limit).
  virtual bool IsValidInput(LPWSTR input, bool suppressFill);
  // Whether the whole text is valid.
  virtual bool IsValid(LPCWSTR input);
  // With voTransfer: the value to or from a transfer buffer; answers the bytes moved (0: the
  // text is transferred as it is).
  virtual uint Transfer(LPWSTR text, void* buffer, TTransferDirection direction);
  // Moves the position within a text by amount (picture validators); answers the amount
  // moved. The base moves nothing.
  virtual int Adjust(std::u16string& text, int& begPos, int& endPos, int amount);

  // IsValid, and Error for the owner when not.
  bool Valid(LPCWSTR input, TWindow* owner = nullptr);
  bool HasOption(int option) const { return (options_ & option) != 0; }
  void SetOption(int option) { options_ = static_cast<uint16_t>(options_ | option); }
  void UnsetOption(int option) { options_ = static_cast<uint16_t>(options_ & ~option); }

 protected:
  uint16_t options_ = 0;
};

// TFilterValidator: a text is valid when every character is in the set; typing is checked
// against the set alone, also in derived validators.
class TFilterValidator : public TValidator {
 public:
  explicit TFilterValidator(const TCharSet& validChars) : validChars_(validChars) {}

  // A message box "Invalid character in input." owned by the owner's window.
  void Error(TWindow* owner) override;
  bool IsValidInput(LPWSTR input, bool suppressFill) override;
  bool IsValid(LPCWSTR input) override;

  const TCharSet& GetValidChars() const { return validChars_; }
  void SetValidChars(const TCharSet& validChars) { validChars_ = validChars; }

 protected:
  bool HasOnlyValidChars(LPCWSTR input) const;
  TCharSet validChars_;
};

// TRangeValidator: a whole number (digits, a sign when the range has negative numbers) from
// min to max.
class TRangeValidator : public TFilterValidator {
 public:
  TRangeValidator(int32_t min, int32_t max);

  // A message box naming the range.
  void Error(TWindow* owner) override;
  bool IsValid(LPCWSTR input) override;
  // With voTransfer the buffer holds an int32_t; setting writes its digits into text, which
  // has room for 12 units.
  uint Transfer(LPWSTR text, void* buffer, TTransferDirection direction) override;

  int32_t GetMin() const { return min_; }
  int32_t GetMax() const { return max_; }
  void SetMin(int32_t min);
  void SetMax(int32_t max);

 private:
  int32_t min_;
  int32_t max_;
};

namespace platform::owl {

// The window a validator's message box belongs to: the owner's, else the active window.
HWND ValidatorMessageOwner(TWindow* owner);
// Shows a validator's message box (MB_ICONEXCLAMATION | MB_OK) captioned with the
// application's name.
void ShowValidatorMessage(TWindow* owner, const std::u16string& text);

}  // namespace platform::owl
