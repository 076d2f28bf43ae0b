// `kymora analyze`, `open`, `sample` and their options, run as a person runs them: the spikes
// the module's analysis document finds are the brute-force detector's with their measurements,
// the NEX file reads back in an independent reader, a saved analysis reopens to the same
// tables, sampling gives what analysing gives, and Ctrl-C stops a long analysis.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/recording/recording_import.h"
#include "host/recording/synthetic_recording.h"
#include "tests/host/kymora_program.h"
#include "tests/host/recording_files.h"
#include "tests/host/spike_oracle.h"

namespace {

using host_test::BackgroundKymora;
using host_test::OracleSettings;
using host_test::ProgramRun;
using host_test::ReadFile;
using host_test::RunKymora;

// Wraps an argument for the shell, so folders and files with spaces in their names, such as "out
// 1", arrive as one word. The text is not escaped: it must hold no single quote itself.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// WriteProbeEdf(): an EDF+D file of one channel "probe" in mV at 2 kHz: data records at 0, 1
// and 4 s, so two records (4000 and 2000 ticks, the second starting at 4 s). Biphasic spikes of
// several heights stand on a small ripple, every 50 ticks, every fifth one pointing down.
std::string WriteProbeEdf(const host_test::TempFolder& folder) {
  const std::string path = folder.Path("probe.edf");
  // Three data records of 2000 samples each. The file is first written as one unbroken signal and
  // only then gets its gap.
  std::vector<double> samples(6000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.05 * std::sin(0.3 * static_cast<double>(i));
  // The extremes are 2.4 up and -1.2 down before scaling, so an upright spike also has a trough
  // half as deep as its peak. Runs with --polarity negative therefore have something to find at
  // upright spikes too.
  const double shape[] = {0.3, 1.5, 2.4, 1.0, -0.8, -1.2, -0.4};
  // Starts are 20, 70, 120 and so on to 5970, which makes 120 spikes. Each fills offsets 20 to 26
  // of its block of 50 ticks, so none straddles a data record boundary or the gap at tick 4000.
  for (size_t start = 20, k = 0; start + 7 < samples.size(); start += 50, ++k) {
    // The heights cycle through 0.6, 0.75, 0.9 and 1.05, so upright peaks are about 1.44, 1.8,
    // 2.16 and 2.52 mV, give or take the ripple of 0.05. All stay above the 1.2 mV threshold that
    // some cases set. Since 4 and 5 share no factor, spikes pointing down take every height as
    // well.
    const double scale = (k % 5 == 4 ? -1.0 : 1.0) * (0.6 + 0.15 * static_cast<double>(k % 4));
    for (size_t i = 0; i < 7; ++i) samples[start + i] += scale * shape[i];
  }
  // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and so do
  // not compile in a function that returns a string.
  EXPECT_TRUE(host_test::WriteEdf(path, EDFLIB_FILETYPE_EDFPLUS,
                                  {host_test::EdfSignal{"probe", "mV", 2000, samples}}));
  // Rewrites the file just written, so it has to follow WriteEdf. Data records 0 and 1 s adjoin;
  // the third moves from 2 s to 4 s, which starts a new record there.
  host_test::MakeDiscontinuous(path, {0, 1, 4});
  return path;
}

// Gives the oracle the same recording the program analyses: an empty path stands for the synthetic
// one, just as `analyze` without a recording argument does. The recording is moved out of the
// temporary before that temporary ends.
Kymora::Recording Load(const std::string& path) {
  return path.empty() ? std::move(Kymora::MakeSyntheticRecording().recording)
                      : Kymora::LoadRecording(path);
}

// One run of the program beside the same settings for the oracle. The option text and the
// OracleSettings are written by hand and must say the same thing; a value changed in one alone
// makes the comparison fail.
struct AnalyzeCase {
  const char* name;
  bool edf;
  std::string options;
  OracleSettings oracle;
};

std::vector<AnalyzeCase> AnalyzeCases() {
  // Left as constructed, so the case without options also checks that the program's defaults equal
  // those of OracleSettings.
  OracleSettings defaults;
  OracleSettings negative;
  negative.threshold = 0.3;
  negative.pretrigger = 0.0005;
  negative.total = 0.002;
  negative.negative = true;
  negative.biphasic = false;
  OracleSettings selection;
  // TickPosition holds the tick first and then the record counted from 0, while the command line
  // gives the record first and counts from 1: {30000, 0} is 1:30000 and {5000, 2} is 3:5000.
  selection.start = TickPosition{30000, 0};
  selection.end = TickPosition{5000, 2};
  OracleSettings edf;
  edf.threshold = 1.2;
  edf.biphasic = false;
  OracleSettings edfNegative;
  edfNegative.threshold = 0.5;
  edfNegative.negative = true;
  edfNegative.pretrigger = 0.002;
  edfNegative.total = 0.006;
  OracleSettings edfSelection;
  edfSelection.start = TickPosition{1000, 0};
  // Tick 2000 is the length of the second record, so this selection ends exactly at its end. Such
  // an end position is accepted, as the end itself is not part of the selection.
  edfSelection.end = TickPosition{2000, 1};
  return {
      {"the synthetic recording with the default settings", false, "", defaults},
      {"negative spikes measured monophasic", false,
       "--threshold 0.3 --pretrigger 0.0005 --total 0.002 --polarity negative --mode monophasic",
       negative},
      {"a selection across records", false, "--selection 1:30000-3:5000", selection},
      {"an EDF file, monophasic", true, "--threshold 1.2 --mode monophasic", edf},
      {"an EDF file, negative", true,
       "--threshold 0.5 --polarity negative --pretrigger 0.002 --total 0.006", edfNegative},
      {"a selection of an EDF file", true, "--selection 1:1000-2:2000", edfSelection},
  };
}

TEST(KymoraAnalyze, WritesTheSpikesOfTheBruteForceDetectorWithTheirMeasurements) {
  host_test::TempFolder folder;
  const std::string edf = WriteProbeEdf(folder);
  int index = 0;
  for (const AnalyzeCase& c : AnalyzeCases()) {
    SCOPED_TRACE(c.name);
    const std::string recording = c.edf ? edf : std::string();
    // A folder of its own for each case, so no case can pass on tables left by the one before. The
    // space in its name also puts the quoting to use.
    const std::string out = folder.Path("out " + std::to_string(++index));
    const ProgramRun run =
        RunKymora("analyze " + (c.edf ? Quote(edf) : std::string()) + " " + c.options +
                  " --out " + Quote(out));
    ASSERT_EQ(run.status, 0) << run.err;
    const Kymora::Recording source = Load(recording);
    const std::vector<host_test::OracleSpike> spikes =
        host_test::BruteForceSpikes(source, c.oracle);
    // Two empty tables would compare equal, so the oracle must have found a fair number of spikes
    // before the comparison means anything.
    ASSERT_GT(spikes.size(), 5u);
    EXPECT_EQ(ReadFile(out + "/spikes.csv"),
              host_test::OracleCsv(source, c.oracle.channel, spikes));

    // The summary is the result printed; its total counts every spike, all unassigned.
    const std::string summary = ReadFile(out + "/summary.txt");
    EXPECT_EQ(run.out, summary);
    std::istringstream lines(summary);
    std::string line;
    std::string total;
    // Keeps the last line that begins with " total"; rfind with position 0 is a test for a prefix,
    // here and in the checks below.
    while (std::getline(lines, line))
      if (line.rfind(" total", 0) == 0) total = line;
    std::ostringstream expected;
    // setw holds for the next value only and is therefore given twice. With 459 spikes the line is
    // " total", five spaces, 459, nine spaces, 459: the unassigned column equals the total because
    // no units were made.
    expected << " total" << std::setw(8) << spikes.size() << std::setw(12) << spikes.size();
    EXPECT_EQ(total, expected.str()) << summary;
    EXPECT_EQ(run.err.rfind("Analysing channel 1 ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("Wrote " + out + "/spikes.csv and " + out + "/summary.txt\n"),
              std::string::npos)
        << run.err;
  }
}

TEST(KymoraAnalyze, TheNexFileReadsBackInNeo) {
  // Tries the import with the same interpreter that runs the script later. GTEST_SKIP leaves the
  // test here, so a machine without neo reports a skip instead of a failure.
  if (std::system("/usr/bin/python3 -c 'import neo' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-neo is not installed (scripts/setup.sh installs it)";
  host_test::TempFolder folder;
  const std::string edf = WriteProbeEdf(folder);
  const std::string nex = folder.Path("probe.nex");
  const ProgramRun run = RunKymora("analyze " + Quote(edf) + " --out " +
                                   Quote(folder.Path("out")) + " --nex " + Quote(nex));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Exported " + nex + "\n"), std::string::npos) << run.err;

  const std::string listing = folder.Path("neo.txt");
  // Prints one line per event channel and one per spike train. Rescaling to seconds and printing
  // six decimals gives fixed text that can be compared whole; any neuron in the file would add a
  // line and fail the test.
  const std::string script =
      "import sys, neo\n"
      "block = neo.io.NeuroExplorerIO(filename=sys.argv[1]).read_block()\n"
      "for seg in block.segments:\n"
      "    for ev in seg.events:\n"
      "        print('event', ev.name, *['%.6f' % t for t in ev.times.rescale('s').magnitude])\n"
      "    for st in seg.spiketrains:\n"
      "        print('neuron', st.name, len(st))\n";
  host_test::WriteBytes(folder.Path("read.py"), script);
  // Standard error goes into the listing as well, so a Python traceback shows up in the failure
  // message.
  ASSERT_EQ(std::system(("/usr/bin/python3 " + Quote(folder.Path("read.py")) + " " + Quote(nex) +
                         " >" + Quote(listing) + " 2>&1")
                            .c_str()),
            0)
      << ReadFile(listing);
  // No units yet: no neurons, and the block starts of both records, which hold spikes.
  EXPECT_EQ(ReadFile(listing), "event Block start times 0.000000 4.000000\n");
}

TEST(KymoraAnalyze, ACancelledOrFailedExportIsReported) {
  host_test::TempFolder folder;
  const std::string out = folder.Path("out");
  // The folder "missing" is never made, so the export cannot create its file, while --out is a
  // path that works.
  const std::string nex = folder.Path("missing/probe.nex");
  const ProgramRun run = RunKymora("analyze --out " + Quote(out) + " --nex " + Quote(nex));
  EXPECT_EQ(run.status, 1);
  // The tables were written before; the export's own reason is the last line.
  EXPECT_TRUE(std::filesystem::is_regular_file(out + "/spikes.csv"));
  EXPECT_FALSE(std::filesystem::exists(nex));
  // Cuts out the last line. The search for a newline starts at the second last character to pass
  // over the closing one: for "a\nbc\n" it finds index 1 and yields "bc\n". With a single line
  // rfind gives npos, and npos + 1 is 0, so the whole text is taken.
  const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
  EXPECT_EQ(last.rfind("kymora: ", 0), 0u) << run.err;
  EXPECT_NE(last.find(nex), std::string::npos) << run.err;
}

TEST(KymoraOpen, ASavedAnalysisGivesTheSameTables) {
  host_test::TempFolder folder;
  const std::string edf = WriteProbeEdf(folder);
  const struct {
    const char* name;
    std::string arguments;
  } kCases[] = {
      {"the synthetic recording", "--threshold 0.3 --mode monophasic"},
      {"a selection of an EDF file", Quote(edf) + " --selection 1:500-2:1500 --polarity negative"},
  };
  int index = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The tag numbers the cases from 1, and the check after the loop opens "analysis 2.kymo" by
    // name. The EDF case must stay second, or that check would open a document whose recording is
    // not the removed file.
    const std::string tag = std::to_string(++index);
    const std::string first = folder.Path("first " + tag);
    const std::string again = folder.Path("again " + tag);
    const std::string kymo = folder.Path("analysis " + tag + ".kymo");
    ProgramRun run = RunKymora("analyze " + c.arguments + " --out " + Quote(first) + " --save " +
                               Quote(kymo));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Saved " + kymo + "\n"), std::string::npos) << run.err;
    // No analysis options are passed here, so equal tables show that threshold, mode, polarity and
    // selection came back out of the saved document.
    run = RunKymora("open " + Quote(kymo) + " --out " + Quote(again));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(again + "/spikes.csv"), ReadFile(first + "/spikes.csv"));
    EXPECT_EQ(ReadFile(again + "/summary.txt"), ReadFile(first + "/summary.txt"));
    EXPECT_EQ(run.out, ReadFile(first + "/summary.txt"));
  }

  // A file that is no document, and one whose recording is gone.
  host_test::WriteBytes(folder.Path("plain.kymo"), "not a database");
  ProgramRun run = RunKymora("open " + Quote(folder.Path("plain.kymo")));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("kymora: cannot open \"" + folder.Path("plain.kymo") + "\"", 0), 0u)
      << run.err;
  // Only after the loop, since analysing and reopening the second case both need this file. The
  // document itself stays intact; only the recording it refers to is gone.
  std::filesystem::remove(edf);
  run = RunKymora("open " + Quote(folder.Path("analysis 2.kymo")) + " --out " +
                  Quote(folder.Path("gone")));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is missing"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(folder.Path("gone/spikes.csv")));
}

// Uses the table `analyze` writes as the reference, which the first test checks against the
// oracle, and requires `sample` to produce the identical text whatever the chunk size.
TEST(KymoraSample, GivesRecordForRecordWhatAnalyzeGives) {
  host_test::TempFolder folder;
  const std::string edf = WriteProbeEdf(folder);
  const struct {
    std::string recording;
    std::string options;
    // Sizes chosen to cut the signal in different places: 7 and 1999 leave a remainder in both
    // 4000 and 2000 ticks, 1 is the smallest value allowed, and 1 << 20 (1048576) is larger than
    // either probe record.
    std::vector<int> chunks;
  } kCases[] = {
      {Quote(edf), "--mode monophasic --threshold 1.2", {1, 7, 1999, 1 << 20}},
      {"", "", {13, 1000, 1 << 20}},
      {"", "--polarity negative --threshold 0.3 --pretrigger 0.002 --total 0.003", {4096}},
  };
  for (const auto& c : kCases) {
    // Every case writes to this same folder, so the expected text is read into memory before the
    // next case replaces it.
    const std::string analysed = folder.Path("analysed");
    ProgramRun run = RunKymora("analyze " + c.recording + " " + c.options + " --out " +
                               Quote(analysed));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string expected = ReadFile(analysed + "/spikes.csv");
    // The header is one of the counted lines, so this asks for at least five spikes.
    ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 5);
    for (int chunk : c.chunks) {
      SCOPED_TRACE(c.recording + " " + c.options + " in chunks of " + std::to_string(chunk));
      // The first two cases share the folder for 1048576, so the second run has to replace the
      // first one's tables.
      const std::string sampled = folder.Path("sampled " + std::to_string(chunk));
      run = RunKymora("sample " + c.recording + " " + c.options + " --chunk " +
                      std::to_string(chunk) + " --out " + Quote(sampled));
      ASSERT_EQ(run.status, 0) << run.err;
      // record,tick,time,height,width,unit,colour,description: row for row.
      EXPECT_EQ(ReadFile(sampled + "/spikes.csv"), expected);
      // The summary is not compared with that of `analyze`, because it names its source
      // differently.
      EXPECT_NE(ReadFile(sampled + "/summary.txt").find("sampled from "), std::string::npos);
    }
  }
  // Online analysis of a selection is refused by the document, with its reason.
  const ProgramRun run = RunKymora("sample --chunk 100 --selection 1-2 --out " +
                                   Quote(folder.Path("refused")));
  // Status 1 marks a run that failed at work; malformed options end with 2, as the tests of
  // refusals below expect.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("kymora: sampling was refused"), std::string::npos) << run.err;
}

TEST(KymoraAnalyze, CtrlCEndsALongAnalysisWithOneLine) {
  host_test::TempFolder folder;
  // Five minutes at 20 kHz with a spike every 10 ms: long enough to be at work when the
  // signal comes.
  const std::string path = folder.Path("long.edf");
  // Six million samples at zero. With a spike every 200 samples there are 30000 of them to detect.
  std::vector<double> samples(20000 * 300, 0.0);
  for (size_t start = 100; start + 4 < samples.size(); start += 200)
    for (size_t i = 0; i < 4; ++i) samples[start + i] = 1.0 - 0.5 * static_cast<double>(i);
  ASSERT_TRUE(host_test::WriteEdf(path, EDFLIB_FILETYPE_EDFPLUS,
                                  {host_test::EdfSignal{"probe", "mV", 20000, samples}}));
  const std::string out = folder.Path("out");
  // The arguments go in as a list, one string each, so the path takes no quotes.
  BackgroundKymora program({"analyze", path, "--out", out});
  ASSERT_TRUE(program.Started());
  // Ctrl-C once the analysis is under way: from the status line on it only asks to stop.
  std::string line;
  // Ends at the status line or when there is nothing more to read. The assertion after it tells
  // the two apart, so the signal is not sent to a program that never got to its analysis.
  while (program.ReadLine(line) && line.rfind("Analysing ", 0) != 0) {
  }
  ASSERT_EQ(line.rfind("Analysing ", 0), 0u) << program.Err();
  program.Signal(SIGINT);
  EXPECT_EQ(program.Wait(), 1);
  // The whole error text is compared, status line included, so a second message or a "Wrote" line
  // would fail here.
  EXPECT_EQ(program.Err(), "Analysing channel 1 \"probe\" (mV) of " + path +
                               "\nkymora: cancelled by Ctrl-C\n");
  // A stopped analysis must not leave partial tables behind.
  EXPECT_FALSE(std::filesystem::exists(out + "/spikes.csv"));
}

// CsvFields(): the fields of a CSV line; a field in double quotes may hold commas and
// doubled quotes.
std::vector<std::string> CsvFields(const std::string& line) {
  // Starts with one empty field, so back() is valid from the first character and an empty line
  // yields one empty field.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Tested before the plain quote, which would otherwise take each half of a doubled quote for
    // an end and a start and lose the character. For x,"a ""b"", c" the result is two fields: x,
    // and a "b", c with its comma kept.
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The rows of a spikes.csv: width in ms, height and unit ("" when unassigned).
struct CsvSpike {
  double widthMs;
  double height;
  std::string unit;
  // "#808080" marks a spike without a unit; the spikes of a unit carry another colour.
  std::string colour;
  std::string description;
};
// Reads the columns record, tick, time, height, width, unit, colour and description. The width is
// in seconds there and is multiplied by 1000 to match the milliseconds of --contour. A number that
// cannot be read makes stod throw, which fails the test.
std::vector<CsvSpike> ReadSpikesCsv(const std::string& path) {
  std::istringstream lines(ReadFile(path));
  std::string line;
  std::getline(lines, line);  // the header
  std::vector<CsvSpike> spikes;
  while (std::getline(lines, line)) {
    const std::vector<std::string> fields = CsvFields(line);
    EXPECT_EQ(fields.size(), 8u) << line;
    // The expectation above does not stop the function, so a malformed row is left out before its
    // fields are indexed. The caller's check of the spike count then fails as well.
    if (fields.size() != 8) continue;
    spikes.push_back(
        {std::stod(fields[4]) * 1000.0, std::stod(fields[3]), fields[5], fields[6], fields[7]});
  }
  return spikes;
}

// Whether (x, y) lies inside the polygon, by the crossings of a ray to its right.
bool InsidePolygon(const std::vector<std::pair<double, double>>& polygon, double x, double y) {
  bool inside = false;
  // j trails i by one and begins at the last vertex, which includes the closing edge. For an empty
  // polygon the size wraps round, but the loop does not run and the answer is false.
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const auto [xi, yi] = polygon[i];
    const auto [xj, yj] = polygon[j];
    // An edge counts only if its ends lie on different sides of y, so horizontal edges drop out
    // and the division is never by zero. For (0.6, 1.25) in the tall contour both upright edges
    // span y; the one at 0.4 lies to the left, the one at 0.8 to the right. One crossing means
    // inside.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

TEST(KymoraAnalyze, ContourAndTemplateMakeTheUnitsInTheDiscriminatorInTheOrderGiven) {
  host_test::TempFolder folder;
  // Round the synthetic recording's tall spikes (about 1.25 V, 0.5 to 0.7 ms wide); spike 1 is
  // one of the low wide ones (0.61 V, 0.85 ms).
  using Polygon = std::vector<std::pair<double, double>>;
  // The option text and the polygon below it hold the same corners and must be changed together.
  const std::string tall = "0.4:1.0,0.8:1.0,0.8:1.5,0.4:1.5";
  const Polygon tallPolygon{{0.4, 1.0}, {0.8, 1.0}, {0.8, 1.5}, {0.4, 1.5}};
  const struct {
    const char* name;
    std::string options;
    Polygon polygon;
    // Units are numbered from 0 in the order the options were given, so the contour is "0" when it
    // comes first and "1" after a template.
    std::string contourUnit;
    std::string templateUnit;
  } kCases[] = {
      {"contour first", "--contour " + tall + " --template 1", tallPolygon, "0", "1"},
      {"template first", "--template 1 --contour " + tall, tallPolygon, "1", "0"},
      // Begun on the threshold line (0.2 V), where a press would take the line instead.
      {"from the threshold line", "--contour 0.3:0.2,1.3:0.2,1.3:0.9,0.3:0.9 --template 2",
       {{0.3, 0.2}, {1.3, 0.2}, {1.3, 0.9}, {0.3, 0.9}}, "0", "1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder.Path(c.name);
    const ProgramRun run = RunKymora("analyze " + c.options + " --out " + Quote(out));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<CsvSpike> spikes = ReadSpikesCsv(out + "/spikes.csv");
    // 459 is the number of spikes found at the default threshold. Had the contour that starts at
    // 0.2 V dragged the threshold line along, the count would differ.
    ASSERT_EQ(spikes.size(), 459u) << "the threshold stays where it was";
    size_t inside = 0;
    size_t matched = 0;
    for (size_t k = 0; k < spikes.size(); ++k) {
      const bool in = InsidePolygon(c.polygon, spikes[k].widthMs, spikes[k].height);
      inside += in;
      // Checks both directions at once: each spike inside the polygon has the contour's unit and
      // none outside does. This holds also where the template was made first.
      EXPECT_EQ(spikes[k].unit == c.contourUnit, in) << "spike " << k + 1;
      matched += spikes[k].unit == c.templateUnit;
      // The draw class names the row's spike and its unit, in the unit's colour.
      const std::string& text = spikes[k].description;
      const std::string number = ", Spike " + std::to_string(k + 1);
      EXPECT_NE(text.find(number), std::string::npos) << text;
      // A description must end with the spike's number, and with the unit after it if there is
      // one. The search above cannot tell ", Spike 1" from ", Spike 12"; the check of the ending
      // can.
      if (spikes[k].unit.empty()) {
        EXPECT_EQ(text.rfind(number), text.size() - number.size()) << text;
        EXPECT_EQ(spikes[k].colour, "#808080");
      } else {
        // The table counts units from 0 and the text from 1: unit "0" of the twelfth spike reads
        // ", Spike 12, Unit 1".
        const std::string unit = number + ", Unit " + std::to_string(std::stoi(spikes[k].unit) + 1);
        EXPECT_EQ(text.rfind(unit), text.size() - unit.size()) << text;
        EXPECT_NE(spikes[k].colour, "#808080");
      }
    }
    EXPECT_GT(inside, 50u);
    // A template matches at least its own spike, and others of its kind; a contour unit
    // comes first for a spike inside it.
    EXPECT_GT(matched, 1u);
    // Spike 1, at 0.85 ms and 0.61 V, lies inside the third contour and so belongs to the
    // contour's unit there. In the other two cases it lies outside and must match the template
    // made from itself.
    if (std::string(c.name) != "from the threshold line") {
      EXPECT_EQ(spikes[0].unit, c.templateUnit);
    }
    EXPECT_NE(run.out.find("unit 0  unit 1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("SpikeDet(ch1, 0.2, "), std::string::npos) << run.out;
  }

  // Once analysed: a point the scatter plot does not show, and a spike there is not, are
  // refused with what there is; nothing is written.
  const struct {
    std::string options;
    std::string message;
  } kRefused[] = {
      {"--contour 0.4:1.0,0.8:1.0,80:1.5",
       "kymora: --contour: the point 80:1.5 lies outside the scatter plot, which shows widths "},
      {"--template 5000", "kymora: --template: no spike 5000 (the analysis found 459)\n"},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.options);
    const ProgramRun run = RunKymora("analyze " + c.options + " --out " + Quote(folder.Path("no")));
    EXPECT_EQ(run.status, 2);
    // Searched for instead of compared whole, because the status line of the analysis has been
    // printed before this message.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder.Path("no")));
  }
}

// Some of these refusals need only the option text, others the recording: it has 2 channels, 3
// records and 120000 ticks in record 1. Both kinds must come before the status line, since the
// error output has to be exactly one line.
TEST(KymoraAnalyze, RefusesBadOptionsWithOneLine) {
  host_test::TempFolder folder;
  const std::string out = Quote(folder.Path("out"));
  const struct {
    std::string arguments;
    int status;
    std::string message;
  } kCases[] = {
      {"analyze --threshold x", 2, "kymora: --threshold: \"x\" is not a number"},
      {"analyze --channel 3", 2, "kymora: --channel: no channel 3 (the recording has 2)"},
      {"analyze --pretrigger 0.004", 2,
       "kymora: --pretrigger: 0.004 s is not below --total (0.004 s)"},
      {"analyze --total 101", 2, "kymora: --total: \"101\" is longer than 100 s"},
      {"analyze --polarity up", 2, "kymora: --polarity: \"up\" is neither positive nor negative"},
      {"analyze --selection 2:10", 2,
       "kymora: --selection: \"2:10\" is not of the form R:T-R:T"},
      {"analyze --selection 2:10-2:10", 2, "kymora: --selection: \"2:10-2:10\" holds no samples"},
      {"analyze --selection 1-4", 2, "kymora: --selection: no record 4 (the recording has 3)"},
      {"analyze --selection 1:0-1:200000", 2,
       "kymora: --selection: \"1:200000\" lies past the end of record 1 (120000 ticks)"},
      {"analyze --contour 1:2,3:4", 2, "kymora: --contour: \"1:2,3:4\" has fewer than three points"},
      {"analyze --contour 1:2,3,4:5", 2,
       "kymora: --contour: \"3\" in \"1:2,3,4:5\" is not of the form W:H"},
      {"analyze --contour 1:2,3:x,4:5", 2, "kymora: --contour: \"x\" is not a number"},
      {"analyze --template 0", 2, "kymora: --template: \"0\" is not a whole number of at least 1"},
      {"sample --chunk 0", 2, "kymora: --chunk: \"0\" is not a whole number of at least 1"},
      {"analyze --bin-width 0.05", 2, "kymora: --bin-width is given without --views"},
      {"analyze --views v --size 640", 2, "kymora: --size: \"640\" is not of the form WxH"},
      {"analyze --views v --size 0x480", 2,
       "kymora: --size: \"0\" is not a whole number of at least 1"},
      {"analyze --views v --paging pages", 2,
       "kymora: --paging: \"pages\" is none of none, blocks:N, duration:S and stimulus:N"},
      {"analyze --views v --paging blocks:", 2,
       "kymora: --paging: \"blocks:\" needs the blocks per page after \"blocks:\""},
      {"analyze --views v --statistics mean", 2,
       "kymora: --statistics: \"mean\" is none of all, none, mean-x, sd-x, sem-x, min-y, "
       "max-y, mean-y, sd-y"},
      {"analyze --views v --bin-width 1e-8", 2, "kymora: --bin-width: \"1e-8\" is below 1e-7"},
      {"sample", 2, "kymora: --chunk is required (see kymora --help)"},
      {"open", 2, "kymora: FILE is required (see kymora --help)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments);
    // Adding --out to each command means that the bare `sample` and `open` lack just the one
    // argument their message names.
    const ProgramRun run = RunKymora(c.arguments + " --out " + out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.message + "\n");
    EXPECT_EQ(run.out, "");
  }
  // Looked at once after the loop, as all cases name the same folder: a single one that created it
  // would be noticed.
  EXPECT_FALSE(std::filesystem::exists(folder.Path("out")));
}

// PngSize(): the width and height a PNG file's header gives.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png) {
  const auto word = [&](size_t at) {
    // The bytes are big-endian: 640 is stored as 0, 0, 2, 128, and 2 << 8 | 128 gives 640. Without
    // the cast to uint8_t a signed char of 128 would become negative and set all the higher bits.
    return uint32_t{static_cast<uint8_t>(png[at])} << 24 |
           uint32_t{static_cast<uint8_t>(png[at + 1])} << 16 |
           uint32_t{static_cast<uint8_t>(png[at + 2])} << 8 | static_cast<uint8_t>(png[at + 3]);
  };
  // In a PNG the signature takes 8 bytes and the first chunk's length and type 8 more, so width is
  // at 16 and height ends at 24. Anything shorter gives 0 by 0, which fails the comparison without
  // reading past the end.
  return png.size() < 24 ? std::pair<uint32_t, uint32_t>{0, 0} : std::pair{word(16), word(20)};
}

TEST(KymoraAnalyze, ViewsAreWrittenIntoTheirFolder) {
  host_test::TempFolder folder;
  const std::string views = folder.Path("views");
  const ProgramRun run = RunKymora("analyze --out " + Quote(folder.Path("out")) + " --views " +
                                   Quote(views) + " --size 640x360 --bin-width 0.05");
  ASSERT_EQ(run.status, 0) << run.err;
  // Without units the Amplitude Histogram has no pane: a picture only, nothing to copy or
  // print.
  const std::string png = ReadFile(views + "/amplitude.png");
  // The signature's first byte is not a letter; the name follows it.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(PngSize(png), (std::pair<uint32_t, uint32_t>{640, 360}));
  EXPECT_FALSE(std::filesystem::exists(views + "/amplitude.txt"));
  // Every one of the seven views is a picture; the Discriminator is copied and printed too,
  // its copy without text.
  EXPECT_EQ(PngSize(ReadFile(views + "/discriminator.png")),
            (std::pair<uint32_t, uint32_t>{640, 360}));
  EXPECT_FALSE(std::filesystem::exists(views + "/discriminator.txt"));
  // The list is compared in full and in order, so a further file or a changed order of views fails
  // here.
  EXPECT_NE(run.err.find("Wrote autocorrelation.png, crosscorrelation.png, discriminator.png, "
                         "discriminator.svg, discriminator.pdf, interval.png, amplitude.png, "
                         "ratemeter.png, psth.png into " + views + "\n"),
            std::string::npos)
      << run.err;

  const ProgramRun unknown =
      RunKymora("analyze --out " + Quote(folder.Path("out")) + " --views " + Quote(views) +
                " --view nosuchview");
  // The option is well formed and only the name is unknown, so the status is 1 and not the 2 of a
  // malformed option.
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("kymora: no view is named \"nosuchview\"\n"), std::string::npos)
      << unknown.err;
}

TEST(KymoraAnalyze, HelpExplainsEveryOption) {
  const struct {
    const char* command;
    std::vector<const char*> options;
  } kCases[] = {
      {"analyze",
       {"RECORDING", "--channel", "--threshold", "--pretrigger", "--total", "--polarity",
        "--mode", "--selection", "--out", "--nex", "--save", "--contour", "--template",
        "--unit-channel", "--export",
        "--module", "--views", "--view", "--size", "--bin-width", "--paging", "--statistics"}},
      {"sample",
       {"RECORDING", "--chunk", "--channel", "--threshold", "--pretrigger", "--total",
        "--polarity", "--mode", "--selection", "--out", "--nex", "--save", "--module",
        "--views"}},
      {"open", {"FILE", "--out", "--module"}},
      {"demo", {"--out", "--module"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    const ProgramRun run = RunKymora(std::string(c.command) + " --help");
    EXPECT_EQ(run.status, 0);
    for (const char* option : c.options) {
      // Each option's line carries a text of its own after the name.
      const size_t at = run.out.find(std::string("  ") + option);
      ASSERT_NE(at, std::string::npos) << option << "\n" << run.out;
      // If no newline follows, the length becomes very large and substr simply stops at the end of
      // the text.
      const std::string lineText = run.out.substr(at, run.out.find('\n', at) - at);
      // The line counts from its two leading spaces. For --out it must be longer than 25
      // characters, which leaves at least 19 for padding and explanation.
      EXPECT_GT(lineText.size(), std::string(option).size() + 20) << lineText;
    }
  }
  const ProgramRun run = RunKymora("--help");
  for (const char* command : {"analyze", "open", "sample", "demo", "detect"})
    EXPECT_NE(run.out.find(std::string("  ") + command), std::string::npos) << command;
}

}  // namespace
