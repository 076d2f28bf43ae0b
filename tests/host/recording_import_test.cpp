/*
 * Checks that text and EDF or BDF input becomes the right Recording, and that bad input ends in an
 * ImportError with a one-line message naming its source. The text tests parse strings in memory,
 * through ParseText or, where the stream must not be able to go back, through PipeBuffer. The EDF
 * tests write a file with the host_test helpers, change its bytes where damage is wanted, and read
 * it with LoadRecording. The refusal tests walk tables of bad input, where a return without an
 * exception counts as a failure.
 */
#include "host/recording/recording_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "tests/host/recording_files.h"

namespace {

using host_test::EdfSignal;
using host_test::TempFolder;
using Kymora::ImportError;
using Kymora::ImportOptions;
using Kymora::Recording;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

Recording ParseText(const std::string& text, double rateHz = 0.0) {
  std::istringstream in(text);
  return Kymora::ParseTextRecording(in, ImportOptions{rateHz}, "t.txt");
}

std::vector<float> Samples(const Recording& recording, int channel, int record) {
  return recording.CopySamples(channel, record);
}

TEST(TextImport, ReadsColumnsNamesUnitsAndRecords) {
  // The text begins with a byte order mark and mixes CRLF with LF line ends; neither may end up in
  // a name or a number. Blank lines split records, and a run counts once: the two before 10 make
  // one split, and the one at the end adds no third record.
  const Recording recording = ParseText(
      "\xEF\xBB\xBFtime (ms),V1 "
      "(mV),Stim\r\n0,1,2\r\n0.5,3,4\r\n\r\n\n10,5,6\n10.5,-7.25,8e-1\n\n");
  ASSERT_EQ(recording.ChannelCount(), 2);
  EXPECT_EQ(recording.Channel(0).name, "V1");
  // The samples are millivolts: the units stay whole, with no prefix to scale them by.
  EXPECT_EQ(recording.Channel(0).units, "mV");
  EXPECT_EQ(recording.Channel(0).siPrefix, 8);
  EXPECT_EQ(recording.Channel(1).name, "Stim");
  EXPECT_EQ(recording.Channel(1).UnitsText(), "");
  ASSERT_EQ(recording.RecordCount(), 2);
  // The file's times are milliseconds, the Recording's are seconds: the step of 0.5 gives 0.0005,
  // and the second record's first time of 10 gives 0.01.
  EXPECT_DOUBLE_EQ(recording.Record(0).secondsPerTick, 0.0005);
  EXPECT_DOUBLE_EQ(recording.Record(1).startTime, 0.01);
  EXPECT_THAT(Samples(recording, 0, 0), ElementsAre(1.0f, 3.0f));
  EXPECT_THAT(Samples(recording, 1, 1), ElementsAre(6.0f, 0.8f));
  EXPECT_THAT(Samples(recording, 0, 1), ElementsAre(5.0f, -7.25f));
}

TEST(TextImport, TakesTheRateForFilesWithoutTimes) {
  const Recording recording = ParseText("1\t2\n3\t4\n\n5\t6\n", 100.0);
  ASSERT_EQ(recording.ChannelCount(), 2);
  EXPECT_EQ(recording.Channel(1).name, "channel 2");
  ASSERT_EQ(recording.RecordCount(), 2);
  // 100 Hz gives a tick of 0.01 s, so the two samples of record 0 last 0.02 s, and record 1 starts
  // there.
  EXPECT_DOUBLE_EQ(recording.Record(0).secondsPerTick, 0.01);
  // Without times, records follow each other.
  EXPECT_DOUBLE_EQ(recording.Record(1).startTime, 0.02);
  EXPECT_THAT(Samples(recording, 1, 0), ElementsAre(2.0f, 4.0f));
}

TEST(TextImport, RefusesDamagedTextWithOneLine) {
  struct Case {
    std::string text;
    double rate;
    const char* message;
  };
  const Case kCases[] = {
      {"", 100, "t.txt: holds no samples"},
      {"a,b\n\n", 100, "t.txt: holds no samples"},
      {"1\n2\n", 0, "t.txt: has no time column: give the sample rate with --rate HZ"},
      {"1,2\n3\n", 100, "t.txt:2: 1 values where the first line has 2"},
      {"1,2\n3,4,5\n", 100, "t.txt:2: 3 values where the first line has 2"},
      {"1\nnan\n", 100, "t.txt:2:1: \"nan\" is not a finite number"},
      {"1\n-inf\n", 100, "t.txt:2:1: \"-inf\" is not a finite number"},
      {"1\n1e999\n", 100, "t.txt:2:1: \"1e999\" is not a finite number"},
      {"1,2\n3,\n", 100, "t.txt:2:3: \"\" is not a finite number"},
      {"x\n1,5\n", 100, "t.txt:2: 2 values where the first line has 1"},
      {"time\n0\n", 0, "t.txt:1: has a time column but no channels"},
      {"time (h),x\n", 0, "t.txt:1: unknown time unit \"h\""},
      {"time,x\n0,1\n0,2\n", 0, "t.txt:3: times must increase"},
      {"time,x\n0,1\n1,2\n3,3\n", 0, "t.txt:3: sample times are not evenly spaced"},
      {"time,x\n0,1\n", 0, "t.txt:2: a record of one sample gives no sample interval"},
      // A first line of numbers is data, even when one of them is out of range.
      {"1e400,2\n3,4\n", 100, "t.txt:1:1: \"1e400\" is not a finite number"},
      {"1, nan\n", 100, "t.txt:1:4: \"nan\" is not a finite number"},
      {"1,2\n3,x\n", 100, "t.txt:2:3: \"x\" is not a finite number"},
      // Samples are floats: a finite number beyond their range would be an infinite sample.
      {"1\n1e39\n", 100, "t.txt:2:1: \"1e39\" is too large for a sample"},
      {"1,-3.5e38\n", 100, "t.txt:1:3: \"-3.5e38\" is too large for a sample"},
      {"time (ms),x\n0,1\n1,2\n", 100,
       "t.txt: --rate 100 does not agree with the file's own rate of 1000 Hz"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    try {
      ParseText(c.text, c.rate);
      ADD_FAILURE() << "accepted";
    } catch (const ImportError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(TextImport, TakesALineWithAFieldThatIsNoNumberAsTheNames) {
  // Within 1% of the times' own rate, --rate agrees.
  const Recording recording = ParseText("x,1e400\n1,2\n", 1000.0);
  ASSERT_EQ(recording.ChannelCount(), 2);
  // The x alone makes the first line a line of names, so 1e400 becomes a name too. In the table
  // above, "1e400,2" holds nothing but numbers and is data.
  EXPECT_EQ(recording.Channel(1).name, "1e400");
  // A step of 1 ms is 1000 Hz; 1005 is 0.5% off and passes, while the table above has 100 refused.
  EXPECT_EQ(ParseText("time (ms),x\n0,1\n1,2\n", 1005.0).RecordCount(), 1);
}

// A stream that cannot go back, as a pipe on the standard input.
class PipeBuffer : public std::streambuf {
 public:
  // The pointers come from text_, not from the parameter, which has been moved from by then. No
  // seek function is overridden, and those of std::streambuf fail, so tellg and seekg on a stream
  // over this buffer fail too. After the last character the default underflow reports the end.
  explicit PipeBuffer(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 private:
  std::string text_;
};

TEST(TextImport, RefusesTextTooLargeForItsMemoryAndSuggestsEdf) {
  std::string text;
  // 100 lines of two samples make 200 floats of 4 bytes: 800 bytes, twice the limit set below.
  for (int i = 0; i < 100; ++i) text += "1,2\n";
  ImportOptions options{100.0};
  options.textMemoryBytes = 400;
  struct Case {
    bool pipe;
    const char* message;
  };
  // For the stream that can go back, the message gives the full size of 800 bytes; for the pipe it
  // says no more than that the limit was passed.
  const Case kCases[] = {
      {false, "t.txt: too large to hold in memory (800 bytes of samples, at most 400 bytes): "
              "convert it to EDF, which is read from the file as needed"},
      {true, "t.txt: too large to hold in memory (more than 400 bytes of samples): convert it "
             "to EDF, which is read from the file as needed"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pipe);
    PipeBuffer pipe(text);
    std::istringstream file(text);
    std::istream piped(&pipe);
    try {
      Kymora::ParseTextRecording(c.pipe ? piped : static_cast<std::istream&>(file), options,
                                 "t.txt");
      ADD_FAILURE() << "accepted";
    } catch (const ImportError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // Read once from a pipe, the same text gives the same samples as from a file.
  options.textMemoryBytes = 0;
  // A limit of 0 does not mean no room: these 202 samples, 808 bytes, are accepted. The added text
  // starts with a blank line, which opens the second record.
  PipeBuffer pipe(text + "\n5,6\n");
  std::istream piped(&pipe);
  const Recording recording = Kymora::ParseTextRecording(piped, options, "t.txt");
  ASSERT_EQ(recording.RecordCount(), 2);
  EXPECT_EQ(Samples(recording, 1, 0), std::vector<float>(100, 2.0f));
  EXPECT_THAT(Samples(recording, 0, 1), ElementsAre(5.0f));
}

class EdfImport : public testing::Test {
 protected:
  // Two seconds: a signal at 8 samples per second and one at 4, held to 8.
  static std::vector<EdfSignal> Signals() {
    EdfSignal fast{"EMG", "uV", 8, {}};
    EdfSignal slow{"Force", "N", 4, {}};
    for (int i = 0; i < 16; ++i) fast.samples.push_back(i % 4 == 1 ? 5.0 : -1.0);
    for (int i = 0; i < 8; ++i) slow.samples.push_back(i * 0.5);
    return {fast, slow};
  }

  TempFolder folder_;
};

TEST_F(EdfImport, ReadsEveryKindThroughEdflib) {
  for (const int type : {EDFLIB_FILETYPE_EDF, EDFLIB_FILETYPE_EDFPLUS, EDFLIB_FILETYPE_BDF,
                         EDFLIB_FILETYPE_BDFPLUS}) {
    SCOPED_TRACE(type);
    // EDFlib numbers its file types EDF 0, EDF+ 1, BDF 2 and BDF+ 3, so type >= 2 picks the BDF
    // kinds.
    const std::string path =
        folder_.Path("r" + std::to_string(type) + (type >= 2 ? ".bdf" : ".edf"));
    if (type == EDFLIB_FILETYPE_EDF || type == EDFLIB_FILETYPE_BDF) {
      host_test::WritePlainEdf(path, type == EDFLIB_FILETYPE_BDF, Signals());
    } else {
      ASSERT_TRUE(host_test::WriteEdf(path, type, Signals()));
    }
    const Recording recording = Kymora::LoadRecording(path);
    ASSERT_EQ(recording.ChannelCount(), 2);
    EXPECT_EQ(recording.Channel(0).name, "EMG");
    EXPECT_EQ(recording.Channel(0).units, "uV");
    EXPECT_EQ(recording.Channel(0).siPrefix, 8);
    EXPECT_EQ(recording.Channel(1).UnitsText(), "N");
    ASSERT_EQ(recording.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(recording.Record(0).secondsPerTick, 0.125);
    const std::vector<float> fast = Samples(recording, 0, 0);
    const std::vector<float> slow = Samples(recording, 1, 0);
    ASSERT_EQ(fast.size(), 16u);
    ASSERT_EQ(slow.size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
      EXPECT_NEAR(fast[i], i % 4 == 1 ? 5.0 : -1.0, 1e-3) << i;
      // The integer division holds each slow sample for two ticks: i = 4 and i = 5 both expect
      // slow sample 2, which is 1.0.
      EXPECT_NEAR(slow[i], (i / 2) * 0.5, 1e-3) << i;
    }
  }
}

TEST_F(EdfImport, GivesARecordPerContinuousStretchOfADiscontinuousFile) {
  const std::string path = folder_.Path("d.edf");
  EdfSignal signal{"V", "mV", 4, {}};
  for (int i = 0; i < 16; ++i) signal.samples.push_back(i * 0.5);
  ASSERT_TRUE(host_test::WriteEdf(path, EDFLIB_FILETYPE_EDFPLUS, {signal}));
  // Sets the start times of the four data records, each one second long. The step from 1 to 5 is
  // longer than a record, so the first two form one stretch and the last two, samples 8 to 15,
  // another.
  host_test::MakeDiscontinuous(path, {0, 1, 5, 6});
  const Recording recording = Kymora::LoadRecording(path);
  ASSERT_EQ(recording.ChannelCount(), 1);
  EXPECT_EQ(recording.Channel(0).UnitsText(), "mV");
  ASSERT_EQ(recording.RecordCount(), 2);
  EXPECT_DOUBLE_EQ(recording.Record(0).startTime, 0.0);
  EXPECT_DOUBLE_EQ(recording.Record(1).startTime, 5.0);
  EXPECT_DOUBLE_EQ(recording.Record(1).secondsPerTick, 0.25);
  std::vector<float> expected;
  for (int i = 8; i < 16; ++i) expected.push_back(i * 0.5f);
  const std::vector<float> second = Samples(recording, 0, 1);
  ASSERT_EQ(second.size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(second[i], expected[i], 1e-3);
}

TEST_F(EdfImport, RefusesDamagedFilesWithOneLine) {
  EdfSignal signal{"V", "mV", 4, {}};
  for (int i = 0; i < 16; ++i) signal.samples.push_back(i);
  const std::string good = folder_.Path("good.edf");
  ASSERT_TRUE(host_test::WriteEdf(good, EDFLIB_FILETYPE_EDFPLUS, {signal}));
  const std::string discontinuous = folder_.Path("gooddisc.edf");
  ASSERT_TRUE(host_test::WriteEdf(discontinuous, EDFLIB_FILETYPE_EDFPLUS, {signal}));
  host_test::MakeDiscontinuous(discontinuous, {0, 1, 5, 6});
  const std::string bytes = host_test::ReadBytes(good);
  const std::string discBytes = host_test::ReadBytes(discontinuous);
  // The header takes 256 bytes plus 256 for each of two signals, the second being the annotations
  // of EDF+, so the data starts at 768. The four data records are equally long, and two of them
  // lie before the third.
  const size_t thirdRecord = 768 + 2 * (discBytes.size() - 768) / 4;
  // Writes over the bytes in place, so the file keeps its length and the other offsets stay right.
  const auto patched = [](std::string text, size_t at, const std::string& field) {
    return text.replace(at, field.size(), field);
  };
  // The first signal's physical and digital range (the header of two signals).
  const auto calibrated = [&](std::string text, const char* physMin, const char* physMax,
                              const char* digMin, const char* digMax) {
    // These header fields are 8 characters wide, padded with blanks. A value longer than 8 would
    // make the unsigned subtraction wrap around.
    const auto field = [](std::string value) { return value.append(8 - value.size(), ' '); };
    // 256 + 2 * (16 + 80 + 8) = 464: the labels, transducer texts and units of both signals come
    // before the physical minimums. Each further pair of fields takes 2 * 8 = 16 bytes.
    text = patched(std::move(text), 464, field(physMin));
    text = patched(std::move(text), 480, field(physMax));
    text = patched(std::move(text), 496, field(digMin));
    return patched(std::move(text), 512, field(digMax));
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // Offset 236 holds the count of data records, 252 that of signals; 8 bytes do not reach the
  // latter, hence "at least 256". A data record starts with four samples of 2 bytes, so its
  // annotations, with the start time first, follow at + 8. With -3e38 to 3e38 over -1 to 1, a
  // digital step is 3e38 and the digital value 2 already gives 6e38, beyond a float. The range
  // from -1e308 to 1e308 is 2e308 wide, beyond a double.
  const Case kCases[] = {
      {"cut in the data", bytes.substr(0, bytes.size() - 7), "truncated: 3 of 4 data records"},
      {"cut in the header", bytes.substr(0, 300), "truncated in its header (300 of 768 bytes)"},
      {"only the version", "0       ", "truncated in its header (8 of at least 256 bytes)"},
      {"huge record count", patched(bytes, 236, "99999999"), "truncated: 4 of 99,999,999"},
      {"huge signal count", patched(bytes, 252, "9999"), "format errors"},
      // The sizes are checked before EDFlib looks at the header, of either form.
      {"discontinuous, huge record count", patched(discBytes, 236, "99999999"),
       "truncated: 4 of 99,999,999"},
      {"discontinuous, no start time", patched(discBytes, 768 + 8, "x"), "without its start time"},
      {"discontinuous, bad start time", patched(discBytes, thirdRecord + 8, "+x"),
       "invalid start time"},
      // Physical values beyond a float's range for digital values a sample can hold, read by
      // EDFlib and by our own header reader: the declared range, a range over two digital
      // values only, a range whose width overflows.
      {"calibration beyond a float", calibrated(bytes, "-1e39", "1e39", "-32768", "32767"),
       "the calibration of signal 1 gives values too large for a sample"},
      {"discontinuous, calibration beyond a float",
       calibrated(discBytes, "-3e38", "3e38", "-1", "1"),
       "the calibration of signal 1 gives values too large for a sample"},
      {"discontinuous, range beyond a double",
       calibrated(discBytes, "-1e308", "1e308", "-32768", "32767"),
       "the calibration of signal 1 gives values too large for a sample"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.Path("bad.edf");
    host_test::WriteBytes(path, c.bytes);
    try {
      Kymora::LoadRecording(path);
      ADD_FAILURE() << "accepted";
    } catch (const ImportError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
      EXPECT_THAT(message, HasSubstr(c.message));
      EXPECT_EQ(message.find('\n'), std::string::npos);
    }
  }
}

TEST(RecordingImport, NamesFilesThatCannotBeRead) {
  TempFolder folder;
  EXPECT_THROW(
      {
        try {
          Kymora::LoadRecording(folder.Path("missing.txt"));
        } catch (const ImportError& error) {
          EXPECT_THAT(error.what(), HasSubstr("missing.txt: cannot be opened"));
          // Thrown again so that EXPECT_THROW still sees the exception after its text has been
          // checked.
          throw;
        }
      },
      ImportError);
  try {
    Kymora::LoadRecording(folder.Path(""));
    ADD_FAILURE();
  } catch (const ImportError& error) {
    EXPECT_THAT(error.what(), HasSubstr("is a folder"));
  }
}

}  // namespace
