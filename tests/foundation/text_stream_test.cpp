/*
 * Drives the UTF-16 text streams through the standard wide iostream interface, where one wide
 * character beyond the BMP becomes two stored units. The OStringStream and StringStreamBuf tests
 * follow text from a write through str() to later writes, and check that a String already handed
 * out keeps its content. The basic_istrstream and basic_strstreambuf tests cover the other
 * storage: constant text, a caller's array, and a block that grows through callbacks. Positions,
 * lengths and counts are expected in UTF-16 units throughout.
 */
#include "foundation/text_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iomanip>
#include <string>
#include <vector>

namespace {

using QMK::OStringStream;
using QMK::String;

TEST(OStringStream, WritesNumbersAndTextAsUtf16) {
  OStringStream out;
  // The width applies to the String as a whole: setw(4) puts three blanks before "x", which with
  // the separator gives four blanks after 0.5.
  out << 12 << L' ' << String(u"mV") << L' ' << 0.5 << L' ' << std::setw(4) << String(u"x");
  EXPECT_EQ(out.str().View(), u"12 mV 0.5    x");
}

TEST(OStringStream, StrSharesTheTextAndLaterWritesLeaveItUnchanged) {
  OStringStream out;
  out << L"abc";
  const String first = out.str();
  EXPECT_EQ(first.View(), u"abc");
  // No copy: the stream's buffer and the handed-out string share one representation.
  EXPECT_TRUE(first.IsShared());
  EXPECT_EQ(out.rdbuf()->View().data(), first.CStr());

  out << L"def";
  EXPECT_EQ(first.View(), u"abc");
  EXPECT_FALSE(first.IsShared());
  // Text written after str() continues the text.
  EXPECT_EQ(out.str().View(), u"abcdef");
}

TEST(OStringStream, WritingAfterADroppedHandOutNeedsNoCopyWhileRoomRemains) {
  OStringStream out;
  out << L"abcdefghijklmnopq";                // 17 units: the storage has grown to 30
  // The pointer outlives the temporary String because the stream still holds the same storage. It
  // is compared only as an address, to show that the next write did not move the text.
  const char16_t* before = out.str().CStr();  // the handed-out string dies at once
  out << L"r";
  EXPECT_EQ(out.rdbuf()->View().data(), before);
  EXPECT_EQ(out.str().View(), u"abcdefghijklmnopqr");
}

TEST(OStringStream, GrowsThroughManyCapacities) {
  OStringStream out;
  std::u16string expected;
  for (int i = 0; i < 5000; ++i) {
    // Each pass writes a single digit, so the text meets every capacity limit exactly rather than
    // jumping over it.
    out << i % 10;
    expected += static_cast<char16_t>(u'0' + i % 10);
  }
  const String text = out.str();
  EXPECT_EQ(text.View(), expected);
  EXPECT_GT(text.Capacity(), text.Length());
}

TEST(OStringStream, CharactersBeyondTheBmpAreSurrogatePairsAndPositionsCountUnits) {
  OStringStream out;
  out << L'a' << L'\U0001F600' << L'b';
  // One unit for each letter and two for the surrogate pair: 1 + 2 + 1 = 4.
  EXPECT_EQ(out.tellp(), 4);
  EXPECT_EQ(out.str().View(), u"a\U0001F600b");
  EXPECT_EQ(out.str().Length(), 4u);
}

TEST(OStringStream, ATrailingNulServesAsTheTerminator) {
  OStringStream out;
  // std::ends writes a real NUL as the third character, yet the length stays 2 because str() does
  // not count it.
  out << L"ab" << std::ends;
  const String text = out.str();
  EXPECT_EQ(text.Length(), 2u);
  EXPECT_EQ(text.View(), u"ab");
}

TEST(OStringStream, EmptyStreamGivesTheEmptyText) {
  OStringStream out;
  EXPECT_TRUE(out.str().IsEmpty());
  out << L"";
  EXPECT_TRUE(out.str().IsEmpty());
}

TEST(OStringStream, SeekBackOverwritesAndKeepsTheRest) {
  OStringStream out;
  out << L"hello world";
  const String handedOut = out.str();
  out.seekp(0);
  // handedOut still shares the storage here, so this write must go to a separate copy, or the
  // handed-out text would change too.
  out << L"J";
  EXPECT_EQ(out.str().View(), u"Jello world");
  EXPECT_EQ(handedOut.View(), u"hello world");
  // After the "J" the put position is 1; without this seek the "!" would overwrite the "e".
  out.seekp(0, std::ios_base::end);
  out << L'!';
  EXPECT_EQ(out.str().View(), u"Jello world!");
  // Out of range: refused, nothing moves.
  EXPECT_EQ(out.rdbuf()->pubseekoff(100, std::ios_base::beg, std::ios_base::out), -1);
  EXPECT_EQ(out.rdbuf()->pubseekoff(-1, std::ios_base::beg, std::ios_base::out), -1);
}

TEST(StringStreamBuf, ReadsBackWhatWasWritten) {
  OStringStream out;
  out << L"12 3.5 \U0001F600";
  // Reading has its own position in the shared buffer: it starts at 0 although the writes have
  // moved the put position to the end.
  std::wistream in(out.rdbuf());
  int a = 0;
  double b = 0;
  wchar_t c = 0;
  in >> a >> b >> c;
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 3.5);
  EXPECT_EQ(c, L'\U0001F600');
  // "12 3.5 " takes 7 units and the surrogate pair 2, hence 9.
  EXPECT_EQ(in.tellg(), 9);
  EXPECT_EQ(in.get(), std::char_traits<wchar_t>::eof());
}

TEST(StringStreamBuf, PutBackComparesAndMayReplaceAWrittenCharacter) {
  QMK::StringStreamBuf buffer(String(u"xy"));
  EXPECT_EQ(buffer.sbumpc(), L'x');
  EXPECT_EQ(buffer.sputbackc(L'x'), L'x');
  EXPECT_EQ(buffer.sbumpc(), L'x');
  EXPECT_EQ(buffer.sputbackc(L'q'), L'q');  // open for output: replaces it
  EXPECT_EQ(buffer.str().View(), u"qy");

  QMK::StringStreamBuf readOnly(String(u"xy"), QMK::MemStreamBufBase::kModeIn);
  readOnly.sbumpc();
  EXPECT_EQ(readOnly.sputbackc(L'q'), std::char_traits<wchar_t>::eof());
  EXPECT_EQ(readOnly.sputc(L'z'), std::char_traits<wchar_t>::eof());
}

TEST(StringStreamBuf, WritesBehindAnInitialTextWithoutChangingTheCaller) {
  const String initial(u"abc");
  QMK::StringStreamBuf buffer(initial);
  // The put position starts behind the initial text, so these units are appended instead of
  // replacing "abc".
  buffer.sputn(L"de", 2);
  EXPECT_EQ(buffer.str().View(), u"abcde");
  EXPECT_EQ(initial.View(), u"abc");
}

// basic_strstreambuf and basic_istrstream.

TEST(BasicIstrstream, ReadsNumbersThenEnds) {
  QMK::basic_istrstream in(u"12 3.5");
  int a = 0;
  double b = 0;
  in >> a >> b;
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 3.5);
  // Parsing 3.5 has to look past its last digit and so meets the end. That sets eof without fail;
  // only the next extraction fails.
  EXPECT_TRUE(in.eof());
  in >> a;
  EXPECT_TRUE(in.fail());
}

TEST(BasicIstrstream, NullTextIsAtItsEndAtOnce) {
  QMK::basic_istrstream in(nullptr);
  EXPECT_EQ(in.get(), std::char_traits<wchar_t>::eof());
  EXPECT_TRUE(in.eof());
}

TEST(BasicIstrstream, ReadsWordsIntoStringsAndCountsUnits) {
  QMK::basic_istrstream in(u"caf\u00E9 \U0001F600x end");
  String word;
  in >> word;
  EXPECT_EQ(word.View(), u"caf\u00E9");
  in >> word;
  EXPECT_EQ(word.View(), u"\U0001F600x");
  EXPECT_EQ(in.tellg(), 8);
  in.seekg(5);
  in >> word;
  EXPECT_EQ(word.View(), u"\U0001F600x");
}

TEST(BasicIstrstream, HonoursALengthAndRefusesChangesToItsText) {
  QMK::basic_istrstream in(u"abcdef", 3);
  std::wstring read;
  for (wchar_t c = 0; in.get(c);) read += c;
  EXPECT_EQ(read, L"abc");

  // A length of 0 means the text runs to its terminator, as the end position of 2 below confirms.
  QMK::basic_strstreambuf constant(u"ab", 0);
  EXPECT_EQ(constant.sbumpc(), L'a');
  EXPECT_EQ(constant.sputbackc(L'z'), std::char_traits<wchar_t>::eof());
  // The refused put-back left the position at 1, so putting back the character that is really
  // there still works.
  EXPECT_EQ(constant.sputbackc(L'a'), L'a');
  EXPECT_EQ(constant.sputc(L'q'), std::char_traits<wchar_t>::eof());
  EXPECT_EQ(constant.pubseekoff(0, std::ios_base::end, std::ios_base::in), 2);
  EXPECT_EQ(constant.pubseekoff(3, std::ios_base::beg, std::ios_base::in), -1);
  EXPECT_EQ(constant.pubseekoff(0, std::ios_base::beg, std::ios_base::out), -1);
}

// Records the allocation callbacks of a dynamic buffer.
struct AllocationLog {
  // Static because the buffer takes plain function pointers, which carry no object. The counts
  // therefore outlast a test and are reset before use.
  static inline std::vector<size_t> allocated;
  static inline int freed = 0;
  static void* Allocate(size_t bytes) {
    allocated.push_back(bytes);
    return std::malloc(bytes);
  }
  static void Free(void* block) {
    ++freed;
    std::free(block);
  }
};

TEST(BasicStrstreambuf, DynamicBufferGrowsThroughTheCallbacksAndFreesWhenUnfrozen) {
  AllocationLog::allocated.clear();
  AllocationLog::freed = 0;
  {
    QMK::basic_strstreambuf buffer(&AllocationLog::Allocate, &AllocationLog::Free);
    std::wostream out(&buffer);
    for (int i = 0; i < 100; ++i) out << L'x';
    EXPECT_EQ(buffer.pcount(), 100);
    // 32 units first, then half the size (at least 32) each time: 32, 64, 96, 144.
    EXPECT_EQ(AllocationLog::allocated, (std::vector<size_t>{32 * 2, 64 * 2, 96 * 2, 144 * 2}));
    // Each growth releases the block it replaces: three are gone and the 144-unit block is still
    // in use.
    EXPECT_EQ(AllocationLog::freed, 3);

    // str() hands out the raw storage and freezes the buffer, so that the block is neither moved
    // nor released under the caller.
    char16_t* units = buffer.str();
    EXPECT_EQ(std::u16string(units, 3), u"xxx");
    EXPECT_NE(buffer.ModeBits() & QMK::basic_strstreambuf::kFrozen, 0);
    // Frozen: the room left (144 - 100 units) can be written, but the buffer no longer grows.
    int written = 0;
    while (buffer.sputc(L'y') != std::char_traits<wchar_t>::eof()) ++written;
    EXPECT_EQ(written, 44);
    EXPECT_EQ(AllocationLog::allocated.size(), 4u);
    // Unfreezing returns ownership to the buffer, whose destructor then frees the fourth block at
    // the end of this scope.
    buffer.freeze(false);
  }
  EXPECT_EQ(AllocationLog::freed, 4);
}

TEST(BasicStrstreambuf, DynamicBufferReadsWhatWasWritten) {
  QMK::basic_strstreambuf buffer;
  std::wostream out(&buffer);
  out << 42 << L' ' << L"\U0001F600";
  EXPECT_EQ(buffer.pcount(), 5);
  std::wistream in(&buffer);
  int value = 0;
  wchar_t c = 0;
  in >> value >> c;
  EXPECT_EQ(value, 42);
  EXPECT_EQ(c, L'\U0001F600');
}

TEST(BasicStrstreambuf, CallersArrayIsReadThenWrittenFromThePutStart) {
  char16_t units[6] = {u'a', u'b', u'c', u'd', u'e', u'f'};
  // The third argument splits the array: units 0 and 1 are there to be read, and writing starts at
  // unit 2, which leaves room for four units.
  QMK::basic_strstreambuf buffer(units, 6, units + 2);
  EXPECT_EQ(buffer.sbumpc(), L'a');
  EXPECT_EQ(buffer.sputc(L'X'), L'X');
  EXPECT_EQ(units[2], u'X');
  buffer.sputn(L"YZW", 3);
  EXPECT_EQ(buffer.sputc(L'!'), std::char_traits<wchar_t>::eof());  // a caller's array is fixed
  EXPECT_EQ(std::u16string(units, 6), u"abXYZW");
  // Counted from the put start, not from the start of the array: "XYZW" is 4.
  EXPECT_EQ(buffer.pcount(), 4);
}

}  // namespace
