/*
 * Checks the binary streams that write and read numbers, bools and strings in little-endian form
 * over a std::streambuf. Golden bytes fix the written format, older, damaged and truncated inputs
 * check the reader, and round trips join the two. The version, taken from a header word or set by
 * hand, decides which string layout is read. Failure is sticky: once a transfer has failed, later
 * ones fail too, and damage in a string's length or text is also thrown as an XQMK. The interface
 * slots answer the same failures as status codes.
 */
#include "foundation/bin_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log_sink.h"
#include "foundation/xqmk.h"

namespace {

using QMK::BinIStream;
using QMK::BinOStream;
using QMK::String;
using Bytes = std::vector<uint8_t>;

// The plain buffer of these tests cannot say how much input is left, so long and damaged
// lengths take the chunked reading path here (the storage tests cover the other one).
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Le32(uint32_t value) {
  // Built by shifts, so the bytes do not depend on the host's byte order.
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// String header words of the marked form.
Bytes Marked(int32_t marker, int32_t n, int32_t check) {
  // The check word is passed in and not computed from n, so that cases can make the two disagree.
  return Concat({Le32(uint32_t(marker)), Le32(uint32_t(n)), Le32(uint32_t(check))});
}

// Adds no terminator; a caller that wants one puts it in the text.
Bytes Utf16(std::u16string_view text) {
  Bytes bytes;
  for (char16_t unit : text) {
    bytes.push_back(uint8_t(unit));
    bytes.push_back(uint8_t(unit >> 8));
  }
  return bytes;
}

// A string holding exactly these units, inner zeros included.
String WithUnits(std::u16string_view units) {
  String text;
  // A bare pointer carries no length, so units with inner zeros are copied into a buffer with one
  // unit spare for the terminator, and the length is then set explicitly.
  std::copy(units.begin(), units.end(), text.AllocBuffer(unsigned(units.size()) + 1));
  text.SetLength(unsigned(units.size()));
  return text;
}

// XQMK writes a log line per construction; the tests keep standard error quiet.
class BinStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QMK::SetLogSinkForTesting([this](std::string_view line) { logLines_.emplace_back(line); });
  }
  // The sink captures this, so it has to go before the fixture does.
  void TearDown() override { QMK::SetLogSinkForTesting({}); }

  template <class Write>
  static Bytes Written(Write write) {
    std::stringbuf buffer(std::ios_base::out);
    BinOStream out(&buffer);
    write(out);
    EXPECT_TRUE(out.Good());
    // The bytes are taken while out is still alive, so a value must have reached the buffer
    // without help from the stream's destructor.
    return AsBytes(buffer.str());
  }

  std::vector<std::string> logLines_;
};

// The code of the XQMK that body throws; S_OK when it throws nothing.
HRESULT ThrownCode(const std::function<void()>& body) {
  // An exception of another type goes through and fails the test.
  try {
    body();
  } catch (const XQMK& error) {
    return error.Code();
  }
  return S_OK;
}

// Only fixed-width values, real bools and strings can be written.
template <class T>
concept Writable = requires(BinOStream& out, T value) { out << value; };
static_assert(Writable<int32_t> && Writable<bool> && Writable<double> && Writable<String>);
static_assert(!Writable<const int*>, "a pointer must not be written as a bool");
// The widths of these two types differ between platforms, so bytes written from them on one could
// not be read on another.
static_assert(!Writable<wchar_t> && !Writable<long double>);

// ---- golden bytes ----

TEST_F(BinStreamTest, PlainValuesAreTheirLittleEndianBytes) {
  struct Case {
    const char* name;
    std::function<void(BinOStream&)> write;
    Bytes bytes;
  };
  // The header word for version 21 is 0x5515AAAA: 21 = 0x15 sits in the third byte, between fixed
  // marker bytes.
  const Case cases[] = {
      {"int8", [](BinOStream& o) { o << int8_t(-2); }, {0xFE}},
      {"uint8", [](BinOStream& o) { o << uint8_t(0x81); }, {0x81}},
      {"int16", [](BinOStream& o) { o << int16_t(-2); }, {0xFE, 0xFF}},
      {"uint16", [](BinOStream& o) { o << uint16_t(0x1234); }, {0x34, 0x12}},
      {"int32", [](BinOStream& o) { o << int32_t(0x01020304); }, {0x04, 0x03, 0x02, 0x01}},
      {"uint32 header word", [](BinOStream& o) { o << QMK::BinStreamHeader::Word(21); },
       {0xAA, 0xAA, 0x15, 0x55}},
      {"int64", [](BinOStream& o) { o << int64_t(-2); },
       {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"float", [](BinOStream& o) { o << 1.0f; }, {0x00, 0x00, 0x80, 0x3F}},
      {"double", [](BinOStream& o) { o << -2.0; }, {0, 0, 0, 0, 0, 0, 0x00, 0xC0}},
      // Booleans are int32 0 or 1.
      {"true", [](BinOStream& o) { o << true; }, {0x01, 0x00, 0x00, 0x00}},
      {"false", [](BinOStream& o) { o << false; }, {0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.write), c.bytes) << c.name;
}

TEST_F(BinStreamTest, StringsAreWrittenInTheUtf16FormWithTerminator) {
  // Marker 0x80000001, n = units with the terminator, check = -n, then the units.
  EXPECT_EQ(Written([](BinOStream& o) { o << String(); }),
            (Bytes{0x01, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                   0x00}));
  // "ab" has two units plus the terminator, so n = 3 and the check is -3. The explicit length 3
  // keeps the zero in the expected text.
  EXPECT_EQ(Written([](BinOStream& o) { o << String(u"ab"); }),
            Concat({Marked(int32_t(0x80000001u), 3, -3), Utf16(std::u16string(u"ab\0", 3))}));
  // Text beyond the BMP goes as its surrogate pair.
  EXPECT_EQ(Written([](BinOStream& o) { o << u"\U0001F600"; }),
            Concat({Marked(int32_t(0x80000001u), 3, -3), {0x3D, 0xD8, 0x00, 0xDE, 0, 0}}));
}

// ---- header ----

TEST_F(BinStreamTest, HeaderGivesTheVersionOrIsReadAgainAsData) {
  struct Case {
    const char* name;
    Bytes bytes;
    int version;
    int32_t firstValue;  // the int32 read after the header
  };
  // A version 1 stream carries no header word, so a first word that does not match has to be given
  // back as data: 01 00 00 00 yields the value 1, not the 7 behind it.
  const Case cases[] = {
      {"version 1 word is data", {0x01, 0, 0, 0, 0x07, 0, 0, 0}, 1, 1},
      {"version 11", {0xAA, 0xAA, 0x0B, 0x55, 0x07, 0, 0, 0}, 11, 7},
      {"version 21", {0xAA, 0xAA, 0x15, 0x55, 0x07, 0, 0, 0}, 21, 7},
      {"wrong top byte", {0xAA, 0xAA, 0x15, 0x54, 0x07, 0, 0, 0}, 1, 0x5415AAAA},
      {"wrong low bytes", {0xAB, 0xAA, 0x15, 0x55, 0x07, 0, 0, 0}, 1, 0x5515AAAB},
  };
  for (const Case& c : cases) {
    std::stringbuf buffer(AsText(c.bytes), std::ios_base::in);
    BinIStream in(&buffer);
    in.ReadHeader();
    int32_t value = 0;
    in >> value;
    EXPECT_EQ(in.Version(), c.version) << c.name;
    EXPECT_EQ(value, c.firstValue) << c.name;
    EXPECT_TRUE(in.Good()) << c.name;
  }
}

TEST_F(BinStreamTest, HeaderOfAShortOrFailedStream) {
  // The two failures leave different versions: too few bytes for a header word gives 1, while a
  // stream already in error before ReadHeader gives 0.
  std::stringbuf shortBuffer(std::string("\xAA\xAA", 2), std::ios_base::in);
  BinIStream shortStream(&shortBuffer);
  shortStream.ReadHeader();
  EXPECT_EQ(shortStream.Version(), 1);
  EXPECT_EQ(shortStream.State(), BinIStream::kTransferFailed);

  std::stringbuf buffer(AsText({0xAA, 0xAA, 0x15, 0x55}), std::ios_base::in);
  BinIStream failed(&buffer);
  failed.SetError(BinIStream::kStorageFailed);
  failed.ReadHeader();
  EXPECT_EQ(failed.Version(), 0);
  // Starts at -1 to show that GetVersion stores 0 even though it fails.
  int version = -1;
  EXPECT_EQ(failed.GetVersion(&version), E_FAIL);
  EXPECT_EQ(version, 0);
}

// ---- reading strings of every version ----

struct ReadCase {
  const char* name;
  // Picks the layout: in these cases versions 1 and 9 have a length word and then bytes, versions
  // 10 and 21 the marked form.
  int version;
  Bytes bytes;
  std::u16string text;  // the text read when nothing is damaged
  bool damaged;
};

std::vector<ReadCase> ReadCases() {
  const Bytes utf16Marker = Le32(0x80000001u);
  // In the marked form a negative marker means UTF-16 units, and zero or a positive one means code
  // page bytes. n must not be negative and the check must equal -n. INT32_MIN is its own negation
  // in 32-bit wraparound, so a plain negate-and-compare would accept it; 0x40000000 units come to
  // 2^31 bytes, one more than int32 holds.
  std::vector<ReadCase> cases = {
      {"utf-16 with terminator", 21, Concat({Marked(-1, 3, -3), Utf16(std::u16string(u"ab\0", 3))}),
       u"ab", false},
      {"utf-16 without terminator gets one", 21, Concat({Marked(-1, 3, -3), Utf16(u"abc")}),
       u"abc", false},
      {"utf-16 empty, n 0", 21, Marked(int32_t(0x80000000u), 0, 0), u"", false},
      {"utf-16 keeps inner zeros", 21,
       Concat({Marked(-7, 4, -4), Utf16(std::u16string(u"a\0b\0", 4))}),
       std::u16string(u"a\0b", 3), false},
      {"ansi marker 0 with terminator", 21, Concat({Marked(0, 4, -4), {0x41, 0x42, 0x43, 0x00}}),
       u"ABC", false},
      {"ansi any positive marker, no terminator, code page 1252", 10,
       Concat({Marked(5, 3, -3), {0xE9, 0x80, 0x78}}), u"\u00e9\u20acx", false},
      {"ansi ends at its first zero", 21, Concat({Marked(0, 4, -4), {0x41, 0x00, 0x43, 0x00}}),
       u"A", false},
      {"ansi empty, n 0", 21, Marked(0, 0, 0), u"", false},
      {"old form", 9, Concat({Le32(3), {0x61, 0x62, 0x63}}), u"abc", false},
      {"old form with terminator", 1, Concat({Le32(3), {0x61, 0x62, 0x00}}), u"ab", false},
      {"old form empty", 1, Le32(0), u"", false},
      {"old form above 64000", 9, Concat({Le32(64001), Bytes(64001, 0x61)}), u"", true},
      {"check is not -n", 21, Concat({Marked(-1, 3, -2), Utf16(u"ab")}), u"", true},
      {"negative n, consistent check", 21, Concat({Marked(-1, -5, 5), Utf16(u"ab")}), u"", true},
      {"n and check INT32_MIN do not overflow into agreement", 21,
       Marked(-1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()), u"",
       true},
      {"ansi negative n", 21, Marked(0, -1, 1), u"", true},
      {"huge utf-16 length, little data", 21,
       Concat({Marked(-1, 0x7FFFFFFF, -0x7FFFFFFF), Utf16(u"ab")}), u"", true},
      {"utf-16 byte count past 32 bits, little data", 21,
       Concat({Marked(-1, 0x40000000, -0x40000000), Utf16(u"ab")}), u"", true},
      {"huge ansi length, little data", 21, Concat({Marked(0, 0x7FFFFFFE, -0x7FFFFFFE), {0x41}}),
       u"", true},
      {"utf-16 text cut short", 21, Concat({Marked(-1, 5, -5), Utf16(u"ab")}), u"", true},
      {"utf-16 text cut inside a unit", 21, Concat({Marked(-1, 2, -2), {0x61, 0x00, 0x62}}), u"",
       true},
      {"ansi text cut short", 21, Concat({Marked(0, 4, -4), {0x41}}), u"", true},
      {"old form cut short", 9, Concat({Le32(10), {0x41, 0x42}}), u"", true},
  };
  // 64,000 bytes is the most the old form accepts; the 64,001 case above is refused although its
  // bytes are all there.
  Bytes longOld = Concat({Le32(64000), Bytes(64000, 0x61)});
  cases.push_back({"old form of 64000 bytes", 9, longOld, std::u16string(64000, u'a'), false});
  // Longer than one reading chunk: read in chunks, since the buffer cannot tell its size.
  const std::u16string longText(700000, u'x');
  // With the terminator n is 700,001 units, or 1,400,002 bytes of text.
  cases.push_back({"utf-16 longer than a chunk", 21,
                   Concat({Marked(-1, 700001, -700001), Utf16(longText), {0, 0}}), longText, false});
  return cases;
}

TEST_F(BinStreamTest, ReadsEveryFormAndRefusesDamage) {
  for (const ReadCase& c : ReadCases()) {
    std::stringbuf buffer(AsText(c.bytes), std::ios_base::in);
    BinIStream in(&buffer);
    in.SetVersion(c.version);
    // Starts non-empty, or a read that did nothing would look like one that cleared the string.
    String text(u"left over");
    const HRESULT code = ThrownCode([&] { in >> text; });
    if (c.damaged) {
      EXPECT_EQ(code, QMK::kXQMKDamagedString) << c.name;
      EXPECT_FALSE(in.Good()) << c.name;
      // Never the old text, never units that were not read.
      EXPECT_TRUE(text.IsEmpty()) << c.name;
    } else {
      EXPECT_EQ(code, S_OK) << c.name;
      EXPECT_TRUE(in.Good()) << c.name;
      EXPECT_EQ(text.View(), c.text) << c.name;
    }
  }
}

TEST_F(BinStreamTest, InconsistentLengthIsRefusedBeforeAnyTextIsRead) {
  std::stringbuf buffer(AsText(Concat({Marked(-1, 3, 3), Utf16(u"ab")})), std::ios_base::in);
  BinIStream in(&buffer);
  in.SetVersion(21);
  String text;
  EXPECT_EQ(ThrownCode([&] { in >> text; }), QMK::kXQMKDamagedString);
  // Position 12 is just past marker, n and check: the mismatch (3 where -3 is due) was found with
  // the text still unread.
  EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in), 12);
}

TEST_F(BinStreamTest, StringReadFromAStreamThatFailsFirstIsEmptyWithoutError) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool failedBefore;
  };
  // Running out of input within the three header words is an ordinary read failure, seen through
  // Good(); a text shorter than its announced length throws instead. The last case holds an intact
  // string, which must not be read once the stream is in error.
  const Case cases[] = {
      {"nothing left", {}, false},
      {"only the marker", Le32(0x80000001u), false},
      {"marker and n", Concat({Le32(0x80000001u), Le32(3)}), false},
      {"stream already in error", Concat({Marked(-1, 3, -3), Utf16(u"ab")}), true},
  };
  for (const Case& c : cases) {
    std::stringbuf buffer(AsText(c.bytes), std::ios_base::in);
    BinIStream in(&buffer);
    in.SetVersion(21);
    if (c.failedBefore) in.SetError(BinIStream::kTransferFailed);
    String text(u"old");
    EXPECT_EQ(ThrownCode([&] { in >> text; }), S_OK) << c.name;
    EXPECT_TRUE(text.IsEmpty()) << c.name;
    EXPECT_FALSE(in.Good()) << c.name;
  }
}

TEST_F(BinStreamTest, ReadingReusesAPrivateRepresentationThatIsLargeEnough) {
  std::stringbuf buffer(AsText(Concat({Marked(-1, 3, -3), Utf16(u"xyz")})), std::ios_base::in);
  BinIStream in(&buffer);
  in.SetVersion(21);
  String text;
  // Room for 32 units is more than the three read need, so the same memory has to come back from
  // CStr().
  text.SetCapacity(32);
  const char16_t* before = text.CStr();
  in >> text;
  EXPECT_EQ(text.View(), u"xyz");
  EXPECT_EQ(text.CStr(), before);

  // A shared representation is left to its other holder.
  std::stringbuf again(AsText(Concat({Marked(-1, 2, -2), Utf16(u"qq")})), std::ios_base::in);
  BinIStream in2(&again);
  in2.SetVersion(21);
  // Two strings now share the same units; reading into them in place would change shared as well.
  String shared = text;
  in2 >> text;
  EXPECT_EQ(text.View(), u"qq");
  EXPECT_EQ(shared.View(), u"xyz");
}

// ---- round trips ----

TEST_F(BinStreamTest, ValuesAndStringsRoundTrip) {
  const std::u16string big(5000, u'\u00e9');
  const std::u16string inner(u"a\0b", 3);
  // Opened for both directions, since the same buffer is read back after out is gone.
  std::stringbuf buffer;
  {
    BinOStream out(&buffer);
    // The header goes out as a plain uint32 and has to come first, because ReadHeader looks at the
    // next word of the stream.
    out << QMK::BinStreamHeader::Word(21) << int8_t(-3) << uint16_t(65535) << int32_t(-7)
        << uint32_t(0xDEADBEEF) << int64_t(std::numeric_limits<int64_t>::min()) << 0.25f
        << 1e300 << true << false << String(u"") << WithUnits(inner)
        << String(big.c_str()) << String(u"\U0001F600 z");
    ASSERT_TRUE(out.Good());
  }
  BinIStream in(&buffer);
  in.ReadHeader();
  EXPECT_EQ(in.Version(), 21);
  int8_t a = 0;
  uint16_t b = 0;
  int32_t c = 0;
  uint32_t d = 0;
  int64_t e = 0;
  float f = 0;
  double g = 0;
  // The bools start opposite to what was stored, so a read that changes nothing is noticed.
  bool h = false, i = true;
  String empty(u"x"), withZero, large, astral;
  in >> a >> b >> c >> d >> e >> f >> g >> h >> i >> empty >> withZero >> large >> astral;
  ASSERT_TRUE(in.Good());
  EXPECT_EQ(a, -3);
  EXPECT_EQ(b, 65535);
  EXPECT_EQ(c, -7);
  EXPECT_EQ(d, 0xDEADBEEF);
  EXPECT_EQ(e, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(f, 0.25f);
  EXPECT_EQ(g, 1e300);
  EXPECT_TRUE(h);
  EXPECT_FALSE(i);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(withZero.View(), inner);
  EXPECT_EQ(large.View(), big);
  EXPECT_EQ(astral.View(), u"\U0001F600 z");
  // Nothing more: the next read fails and leaves the value alone.
  int32_t untouched = 42;
  in >> untouched;
  EXPECT_EQ(untouched, 42);
  EXPECT_EQ(in.State(), BinIStream::kTransferFailed);
}

TEST_F(BinStreamTest, AnyNonZeroInt32ReadsAsTrue) {
  // 0x80000000 is negative as int32 and has a zero low byte, so neither a test for greater than
  // zero nor a cut to one byte would read it as true. The fourth read finds no data.
  std::stringbuf buffer(AsText(Concat({Le32(0), Le32(1), Le32(0x80000000u)})), std::ios_base::in);
  BinIStream in(&buffer);
  bool a = true, b = false, c = false, d = true;
  in >> a >> b >> c >> d;
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);
  EXPECT_TRUE(c);
  EXPECT_TRUE(d) << "a failed read leaves the bool alone";
}

// ---- interface slots ----

TEST_F(BinStreamTest, InputSlotsAnswerAndFailStickily) {
  // One field for each sized read below, in the same order: 1 + 2 + 4 + 4 + 8 + 3 + 8 = 30 bytes.
  const Bytes bytes = Concat({{0x7F}, {0x34, 0x12}, Le32(0x01020304), Le32(0x3F800000),
                              {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, {1, 2, 3},
                              {8, 7, 6, 5, 4, 3, 2, 1}});
  std::stringbuf buffer(AsText(bytes), std::ios_base::in);
  BinIStream in(&buffer);
  IBinInStream* slots = &in;
  EXPECT_EQ(slots->AddRef(), 1u);
  // The answer stays 1: Release must not delete a stream that lives on the stack, as this one
  // does.
  EXPECT_EQ(slots->Release(), 1u);
  // Starts non-null to show that the refused query clears the pointer.
  void* object = &in;
  EXPECT_EQ(slots->QueryInterface(IBinInStream::kIid, &object), E_NOTIMPL);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(slots->Seek(0), E_NOTIMPL);
  EXPECT_EQ(slots->Reserved12(), E_NOTIMPL);
  EXPECT_EQ(slots->Reserved17(), E_NOTIMPL);

  char byte = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  float f = 0;
  double d = 0;
  uint8_t raw[3] = {};
  uint64_t u64 = 0;
  EXPECT_EQ(slots->ReadByte(&byte), S_OK);
  EXPECT_EQ(slots->Read16Alt(&u16), S_OK);
  EXPECT_EQ(slots->Read32(&u32), S_OK);
  EXPECT_EQ(slots->ReadFloat(&f), S_OK);
  EXPECT_EQ(slots->ReadDouble(&d), S_OK);
  // A length of 0 succeeds and uses no bytes while the stream is good; the same call further down
  // answers E_FAIL because the stream has failed by then.
  EXPECT_EQ(slots->ReadBytes(raw, 0), S_OK);
  EXPECT_EQ(slots->ReadBytes(raw, 3), S_OK);
  EXPECT_EQ(slots->Read64Alt(&u64), S_OK);
  int position = 0;
  EXPECT_EQ(slots->GetPosition(&position), S_OK);
  EXPECT_EQ(position, int(bytes.size()));
  EXPECT_EQ(byte, 0x7F);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(u32, 0x01020304u);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(d, 1.0);
  EXPECT_EQ(raw[2], 3);
  EXPECT_EQ(u64, 0x0102030405060708u);
  EXPECT_EQ(slots->GetStatus(), S_OK);

  // Past the end: the fixed-size reads leave the memory alone, byte/float/double store 0.
  byte = 'x';
  f = 5;
  d = 5;
  u16 = 9;
  u32 = 9;
  u64 = 9;
  // The first read with no data left; it puts the stream in error, and the reads after it fail for
  // that reason.
  EXPECT_EQ(slots->Read32Alt(&u32), E_FAIL);
  EXPECT_EQ(slots->GetStatus(), E_FAIL);
  EXPECT_EQ(slots->Read16(&u16), E_FAIL);
  EXPECT_EQ(slots->Read64(&u64), E_FAIL);
  EXPECT_EQ(slots->ReadByte(&byte), E_FAIL);
  EXPECT_EQ(slots->ReadFloat(&f), E_FAIL);
  EXPECT_EQ(slots->ReadDouble(&d), E_FAIL);
  EXPECT_EQ(slots->ReadBytes(raw, 0), E_FAIL);
  EXPECT_EQ(u16, 9);
  EXPECT_EQ(u32, 9u);
  EXPECT_EQ(u64, 9u);
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(d, 0.0);
  // A null target is answered as such even though the stream has already failed, so E_POINTER wins
  // over E_FAIL.
  EXPECT_EQ(slots->ReadByte(nullptr), E_POINTER);
}

TEST_F(BinStreamTest, ReadStringSlotHandsOutAReferenceAndAnswersDamage) {
  // The second string announces n = 9 with a check of -8, so its header alone is enough to refuse
  // it.
  std::stringbuf buffer(
      AsText(Concat({Marked(-1, 3, -3), Utf16(std::u16string(u"hi\0", 3)), Marked(-1, 9, -8)})),
      std::ios_base::in);
  BinIStream in(&buffer);
  in.SetVersion(21);
  IQMKString* rep = nullptr;
  ASSERT_EQ(in.ReadString(&rep), S_OK);
  String text;
  // Attach takes over the reference that ReadString handed out, which is why there is no Release
  // here.
  text.Attach(rep);
  EXPECT_EQ(text.View(), u"hi");

  rep = nullptr;
  EXPECT_EQ(in.ReadString(&rep), QMK::kXQMKDamagedString);
  ASSERT_NE(rep, nullptr) << "callers that skip the result still get a string";
  text.Attach(rep);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(in.GetStatus(), E_FAIL);
  EXPECT_EQ(in.ReadString(nullptr), E_POINTER);
}

TEST_F(BinStreamTest, OutputSlotsWriteTheirBytes) {
  std::stringbuf buffer(std::ios_base::out);
  BinOStream out(&buffer);
  IBinOutStream* slots = &out;
  const uint64_t wide = 0x1122334455667788u;
  const uint8_t raw[2] = {0xAB, 0xCD};
  // Wider arguments are cut to their low bytes: 0x1FF goes out as FF and 0x12345678 as 78 56.
  EXPECT_EQ(slots->WriteByte(0x1FF), S_OK);
  EXPECT_EQ(slots->Write16(0x12345678), S_OK);
  EXPECT_EQ(slots->Write32(-1), S_OK);
  EXPECT_EQ(slots->WriteFloat(1.0f), S_OK);
  EXPECT_EQ(slots->WriteDouble(1.0), S_OK);
  EXPECT_EQ(slots->WriteBytes(raw, 2), S_OK);
  EXPECT_EQ(slots->Write64(&wide), S_OK);
  // A null string is written as an empty one: n = 1, check = -1 and a lone terminator.
  EXPECT_EQ(slots->WriteString(nullptr), S_OK);
  EXPECT_EQ(slots->WriteString(String(u"a").Rep()), S_OK);
  EXPECT_EQ(slots->Flush(), S_OK);
  EXPECT_EQ(slots->Reserved6(), E_NOTIMPL);
  EXPECT_EQ(slots->Reserved18(), E_NOTIMPL);
  int position = 0;
  EXPECT_EQ(slots->GetPosition(&position), S_OK);
  const Bytes expected =
      Concat({{0xFF}, {0x78, 0x56}, Le32(0xFFFFFFFF), Le32(0x3F800000),
              {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, {0xAB, 0xCD},
              {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}, Marked(int32_t(0x80000001u), 1, -1),
              {0, 0}, Marked(int32_t(0x80000001u), 2, -2), {0x61, 0, 0, 0}});
  EXPECT_EQ(AsBytes(buffer.str()), expected);
  // The parts add up to 1 + 2 + 4 + 4 + 8 + 2 + 8 + 14 + 16 = 59 bytes, and the position taken
  // before the seek must agree.
  EXPECT_EQ(position, int(expected.size()));

  // Seek patches earlier output.
  EXPECT_EQ(slots->Seek(1), S_OK);
  // Offset 1 is where the first Write16 put 78 56; the new value replaces these two bytes.
  EXPECT_EQ(slots->Write16(0xBEEF), S_OK);
  const Bytes patched = AsBytes(buffer.str());
  EXPECT_EQ(patched[1], 0xEF);
  EXPECT_EQ(patched[2], 0xBE);
}

// Accepts `room` bytes, then refuses; its sync can be made to fail.
class LimitedBuffer : public std::streambuf {
 public:
  explicit LimitedBuffer(size_t room) : room_(room) {}
  std::string bytes;
  int calls = 0;
  bool failSync = false;

 protected:
  // The class sets up no put area, so the base class sends each byte here, and calls counts each
  // attempt, refused ones included.
  int_type overflow(int_type c) override {
    ++calls;
    if (bytes.size() >= room_ || traits_type::eq_int_type(c, traits_type::eof()))
      return traits_type::eof();
    bytes.push_back(traits_type::to_char_type(c));
    return c;
  }
  int sync() override { return failSync ? -1 : 0; }
  pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override {
    // An offset of -1 is how a streambuf reports that it cannot seek or tell its position.
    return pos_type(off_type(-1));
  }

 private:
  size_t room_;
};

TEST_F(BinStreamTest, OutputFailuresAreStickyAndReported) {
  LimitedBuffer buffer(6);
  BinOStream out(&buffer);
  out << int32_t(1);
  EXPECT_TRUE(out.Good());
  out << int32_t(2);  // two bytes fit
  EXPECT_EQ(out.State(), BinOStream::kTransferFailed);
  // Taken after the failing write, so the later transfers, the string included, must leave this
  // number as it is.
  const int calls = buffer.calls;
  out << int32_t(3) << String(u"x");
  EXPECT_EQ(out.Write32(4), E_FAIL);
  EXPECT_EQ(buffer.calls, calls) << "nothing more reaches the buffer after a failure";
  EXPECT_EQ(buffer.bytes.size(), 6u);

  // A buffer that cannot tell its position: -1, and the stream is in error.
  LimitedBuffer other(100);
  BinOStream second(&other);
  int position = 0;
  EXPECT_EQ(second.GetPosition(&position), E_FAIL);
  EXPECT_EQ(position, -1);

  LimitedBuffer syncing(100);
  syncing.failSync = true;
  BinOStream third(&syncing);
  EXPECT_EQ(third.Flush(), E_FAIL);
  // A failed sync is told apart from a refused byte, which gives kTransferFailed.
  EXPECT_EQ(third.State(), BinOStream::kStorageFailed);

  // No buffer at all: every transfer fails.
  BinOStream none;
  EXPECT_EQ(none.Write32(1), E_FAIL);
  BinIStream noInput;
  int32_t value = 5;
  noInput >> value;
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(noInput.Good());
}

struct CountingAttachment : QMK::BinStreamAttachment {
  // Counts the calls, so that telling an object twice is noticed as well as not telling it.
  void StreamDetached() override { ++told; }
  int told = 0;
};

TEST_F(BinStreamTest, AttachedObjectIsToldOnceOnResetOrDestruction) {
  CountingAttachment onReset, onOutputEnd, onInputEnd;
  std::stringbuf buffer;
  {
    BinOStream out(&buffer);
    out.Attach(&onReset);
    out << int32_t(5);
    // Reset tells the attached object, lets go of it and returns to position 0. The destructor at
    // the end of this block must therefore not tell onReset a second time.
    EXPECT_EQ(out.Reset(), S_OK);
    int position = -1;
    EXPECT_EQ(out.GetPosition(&position), S_OK);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(onReset.told, 1);
    // A new object can be attached after Reset; this one is told by the destructor.
    out.Attach(&onOutputEnd);
  }
  {
    BinIStream in(&buffer);
    in.Attach(&onInputEnd);
  }
  EXPECT_EQ(onReset.told, 1);
  EXPECT_EQ(onOutputEnd.told, 1);
  EXPECT_EQ(onInputEnd.told, 1);
}

TEST_F(BinStreamTest, OwnedBufferIsDeletedWithTheStream) {
  struct Tracked : std::stringbuf {
    // The flag lives outside the object, since the object itself is gone by the time it is
    // checked.
    explicit Tracked(bool* gone) : gone_(gone) {}
    ~Tracked() override { *gone_ = true; }
    bool* gone_;
  };
  // Passing true below hands the buffer to the stream, so nothing here deletes it. The stack
  // buffers in the tests above are passed without that argument, and the stream must not delete
  // those.
  bool gone = false;
  { BinOStream out(new Tracked(&gone), true); }
  EXPECT_TRUE(gone);
}

}  // namespace
