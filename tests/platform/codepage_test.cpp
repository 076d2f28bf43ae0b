/*
 * Checks text conversion between UTF-16 and two encodings, Windows-1252 and UTF-8, through the
 * Win32 calls and the shorter platform functions built for whole strings. The helpers ToWide and
 * ToNarrow call the API twice, first for the size and then for the text, and so also check that
 * both answers agree. The tests move from valid text to characters that cannot be mapped and
 * malformed input, and then to buffer sizes and refused arguments. Where an error code matters, it
 * is reset just before the call so that an older value cannot pass for the new one.
 */
#include "platform/com/codepage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/com/sync.h"

namespace {

std::u16string ToWide(UINT codePage, const std::string& text, DWORD flags = 0) {
  // A null output with size 0 asks only for the number of units. The API refuses empty input and
  // returns 0, so empty text also ends up as an empty result.
  const int needed =
      MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string result(static_cast<size_t>(needed), u'\0');
  if (needed > 0) {
    EXPECT_EQ(MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()),
                                  result.data(), needed),
              needed);
  }
  return result;
}

std::string ToNarrow(UINT codePage, const std::u16string& wide, BOOL* usedDefault = nullptr,
                     const char* defaultChar = nullptr) {
  // The default character and the flag go to both calls; for UTF-8 they must stay null, or the API
  // refuses the call.
  const int needed = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, defaultChar, usedDefault);
  std::string result(static_cast<size_t>(needed), '\0');
  if (needed > 0) {
    EXPECT_EQ(WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                  result.data(), needed, defaultChar, usedDefault),
              needed);
  }
  return result;
}

// Taking ints allows values such as 0xE9, which a braced list of signed char would reject as
// narrowing.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(CodePageTest, AnsiIsWindows1252) {
  EXPECT_EQ(GetACP(), 1252u);
  struct Case {
    int byte;
    char16_t unit;
  };
  // Windows-1252 assigns no character to 0x81, 0x8D, 0x8F, 0x90 and 0x9D; they map to the control
  // code of the same number, which lets every byte survive a round trip.
  const Case kCases[] = {{0x41, u'A'},      {0x80, u'\u20AC'}, {0x81, u'\u0081'}, {0x83, u'\u0192'},
                         {0x8D, u'\u008D'}, {0x8F, u'\u008F'}, {0x90, u'\u0090'}, {0x92, u'\u2019'},
                         {0x99, u'\u2122'}, {0x9D, u'\u009D'}, {0x9F, u'\u0178'}, {0xA0, u'\u00A0'},
                         {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(ToWide(CP_ACP, Bytes({c.byte})), std::u16string(1, c.unit));
  }
}

TEST(CodePageTest, All256AnsiBytesRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (UINT codePage : {CP_ACP, CP_THREAD_ACP, CP_OEMCP}) {
    SCOPED_TRACE(codePage);
    const std::u16string wide = ToWide(codePage, all);
    ASSERT_EQ(wide.size(), 256u);
    // Starting from TRUE makes the check below prove that the call wrote the flag.
    BOOL usedDefault = TRUE;
    EXPECT_EQ(ToNarrow(codePage, wide, &usedDefault), all);
    EXPECT_EQ(usedDefault, FALSE);
    EXPECT_EQ(std::set<char16_t>(wide.begin(), wide.end()).size(), 256u) << "one-to-one";
  }
  EXPECT_EQ(platform::Utf16ToAnsi(platform::AnsiToUtf16(all)), all);
}

TEST(CodePageTest, UnmappableCharactersUseTheDefault) {
  BOOL usedDefault = FALSE;
  // U+0080 has the number of a valid byte, but 0x80 stands for the euro sign, so it cannot be
  // mapped and becomes a question mark just like U+4E2D.
  EXPECT_EQ(ToNarrow(CP_ACP, u"a\u0080b\u4E2D", &usedDefault), "a?b?");
  EXPECT_EQ(usedDefault, TRUE);
  // U+1F600 takes two UTF-16 units, yet a single default character replaces it.
  EXPECT_EQ(ToNarrow(CP_ACP, u"\U0001F600x", &usedDefault, "#"), "#x") << "a pair is one character";
  // Half a surrogate pair is no valid character literal, so the unit is built from its number.
  EXPECT_EQ(ToNarrow(CP_ACP, std::u16string(1, char16_t(0xD800)), &usedDefault), "?");
  EXPECT_EQ(platform::Utf16ToAnsi(u"\u20AC\u03A9"), "\x80?");
}

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

TEST(CodePageTest, Utf8RoundTripsEveryLength) {
  // The cases sit at the edges of the encoded lengths and around the surrogate range. The text
  // with a zero inside is given its length, since a plain literal would stop at the zero.
  const Utf8Case kCases[] = {
      {"ascii", "Az", u"Az"},
      {"two bytes", "\xC3\xA9", u"\u00E9"},
      {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
      {"last before surrogates", "\xED\x9F\xBF", u"\uD7FF"},
      {"last of the basic plane", "\xEF\xBF\xBF", u"\uFFFF"},
      {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"zero inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToWide(CP_UTF8, c.utf8), c.utf16);
    EXPECT_EQ(ToNarrow(CP_UTF8, c.utf16), c.utf8);
    EXPECT_EQ(platform::Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(platform::Utf16ToUtf8(c.utf16), c.utf8);
  }
}

TEST(CodePageTest, InvalidUtf8BecomesReplacementCharacters) {
  // One U+FFFD replaces the longest start of a sequence that could still have become valid. F0 9F
  // 98 at the end is such a start and gives one; in E0 80 AF the 80 may not follow E0, so each of
  // the three bytes gives its own. A byte that breaks a sequence is read afresh: C3 C3 A9 gives
  // one replacement and then U+00E9.
  const Utf8Case kCases[] = {
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead", "\xFF", u"\uFFFD"},
      {"truncated at the end", "a\xF0\x9F\x98", u"a\uFFFD"},
      {"truncated before ascii", "\xE2\x82z", u"\uFFFDz"},
      {"lead after lead", "\xC3\xC3\xA9", u"\uFFFD\u00E9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToWide(CP_UTF8, c.utf8), c.utf16);
    EXPECT_EQ(platform::Utf8ToUtf16(c.utf8), c.utf16);

    SetLastError(ERROR_SUCCESS);
    // Sixteen units are more than any case needs, so the 0 below comes from the strict flag and
    // not from lack of room.
    char16_t buffer[16];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.utf8.data(),
                                  static_cast<int>(c.utf8.size()), buffer, 16),
              0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  }
}

TEST(CodePageTest, LoneSurrogatesBecomeEncodedReplacement) {
  const std::u16string lone[] = {
      std::u16string(1, char16_t(0xD83D)),
      std::u16string(1, char16_t(0xDE00)),
      {char16_t(0xDE00), char16_t(0xD83D)},  // wrong order: two lone halves
  };
  const std::string replacement = "\xEF\xBF\xBD";
  // The high half is followed by x instead of a low half, so it alone turns into the three bytes
  // EF BF BD and the x is kept.
  EXPECT_EQ(ToNarrow(CP_UTF8, lone[0] + u"x"), replacement + "x");
  EXPECT_EQ(ToNarrow(CP_UTF8, lone[1]), replacement);
  EXPECT_EQ(platform::Utf16ToUtf8(lone[2]), replacement + replacement);

  SetLastError(ERROR_SUCCESS);
  char buffer[8];
  // The three replacement bytes would fit in eight, so it is the flag that makes the call fail.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone[0].data(), 1, buffer, 8,
                                nullptr, nullptr),
            0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePageTest, BufferSizesAndTerminators) {
  // -1 counts the terminator; 0 as output size asks for the size.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xE2\x82\xAC!", -1, nullptr, 0), 3);
  // The euro sign takes 3 bytes, the exclamation mark 1 and the terminator 1, which makes 5.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC!", -1, nullptr, 0, nullptr, nullptr), 5);
  // With an explicit length no terminator is counted: two units form one character of 4 bytes.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\U0001F600", 2, nullptr, 0, nullptr, nullptr), 4);

  // The array is filled with x so that a terminator that was not written would show.
  char16_t wide[3] = {u'x', u'x', u'x'};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, wide, 3), 3);
  EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"ab\0", 3));

  char narrow[4] = "xxx";
  // The letter takes one byte in Windows-1252, so with the terminator the text fits the given size
  // of 2 exactly.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00E9", -1, narrow, 2, nullptr, nullptr), 2);
  EXPECT_EQ(std::string(narrow, 2), std::string("\xE9\0", 2));

  // Too small: 0, ERROR_INSUFFICIENT_BUFFER, nothing written.
  SetLastError(ERROR_SUCCESS);
  char16_t small[2] = {u'x', u'x'};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, small, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The first unit would have fitted, so its old value shows that not even part of the text is
  // written.
  EXPECT_EQ(small[0], u'x');
  SetLastError(ERROR_SUCCESS);
  char tiny[3] = {'x', 'x', 'x'};
  // The euro sign needs three bytes and the call is told of two; a character is not split to fill
  // the space.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", 1, tiny, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(tiny[0], 'x');
}

TEST(CodePageTest, InvalidArgumentsAreRefused) {
  char16_t wide[4];
  char narrow[4];
  BOOL used = FALSE;
  struct Case {
    const char* name;
    int result;
  };
  // The calls run while the table is being built, each one able to overwrite the last error, so
  // only the results are compared here and the error code is checked on a separate call below.
  const Case kCases[] = {
      {"unknown code page", MultiByteToWideChar(437, 0, "a", 1, wide, 4)},
      {"null text", MultiByteToWideChar(CP_UTF8, 0, nullptr, 1, wide, 4)},
      {"zero length", MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 4)},
      {"negative length", MultiByteToWideChar(CP_UTF8, 0, "a", -2, wide, 4)},
      {"negative output", MultiByteToWideChar(CP_UTF8, 0, "a", 1, wide, -1)},
      {"null output", MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 4)},
      {"null wide", WideCharToMultiByte(CP_ACP, 0, nullptr, 1, narrow, 4, nullptr, nullptr)},
      {"zero wide length", WideCharToMultiByte(CP_ACP, 0, u"a", 0, narrow, 4, nullptr, nullptr)},
      {"default char for UTF-8", WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 4, "?", nullptr)},
      {"used flag for UTF-8", WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 4, nullptr, &used)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, 0);
  }
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePageTest, ConvenienceFormsHandleEmptyText) {
  // The API calls refuse a length of 0, but these forms have to turn empty text into empty text.
  EXPECT_EQ(platform::Utf8ToUtf16(""), u"");
  EXPECT_EQ(platform::Utf16ToUtf8(u""), "");
  EXPECT_EQ(platform::AnsiToUtf16("\x80"), u"\u20AC");
  EXPECT_EQ(platform::Utf16ToAnsi(u""), "");
}

}  // namespace
