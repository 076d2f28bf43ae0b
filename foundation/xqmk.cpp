#include "foundation/xqmk.h"

#include <cstdint>
#include <iterator>
#include <string>

#include "foundation/log_sink.h"
#include "foundation/resource_string.h"
#include "platform/com/codepage.h"
#include "platform/win32/message_table.h"
#include "platform/win32/resources.h"

namespace {

// Host string ids of the codes 0xA0048200 + index; 0 where the code has no host text.
constexpr unsigned kHostStringIds[31] = {
    57345, 57346, 57347, 57348, 57349, 57349, 57352, 57350,  // 0x00-0x07
    57351, 57354, 0,     0,     0,     0,     0,     0,      // 0x08-0x0F
    0,     0,     57358, 0,     0,     0,     0,     0,      // 0x10-0x17
    0,     0,     57359, 57360, 0,     57361, 0,             // 0x18-0x1E
};

// Room for 510 units of system text and the terminator in a 512-unit buffer.
constexpr DWORD kSystemTextBufferUnits = 512;
constexpr DWORD kSystemTextMaxUnits = 510;

QMK::String HostMessage(HRESULT code) {
  // Unsigned, so that family codes below 0x8200 wrap far past the table instead of reading
  // in front of it.
  const uint32_t index = (static_cast<uint32_t>(code) & 0xFFFF) - 0x8200u;
  QMK::String message;
  if (index < std::size(kHostStringIds) && kHostStringIds[index] != 0)
    LoadResourceString(&message, nullptr, kHostStringIds[index], true);
  return message;
}

QMK::String SystemMessage(HRESULT code) {
  const DWORD messageId = HRESULT_FACILITY(code) == FACILITY_WIN32
                              ? static_cast<DWORD>(HRESULT_CODE(code))
                              : static_cast<DWORD>(code);
  char16_t buffer[kSystemTextBufferUnits];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           messageId, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer,
                           kSystemTextMaxUnits + 1, nullptr);
  if (n > kSystemTextMaxUnits) n = 0;
  std::u16string text(buffer, n);
  // System texts end in a line break and not always in a full stop; messages end in one.
  if (text.size() > 1) {
    if (text.ends_with(u"\r\n")) text.resize(text.size() - 2);
    const char16_t last = text.empty() ? u'\0' : text.back();
    if (last != u'.') text += u'.';
  }
  return QMK::String(text.c_str());
}

QMK::String MessageFor(HRESULT code) {
  // An old storage library reads as the maker's "newer version" text.
  if (code == STG_E_OLDDLL) code = QMK::kXQMKOldLibrary;
  return QMK::IsXQMKCode(code) ? HostMessage(code) : SystemMessage(code);
}

void WriteLogLine(const QMK::String& message) {
  std::string line = "QMKBOOTLOG: XQMK: ";
  line += platform::Utf16ToUtf8(message.View());
  QMK::LogSink::WriteLine(line);
}

}  // namespace

namespace QMK {

bool IsXQMKCode(HRESULT code) {
  const uint32_t bits = static_cast<uint32_t>(code);
  const uint32_t facility = (bits >> 16) & 0x1FFF;
  const bool customer = (bits & 0x20000000u) != 0;
  const bool bit15 = (bits & 0x8000u) != 0;
  return facility == FACILITY_ITF && customer && bit15;
}

}  // namespace QMK

XQMK::XQMK(HRESULT code) : code_(code), message_(MessageFor(code)) { WriteLogLine(message_); }

XQMK::XQMK(const QMK::String& text) : code_(QMK::kXQMKOwnText), message_(text) {
  WriteLogLine(message_);
}

XQMK::XQMK(const XQMK& other)
    : std::exception(other), code_(other.code_), message_(other.message_) {}

XQMK& XQMK::operator=(const XQMK& other) {
  std::exception::operator=(other);
  code_ = other.code_;
  message_ = other.message_;
  return *this;
}

XQMK::~XQMK() = default;

const char* XQMK::what() const noexcept {
  try {
    return message_.NarrowText();
  } catch (...) {
    return "";
  }
}

QMK::String XQMK::GetMessage() const { return message_; }
