// EDF and BDF files read on demand: the block decoder against EDFlib's own reader, random reads
// through the bounded cache, recordings longer than a record holds, and a file that fails
// while it is read.
#include "host/recording/edf_file.h"

#include <edflib.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "host/recording/recording_import.h"
#include "tests/host/recording_files.h"

namespace {

using host_test::TempFolder;
using Kymora::BlockCache;
using Kymora::ImportOptions;
using Kymora::Recording;
using testing::HasSubstr;

// The scale is linear: digMin stands for physMin and digMax for physMax. With -32768..32767 over
// -10..10, one digital step is 20 / 65535.
struct SignalSpec {
  int samplesPerRecord;
  double physMin, physMax;
  int digMin, digMax;
};

// An empty onsets list leaves the file continuous. Otherwise it needs one entry per data record,
// because MakeDiscontinuous() rewrites as many data records as there are onsets and leaves the
// rest alone.
struct FileSpec {
  const char* name;
  int fileType;
  int duration;  // of a data record, in units of 10 us
  std::vector<SignalSpec> signals;
  int records;
  std::vector<std::string> onsets;  // of each data record, for the discontinuous form
};

// WriteDigital(): a file of random digital values written by EDFlib; false when it refuses.
bool WriteDigital(const std::string& path, const FileSpec& spec, uint32_t seed) {
  const int handle =
      edfopen_file_writeonly(path.c_str(), spec.fileType, static_cast<int>(spec.signals.size()));
  if (handle < 0) return false;
  // From here on ok gathers the results. The first failure stops the later set and write calls
  // through the short-circuit, but the function still runs down to the close.
  bool ok = edf_set_datarecord_duration(handle, spec.duration) == 0;
  for (int i = 0; i < static_cast<int>(spec.signals.size()); ++i) {
    const SignalSpec& s = spec.signals[i];
    // EDFlib's "samplefrequency" is the number of samples in a data record, not a rate in Hz. 37
    // samples with a duration of 37000 units, 0.37 s, make 100 Hz.
    ok = ok && edf_set_samplefrequency(handle, i, s.samplesPerRecord) == 0 &&
         edf_set_physical_minimum(handle, i, s.physMin) == 0 &&
         edf_set_physical_maximum(handle, i, s.physMax) == 0 &&
         edf_set_digital_minimum(handle, i, s.digMin) == 0 &&
         edf_set_digital_maximum(handle, i, s.digMax) == 0 &&
         edf_set_label(handle, i, ("s" + std::to_string(i + 1)).c_str()) == 0 &&
         edf_set_physical_dimension(handle, i, "uV") == 0;
  }
  std::mt19937 rng(seed);
  for (int r = 0; r < spec.records && ok; ++r) {
    // EDFlib expects one block from each signal, in signal order, before the next data record
    // begins. Swapping the two loops would put samples under the wrong signals.
    for (const SignalSpec& s : spec.signals) {
      std::uniform_int_distribution<int> digital(s.digMin, s.digMax);
      std::vector<int> block(static_cast<size_t>(s.samplesPerRecord));
      for (int& d : block) d = digital(rng);
      // The extremes appear in every record.
      block.front() = s.digMin;
      // With one sample per record, front and back are the same element and this later assignment
      // wins. The second signal of the 0.37 s file therefore holds digMax, 2000, throughout.
      block.back() = s.digMax;
      ok = edfwrite_digital_samples(handle, block.data()) == 0;
    }
  }
  // The close stands before "&& ok" so that the handle is released after a failed write too.
  return edfclose_file(handle) == 0 && ok;
}

// EdflibSamples(): every signal's physical values as EDFlib reads them, as floats, each held
// to the fastest signal's rate.
std::vector<std::vector<float>> EdflibSamples(const std::string& path) {
  // The struct carries an array sized for the largest number of signals the library allows, so it
  // lives on the heap and not on the stack.
  auto header = std::make_unique<edf_hdr_struct>();
  EXPECT_EQ(edfopen_file_readonly(path.c_str(), header.get(), EDFLIB_DO_NOT_READ_ANNOTATIONS), 0);
  // All signals share the data record's duration, so the one with the most samples per data record
  // is the fastest.
  long long fastest = 0;
  for (int i = 0; i < header->edfsignals; ++i)
    fastest = std::max(fastest, static_cast<long long>(header->signalparam[i].smp_in_datarecord));
  std::vector<std::vector<float>> all;
  for (int i = 0; i < header->edfsignals; ++i) {
    const edf_param_struct& signal = header->signalparam[i];
    std::vector<double> values(static_cast<size_t>(signal.smp_in_file));
    EXPECT_EQ(edfread_physical_samples(header->handle, i, static_cast<int>(values.size()),
                                       values.data()),
              static_cast<int>(values.size()));
    // This is a whole-number division, so the specs must keep each slower count a divisor of the
    // fastest. With 40, 20 and 5 samples the values are held 1, 2 and 8 times; a remainder would
    // leave the channel too short.
    const size_t hold = static_cast<size_t>(fastest / signal.smp_in_datarecord);
    std::vector<float> held;
    // EDFlib computes in double, and rounding to float comes last. The decoder's values have to
    // agree with that result to the bit.
    for (double v : values) held.insert(held.end(), hold, static_cast<float>(v));
    all.push_back(std::move(held));
  }
  edfclose_file(header->handle);
  return all;
}

// The annotation signal's bytes of every data record rewritten to hold only the onset given,
// and the header marked discontinuous.
void MakeDiscontinuous(const std::string& path, const std::vector<std::string>& onsets) {
  std::string bytes = host_test::ReadBytes(path);
  const bool bdf = bytes[0] == '\xFF';
  // Byte 192 starts the reserved field, which names the EDF+ or BDF+ form. Five characters replace
  // five, so no later field moves.
  bytes.replace(192, 5, bdf ? "BDF+D" : "EDF+D");
  // This count includes the annotation signal that EDFlib adds by itself, so it is larger than the
  // number of signals in the spec.
  const int ns = std::stoi(bytes.substr(252, 4));
  const size_t headerBytes = 256 * (static_cast<size_t>(ns) + 1);
  const size_t bps = bdf ? 3 : 2;
  size_t offset = 0, recordBytes = 0, annotationOffset = 0, annotationBytes = 0;
  for (int i = 0; i < ns; ++i) {
    // The header stores one field for all signals before the next field begins. The fields ahead
    // of the sample counts take 16 + 80 + 5 * 8 + 80 = 216 bytes per signal, hence ns * 216.
    const size_t samples = std::stoul(bytes.substr(256 + ns * 216 + i * 8, 8));
    // Four characters are enough to find the annotation signal, since WriteDigital() labels the
    // others s1, s2 and so on.
    if (bytes.compare(256 + i * 16, 4, bdf ? "BDF " : "EDF ") == 0) {
      annotationOffset = offset;
      annotationBytes = samples * bps;
    }
    offset += samples * bps;
  }
  recordBytes = offset;
  // A fatal assertion leaves just this helper. The file is then still as it was, since the bytes
  // are written back at the end.
  ASSERT_GT(annotationBytes, 0u);
  for (size_t r = 0; r < onsets.size(); ++r) {
    // A data record's time-keeping entry is its onset, two 0x14 bytes and a closing zero. "+20.5"
    // takes 7 bytes before the zeros that fill the rest, which also wipe the entry EDFlib had
    // written.
    std::string tal = onsets[r] + "\x14\x14";
    tal.resize(annotationBytes, '\0');
    // The replacement has the same length as what it covers, so the offsets computed for later
    // data records stay right.
    bytes.replace(headerBytes + r * recordBytes + annotationOffset, annotationBytes, tal);
  }
  host_test::WriteBytes(path, bytes);
}

// Gaps in time add nothing here. A discontinuous recording joined this way gives the same sequence
// as the continuous file it was made from.
std::vector<float> Joined(const Recording& recording, int channel) {
  std::vector<float> all;
  for (int r = 0; r < recording.RecordCount(); ++r) {
    const std::vector<float> part = recording.CopySamples(channel, r);
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as different. The size
// test comes first so that memcmp stays inside both buffers.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Reads count samples from tick `from` through a new sample source.
std::vector<float> ReadThroughSource(const Recording& recording, int channel, int record,
                                     int32_t from, int32_t count) {
  const ComPtr<Kymora::FloatSampleSource> source = recording.SampleSource(channel, record, false);
  int32_t moved = 0;
  source->Skip(from, &moved);
  EXPECT_EQ(moved, from);
  std::vector<float> samples(static_cast<size_t>(count));
  int32_t done = 0;
  // A read may deliver fewer samples than asked for, so the loop goes on from where the last one
  // ended. It stops on any result but S_OK and on an empty read, which would otherwise repeat
  // forever.
  while (done < count) {
    int32_t got = 0;
    if (source->Read(count - done, samples.data() + done, &got) != S_OK || got == 0) break;
    done += got;
  }
  // A short read gives a short vector, so SameBits() fails on the size and no leftover zeros are
  // compared.
  samples.resize(static_cast<size_t>(done));
  return samples;
}

// Tests pick entries by position (0, 3, 4 and 5), so a new file belongs at the end. A duration of
// 100000 units is one second.
const FileSpec kFiles[] = {
    {"16-bit, one signal", EDFLIB_FILETYPE_EDFPLUS, 100000, {{500, -10, 10, -32768, 32767}}, 7, {}},
    {"16-bit, three rates, the slower ones held",
     EDFLIB_FILETYPE_EDFPLUS,
     100000,
     {{40, -10, 10, -32768, 32767}, {20, 0, 1, -2048, 2047}, {5, -3.3, 7.1, -100, 100}},
     5,
     {}},
    {"24-bit, two rates",
     EDFLIB_FILETYPE_BDFPLUS,
     100000,
     {{60, -1000.5, 2000.25, -8388608, 8388607}, {30, -1, 1, -1000, 1000}},
     4,
     {}},
    {"odd data records of 0.37 s", EDFLIB_FILETYPE_EDFPLUS, 37000,
     {{37, -5, 5, -32768, 32767}, {1, -400, 300, -3000, 2000}}, 9, {}},
    {"data records larger than a block, read signal by signal",
     EDFLIB_FILETYPE_EDFPLUS,
     100000,
     {{300000, -10, 10, -32768, 32767}, {150000, -2, 2, -32768, 32767}},
     3,
     {}},
    {"discontinuous, with gaps", EDFLIB_FILETYPE_EDFPLUS, 100000,
     {{25, -10, 10, -32768, 32767}, {5, -1, 1, -500, 500}}, 6,
     {"+0", "+1", "+5", "+6", "+7", "+20.5"}},
    {"24-bit, discontinuous", EDFLIB_FILETYPE_BDFPLUS, 50000, {{16, -3, 3, -8388608, 8388607}}, 4,
     {"+0", "+3", "+3.5", "+10"}},
};

TEST(EdfFile, DecodesEveryValueAsEdflibReadsIt) {
  TempFolder folder;
  for (const FileSpec& spec : kFiles) {
    SCOPED_TRACE(spec.name);
    // The BDF specs are written under this .edf name as well, so the loader has to tell 24-bit
    // data from the content.
    const std::string path = folder.Path("f.edf");
    ASSERT_TRUE(WriteDigital(path, spec, 17));
    // EDFlib must read the file before it is marked discontinuous, because it refuses to open that
    // form. Only the onsets and the mark change afterwards, so the sample values remain
    // comparable.
    const std::vector<std::vector<float>> expected = EdflibSamples(path);
    if (!spec.onsets.empty()) MakeDiscontinuous(path, spec.onsets);
    const Recording recording = Kymora::LoadRecording(path);
    // The annotation signal is not a channel. The check is fatal because the count bounds the
    // index into expected below.
    ASSERT_EQ(recording.ChannelCount(), static_cast<int>(spec.signals.size()));
    for (int c = 0; c < recording.ChannelCount(); ++c)
      EXPECT_TRUE(SameBits(Joined(recording, c), expected[c])) << "channel " << c + 1;
  }
}

TEST(EdfFile, GivesEachContinuousStretchItsStart) {
  TempFolder folder;
  const std::string path = folder.Path("d.edf");
  // The onsets +0 +1, +5 +6 +7 and +20.5 form three stretches of 2, 3 and 1 data records. At 25
  // ticks each that gives 50, 75 and 25 ticks, and a tick lasts 1 s / 25 = 0.04 s.
  const FileSpec& spec = kFiles[5];
  ASSERT_TRUE(WriteDigital(path, spec, 3));
  MakeDiscontinuous(path, spec.onsets);
  const Recording recording = Kymora::LoadRecording(path);
  ASSERT_EQ(recording.RecordCount(), 3);
  const double starts[] = {0.0, 5.0, 20.5};
  const int32_t ticks[] = {50, 75, 25};
  for (int r = 0; r < 3; ++r) {
    EXPECT_DOUBLE_EQ(recording.Record(r).startTime, starts[r]);
    EXPECT_DOUBLE_EQ(recording.Record(r).secondsPerTick, 0.04);
    EXPECT_EQ(recording.Ticks(r), ticks[r]);
  }
}

TEST(EdfFile, RandomReadsAcrossBlockEdgesEqualAWholeRead) {
  TempFolder folder;
  const std::string path = folder.Path("big.edf");
  const FileSpec& spec = kFiles[4];
  ASSERT_TRUE(WriteDigital(path, spec, 5));
  const std::vector<std::vector<float>> expected = EdflibSamples(path);
  // A cache of one block: every read that leaves its block decodes again.
  ImportOptions options;
  options.cache = std::make_shared<BlockCache>(1);
  const Recording recording = Kymora::LoadRecording(path, options);
  // Three data records of 300,000 ticks. The second signal has 150,000 samples in each, every one
  // held for two ticks.
  ASSERT_EQ(recording.Ticks(0), 900000);
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    const int channel = i % 2;
    // Short and long reads, many of them around the edges of the blocks (here its data
    // records of 300,000 ticks).
    int32_t from = std::uniform_int_distribution<int32_t>(0, 899999)(rng);
    // Every third read starts five ticks before a block: 650,000 becomes 600,000 - 5 = 599,995,
    // and a count above 5 then crosses the edge. In the first block the result would be -5, so it
    // is raised to 0.
    if (i % 3 == 0) from = std::max(0, (from / 300000) * 300000 - 5);
    // The count is capped at the ticks that are left. Every fifth read may take up to 200,000
    // ticks, less than a block, so a read crosses one edge at most.
    const int32_t count = std::min<int32_t>(
        900000 - from, std::uniform_int_distribution<int32_t>(1, i % 5 == 0 ? 200000 : 70)(rng));
    const std::vector<float> got = ReadThroughSource(recording, channel, 0, from, count);
    const std::vector<float> want(expected[channel].begin() + from,
                                  expected[channel].begin() + from + count);
    ASSERT_TRUE(SameBits(got, want)) << "from " << from << ", " << count << " samples";
  }
  // The capacity is one byte, less than any block needs, so the limit on what stays behind is a
  // single block and not zero.
  EXPECT_LE(options.cache->BlockCount(), 1u);
}

TEST(EdfFile, TheCacheHoldsNoMoreThanItsCapacity) {
  TempFolder folder;
  const std::string path = folder.Path("big.edf");
  ASSERT_TRUE(WriteDigital(path, kFiles[4], 5));
  ImportOptions options;
  // Six blocks of 300,000 ticks (2 MB each) do not fit in 8 MB.
  options.cache = std::make_shared<BlockCache>(8 << 20);
  {
    // The inner scope ends the recording's life while the cache lives on in options, which lets
    // the last check see what the recording left in it.
    const Recording recording = Kymora::LoadRecording(path, options);
    for (int pass = 0; pass < 2; ++pass) {
      for (int c = 0; c < 2; ++c) EXPECT_EQ(recording.CopySamples(c, 0).size(), 900000u);
    }
    EXPECT_LE(options.cache->HeldBytes(), options.cache->CapacityBytes());
    EXPECT_GT(options.cache->BlockCount(), 0u);
    // Read in order, each block is let go before it is read again.
    EXPECT_EQ(options.cache->Loads(), 2u * 2u * 3u);
  }
  // The recording's blocks go with it.
  EXPECT_EQ(options.cache->HeldBytes(), 0u);
}

// A plain EDF file of 16-bit signals, physical -10 .. 10 over the full digital range, data
// records of one second; only the last data record is written, the rest is left sparse.
// Skips the test when the folder cannot hold it so.
void WriteSparseEdf(const std::string& path, int signals, int samplesPerRecord, int64_t records,
                    const std::vector<int16_t>& lastRecord) {
  struct statvfs space {};
  // The space is asked of the folder, since the file does not exist yet.
  ASSERT_EQ(statvfs(std::filesystem::path(path).parent_path().c_str(), &space), 0);
  if (static_cast<double>(space.f_bavail) * space.f_frsize < 1e9)
    GTEST_SKIP() << "less than 1 GB free beside " << path;
  // Header fields are fixed-width text, padded on the right with spaces. A text longer than its
  // width would be cut by the same resize.
  const auto field = [](std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
  };
  // These ten fields add up to 256 bytes, and each signal adds 256 more, which is where 256 *
  // (signals + 1) comes from. A wrong width would shift every field after it.
  std::string header = field("0", 8) + field("X X X X", 80) + field("Startdate X X X X", 80) +
                       "01.01.85" + "00.00.00" + field(std::to_string(256 * (signals + 1)), 8) +
                       field("", 44) + field(std::to_string(records), 8) + field("1", 8) +
                       field(std::to_string(signals), 4);
  // Writes one field for all signals, since the header is laid out field by field and not signal
  // by signal.
  const auto each = [&](const std::string& text, size_t width) {
    for (int i = 0; i < signals; ++i) header += field(text, width);
  };
  for (int i = 0; i < signals; ++i) header += field("s" + std::to_string(i + 1), 16);
  each("", 80);
  each("mV", 8);
  each("-10", 8);
  each("10", 8);
  each("-32768", 8);
  each("32767", 8);
  each("", 80);
  each(std::to_string(samplesPerRecord), 8);
  each("", 32);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // The 64-bit factor comes first so that the product and the file offsets built on it are 64-bit.
  // A day of two channels takes 80,000 * 86,400 bytes, about 6.9 GB.
  const int64_t recordBytes = int64_t{2} * signals * samplesPerRecord;
  ASSERT_EQ(pwrite(fd, header.data(), header.size(), 0), static_cast<ssize_t>(header.size()));
  // Extending the file this way writes no data; the bytes in between read as zeros.
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(header.size() + records * recordBytes)), 0);
  std::string last;
  // Samples go out as little-endian two's complement: -30000 is 0x8AD0 and is stored as D0 8A.
  for (int16_t d : lastRecord) {
    last += static_cast<char>(d & 0xFF);
    last += static_cast<char>((d >> 8) & 0xFF);
  }
  // lastRecord has to hold a full data record, all samples of the first signal and then those of
  // the next. Any other size would misplace the samples or change the file's length.
  ASSERT_EQ(static_cast<int64_t>(last.size()), recordBytes);
  const off_t at = static_cast<off_t>(header.size() + (records - 1) * recordBytes);
  ASSERT_EQ(pwrite(fd, last.data(), last.size(), at), static_cast<ssize_t>(last.size()));
  struct stat info {};
  ASSERT_EQ(fstat(fd, &info), 0);
  close(fd);
  // st_blocks counts units of 512 bytes whatever the file system's block size. More than 100 MB in
  // use means the holes were filled, so the file is removed before the test is skipped.
  if (static_cast<double>(info.st_blocks) * 512 > 1e8) {
    unlink(path.c_str());
    GTEST_SKIP() << "the file system beside " << path << " keeps no sparse files";
  }
}

// The last data record's physical values of signal, as EDFlib reads them.
std::vector<float> EdflibLastRecord(const std::string& path, int signal) {
  auto header = std::make_unique<edf_hdr_struct>();
  EXPECT_EQ(edfopen_file_readonly(path.c_str(), header.get(), EDFLIB_DO_NOT_READ_ANNOTATIONS), 0);
  const long long n = header->signalparam[signal].smp_in_datarecord;
  // EDFlib keeps a read position for each signal, counted in that signal's samples. Seeking to the
  // last n avoids reading the many samples before them.
  edfseek(header->handle, signal, header->signalparam[signal].smp_in_file - n, EDFSEEK_SET);
  std::vector<double> values(static_cast<size_t>(n));
  EXPECT_EQ(edfread_physical_samples(header->handle, signal, static_cast<int>(n), values.data()), n);
  edfclose_file(header->handle);
  return std::vector<float>(values.begin(), values.end());
}

TEST(EdfFile, TakesADayOfTwoChannelsAndReadsItsLastRecord) {
  TempFolder folder;
  const std::string path = folder.Path("day.edf");
  std::vector<int16_t> last;
  for (int s = 0; s < 2; ++s) {
    // Both ramps fit 16 bits: -30000 to 29997 for the first signal, 0 down to -19999 for the
    // second. They differ, so mixed-up channels would show.
    for (int i = 0; i < 20000; ++i) last.push_back(static_cast<int16_t>(s ? -i : i * 3 - 30000));
  }
  WriteSparseEdf(path, 2, 20000, 86400, last);
  // A skip or a fatal failure inside the helper returns from the helper alone, so the test has to
  // ask for itself before it goes on.
  if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure()) return;
  const Recording recording = Kymora::LoadRecording(path);
  ASSERT_EQ(recording.RecordCount(), 1);
  // 86,400 data records of 20,000 samples stay below 2^31 - 1 ticks, so the day is not split.
  ASSERT_EQ(recording.Ticks(0), 1'728'000'000);
  for (int channel = 0; channel < 2; ++channel) {
    const std::vector<float> got =
        ReadThroughSource(recording, channel, 0, 1'728'000'000 - 20000, 20000);
    EXPECT_TRUE(SameBits(got, EdflibLastRecord(path, channel))) << channel;
  }
  std::filesystem::remove(path);
}

TEST(EdfFile, SplitsARecordingLongerThanARecordAtADataRecordBoundary) {
  TempFolder folder;
  const std::string path = folder.Path("long.edf");
  std::vector<int16_t> last;
  for (int i = 0; i < 20000; ++i) last.push_back(static_cast<int16_t>(i - 10000));
  // 30 hours at 20 kHz: 2,160,000,000 ticks.
  WriteSparseEdf(path, 1, 20000, 108000, last);
  if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure()) return;
  std::vector<std::string> notes;
  ImportOptions options;
  options.note = [&](const std::string& note) { notes.push_back(note); };
  const Recording recording = Kymora::LoadRecording(path, options);
  ASSERT_EQ(recording.RecordCount(), 2);
  // 107,374 data records fit in 2^31 - 1 ticks.
  EXPECT_EQ(recording.Ticks(0), 2'147'480'000);
  EXPECT_EQ(recording.Ticks(1), 12'520'000);
  EXPECT_DOUBLE_EQ(recording.Record(1).startTime, 107374.0);
  // The split loses no time: the second record starts exactly where the first one ends.
  EXPECT_DOUBLE_EQ(recording.TimeOf(1, 0), recording.TimeOf(0, recording.Ticks(0)));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_THAT(notes[0], HasSubstr(path + ": a record holds at most 2,147,483,647 ticks"));
  EXPECT_THAT(notes[0], HasSubstr("split into 2 records"));
  // 12,500,000 + 20,000 is the second record's end, so this reads the one data record that was
  // written.
  EXPECT_TRUE(SameBits(ReadThroughSource(recording, 0, 1, 12'500'000, 20000),
                       EdflibLastRecord(path, 0)));
  std::filesystem::remove(path);
}

TEST(EdfFile, AFileCutWhileOpenFailsItsReadsAndSaysWhy) {
  TempFolder folder;
  const std::string path = folder.Path("cut.edf");
  ASSERT_TRUE(WriteDigital(path, kFiles[0], 1));
  ImportOptions options;
  options.cache = std::make_shared<BlockCache>();
  const Recording recording = Kymora::LoadRecording(path, options);
  // The header takes 256 * 3 = 768 bytes, counting the annotation signal, and a data record more
  // than 1,000. Cut at 2,000 bytes, the file keeps its header and just the first data record
  // whole.
  ASSERT_EQ(truncate(path.c_str(), 2000), 0);
  const ComPtr<Kymora::FloatSampleSource> source = recording.SampleSource(0, 0, false);
  std::vector<float> samples(3500);
  // Starts at -1 so that the 0 expected below must have been stored by Read().
  int32_t got = -1;
  // All 3,500 ticks are asked for. The read fails as a whole and does not hand out the part that
  // is still in the file.
  EXPECT_EQ(source->Read(3500, samples.data(), &got), E_FAIL);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(recording.ReadError(), path + ": ends before its last data record (was it cut while open?)");
}

TEST(EdfFile, TheHostsChangesGoToAnOverlayAndTheFileStaysAsItWas) {
  TempFolder folder;
  const std::string path = folder.Path("o.edf");
  ASSERT_TRUE(WriteDigital(path, kFiles[0], 9));
  const std::string bytes = host_test::ReadBytes(path);
  Recording recording = Kymora::LoadRecording(path);
  const std::vector<float> stored = recording.CopySamples(0, 0);
  // The last argument asks for inverted samples, as the negative values expected below show.
  const ComPtr<Kymora::FloatSampleSource> source = recording.SampleSource(0, 0, true);
  // Leaves the source on the last of 3,500 stored ticks, so the next read runs from the file's
  // data into the appended samples. The count moved is optional.
  source->Skip(3499, nullptr);
  recording.AppendSamples(0, 0, {7.0f, 8.0f});
  EXPECT_EQ(recording.Ticks(0), 3502);
  float tail[4] = {};
  int32_t got = 0;
  // Four samples are asked for and three are left: the last stored one, then 7 and 8, each
  // negated. The source was made before the append and still sees it, and a short read is S_OK.
  EXPECT_EQ(source->Read(4, tail, &got), S_OK);
  ASSERT_EQ(got, 3);
  EXPECT_EQ(tail[0], -stored.back());
  EXPECT_EQ(tail[2], -8.0f);
  // Replacing may shorten the data: 3,502 ticks become 2.
  recording.ReplaceSamples(0, 0, {1.0f, 2.0f});
  EXPECT_EQ(recording.CopySamples(0, 0), (std::vector<float>{1.0f, 2.0f}));
  EXPECT_EQ(host_test::ReadBytes(path), bytes);
}

TEST(EdfFile, RefusesAGivenRateThatDisagrees) {
  TempFolder folder;
  const std::string path = folder.Path("r.edf");
  ASSERT_TRUE(WriteDigital(path, kFiles[3], 1));  // 37 samples in 0.37 s: 100 Hz
  ImportOptions options;
  options.rateHz = 100.0;
  EXPECT_EQ(Kymora::LoadRecording(path, options).RecordCount(), 1);
  options.rateHz = 1000.0;
  // Caught by hand and not with EXPECT_THROW, so that the whole message can be compared.
  try {
    Kymora::LoadRecording(path, options);
    ADD_FAILURE() << "accepted";
  } catch (const Kymora::ImportError& error) {
    EXPECT_EQ(std::string(error.what()),
              path + ": --rate 1000 does not agree with the file's own rate of 100 Hz");
  }
}

TEST(EdfFile, ReadsANamedOrStartingFileAsEdfOnly) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  // The first two are judged by their names, the last two by their opening bytes despite other
  // extensions. "\xFF" stands apart from "BIOSEMI" because the B would otherwise be read as
  // another hex digit.
  const Case kCases[] = {
      {"text.edf", "1,2\n3,4\n", "is not an EDF or BDF file (it does not start as one)"},
      {"empty.bdf", "", "is empty"},
      {"cut.txt", "0       X X", "truncated in its header (11 of at least 256 bytes)"},
      {"cut.dat", "\xFF" "BIOSEMI", "truncated in its header (8 of at least 256 bytes)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Path(c.name);
    host_test::WriteBytes(path, c.bytes);
    try {
      Kymora::LoadRecording(path, ImportOptions{100.0});
      ADD_FAILURE() << "accepted";
    } catch (const Kymora::ImportError& error) {
      EXPECT_EQ(std::string(error.what()), path + ": " + c.message);
    }
  }
  EXPECT_EQ(Kymora::GroupedNumber(1234567), "1,234,567");
  EXPECT_EQ(Kymora::GroupedNumber(999), "999");
}

}  // namespace
