/*
 * Converts text between UTF-16 and two 8-bit encodings, Windows-1252 and UTF-8, for the Windows
 * conversion functions and the string helpers in platform. The UTF decoders and encoders hand each
 * finished unit to an emit callback, so one codec can count, fill a caller's buffer or append to a
 * string. The Windows functions check their arguments, pick a codec from the code page and convert
 * through RunConversion, which reports failure as 0 with the last error set. The helpers skip that
 * layer and never decode strictly, so ill-formed input is replaced rather than reported.
 */
#include "platform/com/codepage.h"

#include <array>
#include <climits>
#include <cstring>

#include "platform/com/sync.h"

namespace {

// Windows-1252 bytes 0x80-0x9F. The five bytes the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, so every byte round-trips.
constexpr char16_t kHighBlock[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Starts from the identity, which is right for 0x00-0x7F and 0xA0-0xFF, then overwrites the 32
// entries that differ. Byte 0xE9 stays U+00E9, while 0x80 becomes U+20AC.
constexpr std::array<char16_t, 256> MakeAnsiTable() {
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<char16_t>(b);
  for (int i = 0; i < 32; ++i) table[0x80 + i] = kHighBlock[i];
  return table;
}

constexpr std::array<char16_t, 256> kAnsiToUnicode = MakeAnsiTable();

// The Windows-1252 byte of a character; false when the code page has none.
bool UnicodeToAnsi(char32_t c, unsigned char& out) {
  // Characters U+0080-U+009F must not take this shortcut: byte 0x80 is the euro sign, so U+0080
  // has no byte, while U+0081 is found in the table below.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    out = static_cast<unsigned char>(c);
    return true;
  }
  // The index in the block gives the byte: U+2122 sits at index 25, so it becomes 0x80 + 25 =
  // 0x99.
  for (int i = 0; i < 32; ++i) {
    if (kHighBlock[i] == c) {
      out = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

enum class Codec { kAnsi, kUtf8, kUnknown };

// All the ANSI and OEM aliases share the one Windows-1252 table; any code page not listed makes
// both conversion functions fail with ERROR_INVALID_PARAMETER.
Codec CodecOf(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
    case kAnsiCodePage:
      return Codec::kAnsi;
    case CP_UTF8:
      return Codec::kUtf8;
    default:
      return Codec::kUnknown;
  }
}

constexpr char32_t kReplacement = 0xFFFD;

bool InRange(unsigned char b, unsigned char low, unsigned char high) {
  return b >= low && b <= high;
}

// Decodes UTF-8, handing each UTF-16 unit to emit. Each maximal ill-formed subsequence
// becomes one U+FFFD; strict decoding stops at the first one and answers false.
template <class Emit>
bool DecodeUtf8(const unsigned char* s, size_t n, bool strict, Emit&& emit) {
  size_t i = 0;
  while (i < n) {
    const unsigned char lead = s[i];
    if (lead < 0x80) {
      emit(static_cast<char16_t>(lead));
      ++i;
      continue;
    }
    // A lead of 0x80-0xC1 or 0xF5-0xFF matches no branch below and leaves trail at 0, which marks
    // that single byte as ill-formed.
    int trail = 0;
    char32_t c = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (InRange(lead, 0xC2, 0xDF)) {
      trail = 1;
      c = lead & 0x1F;
    } else if (InRange(lead, 0xE0, 0xEF)) {
      trail = 2;
      c = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (InRange(lead, 0xF0, 0xF4)) {
      trail = 3;
      c = lead & 0x07;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    }
    size_t used = 1;
    bool valid = trail > 0;
    for (int k = 0; valid && k < trail; ++k) {
      if (i + used >= n) {
        valid = false;
        break;
      }
      const unsigned char b = s[i + used];
      // The offending byte is not counted in used, so the outer loop reads it again as a lead: E2
      // 82 41 gives one U+FFFD and then 'A'.
      if (k == 0 ? !InRange(b, low, high) : !InRange(b, 0x80, 0xBF)) {
        valid = false;
        break;
      }
      // Each trail byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      c = (c << 6) | (b & 0x3F);
      ++used;
    }
    i += used;
    if (!valid) {
      if (strict) return false;
      emit(static_cast<char16_t>(kReplacement));
      continue;
    }
    if (c >= 0x10000) {
      // Beyond U+FFFF a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper bits give
      // D83D and lower ten bits DE00.
      c -= 0x10000;
      emit(static_cast<char16_t>(0xD800 + (c >> 10)));
      emit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      emit(static_cast<char16_t>(c));
    }
  }
  return true;
}

// Reads UTF-16 as characters; a lone surrogate becomes U+FFFD, or stops strict reading.
template <class Emit>
bool ReadUtf16(const char16_t* s, size_t n, bool strict, Emit&& emit) {
  for (size_t i = 0; i < n; ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      // Only a high surrogate directly followed by a low one forms a pair; the bound on i + 1
      // keeps a high surrogate at the end of the text from reading past it.
      if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        ++i;
      } else {
        if (strict) return false;
        c = kReplacement;
      }
    }
    emit(c);
  }
  return true;
}

// Expects a character up to U+10FFFF that is no surrogate, which ReadUtf16 ensures; nothing is
// checked here. U+00E9 becomes C3 A9.
template <class Emit>
void EncodeUtf8(char32_t c, Emit&& emit) {
  if (c < 0x80) {
    emit(static_cast<char>(c));
  } else if (c < 0x800) {
    emit(static_cast<char>(0xC0 | (c >> 6)));
    emit(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    emit(static_cast<char>(0xE0 | (c >> 12)));
    emit(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    emit(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    emit(static_cast<char>(0xF0 | (c >> 18)));
    emit(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    emit(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    emit(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Runs a conversion twice, counting then writing: out of room writes nothing.
// convert(emit) answers false when strict decoding failed.
template <class Unit, class Convert>
int RunConversion(Convert&& convert, Unit* out, int outLength, DWORD invalidError) {
  // convert must emit the same units in both passes, since the size check before writing rests on
  // this count.
  size_t needed = 0;
  if (!convert([&needed](Unit) { ++needed; })) {
    SetLastError(invalidError);
    return 0;
  }
  if (needed > static_cast<size_t>(INT_MAX)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // A length of 0 asks for the size only, so out may be null here.
  if (outLength == 0) return static_cast<int>(needed);
  if (needed > static_cast<size_t>(outLength)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  size_t written = 0;
  convert([out, &written](Unit u) { out[written++] = u; });
  return static_cast<int>(written);
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* wide,
                        int wideLength) {
  const Codec codec = CodecOf(codePage);
  // An empty input is refused, so a result of 0 can only mean failure. Equal input and output
  // pointers are refused because writing would overwrite text still to be read.
  if (codec == Codec::kUnknown || text == nullptr || length == 0 || length < -1 ||
      wideLength < 0 || (wideLength > 0 && wide == nullptr) ||
      static_cast<const void*>(text) == static_cast<const void*>(wide)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminator is converted and counted, so "abc" gives 4; an explicit length adds no
  // terminator.
  const size_t n = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (codec == Codec::kAnsi) {
    return RunConversion<WCHAR>(
        [&](auto&& emit) {
          for (size_t i = 0; i < n; ++i) emit(kAnsiToUnicode[bytes[i]]);
          return true;
        },
        wide, wideLength, ERROR_NO_UNICODE_TRANSLATION);
  }
  // The flag matters only for UTF-8, as the ANSI table has an entry for every byte.
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  return RunConversion<WCHAR>(
      [&](auto&& emit) { return DecodeUtf8(bytes, n, strict, emit); }, wide, wideLength,
      ERROR_NO_UNICODE_TRANSLATION);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* wide, int wideLength, char* text,
                        int length, const char* defaultChar, BOOL* usedDefault) {
  const Codec codec = CodecOf(codePage);
  // UTF-8 has no unmappable characters, so a default character makes no sense for it.
  if (codec == Codec::kUnknown || wide == nullptr || wideLength == 0 || wideLength < -1 ||
      length < 0 || (length > 0 && text == nullptr) ||
      static_cast<const void*>(text) == static_cast<const void*>(wide) ||
      (codec == Codec::kUtf8 && (defaultChar != nullptr || usedDefault != nullptr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = static_cast<size_t>(wideLength);
  if (wideLength == -1) {
    n = 0;
    while (wide[n] != 0) ++n;
    ++n;
  }
  if (codec == Codec::kUtf8) {
    const bool strict = (flags & WC_ERR_INVALID_CHARS) != 0;
    return RunConversion<char>(
        [&](auto&& emit) {
          return ReadUtf16(wide, n, strict, [&](char32_t c) { EncodeUtf8(c, emit); });
        },
        text, length, ERROR_NO_UNICODE_TRANSLATION);
  }
  const char fallback = defaultChar ? *defaultChar : '?';
  // Set during the counting pass too, so the caller learns of a substitution even from a size
  // query or when the buffer is too small.
  bool used = false;
  const int result = RunConversion<char>(
      [&](auto&& emit) {
        // A surrogate pair is one character and gets one default character.
        return ReadUtf16(wide, n, false, [&](char32_t c) {
          unsigned char b = 0;
          if (c != kReplacement && UnicodeToAnsi(c, b)) {
            emit(static_cast<char>(b));
          } else {
            used = true;
            emit(fallback);
          }
        });
      },
      text, length, ERROR_NO_UNICODE_TRANSLATION);
  if (usedDefault) *usedDefault = used ? TRUE : FALSE;
  return result;
}

UINT GetACP() { return kAnsiCodePage; }

namespace platform {

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string result;
  // Enough for the whole result: no UTF-8 sequence yields more UTF-16 units than it has bytes.
  result.reserve(text.size());
  DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), false,
             [&result](char16_t u) { result.push_back(u); });
  return result;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string result;
  // Only a starting size, as one UTF-16 unit can take up to three bytes.
  result.reserve(text.size());
  ReadUtf16(text.data(), text.size(), false,
            [&result](char32_t c) { EncodeUtf8(c, [&result](char b) { result.push_back(b); }); });
  return result;
}

std::u16string AnsiToUtf16(std::string_view text) {
  std::u16string result;
  result.reserve(text.size());
  // The cast keeps bytes above 0x7F from becoming negative indexes where char is signed.
  for (char b : text) result.push_back(kAnsiToUnicode[static_cast<unsigned char>(b)]);
  return result;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  ReadUtf16(text.data(), text.size(), false, [&result](char32_t c) {
    unsigned char b = 0;
    // Lone surrogates, arriving as U+FFFD, and characters without a byte both become '?'; a
    // surrogate pair shrinks to a single one.
    result.push_back(c != kReplacement && UnicodeToAnsi(c, b) ? static_cast<char>(b) : '?');
  });
  return result;
}

}  // namespace platform
