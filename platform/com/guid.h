// GUID, IID and CLSID: comparison, hashing, and the "{8-4-4-4-12}" text form in both directions.
// Interfaces carry their IID as `static constexpr IID kIid = MakeGuid("{...}")`.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/com/win_types.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr GUID GUID_NULL{};

namespace platform_detail {

constexpr int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", braces optional; false on any other form.
template <class Char>
constexpr bool ParseGuidText(std::basic_string_view<Char> text, GUID& out) {
  if (text.size() == 38) {
    if (text.front() != Char('{') || text.back() != Char('}')) return false;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return false;
  // Positions of the 32 hex digits, skipping the four dashes.
  uint8_t bytes[16] = {};
  size_t pos = 0;
  for (int b = 0; b < 16; ++b) {
    if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
      if (text[pos] != Char('-')) return false;
      ++pos;
    }
    const int hi = HexDigit(static_cast<char16_t>(text[pos]));
    const int lo = HexDigit(static_cast<char16_t>(text[pos + 1]));
    if (hi < 0 || lo < 0) return false;
    bytes[b] = static_cast<uint8_t>(hi * 16 + lo);
    pos += 2;
  }
  out.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
              bytes[3];
  out.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  out.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) out.Data4[i] = bytes[8 + i];
  return true;
}

}  // namespace platform_detail

// MakeGuid(): the GUID of a literal text; a malformed literal does not compile.
consteval GUID MakeGuid(const char* text) {
  GUID g{};
  std::string_view view(text);
  if (!platform_detail::ParseGuidText(view, g)) throw "malformed GUID literal";
  return g;
}

// ParseGuid(): reads the braced or bare 36-character form; false (and GUID_NULL) otherwise.
bool ParseGuid(std::u16string_view text, GUID& out);

// FormatGuid(): the braced upper-case form, "{D6F52E84-B34D-11D3-80C7-005004AD3C53}".
std::u16string FormatGuid(const GUID& guid);
std::string FormatGuidNarrow(const GUID& guid);

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

template <>
struct std::hash<GUID> {
  size_t operator()(const GUID& g) const noexcept {
    uint64_t a = (uint64_t{g.Data1} << 32) | (uint64_t{g.Data2} << 16) | g.Data3;
    uint64_t b = 0;
    for (int i = 0; i < 8; ++i) b = (b << 8) | g.Data4[i];
    return static_cast<size_t>(a * 0x9E3779B97F4A7C15ull ^ (b + 0x7F4A7C159E3779B9ull + (a << 6)));
  }
};
