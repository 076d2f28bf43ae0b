/*
 * Checks the export of sorted spikes to a NEX file in three stages: turning seconds into ticks,
 * building the file's bytes in memory, and putting them in place on disk. Spikes go in as two
 * parallel lists, positions and unit ids, and a callback supplies the start time of each record.
 * The expected bytes come from small helpers here, so a mistake in the writer is not repeated in
 * the expectation. The disk tests insist that a failed write leaves the earlier file whole and no
 * leftovers beside it. Two tests have the python3-neo package read the result back.
 */
#include "analysis/nex_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "foundation/log_sink.h"
#include "foundation/xqmk.h"
#include "tests/platform/small_file_system.h"

namespace {

namespace fs = std::filesystem;
using Neuvane::BuildNexFile;
using Neuvane::NexUnit;
using Bytes = std::vector<uint8_t>;

// Record r starts at the time the map gives; other records are unknown to the host.
Neuvane::RecordStartTime Starts(std::map<int32_t, double> starts) {
  // The map is captured by value because the returned function outlives this call. For an unknown
  // record the answer is false and seconds is left untouched.
  return [starts](int32_t record, double& seconds) {
    const auto found = starts.find(record);
    if (found == starts.end()) return false;
    seconds = found->second;
    return true;
  };
}

// Little-endian fields at fixed offsets, written here independently of the writer.
void PutI32(Bytes& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(uint32_t(v) >> (8 * i));
}
// memcpy takes the bits of the double without breaking the aliasing rules; the shifts then make
// the byte order independent of the machine.
void PutF64(Bytes& b, size_t at, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(bits >> (8 * i));
}
// Writes no terminator. The zeros behind a text come from the buffer, which the caller has filled
// with zeros.
void PutText(Bytes& b, size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}
// Assembled as unsigned, since the top byte would otherwise be shifted into the sign bit.
int32_t I32At(const Bytes& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(b[at + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

// Silences the log for tests that provoke errors on purpose. TearDown takes the silent sink out
// again so that it does not stay in force for later tests.
class QuietLog : public ::testing::Test {
 protected:
  void SetUp() override { QMK::SetLogSinkForTesting([](std::string_view) {}); }
  void TearDown() override { QMK::SetLogSinkForTesting(nullptr); }
};

// The time is divided by the tick length and rounded to the nearest whole tick. A result that does
// not fit in int32_t, or is no finite number, gives nullopt instead of a clipped value.
TEST(NexTimestamp, NearestTickWithin32Bits) {
  struct Case {
    const char* name;
    double seconds, secondsPerTick;
    std::optional<int32_t> ticks;
  };
  // At 0.5 s per tick the products around the 32-bit limit are exact in double precision, so
  // 2147483647 and 2147483648 are told apart without rounding error.
  const Case kCases[] = {
      // 25249.999... in double precision: truncating it would write the tick before.
      {"tick 250 of a record at 2.5 s, 0.1 ms per tick", 250 * 0.0001 + 2.5, 0.0001, 25250},
      {"the same at 0.25 ms per tick", 250 * 0.00025 + 2.5, 0.00025, 10250},
      {"zero", 0.0, 0.001, 0},
      {"the last tick that fits", 2147483647 * 0.5, 0.5, INT_MAX},
      {"one tick beyond", 2147483648.0 * 0.5, 0.5, std::nullopt},
      {"far beyond", 1e300, 0.001, std::nullopt},
      {"NaN", std::nan(""), 0.001, std::nullopt},
      {"infinite", INFINITY, 0.001, std::nullopt},
      {"negative, still 32 bits", -1.0, 0.001, -1000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Neuvane::NexTimestamp(c.seconds, c.secondsPerTick), c.ticks);
  }
}

// A timestamp is the record's start plus the tick's time: tick 10 of record 1 is 1.0 s + 0.010 s,
// or 1010, and tick 5 of record 3 is 3505. The spike with unit id -1 belongs to no unit, so its
// 1030 appears nowhere in the file.
TEST(BuildNexFile, MatchesTheLayoutByteForByte) {
  const std::vector<NexUnit> units = {{u"Unit 1", 0}, {u"Fast", 2}};
  const std::vector<TickPosition> positions = {{10, 1}, {20, 1}, {30, 1}, {5, 3}};
  const std::vector<int32_t> unitIds = {0, 2, -1, 0};
  const Bytes file = BuildNexFile(units, positions, unitIds, 0.001, Starts({{1, 1.0}, {3, 3.5}}));

  // A 544-byte file header, three variable headers of 208 bytes, and five timestamps of 4 bytes:
  // two for Unit 1, one for Fast and two block starts, 1188 bytes in all.
  Bytes expected(544 + 3 * 208 + 5 * 4, 0);
  PutText(expected, 0, "NEX1");
  PutI32(expected, 4, 100);
  PutText(expected, 8, "Exported from Kymora");
  // Ticks per second, 1 / 0.001.
  PutF64(expected, 264, 1000.0);
  // The block start at 1000 is earlier than 1010 but does not move the beginning of the file.
  PutI32(expected, 272, 1010);  // first and last of the unit timestamps only
  PutI32(expected, 276, 3505);
  // Two units and the block start times, which count as a variable too.
  PutI32(expected, 280, 3);
  PutI32(expected, 284, 0);
  const size_t data = 544 + 3 * 208;
  struct Variable {
    int32_t type;
    std::string name;
    size_t offset;
    std::vector<int32_t> times;
  };
  // The timestamps follow each other without gaps: Unit 1 fills 8 bytes from 1168, so Fast begins
  // at 1176 and the block starts at 1180.
  const Variable variables[] = {
      {0, "Unit 1", data, {1010, 3505}},
      {0, "Fast", data + 8, {1020}},
      {1, "Block start times", data + 12, {1000, 3500}},
  };
  // Within a variable header the name stands at 8, the offset of its timestamps at 72 and their
  // number at 76. The bytes not set here stay zero and are compared as well.
  for (size_t v = 0; v < 3; ++v) {
    const size_t at = 544 + v * 208;
    PutI32(expected, at, variables[v].type);
    PutI32(expected, at + 4, 100);
    PutText(expected, at + 8, variables[v].name);
    PutI32(expected, at + 72, static_cast<int32_t>(variables[v].offset));
    PutI32(expected, at + 76, static_cast<int32_t>(variables[v].times.size()));
    for (size_t i = 0; i < variables[v].times.size(); ++i)
      PutI32(expected, variables[v].offset + 4 * i, variables[v].times[i]);
  }
  EXPECT_EQ(file, expected);
}

TEST(BuildNexFile, EdgeCases) {
  const auto starts = Starts({{0, 0.0}, {1, 10.0}, {3, 30.0}});
  {
    SCOPED_TRACE("a channel without units: no unit timestamp, a file from 0 to 0");
    // The spike belongs to no unit, but its record still gets a block start, so the single
    // variable has one timestamp.
    const Bytes file = BuildNexFile({}, std::vector<TickPosition>{{1, 1}},
                                    std::vector<int32_t>{-1}, 0.001, starts);
    EXPECT_EQ(I32At(file, 280), 1);
    EXPECT_EQ(I32At(file, 272), 0);
    EXPECT_EQ(I32At(file, 276), 0);
    EXPECT_EQ(std::string(file.begin() + 544 + 8, file.begin() + 544 + 8 + 17),
              "Block start times");
    EXPECT_EQ(I32At(file, 544 + 76), 1);
  }
  {
    SCOPED_TRACE("a unit without spikes, spikes in records 1 and 3 only");
    const std::vector<NexUnit> units = {{u"A", 0}, {u"Empty", 1}};
    // Unit A takes 12 bytes. Empty has a count of 0 and takes none, so the block starts share its
    // offset. Record 0 is known to the host but holds no spike and therefore gets no block start.
    const Bytes file = BuildNexFile(units, std::vector<TickPosition>{{1, 1}, {2, 1}, {3, 3}},
                                    std::vector<int32_t>{0, 0, 0}, 0.001, starts);
    const size_t data = 544 + 3 * 208;
    EXPECT_EQ(I32At(file, 544 + 208 + 72), static_cast<int32_t>(data + 12));
    EXPECT_EQ(I32At(file, 544 + 208 + 76), 0);
    EXPECT_EQ(I32At(file, 544 + 416 + 72), static_cast<int32_t>(data + 12));
    EXPECT_EQ(I32At(file, 544 + 416 + 76), 2);
    EXPECT_EQ(I32At(file, data + 12), 10000);
    EXPECT_EQ(I32At(file, data + 16), 30000);
  }
  {
    SCOPED_TRACE("a name of 70 characters, and one outside ASCII");
    const std::u16string longName(70, u'x');
    const std::vector<NexUnit> units = {{longName.c_str(), 0}, {u"Gr\u00fcn", 1}};
    // The name field is 64 bytes long, from 552 to 616. The 70 characters are cut to fill it
    // completely, and the offset follows directly behind. The character U+00FC is written as the
    // single byte FC.
    const Bytes file = BuildNexFile(units, {}, {}, 0.001, starts);
    EXPECT_EQ(std::string(file.begin() + 552, file.begin() + 552 + 64), std::string(64, 'x'));
    EXPECT_EQ(I32At(file, 552 + 64), static_cast<int32_t>(544 + 3 * 208)) << "no terminator";
    // The length 6 is given explicitly because the string contains zeros; they check the padding
    // behind the name.
    EXPECT_EQ(std::string(file.begin() + 552 + 208, file.begin() + 552 + 208 + 6),
              std::string("Gr\xfcn\0\0", 6));
  }
}

using BuildNexFileErrors = QuietLog;

// Each case exports one spike at tick 10 of record 1 and must throw instead of returning a file
// with a gap. A start of 3e6 s at 0.001 s per tick would be tick 3000000010, above the limit of
// 2147483647.
TEST_F(BuildNexFileErrors, RefusesWhatItCannotWrite) {
  const std::vector<NexUnit> units = {{u"A", 0}};
  const std::vector<TickPosition> positions = {{10, 1}};
  const std::vector<int32_t> ids = {0};
  struct Case {
    const char* name;
    double secondsPerTick;
    std::map<int32_t, double> starts;
  };
  const Case kCases[] = {
      {"the host does not know the record's start", 0.001, {}},
      {"a start time that is not a number", 0.001, {{1, std::nan("")}}},
      {"a timestamp beyond 32 bits", 0.001, {{1, 3e6}}},
      {"no sample interval", 0.0, {{1, 1.0}}},
      {"a negative sample interval", -0.001, {{1, 1.0}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(BuildNexFile(units, positions, ids, c.secondsPerTick, Starts(c.starts)), XQMK);
  }
}

// Gives each test its own empty folder. The process id and the test name are part of the folder's
// name, so tests running at the same time do not meet in one place.
class ReplaceFileContents : public QuietLog {
 protected:
  void SetUp() override {
    QuietLog::SetUp();
    folder = fs::temp_directory_path() /
             ("neuvane-nex-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier process with the same id may have left a folder behind, and the entry counts need
    // an empty one.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    fs::remove_all(folder);
    QuietLog::TearDown();
  }
  // A file that cannot be opened reads as an empty string, so a comparison with expected contents
  // fails instead of throwing.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Counts the direct entries of the folder, which reveals a temporary file left beside the
  // target.
  size_t EntriesInFolder() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
  }

  fs::path folder;
};

// The first call creates the file, the second replaces it. chmod is not subject to the umask, so
// 0640 is exactly what the new file has to take over.
TEST_F(ReplaceFileContents, ReplacesKeepingPermissions) {
  const fs::path target = folder / "spikes.nex";
  Neuvane::ReplaceFileContents(target.string(), Bytes{1, 2, 3});
  EXPECT_EQ(Read(target), std::string("\1\2\3"));
  chmod(target.c_str(), 0640);
  Neuvane::ReplaceFileContents(target.string(), Bytes{4});
  EXPECT_EQ(Read(target), std::string("\4"));
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(ReplaceFileContents, AFailedWriteKeepsThePreviousFile) {
  const fs::path target = folder / "spikes.nex";
  // These 10 bytes are below the limit set further down and are what must survive.
  Neuvane::ReplaceFileContents(target.string(), Bytes(10, 1));
  // A file-size limit makes the write fail half way, as a full disk would.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored the write fails with an error that the code can report.
  void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again without special rights.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // A flag instead of EXPECT_THROW, so that the message can be examined and the limit and handler
  // are put back before the outcome is judged.
  bool threw = false;
  try {
    Neuvane::ReplaceFileContents(target.string(), Bytes(5000, 2));
  } catch (const XQMK& error) {
    threw = true;
    EXPECT_NE(std::string(error.what()).find("spikes.nex"), std::string::npos) << error.what();
  }
  // The limit is lifted before the handler returns; in the opposite order a write in between could
  // still end the test process.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);
  EXPECT_TRUE(threw);
  EXPECT_EQ(Read(target), std::string(10, '\1'));
  EXPECT_EQ(EntriesInFolder(), 1u) << "no temporary file is left";
}

TEST_F(ReplaceFileContents, PathsThatCannotBeWritten) {
  fs::create_directories(folder / "taken");
  const std::string kCases[] = {
      (folder / "missing" / "spikes.nex").string(),  // the folder does not exist
      (folder / "taken").string(),                    // a folder stands where the file would
      folder.string() + "/",                          // no file name
  };
  for (const std::string& path : kCases) {
    SCOPED_TRACE(path);
    EXPECT_THROW(Neuvane::ReplaceFileContents(path, Bytes{1}), XQMK);
    // The one entry is the folder "taken", so a failed attempt has neither left a temporary file
    // nor created the missing folder.
    EXPECT_EQ(EntriesInFolder(), 1u);
  }
}

TEST_F(ReplaceFileContents, AFullOrReadOnlyFileSystemKeepsThePreviousFile) {
  test_fs::SmallFileSystem disk;
  const std::string target = disk.Path("spikes.nex");
  const std::vector<NexUnit> units = {{u"A", 0}};
  // Without spikes no record start is needed, so the empty map is enough. The file has 544 + 2 *
  // 208 = 960 bytes.
  const Bytes earlier = BuildNexFile(units, {}, {}, 0.001, Starts({}));
  Neuvane::ReplaceFileContents(target, earlier);
  // Tries to replace the earlier file with 20000 bytes and compares the whole message, reason
  // included. Afterwards the target must still hold the earlier bytes.
  const auto refused = [&](const std::string& reason) {
    try {
      Neuvane::ReplaceFileContents(target, Bytes(20000, 7));
      // Reached only if the call did not throw.
      ADD_FAILURE() << "written";
    } catch (const XQMK& error) {
      EXPECT_EQ(std::string(error.what()),
                "Cannot write \"" + target + "\": " + reason + "; nothing was exported.");
    }
    EXPECT_EQ(test_fs::ReadBytes(target), std::string(earlier.begin(), earlier.end()));
  };
  // The full disk can be tested only where the small file system is usable; the read-only part
  // below runs in either case.
  if (disk.Usable()) {
    disk.Fill();
    refused("No space left on device");
    // The filler has to go while the file system is still writable, or it would appear in the
    // listing at the end.
    fs::remove(disk.Folder() / "filler");
  }
  disk.MakeReadOnly();
  refused(disk.ReadOnlyReason());
  EXPECT_EQ(test_fs::FolderEntries(disk.Folder()), std::vector<std::string>{"spikes.nex"});
  // Skips last, after the read-only checks have run, so that a failure there is still reported.
  if (!disk.Usable()) GTEST_SKIP() << "the full file system: " << disk.SkipReason();
}

// The file read back by an independent reader: NeuroExplorerRawIO of Debian's python3-neo.
constexpr char kNeoReader[] = R"(import sys
from neo.rawio import NeuroExplorerRawIO
r = NeuroExplorerRawIO(filename=sys.argv[1])
r.parse_header()
print('freq', repr(float(r.global_header['freq'])))
for i, name in enumerate(r.header['spike_channels']['name']):
    ts = r.get_spike_timestamps(0, 0, i)
    print('unit', name, r.spike_count(0, 0, i), *[int(t) for t in ts])
for i, name in enumerate(r.header['event_channels']['name']):
    ts, _, _ = r.get_event_timestamps(0, 0, i)
    print('event', name, r.event_count(0, 0, i), *[int(t) for t in ts])
)";

TEST_F(ReplaceFileContents, NeoReadsTheExportedFile) {
  const std::vector<NexUnit> units = {{u"Unit 1", 0}, {u"Fast", 2}, {u"Quiet", 5}};
  std::vector<TickPosition> positions;
  std::vector<int32_t> ids;
  for (int32_t t = 0; t < 50; ++t) {
    positions.push_back({t * 37, 0});
    // Of the 50 ticks, 17 go to unit 0, 17 to unit 2 and 16 to no unit. Unit id 5 is never used,
    // so Quiet is exported without timestamps.
    ids.push_back(t % 3 == 0 ? 0 : t % 3 == 1 ? 2 : -1);
  }
  // This spike lies in a record starting at 2.5 s, so its timestamp is 25000 + 250 = 25250. It
  // makes the 18th of Unit 1 and adds a second block start.
  positions.push_back({250, 4});
  ids.push_back(0);
  const fs::path target = folder / "spikes.nex";
  Neuvane::ReplaceFileContents(
      target.string(),
      BuildNexFile(units, positions, ids, 0.0001, Starts({{0, 0.0}, {4, 2.5}})));

  const fs::path script = folder / "read_nex.py";
  std::ofstream(script) << kNeoReader;
  // Error output is merged into the pipe, so a Python traceback shows up in the assertion message.
  const std::string command =
      "/usr/bin/python3 " + script.string() + " " + target.string() + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char chunk[4096];
  while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
  // Waits for the script and returns its exit status. The output is read to its end before this,
  // since the script could otherwise block on a full pipe.
  const int status = pclose(pipe);
  ASSERT_EQ(status, 0) << "python3-neo must be installed (scripts/setup.sh):\n" << output;

  std::string expected = "freq 10000.0\nunit Unit 1 18";
  for (int32_t t = 0; t < 50; t += 3) expected += " " + std::to_string(t * 37);
  expected += " 25250\nunit Fast 17";
  for (int32_t t = 1; t < 50; t += 3) expected += " " + std::to_string(t * 37);
  expected += "\nunit Quiet 0\nevent Block start times 2 0 25000\n";
  EXPECT_EQ(output, expected);
  // The export and the script.
  EXPECT_EQ(EntriesInFolder(), 2u);
}

// Both of python3-neo's readers, the raw one and neo.io's, over one file: each channel as its
// name, count, first, last and sum of timestamps (the io reader's times taken back to ticks).
constexpr char kNeoBothReaders[] = R"(import sys
from neo.rawio import NeuroExplorerRawIO
from neo.io import NeuroExplorerIO
def line(kind, name, ts):
    ts = [int(t) for t in ts]
    print(kind, name, len(ts), ts[0] if ts else '-', ts[-1] if ts else '-', sum(ts))
r = NeuroExplorerRawIO(filename=sys.argv[1])
r.parse_header()
freq = float(r.global_header['freq'])
for i, name in enumerate(r.header['spike_channels']['name']):
    line('raw-unit', name, r.get_spike_timestamps(0, 0, i))
for i, name in enumerate(r.header['event_channels']['name']):
    line('raw-event', name, r.get_event_timestamps(0, 0, i)[0])
segment = NeuroExplorerIO(filename=sys.argv[1]).read_block().segments[0]
for train in segment.spiketrains:
    line('unit', train.name, [round(float(t) * freq) for t in train.rescale('s').magnitude])
for events in segment.events:
    line('event', events.name, [round(float(t) * freq) for t in events.rescale('s').magnitude])
)";

// Returns what the script printed, errors included. The status is -1 if the pipe could not be
// opened, otherwise that of pclose, so 0 means the script ended normally.
std::string RunPython(const fs::path& script, const fs::path& file, int& status) {
  const std::string command = "/usr/bin/python3 " + script.string() + " " + file.string() + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return "";
  }
  std::string output;
  char chunk[4096];
  while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
  status = pclose(pipe);
  return output;
}

TEST_F(ReplaceFileContents, BothNeoReadersReadEveryKindOfFile) {
  struct Spike {
    TickPosition position;
    int32_t unit;
  };
  struct Case {
    const char* name;
    double secondsPerTick;
    std::map<int32_t, double> starts;
    std::vector<Spike> spikes;
    // Expected timestamps of the units "A" (id 0) and "B" (id 1), and of the block starts.
    std::vector<int32_t> a, b, blocks;
  };
  // In the last of these cases record 1 starts 7 ticks before INT32_MAX, so its spike at tick 7
  // lands exactly on the highest timestamp. Half a second per tick keeps that start time exact in
  // double precision.
  std::vector<Case> cases = {
      {"no spikes at all", 0.001, {}, {}, {}, {}, {}},
      {"a 1-spike unit beside an empty one", 0.001, {{0, 0.0}}, {{{40, 0}, 0}}, {40}, {}, {0}},
      {"timestamps at 0 and at INT32_MAX", 0.5, {{0, 0.0}, {1, (INT32_MAX - 7) * 0.5}},
       {{{0, 0}, 1}, {{7, 1}, 1}}, {}, {0, INT32_MAX}, {0, INT32_MAX - 7}},
  };
  Case many{"100,000 spikes", 0.0001, {{0, 0.0}, {1, 100.0}}, {}, {}, {}, {0, 1000000}};
  // Record 1 starts at 100 s, tick 1000000. The last tick within a record is 49999 * 13 = 649987,
  // so the records do not overlap and the timestamps of each unit ascend. Every third spike goes
  // to B, 33334 in all, and the other 66666 to A.
  for (int32_t i = 0; i < 100000; ++i) {
    const int32_t record = i < 50000 ? 0 : 1;
    const int32_t tick = (i % 50000) * 13;
    many.spikes.push_back({{tick, record}, i % 3 == 0 ? 1 : 0});
    (i % 3 == 0 ? many.b : many.a).push_back(record * 1000000 + tick);
  }
  cases.push_back(std::move(many));

  const fs::path script = folder / "read_nex.py";
  std::ofstream(script) << kNeoBothReaders;
  const std::vector<NexUnit> units = {{u"A", 0}, {u"B", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TickPosition> positions;
    std::vector<int32_t> ids;
    for (const Spike& spike : c.spikes) {
      positions.push_back(spike.position);
      ids.push_back(spike.unit);
    }
    // The name is the same for each case, so from the second case on an existing file is replaced.
    const fs::path target = folder / "case.nex";
    Neuvane::ReplaceFileContents(
        target.string(), BuildNexFile(units, positions, ids, c.secondsPerTick, Starts(c.starts)));

    int status = 0;
    const std::string output = RunPython(script, target, status);
    ASSERT_EQ(status, 0) << "python3-neo must be installed (scripts/setup.sh):\n" << output;
    // Builds a line in the form the script prints: kind, name, count, first, last and sum, with
    // "-" for first and last when there are none. The sum stands in for the full list, which would
    // be unwieldy with 100,000 spikes.
    const auto line = [](const std::string& kind, const std::string& name,
                         const std::vector<int32_t>& ts) {
      // 64 bits are needed: two timestamps near INT32_MAX already add up to more than 32 bits can
      // hold.
      int64_t sum = 0;
      for (int32_t t : ts) sum += t;
      return kind + " " + name + " " + std::to_string(ts.size()) + " " +
             (ts.empty() ? "-" : std::to_string(ts.front())) + " " +
             (ts.empty() ? "-" : std::to_string(ts.back())) + " " + std::to_string(sum) + "\n";
    };
    // Both readers must give the same numbers, so each list is expected twice, in the order in
    // which the script prints its channels.
    const std::string expected =
        line("raw-unit", "A", c.a) + line("raw-unit", "B", c.b) +
        line("raw-event", Neuvane::kNexBlockStartName, c.blocks) + line("unit", "A", c.a) +
        line("unit", "B", c.b) + line("event", Neuvane::kNexBlockStartName, c.blocks);
    EXPECT_EQ(output, expected);
  }
}

}  // namespace
