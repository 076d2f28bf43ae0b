// XQMK, the exception type of the module and its libraries: an HRESULT code and a user-facing
// message. Codes of the maker's own family take host texts, others system texts; every
// construction from a code or a text writes one log line.
#pragma once

#include <exception>

#include "foundation/qmk_string.h"
#include "platform/com/win_types.h"

namespace QMK {

// The maker's code family: facility 4 with the customer bit and bit 15 set (0xA0048200 + n).
constexpr HRESULT kXQMKCodeBase = static_cast<HRESULT>(0xA0048200u);
constexpr HRESULT kXQMKDamagedString = static_cast<HRESULT>(0xA0048203u);
constexpr HRESULT kXQMKOldLibrary = static_cast<HRESULT>(0xA0048205u);
constexpr HRESULT kXQMKOwnText = static_cast<HRESULT>(0xA0048210u);

// IsXQMKCode(): whether a code belongs to the maker's family.
bool IsXQMKCode(HRESULT code);

}  // namespace QMK

class XQMK : public std::exception {
 public:
  // The message for the code (host text or system text), then the log line.
  explicit XQMK(HRESULT code);
  // Code 0xA0048210 with the text as message, then the log line.
  explicit XQMK(const QMK::String& text);
  // Copies write no log line.
  XQMK(const XQMK& other);
  XQMK& operator=(const XQMK& other);
  ~XQMK() override;

  // The message as narrow text in the thread's ANSI code page.
  const char* what() const noexcept override;
  virtual QMK::String GetMessage() const;

  HRESULT Code() const { return code_; }

 private:
  HRESULT code_;
  mutable QMK::String message_;
};
