/*
 * Checks the adapters that carry a versioned binary stream to and from an IStream through a
 * buffer. Output is gathered in memory and reaches the IStream when the buffer fills, on Flush or
 * on Close; input is read ahead, and what was not consumed is given back at the end by a seek. The
 * tests use memory streams with switchable faults and compare the stored bytes. Errors are sticky:
 * once output or input has failed, later calls and Close keep reporting it, even if the IStream
 * has recovered.
 */
#include "foundation/storage_stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/log_sink.h"
#include "foundation/xqmk.h"

namespace {

using platform::CreateMemoryStream;
using platform::MemoryStreamBytes;
using platform::MemoryStreamFaults;
using platform::SetMemoryStreamFaults;
using QMK::BinStream;
using QMK::String;
using Bytes = std::vector<uint8_t>;

ComPtr<IStream> Memory(Bytes initial = {}, MemoryStreamFaults faults = {}) {
  return ComPtr<IStream>::Adopt(CreateMemoryStream(std::move(initial), faults));
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Lowest byte first on any machine: 0x80000001 becomes 01 00 00 80.
Bytes Le32(uint32_t value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// Output begins with these four bytes, and input that begins with them reports version 21.
const Bytes kHeader21 = {0xAA, 0xAA, 0x15, 0x55};

// Int32s 0, 1, 2, ... as the stream holds them.
Bytes Counting(int count) {
  Bytes bytes;
  for (int i = 0; i < count; ++i) {
    const Bytes word = Le32(uint32_t(i));
    bytes.insert(bytes.end(), word.begin(), word.end());
  }
  return bytes;
}

// A move by zero from the current place reports the position without changing it.
uint64_t StreamPosition(IStream* stream) {
  ULARGE_INTEGER position{};
  EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position), S_OK);
  return position.QuadPart;
}

// A failed ASSERT ends this helper only; the calling test goes on.
void SeekStream(IStream* stream, int64_t to) {
  LARGE_INTEGER move{};
  move.QuadPart = to;
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
}

ULONG RefCount(IStream* stream) {
  stream->AddRef();
  return stream->Release();
}

class StorageStreamTest : public ::testing::Test {
 protected:
  // Swallows what the provoked failures would log.
  void SetUp() override { QMK::SetLogSinkForTesting([](std::string_view) {}); }
  void TearDown() override { QMK::SetLogSinkForTesting({}); }
};

// ---- output adapter ----

TEST_F(StorageStreamTest, OutputStartsWithTheHeaderAndClosesWithEverythingWritten) {
  ComPtr<IStream> stream = Memory();
  StorageBinOStreamLite out(stream.Get());
  out << int32_t(11) << String(u"a") << true;
  EXPECT_TRUE(MemoryStreamBytes(stream.Get()).empty()) << "gathered in the buffer";
  EXPECT_EQ(out.Close(), S_OK);
  // After the header and the 11, the string takes a marker word, its length, the negated length
  // and its units. The length written counts the terminator, so "a" has length 2 and four bytes.
  // The bool takes a whole 32-bit word.
  EXPECT_EQ(MemoryStreamBytes(stream.Get()),
            Concat({kHeader21, Le32(11), Le32(0x80000001u), Le32(2), Le32(uint32_t(-2)),
                    {0x61, 0, 0, 0}, Le32(1)}));
  EXPECT_EQ(out.Write32(1), E_FAIL) << "writes after Close fail";
  EXPECT_EQ(out.Close(), E_FAIL);
}

TEST_F(StorageStreamTest, BufferHoldsOneReferenceWhileOpen) {
  ComPtr<IStream> stream = Memory();
  const ULONG before = RefCount(stream.Get());
  StorageOutStreamBuf buffer;
  ASSERT_EQ(buffer.Open(stream.Get()), &buffer);
  EXPECT_EQ(RefCount(stream.Get()), before + 1);
  // The refused second Open must not take another reference, or the count would not be back at its
  // old value after the single Close.
  EXPECT_EQ(buffer.Open(stream.Get()), nullptr) << "already open";
  EXPECT_TRUE(buffer.Close());
  EXPECT_EQ(RefCount(stream.Get()), before);
  EXPECT_FALSE(buffer.Close());
  // Callers cannot replace the buffer's storage.
  EXPECT_EQ(buffer.pubsetbuf(nullptr, 0), nullptr);
}

TEST_F(StorageStreamTest, RoundTripAcrossManyBuffers) {
  ComPtr<IStream> stream = Memory();
  const std::u16string big(700000, u'\u00e9');
  {
    StorageBinOStreamLite out(stream.Get());
    // Quarters are exact in a double, so the values read back can be compared for equality.
    for (int i = 0; i < 1000; ++i) out << int32_t(i) << double(i) / 4;
    out << String(big.c_str()) << String(u"end");
    ASSERT_EQ(out.Close(), S_OK);
  }
  // Writing left the IStream at its end, and the reader starts wherever the IStream stands.
  SeekStream(stream.Get(), 0);
  StorageBinIStreamLite in(stream.Get());
  EXPECT_EQ(in.Version(), 21);
  for (int i = 0; i < 1000; ++i) {
    int32_t n = -1;
    double d = -1;
    in >> n >> d;
    ASSERT_EQ(n, i);
    ASSERT_EQ(d, double(i) / 4);
  }
  String text, last;
  in >> text >> last;
  EXPECT_EQ(text.View(), big);
  EXPECT_EQ(last.View(), u"end");
  EXPECT_TRUE(in.Good());
}

TEST_F(StorageStreamTest, InputPositionsAreThoseOfTheIStream) {
  // The module's data may start after the host's own.
  ComPtr<IStream> stream = Memory(Concat({Bytes(10, 0xEE), kHeader21, Counting(600)}));
  SeekStream(stream.Get(), 10);
  {
    StorageBinIStreamLite in(stream.Get());
    EXPECT_EQ(in.Version(), 21);
    int32_t a = -1, b = -1;
    in >> a >> b;
    EXPECT_EQ(b, 1);
    int position = 0;
    EXPECT_EQ(in.GetPosition(&position), S_OK);
    // The ten bytes in front count as well: positions are absolute in the IStream, not relative to
    // the header.
    EXPECT_EQ(position, 10 + 4 + 8);
  }
  // Input read ahead is given back: the IStream ends right after what was consumed.
  EXPECT_EQ(StreamPosition(stream.Get()), 22u);
}

TEST_F(StorageStreamTest, HeaderlessInputIsVersionOneFromItsStart) {
  ComPtr<IStream> stream = Memory(Counting(3));
  StorageBinIStreamLite in(stream.Get());
  EXPECT_EQ(in.Version(), 1);
  int32_t first = -1;
  in >> first;
  // The first word was inspected as a possible header and must be read again as data; had it been
  // consumed, this would be 1.
  EXPECT_EQ(first, 0);
  EXPECT_TRUE(in.Good());
}

// ---- faults of the IStream ----

// What a memory stream with the given faults does to a save of a header and some values.
struct SaveCase {
  const char* name;
  MemoryStreamFaults faults;
  int payloadWords;      // int32s written after the header
  int stateAfterWrites;  // the state before Close
  Bytes stored;          // what the IStream holds afterwards
};

TEST_F(StorageStreamTest, EveryFailureOfASaveIsReported) {
  MemoryStreamFaults failStat, readOnly, failWrite, shortFirst, shortLater, failSecondWrite;
  failStat.failStat = true;
  readOnly.readOnly = true;
  failWrite.failWrite = true;
  // Six bytes take the header and half of the first word, hence the two zero bytes expected below.
  shortFirst.writeLimit = 6;
  // The limit counts all bytes stored: a first full buffer of 1024 gets through and the second is
  // cut after 6 more.
  shortLater.writeLimit = 1030;
  // The one write that succeeds carries a full buffer: 4 bytes of header and 255 words make 1024.
  failSecondWrite.failWriteAfter = 1;
  // Three words stay in the buffer, so a failing write is noticed at Close and the state before it
  // is still good. With 600 words, 2404 bytes in all, the failure shows during the writes.
  const SaveCase cases[] = {
      {"stat fails: nothing written", failStat, 3, BinStream::kStorageFailed, {}},
      {"read-only: the header cannot be written", readOnly, 3, BinStream::kTransferFailed, {}},
      {"write fails when the buffer is closed", failWrite, 3, BinStream::kGood, {}},
      {"short write when the buffer is closed", shortFirst, 3, BinStream::kGood,
       Concat({kHeader21, {0, 0}})},
      {"short write of a full buffer", shortLater, 600, BinStream::kTransferFailed,
       Concat({kHeader21, Counting(256)})},
      {"second write fails", failSecondWrite, 600, BinStream::kTransferFailed,
       Concat({kHeader21, Counting(255)})},
  };
  for (const SaveCase& c : cases) {
    ComPtr<IStream> stream = Memory({}, c.faults);
    StorageBinOStreamLite out(stream.Get());
    for (int i = 0; i < c.payloadWords; ++i) out << int32_t(i);
    EXPECT_EQ(out.State(), c.stateAfterWrites) << c.name;
    EXPECT_EQ(out.Close(), E_FAIL) << c.name;
    EXPECT_NE(out.State(), BinStream::kGood) << c.name;
    const Bytes stored = MemoryStreamBytes(stream.Get());
    // Bounded by the shorter size, so that missing bytes fail the comparison instead of being read
    // past the end.
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + std::min(stored.size(), c.stored.size())),
              c.stored)
        << c.name;
    // Leaves room for a word cut short: with the limit of 1030, two bytes follow the 1028 that are
    // compared.
    EXPECT_LE(stored.size(), c.stored.size() + 4) << c.name;
  }
}

TEST_F(StorageStreamTest, FlushReportsAFailedWriteAndOutputStaysRefused) {
  MemoryStreamFaults faults;
  faults.failWrite = true;
  ComPtr<IStream> stream = Memory({}, faults);
  StorageBinOStreamLite out(stream.Get());
  out << int32_t(1);
  // The word was only buffered until here, so this is the first call that can notice the fault.
  EXPECT_EQ(out.Flush(), E_FAIL);
  EXPECT_EQ(out.State(), BinStream::kStorageFailed);
  // The IStream recovers, but what was lost stays lost: nothing reports success now.
  SetMemoryStreamFaults(stream.Get(), {});
  EXPECT_EQ(out.Write32(2), E_FAIL);
  EXPECT_EQ(out.Close(), E_FAIL);
  EXPECT_TRUE(MemoryStreamBytes(stream.Get()).empty());
}

TEST_F(StorageStreamTest, BufferRefusesOutputAfterAFailedWrite) {
  MemoryStreamFaults faults;
  faults.failWrite = true;
  ComPtr<IStream> stream = Memory({}, faults);
  StorageOutStreamBuf buffer;
  ASSERT_TRUE(buffer.Open(stream.Get()));
  buffer.sputc('a');
  EXPECT_EQ(buffer.pubsync(), -1);
  EXPECT_TRUE(buffer.OutputFailed());
  // The IStream would accept output again, but the buffer must keep refusing: a later success
  // would hide the lost 'a'.
  SetMemoryStreamFaults(stream.Get(), {});
  EXPECT_EQ(buffer.sputc('b'), std::char_traits<char>::eof());
  EXPECT_FALSE(buffer.Close());
}

TEST_F(StorageStreamTest, EveryFailureOfALoadIsReported) {
  const Bytes data = Concat({kHeader21, Counting(2)});
  struct Case {
    const char* name;
    std::function<void(MemoryStreamFaults&)> fault;
    int state;
    int version;
  };
  // If Stat fails, the header is never examined and the version stays 0. If the read fails, no
  // header is found and the input counts as version 1.
  const Case cases[] = {
      {"stat fails", [](MemoryStreamFaults& f) { f.failStat = true; }, BinStream::kStorageFailed,
       0},
      {"read fails", [](MemoryStreamFaults& f) { f.failRead = true; }, BinStream::kTransferFailed,
       1},
  };
  for (const Case& c : cases) {
    MemoryStreamFaults faults;
    c.fault(faults);
    ComPtr<IStream> stream = Memory(data, faults);
    StorageBinIStreamLite in(stream.Get());
    EXPECT_EQ(in.State(), c.state) << c.name;
    EXPECT_EQ(in.Version(), c.version) << c.name;
    // A failed read must leave the caller's value alone.
    int32_t value = 99;
    EXPECT_EQ(in.Read32(&value), E_FAIL) << c.name;
    EXPECT_EQ(value, 99) << c.name;
  }
}

TEST_F(StorageStreamTest, ReadOnlyStreamsAreReadNormally) {
  MemoryStreamFaults faults;
  faults.readOnly = true;
  ComPtr<IStream> stream = Memory(Concat({kHeader21, Counting(2)}), faults);
  StorageBinIStreamLite in(stream.Get());
  int32_t a = -1, b = -1;
  in >> a >> b;
  EXPECT_EQ(b, 1);
  EXPECT_EQ(in.Close(), S_OK);
}

TEST_F(StorageStreamTest, SeeksInsideTheBufferDoNotTouchTheIStream) {
  MemoryStreamFaults failSeek;
  failSeek.failSeek = true;

  // Input without a header goes back four bytes inside the buffer.
  ComPtr<IStream> input = Memory(Counting(4), failSeek);
  StorageBinIStreamLite in(input.Get());
  EXPECT_EQ(in.Version(), 1);
  int32_t first = -1;
  in >> first;
  EXPECT_EQ(first, 0);
  int position = 0;
  EXPECT_EQ(in.GetPosition(&position), S_OK);
  EXPECT_EQ(position, 4);
  // Giving back the unread input needs the IStream: the failure is reported.
  EXPECT_EQ(in.Close(), E_FAIL);

  // Output: positions and patches inside the buffer need no seek either.
  ComPtr<IStream> output = Memory({}, failSeek);
  StorageBinOStreamLite out(output.Get());
  out << int32_t(0) << int32_t(2);
  EXPECT_EQ(out.GetPosition(&position), S_OK);
  EXPECT_EQ(position, 12);
  // Goes back to the first word after the header and patches it from 0 to 7. The seek to 12 then
  // returns to the end, so that the 9 is appended and overwrites nothing.
  EXPECT_EQ(out.Seek(4), S_OK);
  EXPECT_EQ(out.Write32(7), S_OK);
  EXPECT_EQ(out.Seek(12), S_OK);
  EXPECT_EQ(out.Write32(9), S_OK);
  EXPECT_EQ(out.Seek(5000), E_FAIL) << "outside the buffer the failed IStream seek shows";
  EXPECT_EQ(out.Close(), E_FAIL) << "the stream stays in error";
  // Close reports the error, yet the bytes gathered before it are still stored.
  EXPECT_EQ(MemoryStreamBytes(output.Get()), Concat({kHeader21, Le32(7), Le32(2), Le32(9)}));
}

TEST_F(StorageStreamTest, OutputSeeksKeepTheWritePositionAcrossFlushes) {
  ComPtr<IStream> stream = Memory();
  StorageBinOStreamLite out(stream.Get());
  for (int i = 0; i < 400; ++i) out << int32_t(i);  // 1604 bytes: the first buffer is written
  // Back inside the buffered part, then a flush: the next write still goes where we are.
  EXPECT_EQ(out.Seek(1200), S_OK);
  EXPECT_EQ(out.Write32(-1), S_OK);
  EXPECT_EQ(out.Flush(), S_OK);
  EXPECT_EQ(out.Write32(-2), S_OK);
  // Back into what the IStream already holds, then to the end.
  EXPECT_EQ(out.Seek(4), S_OK);
  EXPECT_EQ(out.Write32(-3), S_OK);
  int position = 0;
  EXPECT_EQ(out.GetPosition(&position), S_OK);
  EXPECT_EQ(position, 8);
  // 4 + 400 * 4 = 1604 is the end of the output, so the last word extends it.
  EXPECT_EQ(out.Seek(1604), S_OK);
  out << int32_t(400);
  ASSERT_EQ(out.Close(), S_OK);

  // The plain count from 0 to 400 with three words overwritten, at the byte offsets used above.
  Bytes expected = Concat({kHeader21, Counting(401)});
  auto put = [&](size_t at, int32_t value) {
    const Bytes word = Le32(uint32_t(value));
    std::copy(word.begin(), word.end(), expected.begin() + at);
  };
  put(4, -3);
  put(1200, -1);
  put(1204, -2);
  EXPECT_EQ(MemoryStreamBytes(stream.Get()), expected);
}

// ---- Reset ----

TEST_F(StorageStreamTest, ResetThenAShorterRewriteLeavesNoOldBytes) {
  // Old output entirely in the buffer, exactly filling it, and partly written already.
  for (int words : {1, 100, 255, 256, 257, 1000}) {
    // The old content is longer than the longest output, 4004 bytes, so only a real truncation
    // gets rid of it.
    ComPtr<IStream> stream = Memory(Bytes(5000, 0xEE));
    StorageBinOStreamLite out(stream.Get());
    for (int i = 0; i < words; ++i) out << int32_t(i);
    EXPECT_EQ(out.Reset(), S_OK) << words;
    int position = -1;
    EXPECT_EQ(out.GetPosition(&position), S_OK);
    EXPECT_EQ(position, 0);
    out << int32_t(77);
    ASSERT_EQ(out.Close(), S_OK) << words;
    // There is no header either: Reset drops it with the rest, and it is not written again.
    EXPECT_EQ(MemoryStreamBytes(stream.Get()), Le32(77)) << words;
  }
}

TEST_F(StorageStreamTest, ResetReportsAFailedTruncation) {
  MemoryStreamFaults faults;
  faults.failSetSize = true;
  ComPtr<IStream> stream = Memory(Bytes(100, 0xEE), faults);
  StorageBinOStreamLite out(stream.Get());
  out << int32_t(1);
  // The failed truncation puts the stream in error, so the Close below cannot pass the old bytes
  // off as a good save.
  EXPECT_EQ(out.Reset(), E_FAIL);
  EXPECT_EQ(out.Close(), E_FAIL);
}

// ---- damaged strings, with the size the IStream reports ----

TEST_F(StorageStreamTest, StringLengthsBeyondTheStreamAreDamage) {
  struct Case {
    const char* name;
    Bytes afterHeader;
  };
  // Every length comes with its correct negation, such as 3 with -3, so only a comparison with the
  // bytes left can expose it. Three units need 6 bytes where 4 remain; two need 4 where 3 remain.
  const Case cases[] = {
      {"huge utf-16 length", Concat({Le32(0x80000001u), Le32(0x7FFFFFFF), Le32(0x80000001u),
                                     {0x61, 0}})},
      {"utf-16 byte count past 32 bits", Concat({Le32(0x80000001u), Le32(0x40000000),
                                                 Le32(0xC0000000u), {0x61, 0}})},
      {"huge ansi length", Concat({Le32(0), Le32(0x7FFFFFF0), Le32(0x80000010u), {0x61}})},
      {"one unit past the end", Concat({Le32(0x80000001u), Le32(3), Le32(uint32_t(-3)),
                                        {0x61, 0, 0x62, 0}})},
      {"cut inside the last unit", Concat({Le32(0x80000001u), Le32(2), Le32(uint32_t(-2)),
                                           {0x61, 0, 0x62}})},
  };
  for (const Case& c : cases) {
    ComPtr<IStream> stream = Memory(Concat({kHeader21, c.afterHeader}));
    StorageBinIStreamLite in(stream.Get());
    String text(u"old");
    // Stays S_OK if nothing is thrown, which then fails the comparison below.
    HRESULT code = S_OK;
    try {
      in >> text;
    } catch (const XQMK& error) {
      code = error.Code();
    }
    EXPECT_EQ(code, QMK::kXQMKDamagedString) << c.name;
    // The old text must not survive a failed read, where it could pass for the loaded one.
    EXPECT_TRUE(text.IsEmpty()) << c.name;
    EXPECT_FALSE(in.Good()) << c.name;
  }
}

TEST_F(StorageStreamTest, StringEndingExactlyAtTheEndIsRead) {
  // Two units need exactly the four bytes left, so the limit itself has to be accepted. The stored
  // text has no terminator here.
  ComPtr<IStream> stream = Memory(
      Concat({kHeader21, Le32(0x80000001u), Le32(2), Le32(uint32_t(-2)), {0x61, 0, 0x62, 0}}));
  StorageBinIStreamLite in(stream.Get());
  String text;
  in >> text;
  EXPECT_EQ(text.View(), u"ab");
  EXPECT_TRUE(in.Good());
}

}  // namespace
