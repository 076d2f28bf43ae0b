// The kymora program's recording options, run as a person runs them: text on the standard
// input, EDF files named or damaged, --rate against a file's own rate, and --cache-mb.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/com/library.h"
#include "tests/host/recording_files.h"

namespace {

// Runs the program's detect command as a child process through the shell and compares its exit
// status and both output streams with expected text. A fixture writes a small EDF recording of
// known pulses into a temporary folder, and the tests add text, cut or mislabelled files beside
// it. RunKymora() sends both streams to temporary files, reads them back and returns them with the
// status. Expected rows are worked out by hand from the pulse positions and the sample rate.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the kymora program beside this test with the arguments, its standard input from a file
// when one is named.
ProgramRun RunKymora(const std::string& arguments, const std::string& input = "/dev/null") {
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  // The process id keeps test processes that run at the same time apart; calls within one process
  // reuse the names, which works because they run one after another.
  const std::string tag = std::to_string(getpid());
  const std::filesystem::path out = temp / ("kymora-rec-out-" + tag);
  const std::filesystem::path err = temp / ("kymora-rec-err-" + tag);
  // Arguments are pasted in as shell text, so callers quote paths themselves. With the default
  // input, a run that reads its standard input meets the end at once instead of waiting.
  const std::string command = "'" + platform::ProgramFolder() + "/kymora' " + arguments + " <'" +
                              input + "' >'" + out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  // std::system() gives a wait status, from which the exit code has to be taken; -1 stands for an
  // end that was no normal exit.
  ProgramRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, host_test::ReadBytes(out.string()),
                 host_test::ReadBytes(err.string())};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

class KymoraRecording : public testing::Test {
 protected:
  void SetUp() override {
    // Three data records of 500 samples at 500 Hz with pulses of 2.0, one across a boundary.
    host_test::EdfSignal signal{"probe", "uV", 500, std::vector<double>(1500, 0.0)};
    // A pulse fills samples start and start + 1, so the one at 499 has its second sample in the
    // next data record and must still give a single row.
    for (int start : {3, 250, 499, 1100}) signal.samples[start] = signal.samples[start + 1] = 2.0;
    ASSERT_TRUE(host_test::WriteEdf(edf_, EDFLIB_FILETYPE_EDFPLUS, {signal}));
  }

  // Declared before edf_, whose initializer calls it.
  host_test::TempFolder folder_;
  const std::string edf_ = folder_.Path("pulses.edf");
  // Times are tick / 500: 499 gives 0.998 and 1100 gives 2.2.
  const std::string kRows =
      host_test::DetectTable("uV", {"1,3,0.006", "1,250,0.5", "1,499,0.998", "1,1100,2.2"});
};

TEST_F(KymoraRecording, ReadsEdfThroughACacheOfAnySize) {
  // A rate given for a file that has its own must agree with it, but a difference of 1e-10 Hz
  // still passes.
  for (const char* options : {"", "--cache-mb 1", "--rate 500", "--rate 500.0000000001"}) {
    SCOPED_TRACE(options);
    const ProgramRun run =
        RunKymora("detect '" + edf_ + "' --channel 1 --threshold 1 " + options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, kRows);
  }
}

TEST_F(KymoraRecording, ReadsTextFromTheStandardInput) {
  const std::string text = folder_.Path("pulses.txt");
  std::string rows = "probe\n";
  // One pulse at ticks 40 and 41; at 1000 Hz it is reported at 0.04 s.
  for (int tick = 0; tick < 300; ++tick) rows += tick == 40 || tick == 41 ? "1\n" : "0\n";
  host_test::WriteBytes(text, rows);
  const ProgramRun run = RunKymora("detect - --channel 1 --threshold 0.5 --rate 1000", text);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, host_test::DetectTable("", {"1,40,0.04"}));
  const ProgramRun without = RunKymora("detect - --channel 1", text);
  EXPECT_EQ(without.err, "kymora: stdin: has no time column: give the sample rate with --rate HZ\n");
}

TEST_F(KymoraRecording, RefusesDamagedFilesAndDisagreeingRatesWithOneLine) {
  const std::string bytes = host_test::ReadBytes(edf_);
  const std::string cut = folder_.Path("cut.edf");
  // A data record holds at least 1000 bytes (500 samples of 2 bytes), so losing 100 bytes spoils
  // just the third.
  host_test::WriteBytes(cut, bytes.substr(0, bytes.size() - 100));
  const std::string text = folder_.Path("text.edf");
  host_test::WriteBytes(text, "time,x\n0,1\n0.001,2\n");
  const std::string numbers = folder_.Path("numbers.csv");
  host_test::WriteBytes(numbers, "1e400,1\n2,3\n");
  const std::string timed = folder_.Path("timed.csv");
  host_test::WriteBytes(timed, "time,x\n0,1\n0.001,2\n0.002,0\n");
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case kCases[] = {
      {"'" + cut + "' --channel 1", cut + ": truncated: 2 of 3 data records"},
      {"'" + text + "' --channel 1 --rate 1000",
       text + ": is not an EDF or BDF file (it does not start as one)"},
      {"'" + numbers + "' --channel 1 --rate 1000", numbers + ":1:1: \"1e400\" is not a finite number"},
      {"'" + edf_ + "' --channel 1 --rate 1000",
       edf_ + ": --rate 1000 does not agree with the file's own rate of 500 Hz"},
      {"'" + timed + "' --channel 1 --rate 2000",
       timed + ": --rate 2000 does not agree with the file's own rate of 1000 Hz"},
      {"'" + edf_ + "' --channel 1 --cache-mb 0",
       "--cache-mb: \"0\" is not a whole number of at least 1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = RunKymora("detect " + c.arguments);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
    // Comparing the whole text also proves that nothing but this one line was printed.
    EXPECT_EQ(run.err, "kymora: " + c.message + "\n");
  }
}

TEST(KymoraRecordingHelp, NamesTheCacheAndTheStandardInput) {
  const ProgramRun run = RunKymora("detect --help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--cache-mb"), std::string::npos);
  EXPECT_NE(run.out.find("`-` for text on the standard input"), std::string::npos) << run.out;
}

}  // namespace
