// The kymora program, run as a person runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>
#include <regex>
#include <sstream>
#include <string>

#include "host/recording/synthetic_recording.h"
#include "platform/com/library.h"
#include "tests/host/kymora_program.h"
#include "tests/host/recording_files.h"
#include "tests/platform/small_file_system.h"

namespace {

using host_test::ProgramRun;
using host_test::ReadFile;
using host_test::RunKymora;

// The finished step is reported on the standard output and the failed one on the standard error,
// so each stream can be compared whole.
TEST(Kymora, DemoNamesTheStepThatFails) {
  // The test module has no analysis document: the module's line comes, then the failed step
  // with its reason, and none of the steps after it.
  const ProgramRun run = RunKymora("demo --module libneuvane_test_module.so");
  EXPECT_EQ(run.status, 1);
  // The host's six classes and the test module's three.
  EXPECT_EQ(run.out, "module: " + platform::ProgramFolder() +
                         "/libneuvane_test_module.so, 9 class objects registered\n");
  EXPECT_EQ(run.err, "kymora: analysis: the module made no analysis document for the recording\n");
}

// The whole listing is compared as one text, so adding, removing or reordering a registration in
// the module changes what is expected here. The total of 99 is the 6 classes before the data-pad
// functions, the 80 functions and the 13 classes after them.
TEST(KymoraClasses, ListsEverythingTheModuleRegisteredInOrder) {
  const ProgramRun run = RunKymora("classes");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // A fresh process gives class numbers from 0x0100 in the order families are first asked
  // for: the host's three, then the module's as it registers.
  std::string expected =
      "Registered class objects, in registration order: 99\n"
      "  0x01000009  Axis factory  no category\n"
      "  0x01000010  Progress display  no category\n"
      "  0x01010001  Calculation  no category\n"
      "  0x01010000  Channel Calculation  no category\n"
      "  0x01000011  Calculation Framework  no category\n"
      "  0x01020000  Calculation Source  no category\n";
  // The data-pad functions, 79 first: their type ids count two per function.
  for (int function = 79; function >= 0; --function) {
    // A line takes 68 characters and the closing null, so 96 leaves room; snprintf would silently
    // cut a longer one.
    char line[96];
    // Function 79 gives 2 x 79 = 158, printed as 0x0103009E; function 0 comes last with
    // 0x01030000.
    std::snprintf(line, sizeof line,
                  "  0x0103%04X  Data Pad Name  {08CDA760-E581-11D3-80EC-00A0C9E26433}\n",
                  2 * function);
    expected += line;
  }
  expected +=
      "  0x01040001  NeuvaneSettings  {E058F3B0-DCE3-11D3-80E8-00A0C9E26433}\n"
      "  0x01040000  Neuvane  {5388E470-F2ED-11D2-809C-00A0C9E26433}\n"
      "  0x01050000  Unit Selector  {8FC37F03-9357-11D4-8112-00A0C9E26433}\n"
      "  0x01060000  SpikeDet  {8FC37F03-9357-11D4-8112-00A0C9E26433}\n"
      "  0x01070000  Neuvane View Document  {D6F52E84-B34D-11D3-80C7-005004AD3C53}\n"
      "  0x01080001  Autocorrelation Histogram View  {D6F52E80-B34D-11D3-80C7-005004AD3C53}\n"
      "  0x01090001  Cross-correlation Histogram View  {D6F52E80-B34D-11D3-80C7-005004AD3C53}\n"
      "  0x010A0001  Neuvanee Discriminator View  {D6F52E80-B34D-11D3-80C7-005004AD3C53}\n"
      "  0x010B0001  Interspike Interval Histogram View  {D6F52E80-B34D-11D3-80C7-005004AD3C53}\n"
      "  0x010C0001  Amplitude Histogram View  {D6F52E80-B34D-11D3-80C7-005004AD3C53}\n"
      "  0x010D0001  Rate Meter View  {D6F52E80-B34D-11D3-80C7-005004AD3C53}\n"
      "  0x010E0001  Peristimulus Time Histogram View  {D6F52E80-B34D-11D3-80C7-005004AD3C53}\n"
      "  0x010F0000  TqStimEventDrawClass  no category\n"
      // Message ids of the analysis document's family; they live apart from type ids.
      "Message classes, in registration order: 2\n"
      "  0x01070001  NV_Analyze\n"
      "  0x01070000  NV_ClearAnalysis\n"
      "Unit tests, in registration order: 1\n"
      "  Neuvane_General::Sample  by The Neuvane developers  limit 60 s\n";
  EXPECT_EQ(run.out, expected);
}

// The times runs took vary: "#.### s" stands for any.
std::string WithoutTimes(const std::string& text) {
  // Only a time right after "passed" or "FAILED" is replaced: "passed  0.012 s of 60 s" becomes
  // "passed  #.### s of 60 s". Limits stay as they are and are still compared, and a time without
  // exactly three decimals is left alone and fails the comparison.
  return std::regex_replace(text, std::regex("(passed|FAILED)  [0-9]+\\.[0-9]{3} s"),
                            "$1  #.### s");
}

// With no --module the run takes the default module. The output has three parts in a set order:
// the list of tests, a result line per test, and the totals.
TEST(KymoraSelftest, ListsAndRunsTheModulesUnitTests) {
  const ProgramRun run = RunKymora("selftest");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(WithoutTimes(run.out),
            "Unit tests, in registration order: 1\n"
            "  Neuvane_General::Sample  by The Neuvane developers  limit 60 s\n"
            "Neuvane_General::Sample  passed  #.### s of 60 s\n"
            "1 passed, 0 failed\n");
}

// The module brings one test for each outcome: a pass, a failure with its own message, and one
// that runs past its limit of 0.001 s. The overrun counts as a failure like the other, hence 1
// passed and 2 failed, and either kind makes the status 1.
TEST(KymoraSelftest, AFailedOrOverrunTestFailsTheRun) {
  const std::string module = "--module libneuvane_failing_unit_test_module.so";
  ProgramRun run = RunKymora("selftest " + module);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(WithoutTimes(run.out),
            "Unit tests, in registration order: 3\n"
            "  Failing::Passes  by The selftest's module  limit 60 s\n"
            "  Failing::Fails  by The selftest's module  limit 60 s\n"
            "  Failing::Overruns  by The selftest's module  limit 0.001 s\n"
            "Failing::Passes  passed  #.### s of 60 s\n"
            "Failing::Fails  FAILED  #.### s of 60 s: the answer was 41\n"
            "Failing::Overruns  FAILED  #.### s, over its limit of 0.001 s\n"
            "1 passed, 2 failed\n");

  // The filter picks by name; one that picks none runs nothing and fails.
  run = RunKymora("selftest --filter Passes " + module);
  // The status follows the tests that were picked, so the run succeeds although the module also
  // holds tests that fail. "Passes" is only a part of the name Failing::Passes, which is enough to
  // match.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("1 passed, 0 failed\n"), std::string::npos) << run.out;
  // A test left out by the filter must be missing from the list at the top as well as from the
  // results.
  EXPECT_EQ(run.out.find("Failing::Fails"), std::string::npos) << run.out;
  // The same word in lower case matches nothing, so case counts. Picking no test is an error,
  // which keeps a mistyped filter from looking like a successful run.
  run = RunKymora("selftest --filter passes " + module);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "kymora: no unit test's name contains \"passes\"\n");
}

// The link carries the default module's name but leads to the test module. The 9 class objects in
// the output, against the 99 of the real module, prove that the folder from the variable was
// searched before the program's own. The demo cannot go beyond the module line with this module,
// so just the output is compared.
TEST(Kymora, FindsTheModuleInTheFolderTheVariableNames) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("kymora-path-" + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::create_symlink(fs::path(platform::ProgramFolder()) / "libneuvane_test_module.so",
                     folder / "libneuvane.so");
  const ProgramRun run = RunKymora("demo", "KYMORA_MODULE_PATH='" + folder.string() + "'");
  // The folder goes before the check, so that a failed expectation leaves nothing on the disk; the
  // path is needed afterwards only as text.
  fs::remove_all(folder);
  EXPECT_EQ(run.out, "module: " + (folder / "libneuvane.so").string() +
                         ", 9 class objects registered\n");
}

// A text recording at 1 kHz with pulses of 1.0 (two samples long) at known ticks, negated when
// asked; two records, the second starting at 2 s.
std::string PulseText(const std::vector<std::vector<int>>& pulses, float height) {
  // The time column gives the sample rate and is not counted as a channel, so "probe" is channel 1
  // with the unit mV from its heading, and "other" is channel 2 without a unit.
  std::string text = "time,probe (mV),other\n";
  for (size_t record = 0; record < pulses.size(); ++record) {
    // An empty line parts the records, and the time jumps from 0.399 s at the end of the first to
    // 2 s at the start of the second.
    if (record > 0) text += "\n";
    for (int tick = 0; tick < 400; ++tick) {
      bool high = false;
      // A pulse at 10 is high at ticks 10 and 11. One at 399 has a single high sample, because the
      // record stops at tick 399.
      for (int start : pulses[record]) high = high || tick == start || tick == start + 1;
      std::ostringstream row;
      // Under a locale with a decimal comma, 0.01 would be written "0,01" and be read as two
      // fields.
      row.imbue(std::locale::classic());
      row << (record * 2.0 + tick * 0.001) << ',' << (high ? height : 0.0f) << ",0\n";
      text += row.str();
    }
  }
  return text;
}

// One list of start ticks per record. In the expected rows records count from 1 and ticks from 0,
// so the 5 of the second list becomes "2,5,2.005", its time being 2 + 5 x 0.001 s.
const std::vector<std::vector<int>> kPulses = {{10, 57, 200, 399}, {5, 33, 390}};
// The pulse at 399 has no window left: the record ends before it completes.
const std::string kPulseRows = host_test::DetectTable(
    "mV", {"1,10,0.01", "1,57,0.057", "1,200,0.2", "2,5,2.005", "2,33,2.033", "2,390,2.39"});

// The two files mirror each other around zero, so both polarities must report the very same rows.
TEST(KymoraDetect, ReportsTheTriggerTicksOfATextFile) {
  host_test::TempFolder folder;
  const std::string positive = folder.Path("positive.csv");
  const std::string negative = folder.Path("negative.csv");
  host_test::WriteBytes(positive, PulseText(kPulses, 1.0f));
  host_test::WriteBytes(negative, PulseText(kPulses, -1.0f));

  // The samples jump from 0 to 1.0, so the threshold of 0.5 is passed at the first high sample and
  // the reported tick is the pulse's start. The second high sample must not give a row of its own.
  ProgramRun run = RunKymora("detect '" + positive + "' --channel 1 --threshold 0.5");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, kPulseRows);

  // The threshold stays a positive number for negative polarity: it is the distance from zero, not
  // the signed level.
  run = RunKymora("detect '" + negative +
                  "' --channel 1 --threshold 0.5 --polarity negative --mode monophasic");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kPulseRows);
  // Positive polarity finds nothing going down; the other channel is flat.
  run = RunKymora("detect '" + negative + "' --channel 1");
  EXPECT_EQ(run.out, host_test::DetectTable("mV", {}));
  // The unit in the table is that of the chosen channel, so it is empty here. A table without
  // spikes still has its header.
  run = RunKymora("detect '" + positive + "' --channel 2");
  EXPECT_EQ(run.out, host_test::DetectTable("", {}));

  // The range: from tick 20 of record 1 up to tick 33 of record 2, not included.
  const std::string rows = folder.Path("rows.csv");
  // The start drops the pulse at tick 10 of record 1, and the end, being exclusive, drops those at
  // 33 and 390 of record 2. That leaves 57, 200 and 5, the three spikes of the message. With --csv
  // the rows go to the file alone, and the message goes to the standard error.
  run = RunKymora("detect '" + positive + "' --channel 1 --start 1:20 --end 2:33 --csv '" + rows +
                  "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "3 spikes written to " + rows + "\n");
  EXPECT_EQ(ReadFile(rows), host_test::DetectTable("mV", {"1,57,0.057", "1,200,0.2", "2,5,2.005"}));
  // A start without a tick means the first tick of that record, and without --end the range runs
  // to the recording's end.
  run = RunKymora("detect '" + positive + "' --channel 1 --start 2");
  EXPECT_EQ(run.out, host_test::DetectTable("mV", {"2,5,2.005", "2,33,2.033", "2,390,2.39"}));
  // The range may reach to the very end of a record, tick 400 of 400.
  run = RunKymora("detect '" + positive + "' --channel 1 --start 1:300 --end 1:400");
  // The range holds only the pulse at 399, whose window does not fit. Finding no spike is a
  // success with an empty table, not an error.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, host_test::DetectTable("mV", {}));
}

// EDF's data records are a matter of storage. The three must come back as one continuous record,
// so ticks run on past 500 and every row says record 1.
TEST(KymoraDetect, ReportsTheTriggerTicksOfAnEdfFile) {
  host_test::TempFolder folder;
  const std::string path = folder.Path("pulses.edf");
  // Three data records of 500 samples; one pulse spans the boundary of the first two.
  host_test::EdfSignal signal{"probe", "uV", 500, std::vector<double>(1500, 0.0)};
  // The pulse at 499 has its second sample in the next data record, at 500. A detector started
  // afresh at each boundary could report it twice or wrongly.
  for (int start : {3, 250, 499, 1100, 1490})
    signal.samples[start] = signal.samples[start + 1] = 2.0;
  ASSERT_TRUE(host_test::WriteEdf(path, EDFLIB_FILETYPE_EDFPLUS, {signal}));
  const ProgramRun run = RunKymora("detect '" + path + "' --channel 1 --threshold 1");
  EXPECT_EQ(run.status, 0) << run.err;
  // The expected times follow from 2 ms per tick, that is 500 Hz: tick 250 is at 0.5 s and tick
  // 1490 at 2.98 s.
  EXPECT_EQ(run.out, host_test::DetectTable("uV", {"1,3,0.006", "1,250,0.5", "1,499,0.998",
                                                    "1,1100,2.2", "1,1490,2.98"}));
}

// Each case must end with nothing on the standard output and exactly one line on the standard
// error, so a script that reads the rows never gets a partial table.
TEST(KymoraDetect, RefusesBadInputWithOneLine) {
  host_test::TempFolder folder;
  const std::string text = folder.Path("pulses.csv");
  host_test::WriteBytes(text, PulseText(kPulses, 1.0f));
  const std::string damaged = folder.Path("damaged.csv");
  // The bad value starts at the third character of the third line, hence ":3:3:" in its message.
  // The file also lacks a time column, and without --rate that is the complaint that comes first.
  host_test::WriteBytes(damaged, "a,b\n1,2\n3,nan\n");
  const std::string untimed = folder.Path("untimed.csv");
  // Ten samples at 1e308 Hz last 1e-307 s, so even the default window of 0.004 s is too long. The
  // extreme rate also checks that so small a length is printed properly.
  host_test::WriteBytes(untimed, "a\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n");
  const std::string t = "detect '" + text + "' ";
  struct Case {
    std::string arguments;
    int status;  // 1: the work failed, 2: bad usage
    std::string message;
  };
  // Several cases sit right on a limit. A pretrigger equal to the total is refused, as 0.004 is
  // with the default total. Tick 400 of 400 is a valid position, so "--start 2:400" is refused
  // because its range is empty, while "--start 1:401" lies past the end. Where --start or --end
  // was not given, the range message says "the recording's start" or "the recording's end"
  // instead. Values are quoted as they were typed, such as 1e9.
  const Case kCases[] = {
      {"detect '" + folder.Path("missing.edf") + "' --channel 1", 1,
       "kymora: " + folder.Path("missing.edf") + ": cannot be opened"},
      {"detect '" + damaged + "' --channel 1 --rate 100", 1,
       "kymora: " + damaged + ":3:3: \"nan\" is not a finite number"},
      {"detect '" + damaged + "' --channel 1", 1,
       "kymora: " + damaged + ": has no time column: give the sample rate with --rate HZ"},
      {t + "--channel 3", 2, "kymora: --channel: no channel 3 (the recording has 2)"},
      {t + "--channel 0", 2, "kymora: --channel: \"0\" is not a whole number of at least 1"},
      {t + "--channel 1 --threshold 0,2", 2, "kymora: --threshold: \"0,2\" is not a number"},
      {t + "--channel 1 --total nan", 2, "kymora: --total: \"nan\" is not a number"},
      {t + "--channel 1 --polarity up", 2,
       "kymora: --polarity: \"up\" is neither positive nor negative"},
      {t + "--channel 1 --mode 2", 2, "kymora: --mode: \"2\" is neither monophasic nor biphasic"},
      {t + "--channel 1 --rate 0", 2, "kymora: --rate: the sample rate must be positive"},
      // The window: the option names, not the calculation's wording.
      {t + "--channel 1 --pretrigger -1", 2, "kymora: --pretrigger: \"-1\" is negative"},
      {t + "--channel 1 --total 0", 2, "kymora: --total: \"0\" is not positive"},
      {t + "--channel 1 --pretrigger 0.004", 2,
       "kymora: --pretrigger: 0.004 s is not below --total (0.004 s)"},
      {t + "--channel 1 --pretrigger 0.01 --total 0.005", 2,
       "kymora: --pretrigger: 0.01 s is not below --total (0.005 s)"},
      {t + "--channel 1 --total 1e9", 2,
       "kymora: --total: a window of 1e9 s is longer than every record (the longest lasts 0.4 "
       "s)"},
      {"detect '" + untimed + "' --channel 1 --rate 1e308", 2,
       "kymora: --total: a window of 0.004 s is longer than every record (the longest lasts "
       "1e-307 s)"},
      // The range: --start and --end checked the same way.
      {t + "--channel 1 --start 0:5", 2,
       "kymora: --start: \"0\" is not a whole number of at least 1"},
      {t + "--channel 1 --end 1:x", 2, "kymora: --end: \"x\" is not a whole number of at least 0"},
      {t + "--channel 1 --start 3", 2, "kymora: --start: no record 3 (the recording has 2)"},
      {t + "--channel 1 --end 3", 2, "kymora: --end: no record 3 (the recording has 2)"},
      {t + "--channel 1 --start 1:401", 2,
       "kymora: --start: \"1:401\" lies past the end of record 1 (400 ticks)"},
      {t + "--channel 1 --end 2:500", 2,
       "kymora: --end: \"2:500\" lies past the end of record 2 (400 ticks)"},
      {t + "--channel 1 --end 1:0", 2,
       "kymora: the range from the recording's start to --end 1:0 holds no samples"},
      {t + "--channel 1 --start 1:0 --end 1:0", 2,
       "kymora: the range from --start 1:0 to --end 1:0 holds no samples"},
      {t + "--channel 1 --start 2:10 --end 2:5", 2,
       "kymora: the range from --start 2:10 to --end 2:5 holds no samples"},
      {t + "--channel 1 --start 2:400", 2,
       "kymora: the range from --start 2:400 to the recording's end holds no samples"},
      // The parser's own errors.
      {"detect '" + text + "'", 2, "kymora: --channel is required (see kymora --help)"},
      {t + "--channel 1 --bogus", 2,
       "kymora: The following argument was not expected: --bogus (see kymora --help)"},
      {"", 2, "kymora: A subcommand is required (see kymora --help)"},
      {"detetc --channel 1", 2,
       "kymora: unknown subcommand \"detetc\" (the subcommands are analyze, open, sample, demo, "
       "classes, selftest and detect; see kymora --help)"},
  };
  // The trace names the arguments, since a failure inside the loop would otherwise not tell which
  // case it belongs to.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = RunKymora(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message + "\n");
  }
}

// Apart from the option names, the help must state the columns of the table and the rule that a
// spike needs its whole window inside the range. The list is kept by hand, so a new option is
// checked only once it is added here.
TEST(KymoraDetect, HelpExplainsEveryOption) {
  const ProgramRun run = RunKymora("detect --help");
  EXPECT_EQ(run.status, 0);
  for (const char* option :
       {"RECORDING", "--channel", "--threshold", "--pretrigger", "--total", "--polarity", "--mode",
        "--start", "--end", "--csv", "--rate", "record,tick,time,height,width,unit",
        "a spike whose window would pass the range's end is not reported"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

// The variable is set to a folder without the module, so both places searched appear in the
// message, in the order they are tried: the variable's folder, then the program's own.
TEST(Kymora, AMissingModuleIsAOneLineError) {
  const ProgramRun run =
      RunKymora("demo --module libnosuchmodule.so", "KYMORA_MODULE_PATH=/nowhere");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "kymora: module libnosuchmodule.so not found (looked in /nowhere, " +
                         platform::ProgramFolder() + ")\n");
}

TEST(Kymora, VersionNamesTheHostAndTheModule) {
  const ProgramRun run = RunKymora("--version");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Built together, the two carry the project's version.
  const std::regex lines(
      "kymora ([0-9]+\\.[0-9]+\\.[0-9]+)\n"
      "module libneuvane\\.so \\1 \\(Neuvane spike analysis\\)\n");
  // regex_match must cover the whole output, so an extra line fails the test as well.
  EXPECT_TRUE(std::regex_match(run.out, lines)) << run.out;
}

// /dev/full can be opened like any file, but every write to it fails for lack of space. A program
// that buffers its output may meet the error only when it flushes, so it must check for that
// before it exits with success.
TEST(KymoraOutput, AFullStandardOutputIsAFailure) {
  host_test::TempFolder folder;
  const std::string demo = folder.Path("demo");
  // These take different ways to the standard output: a table, the lines of the demo's steps, the
  // version, a listing and the help text.
  const std::string kCases[] = {"detect --channel 1", "demo --out '" + demo + "'", "--version",
                                "classes", "detect --help"};
  for (const std::string& arguments : kCases) {
    SCOPED_TRACE(arguments);
    const ProgramRun run = RunKymora(arguments, "", "/dev/full");
    EXPECT_EQ(run.status, 1);
    const std::string message =
        "kymora: cannot write the standard output: No space left on device\n";
    // The size is asserted first because a shorter text would make the subtraction wrap around and
    // substr throw. Only the end is compared, since other lines may come before the message.
    ASSERT_GE(run.err.size(), message.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - message.size()), message);
  }
}

// An output file must be replaced completely or not at all. The test puts earlier files in place,
// then makes writing fail in two ways and looks for the old contents each time.
TEST(KymoraOutput, AFullOrReadOnlyDiskKeepsTheEarlierFiles) {
  test_fs::SmallFileSystem disk;
  const std::string csv = disk.Path("spikes.csv");
  const std::string demo = disk.Path("demo");
  std::filesystem::create_directories(demo);
  // The earlier files have to be written now, while the disk still has room and allows writing.
  host_test::WriteBytes(csv, "earlier rows\n");
  host_test::WriteBytes(demo + "/spikes.csv", "earlier demo rows\n");
  host_test::WriteBytes(demo + "/summary.txt", "earlier summary\n");
  // Runs a command with a single output file and one with several against the same obstacle. Both
  // must fail with the system's reason and leave what was there before.
  const auto refused = [&](const std::string& reason) {
    ProgramRun run = RunKymora("detect --channel 1 --csv '" + csv + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kymora: --csv: cannot write \"" + csv + "\": " + reason + "\n");
    EXPECT_EQ(ReadFile(csv), "earlier rows\n");
    run = RunKymora("demo --out '" + demo + "'");
    EXPECT_EQ(run.status, 1);
    // The demo puts the failed step in front of the option, "analysis: --out:", where detect names
    // just the option.
    const std::string message =
        "kymora: analysis: --out: cannot write \"" + demo + "/spikes.csv\": " + reason + "\n";
    ASSERT_GE(run.err.size(), message.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - message.size()), message);
    EXPECT_EQ(ReadFile(demo + "/spikes.csv"), "earlier demo rows\n");
    EXPECT_EQ(ReadFile(demo + "/summary.txt"), "earlier summary\n");
    // The list must be exact: a temporary file left behind, or an output of a later step, would
    // show up as a third entry.
    EXPECT_EQ(test_fs::FolderEntries(demo),
              (std::vector<std::string>{"spikes.csv", "summary.txt"}));
  };
  // Without a usable small file system the full-disk half is left out, but the read-only half
  // below still runs.
  if (disk.Usable()) {
    disk.Fill();
    SCOPED_TRACE("a full file system");
    refused("No space left on device");
    // The space is given back first, so that the next failure comes from the missing permission
    // and not from a disk that is still full.
    std::filesystem::remove(disk.Folder() / "filler");
  }
  disk.MakeReadOnly();
  {
    SCOPED_TRACE("a read-only folder");
    // Mode 0555 takes the write permission from the demo's folder; the CSV lies one level up, in
    // the folder that MakeReadOnly deals with.
    chmod(demo.c_str(), 0555);
    refused(disk.ReadOnlyReason());
    // Write permission has to return, or the files in the folder could not be deleted when the
    // test cleans up.
    chmod(demo.c_str(), 0755);
  }
  // The skip stands last because GTEST_SKIP returns from the test at once; placed earlier it would
  // drop the read-only half too.
  if (!disk.Usable()) GTEST_SKIP() << "the full file system: " << disk.SkipReason();
}

}  // namespace
