/*
 * Exercises two IStream implementations, one over bytes in memory and one over a file. Small
 * helpers wrap writing, seeking and reading, so each test is a run of steps on the stream's one
 * position, and the order of those steps matters. MemoryStreamBytes looks at the stored bytes
 * without going through that position. MemoryStreamFaults, given at creation or set later, makes
 * chosen calls fail, and the tests then check the code, the count, the contents and the position.
 * The file tests each work in a fresh temporary folder.
 */
#include "platform/com/stream.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

using platform::CreateFileStream;
using platform::CreateMemoryStream;
using platform::MemoryStreamBytes;
using platform::MemoryStreamFaults;
using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

ComPtr<IStream> Memory(Bytes initial = {}, MemoryStreamFaults faults = {}) {
  return ComPtr<IStream>::Adopt(CreateMemoryStream(std::move(initial), faults));
}

// Returns the result unchecked, since many tests expect a failure. A caller that wants no count
// still has a real counter passed to Write.
HRESULT Put(IStream* s, const std::string& text, ULONG* written = nullptr) {
  ULONG ignored = 0;
  return s->Write(text.data(), static_cast<ULONG>(text.size()), written ? written : &ignored);
}

// The position is handed out even when the seek fails; it is then 0 unless Seek wrote something,
// so look at the result first.
HRESULT SeekTo(IStream* s, int64_t move, DWORD origin, uint64_t* position = nullptr) {
  LARGE_INTEGER m{};
  m.QuadPart = move;
  ULARGE_INTEGER p{};
  const HRESULT hr = s->Seek(m, origin, &p);
  if (position) *position = p.QuadPart;
  return hr;
}

// Moving by 0 from the current place changes nothing and answers where the stream stands. It is
// still a seek, so it fails while a seek fault is set.
uint64_t Position(IStream* s) {
  uint64_t p = 0;
  EXPECT_EQ(SeekTo(s, 0, STREAM_SEEK_CUR, &p), S_OK);
  return p;
}

// Trims the text to the count that was read, so a short read shows as a shorter string. Any result
// but S_OK fails the test.
std::string Take(IStream* s, ULONG bytes) {
  std::string text(bytes, '\0');
  ULONG read = 0;
  EXPECT_EQ(s->Read(text.data(), bytes, &read), S_OK);
  text.resize(read);
  return text;
}

ULARGE_INTEGER U(uint64_t v) {
  ULARGE_INTEGER u{};
  u.QuadPart = v;
  return u;
}

TEST(MemoryStream, WriteSeekReadAndShortReadAtTheEnd) {
  ComPtr<IStream> s = Memory();
  ULONG written = 0;
  EXPECT_EQ(Put(s.Get(), "hello", &written), S_OK);
  EXPECT_EQ(written, 5u);
  // Starts at a value no step expects, so a seek that does not report its position is noticed.
  uint64_t p = 99;
  EXPECT_EQ(SeekTo(s.Get(), 1, STREAM_SEEK_SET, &p), S_OK);
  EXPECT_EQ(p, 1u);
  EXPECT_EQ(Take(s.Get(), 3), "ell");
  EXPECT_EQ(Take(s.Get(), 10), "o");  // short, still S_OK
  EXPECT_EQ(Take(s.Get(), 10), "");
  // The size is 5, so 2 before the end is 3, and 1 before that is 2. Moving back 3 more would give
  // -1, which is refused.
  EXPECT_EQ(SeekTo(s.Get(), -2, STREAM_SEEK_END, &p), S_OK);
  EXPECT_EQ(p, 3u);
  EXPECT_EQ(SeekTo(s.Get(), -1, STREAM_SEEK_CUR, &p), S_OK);
  EXPECT_EQ(p, 2u);
  // Before the start, or an unknown origin: refused, the position stays.
  EXPECT_EQ(SeekTo(s.Get(), -3, STREAM_SEEK_CUR), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(SeekTo(s.Get(), 0, 7), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(Position(s.Get()), 2u);
  EXPECT_EQ(MemoryStreamBytes(s.Get()), B("hello"));
}

TEST(MemoryStream, WritingPastTheEndZeroFillsAndSetSizeResizes) {
  ComPtr<IStream> s = Memory(B("ab"));
  EXPECT_EQ(SeekTo(s.Get(), 5, STREAM_SEEK_SET), S_OK);
  EXPECT_EQ(MemoryStreamBytes(s.Get()).size(), 2u);  // a seek alone does not grow it
  EXPECT_EQ(Put(s.Get(), "z"), S_OK);
  // The old end was 2 and the write began at 5, so bytes 2 to 4 are the zero-filled gap.
  EXPECT_EQ(MemoryStreamBytes(s.Get()), (Bytes{'a', 'b', 0, 0, 0, 'z'}));
  EXPECT_EQ(s->SetSize(U(1)), S_OK);
  EXPECT_EQ(MemoryStreamBytes(s.Get()), B("a"));
  EXPECT_EQ(s->SetSize(U(3)), S_OK);
  EXPECT_EQ(MemoryStreamBytes(s.Get()), (Bytes{'a', 0, 0}));
  // The write left the position at 5 + 1 = 6, and neither SetSize moved it, although the stream
  // now ends at 3.
  EXPECT_EQ(Position(s.Get()), 6u);
  // A write far beyond any sane size is refused whole instead of allocating the gap.
  EXPECT_EQ(SeekTo(s.Get(), int64_t{1} << 40, STREAM_SEEK_SET), S_OK);
  // Starts at 9 so that the 0 below shows the refused write did set the count.
  ULONG written = 9;
  EXPECT_EQ(Put(s.Get(), "x", &written), STG_E_MEDIUMFULL);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(s->SetSize(U(uint64_t{1} << 40)), STG_E_MEDIUMFULL);
  EXPECT_EQ(MemoryStreamBytes(s.Get()).size(), 3u);
}

TEST(MemoryStream, StatReportsSizeModeAndName) {
  ComPtr<IStream> s = Memory(B("abcd"));
  STATSTG stat{};
  ASSERT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.pwcsName, nullptr);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  EXPECT_EQ(stat.cbSize.QuadPart, 4u);
  EXPECT_EQ(stat.grfMode, STGM_READWRITE);
  ASSERT_EQ(s->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  ASSERT_NE(stat.pwcsName, nullptr);
  // Stat allocates the name for the caller, who has to free it; STATFLAG_NONAME avoids the
  // allocation.
  CoTaskMemFree(stat.pwcsName);
  EXPECT_EQ(s->Stat(&stat, 0x80), STG_E_INVALIDFLAG);
  EXPECT_EQ(s->Stat(nullptr, STATFLAG_NONAME), STG_E_INVALIDPOINTER);

  ComPtr<IStream> readOnly = Memory(B("abcd"), {.readOnly = true});
  ASSERT_EQ(readOnly->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.grfMode, STGM_READ);
}

TEST(MemoryStream, CloneCopyToAndTheRest) {
  ComPtr<IStream> s = Memory(B("0123456789"));
  ASSERT_EQ(SeekTo(s.Get(), 2, STREAM_SEEK_SET), S_OK);
  ComPtr<IStream> clone;
  ASSERT_EQ(s->Clone(clone.Out()), S_OK);
  EXPECT_EQ(Position(clone.Get()), 2u);
  // The clone begins at the source's position 2 but has its own bytes here: "XY" replaces bytes 2
  // and 3 of the clone, and the source keeps its digits.
  EXPECT_EQ(Put(clone.Get(), "XY"), S_OK);
  EXPECT_EQ(MemoryStreamBytes(s.Get()), B("0123456789"));
  EXPECT_EQ(MemoryStreamBytes(clone.Get()), B("01XY456789"));

  ComPtr<IStream> target = Memory(B("ab"));
  ASSERT_EQ(SeekTo(target.Get(), 0, STREAM_SEEK_END), S_OK);
  ULARGE_INTEGER read{}, written{};
  // The copy starts at the source's position, 2, not at its beginning. It takes "23456", writes it
  // at the target's position and leaves the source at 7.
  EXPECT_EQ(s->CopyTo(target.Get(), U(5), &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 5u);
  EXPECT_EQ(written.QuadPart, 5u);
  EXPECT_EQ(MemoryStreamBytes(target.Get()), B("ab23456"));
  EXPECT_EQ(Position(s.Get()), 7u);
  // Asking for more than is left copies what is there.
  EXPECT_EQ(s->CopyTo(target.Get(), U(100), &read, &written), S_OK);
  // The source stood at 7 of 10, so three bytes were left.
  EXPECT_EQ(read.QuadPart, 3u);
  EXPECT_EQ(MemoryStreamBytes(target.Get()), B("ab23456789"));
  EXPECT_EQ(s->CopyTo(nullptr, U(1), &read, &written), STG_E_INVALIDPOINTER);

  EXPECT_EQ(s->Commit(0), S_OK);
  EXPECT_EQ(s->Revert(), S_OK);
  EXPECT_EQ(s->LockRegion(U(0), U(1), 0), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(s->UnlockRegion(U(0), U(1), 0), STG_E_INVALIDFUNCTION);
}

TEST(MemoryStream, CopyToReportsWhatAFullTargetTook) {
  ComPtr<IStream> s = Memory(B("0123456789"));
  ComPtr<IStream> target = Memory({}, {.writeLimit = 4});
  ULARGE_INTEGER read{}, written{};
  EXPECT_EQ(s->CopyTo(target.Get(), U(10), &read, &written), STG_E_MEDIUMFULL);
  // The two counts differ after a failure: all 10 bytes had been read from the source, but the
  // target took only 4.
  EXPECT_EQ(read.QuadPart, 10u);
  EXPECT_EQ(written.QuadPart, 4u);
  EXPECT_EQ(MemoryStreamBytes(target.Get()), B("0123"));
}

// Every injected failure answers its code and leaves the bytes and the position as they were.
TEST(MemoryStream, InjectedFaultsChangeNothing) {
  // A row names the fault to set, the call to make under it and the code that call must answer.
  struct Case {
    const char* name;
    MemoryStreamFaults faults;
    std::function<HRESULT(IStream*)> op;
    HRESULT expected;
  };
  const Case kCases[] = {
      {"stat", {.failStat = true},
       [](IStream* s) {
         STATSTG st{};
         return s->Stat(&st, STATFLAG_NONAME);
       },
       STG_E_INVALIDFUNCTION},
      {"seek", {.failSeek = true}, [](IStream* s) { return SeekTo(s, 1, STREAM_SEEK_SET); },
       STG_E_SEEKERROR},
      {"read", {.failRead = true},
       [](IStream* s) {
         char c[4];
         // A failed read must also reset the count to 0. If the 9 survives, the case answers
         // E_UNEXPECTED, which no row expects, so one comparison checks both code and count.
         ULONG n = 9;
         const HRESULT hr = s->Read(c, 4, &n);
         return n == 0 ? hr : E_UNEXPECTED;
       },
       STG_E_READFAULT},
      {"write", {.failWrite = true}, [](IStream* s) { return Put(s, "xyz"); }, STG_E_WRITEFAULT},
      {"set size", {.failSetSize = true}, [](IStream* s) { return s->SetSize(U(1)); },
       STG_E_MEDIUMFULL},
      {"read only write", {.readOnly = true}, [](IStream* s) { return Put(s, "xyz"); },
       STG_E_ACCESSDENIED},
      {"read only set size", {.readOnly = true}, [](IStream* s) { return s->SetSize(U(1)); },
       STG_E_ACCESSDENIED},
      {"write limit 0", {.writeLimit = 0}, [](IStream* s) { return Put(s, "xyz"); },
       STG_E_MEDIUMFULL},
      {"fail after 0 writes", {.failWriteAfter = 0}, [](IStream* s) { return Put(s, "xyz"); },
       STG_E_WRITEFAULT},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ComPtr<IStream> s = Memory(B("abcdef"));
    ASSERT_EQ(SeekTo(s.Get(), 2, STREAM_SEEK_SET), S_OK);
    // The fault is set only after the seek, because failSeek would break the preparation. It is
    // cleared again before Position, which seeks as well.
    platform::SetMemoryStreamFaults(s.Get(), c.faults);
    EXPECT_EQ(c.op(s.Get()), c.expected);
    EXPECT_EQ(MemoryStreamBytes(s.Get()), B("abcdef"));
    platform::SetMemoryStreamFaults(s.Get(), {});
    EXPECT_EQ(Position(s.Get()), 2u);
  }
}

TEST(MemoryStream, WriteLimitGivesAShortWriteWithItsCount) {
  ComPtr<IStream> s = Memory({}, {.writeLimit = 5});
  ULONG written = 0;
  EXPECT_EQ(Put(s.Get(), "abc", &written), S_OK);
  EXPECT_EQ(written, 3u);
  // Of the limit of 5, "abc" used 3, so only "de" is taken. The call fails although two bytes were
  // stored; the count is what tells the caller.
  EXPECT_EQ(Put(s.Get(), "defg", &written), STG_E_MEDIUMFULL);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(Put(s.Get(), "h", &written), STG_E_MEDIUMFULL);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(MemoryStreamBytes(s.Get()), B("abcde"));
  EXPECT_EQ(Position(s.Get()), 5u);
  // Overwriting counts as well: the limit is on bytes taken, not on the size.
  ASSERT_EQ(SeekTo(s.Get(), 0, STREAM_SEEK_SET), S_OK);
  EXPECT_EQ(Put(s.Get(), "Z", &written), STG_E_MEDIUMFULL);
}

TEST(MemoryStream, FailWriteAfterCountsSuccessfulCalls) {
  ComPtr<IStream> s = Memory({}, {.failWriteAfter = 2});
  EXPECT_EQ(Put(s.Get(), "ab"), S_OK);
  EXPECT_EQ(Put(s.Get(), "cd"), S_OK);
  ULONG written = 9;
  // The two good writes use up the allowance. Unlike the write limit, this fault takes no part of
  // the failing write.
  EXPECT_EQ(Put(s.Get(), "ef", &written), STG_E_WRITEFAULT);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(Put(s.Get(), "gh"), STG_E_WRITEFAULT);
  EXPECT_EQ(MemoryStreamBytes(s.Get()), B("abcd"));
}

TEST(MemoryStream, OnlyItsOwnStreamsAreRecognised) {
  ComPtr<IStream> s = Memory(B("abc"));
  platform::SetMemoryStreamFaults(s.Get(), {.failRead = true});
  char c = 0;
  // The count pointer may be null, on a failing read too.
  EXPECT_EQ(s->Read(&c, 1, nullptr), STG_E_READFAULT);
  // A null stream is accepted by both functions: it has no bytes, and setting faults on it does
  // nothing.
  EXPECT_TRUE(MemoryStreamBytes(nullptr).empty());
  platform::SetMemoryStreamFaults(nullptr, {});
}

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique suffix over the six X characters, so it needs this writable
    // string, and the folder's name is known only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "stream_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(FileStreamTest, RoundTripThroughTheFile) {
  const std::string path = PathOf("data.bin");
  // Starts as a failure, so the S_OK checked below must come from the call.
  HRESULT hr = E_FAIL;
  {
    // The stream lives only in this block. It is released before the file is opened again, so the
    // second part sees what really reached the file.
    auto s = ComPtr<IStream>::Adopt(CreateFileStream(path, STGM_READWRITE | STGM_CREATE, &hr));
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(s);
    EXPECT_EQ(Put(s.Get(), "hello world"), S_OK);
    ASSERT_EQ(SeekTo(s.Get(), 6, STREAM_SEEK_SET), S_OK);
    EXPECT_EQ(Take(s.Get(), 3), "wor");
    // Cuts "hello world" to "hello", which is what the reopened stream reads below.
    EXPECT_EQ(s->SetSize(U(5)), S_OK);
    STATSTG stat{};
    ASSERT_EQ(s->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 5u);
    EXPECT_EQ(stat.grfMode, STGM_READWRITE);
    ASSERT_NE(stat.pwcsName, nullptr);
    // Widens the path byte by byte, which gives the same text as long as the path is plain ASCII.
    EXPECT_EQ(std::u16string(stat.pwcsName), std::u16string(path.begin(), path.end()));
    CoTaskMemFree(stat.pwcsName);
    // MemoryStreamBytes knows only memory streams.
    EXPECT_TRUE(MemoryStreamBytes(s.Get()).empty());
    // This only has to be harmless, as the call is meant for memory streams.
    platform::SetMemoryStreamFaults(s.Get(), {.failRead = true});
  }
  auto s = ComPtr<IStream>::Adopt(CreateFileStream(path, STGM_READ, &hr));
  ASSERT_EQ(hr, S_OK);
  ASSERT_TRUE(s);
  EXPECT_EQ(Take(s.Get(), 100), "hello");
  EXPECT_EQ(Put(s.Get(), "x"), STG_E_ACCESSDENIED);
  EXPECT_EQ(s->SetSize(U(0)), STG_E_ACCESSDENIED);
  ComPtr<IStream> clone;
  ASSERT_EQ(s->Clone(clone.Out()), S_OK);
  ASSERT_EQ(SeekTo(clone.Get(), 1, STREAM_SEEK_SET), S_OK);
  EXPECT_EQ(Take(clone.Get(), 2), "el");
  // The original had read to its end at 5. The clone's seek and read did not move it, so the two
  // keep separate positions.
  EXPECT_EQ(Position(s.Get()), 5u);
  STATSTG stat{};
  ASSERT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.grfMode, STGM_READ);
  EXPECT_EQ(stat.pwcsName, nullptr);
}

TEST_F(FileStreamTest, OpenFailuresAnswerTheirReason) {
  const std::string existing = PathOf("existing.txt");
  // The unnamed stream closes at the end of the statement, so the text is in the file before the
  // cases open it.
  std::ofstream(existing) << "keep me";
  struct Case {
    const char* name;
    std::string path;
    DWORD mode;
    HRESULT expected;
  };
  // The modes are refused before the file is touched, which the check of the contents at the end
  // relies on. Access 3 is none of STGM_READ (0), STGM_WRITE (1) and STGM_READWRITE (2).
  const Case kCases[] = {
      {"missing for reading", PathOf("missing"), STGM_READ, STG_E_FILENOTFOUND},
      {"missing for writing without create", PathOf("missing"), STGM_WRITE, STG_E_FILENOTFOUND},
      {"in a missing folder", PathOf("no/such/file"), STGM_READWRITE | STGM_CREATE,
       STG_E_FILENOTFOUND},
      {"a folder", dir_.string(), STGM_READ, STG_E_ACCESSDENIED},
      {"create for reading would truncate", existing, STGM_READ | STGM_CREATE, STG_E_INVALIDFLAG},
      {"bad access bits", existing, 3, STG_E_INVALIDFLAG},
      {"empty path", "", STGM_READ, STG_E_FILENOTFOUND},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starts as S_OK, so the failure code must have been written by the call.
    HRESULT hr = S_OK;
    EXPECT_EQ(CreateFileStream(c.path, c.mode, &hr), nullptr);
    EXPECT_EQ(hr, c.expected);
  }
  // The failed opens must not have created the file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(PathOf("missing")));
  std::ifstream in(existing);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");
}

TEST_F(FileStreamTest, CreateTruncatesAndWritingAfterASeekFillsWithZeros) {
  const std::string path = PathOf("t.bin");
  std::ofstream(path) << "old contents";
  auto s = ComPtr<IStream>::Adopt(CreateFileStream(path, STGM_WRITE | STGM_CREATE));
  ASSERT_TRUE(s);
  ASSERT_EQ(SeekTo(s.Get(), 2, STREAM_SEEK_SET), S_OK);
  // STGM_CREATE emptied the file, so position 2 is past its end. One byte written there gives two
  // zeros and the 'x', three bytes in all.
  EXPECT_EQ(Put(s.Get(), "x"), S_OK);
  char c = 0;
  EXPECT_EQ(s->Read(&c, 1, nullptr), STG_E_ACCESSDENIED);
  // Releases the stream before the file is read by other means, so that no written byte is still
  // held back.
  s.Reset();
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The length is passed because the text begins with zeros, where a plain C string would end at
  // once.
  EXPECT_EQ(text, std::string("\0\0x", 3));
}

}  // namespace
