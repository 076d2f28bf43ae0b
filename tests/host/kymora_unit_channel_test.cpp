// `kymora analyze --unit-channel UNIT --mode spikes|frequency --export FILE`, run as a person
// runs it over the synthetic recording with a contour unit made in the Discriminator
// (--contour): the spikes channel is 1 exactly at the unit's ticks of spikes.csv, the
// frequency channel 1 / the interval from that table within one raw step, its EDF read back
// by the host's import equals its CSV, a saved document rebuilds the channel, and what cannot
// be done is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/cli/module_session.h"
#include "host/computed_channel_export.h"
#include "host/kymo_file.h"
#include "host/recording/recording_import.h"
#include "host/sqlite_database.h"
#include "tests/host/kymora_program.h"
#include "tests/host/recording_files.h"

namespace {

using host_test::ProgramRun;
using host_test::RunKymora;

// Runs the analyze command on a synthetic recording and checks the channel it computes from one
// unit's spikes. The spike table written by the same command is the reference: UnitSpikes() reads
// it, and the tests derive from it what the exported channel should hold. Further tests open the
// saved document in this process, with the module loaded, to see the channel rebuilt or an unknown
// calculation preserved. The last one goes through option combinations that must be refused.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Around the synthetic recording's tallest spikes (about 1.25 to 1.3, 0.5 to 0.7 ms wide).
constexpr char kContour[] = "--contour 0.2:1.0,1.5:1.0,1.5:1.8,0.2:1.8";

// Splits at commas without regard to quotes. A file that cannot be opened gives no rows, which the
// callers' size checks or at() then turn into a failure.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) fields.push_back(cell);
    // getline() yields nothing after a final comma, so "a,b," would give two fields; this adds the
    // empty third and keeps column numbers steady.
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    rows.push_back(std::move(fields));
  }
  return rows;
}

// The first three columns of a spikes.csv row; record and tick together identify a row of the
// exported channel.
struct UnitSpike {
  int record;  // from 1
  int tick;
  double time;
};

// The spikes of unit 0 in spikes.csv.
std::vector<UnitSpike> UnitSpikes(const std::string& folder) {
  std::vector<UnitSpike> spikes;
  const auto rows = ReadCsv(folder + "/spikes.csv");
  // Starts at 1 to skip the header. Column 5 holds the unit, and at() throws on a row too short to
  // have it.
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i].at(5) == "0")
      spikes.push_back({std::stoi(rows[i][0]), std::stoi(rows[i][1]), std::stod(rows[i][2])});
  return spikes;
}

// The expected frequency at each row: 1 / the interval from the spike before, held.
std::vector<double> Frequencies(const std::vector<std::vector<std::string>>& channel,
                                const std::vector<UnitSpike>& spikes) {
  std::vector<double> expected;
  // Index of the first spike not yet passed. It only moves forward, so rows and spikes must both
  // be in order of record, then tick.
  size_t next = 0;
  double held = 0.0;
  int record = 0;
  for (size_t i = 1; i < channel.size(); ++i) {
    const int r = std::stoi(channel[i][0]);
    const int tick = std::stoi(channel[i][1]);
    // Nothing is held over from one record to the next: the value is 0 until the record's second
    // spike.
    if (r != record) {
      record = r;
      held = 0.0;
    }
    while (next < spikes.size() && (spikes[next].record < r ||
                                    (spikes[next].record == r && spikes[next].tick <= tick))) {
      // An interval needs two spikes in the same record. With spikes at ticks 100 and 300 and
      // 20000 ticks a second, the interval is 0.01 s, so rows before tick 300 expect 0 and those
      // from it on expect 100.
      if (spikes[next].record == r && next > 0 && spikes[next - 1].record == r)
        held = 1.0 / (spikes[next].time - spikes[next - 1].time);
      ++next;
    }
    // One value per data row, so expected[i - 1] belongs to channel[i].
    expected.push_back(held);
  }
  return expected;
}

class KymoraUnitChannel : public ::testing::Test {
 protected:
  // Analyze(): the run over the synthetic recording with the unit and the options; its
  // spikes.csv goes into the folder "out".
  ProgramRun Analyze(const std::string& options) {
    // The contour comes first in these runs, so there is a unit 0 for the options to refer to.
    return RunKymora(std::string("analyze ") + kContour + " " + options + " --out " +
                     Quote(folder.Path("out")));
  }
  std::string Path(const std::string& name) const { return folder.Path(name); }

  host_test::TempFolder folder;
};

TEST_F(KymoraUnitChannel, TheSpikesChannelIsOneExactlyAtTheUnitsSpikeTicks) {
  const ProgramRun run =
      Analyze("--unit-channel 0 --mode spikes --export " + Quote(Path("spikes.csv")));
  ASSERT_EQ(run.status, 0) << run.err;
  // Channels are numbered from 1 here and follow the recording's own two; the unit with index 0 is
  // shown as "Unit 1". The text is searched for because the program may print other lines too.
  EXPECT_NE(run.err.find("Made channel 3 \"Unit 1 spikes\" of unit 0\n"), std::string::npos)
      << run.err;
  const std::vector<UnitSpike> spikes = UnitSpikes(Path("out"));
  // Guards against a pass on an almost empty table.
  ASSERT_GT(spikes.size(), 50u);
  std::set<std::pair<int, int>> ticks;
  for (const UnitSpike& spike : spikes) ticks.insert({spike.record, spike.tick});

  const auto rows = ReadCsv(Path("spikes.csv"));
  ASSERT_EQ(rows.at(0), (std::vector<std::string>{"record", "tick", "time", "value"}));
  // The header and 3 records of 120000 ticks: 360001 rows.
  ASSERT_EQ(rows.size(), 1u + 3u * 120000u) << "a row per tick of every record";
  size_t ones = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::pair<int, int> at{std::stoi(rows[i][0]), std::stoi(rows[i][1])};
    const bool spike = ticks.count(at) > 0;
    // Compared as text, so a value such as 0.99998 from rounding to raw steps would fail.
    ASSERT_EQ(rows[i][3], spike ? "1" : "0") << "record " << at.first << " tick " << at.second;
    ones += spike;
  }
  // Catches what the row loop cannot: a spike whose tick has no row, or two spikes on one tick,
  // which the set merges into one.
  EXPECT_EQ(ones, spikes.size());
  // The time column is the spike table's.
  for (size_t i = 1; i < rows.size(); ++i) {
    if (std::stoi(rows[i][0]) != spikes[0].record || std::stoi(rows[i][1]) != spikes[0].tick)
      continue;
    EXPECT_DOUBLE_EQ(std::stod(rows[i][2]), spikes[0].time);
  }
}

TEST_F(KymoraUnitChannel, TheFrequencyChannelIsOneOverTheIntervalAndItsEdfReadsBackTheSame) {
  ProgramRun run =
      Analyze("--unit-channel 0 --mode frequency --export " + Quote(Path("frequency.csv")));
  ASSERT_EQ(run.status, 0) << run.err;
  // The option takes a list, in which frequency sets what the unit channel holds; the result must
  // still match the first run's.
  run = Analyze("--unit-channel 0 --mode biphasic,frequency --export " + Quote(Path("frequency.edf")));
  ASSERT_EQ(run.status, 0) << run.err;

  // Both runs write to the same "out" folder, so this one table serves as the reference for the
  // CSV and the EDF.
  const std::vector<UnitSpike> spikes = UnitSpikes(Path("out"));
  const auto rows = ReadCsv(Path("frequency.csv"));
  ASSERT_EQ(rows.size(), 1u + 3u * 120000u);
  const std::vector<double> expected = Frequencies(rows, spikes);
  // Its range is the channel's, from 0 to its highest value, in 64000 raw steps.
  const double highest = *std::max_element(expected.begin(), expected.end());
  // The step below is derived from this value; at 0 the tolerance would vanish and the comparison
  // would show nothing.
  ASSERT_GT(highest, 1.0);
  // A highest value of 320 Hz, for example, would give a tolerance of 0.005 Hz.
  const double step = highest / 64000.0;
  for (size_t i = 1; i < rows.size(); ++i)
    ASSERT_NEAR(std::stod(rows[i][3]), expected[i - 1], step) << "row " << i;

  // The EDF's records are the recording's, in its units, within one raw step of the CSV.
  const Kymora::Recording edf = Kymora::LoadRecording(Path("frequency.edf"));
  ASSERT_EQ(edf.ChannelCount(), 1);
  EXPECT_EQ(edf.Channel(0).name, "Unit 1 frequency");
  EXPECT_EQ(edf.Channel(0).UnitsText(), "Hz");
  ASSERT_EQ(edf.RecordCount(), 3);
  // Runs on through the CSV across the records, past the header; the inner loop advances it
  // together with tick, so at the start of a record it stands on that record's first row.
  size_t row = 1;
  for (int record = 0; record < edf.RecordCount(); ++record) {
    SCOPED_TRACE(record);
    // Must hold before the samples are compared, or row would drift away from the record it
    // belongs to.
    ASSERT_EQ(edf.Ticks(record), 120000);
    EXPECT_NEAR(edf.Record(record).startTime, std::stod(rows[row][2]), 1e-6);
    EXPECT_DOUBLE_EQ(edf.Record(record).secondsPerTick, 1.0 / 20000.0);
    const std::vector<float> samples = edf.CopySamples(0, record);
    for (size_t tick = 0; tick < samples.size(); ++tick, ++row)
      ASSERT_NEAR(samples[tick], std::stod(rows[row][3]), step) << "tick " << tick;
  }
}

TEST_F(KymoraUnitChannel, ASavedDocumentBuildsTheChannelAgain) {
  // Exporting and saving in one run makes the CSV a description of the very channel that the
  // document stores.
  const ProgramRun run = Analyze("--unit-channel 0 --mode frequency --export " +
                                 Quote(Path("frequency.csv")) + " --save " +
                                 Quote(Path("unit.kymo")));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto rows = ReadCsv(Path("frequency.csv"));

  // The module is loaded before the file is opened, since a calculation that belongs to no loaded
  // module is not rebuilt.
  kymora_cli::ModuleSession module;
  ASSERT_TRUE(module.Load(kymora_cli::kDefaultModule));
  {
    Kymora::KymoOpened opened = Kymora::OpenKymoFile(Path("unit.kymo"));
    EXPECT_TRUE(opened.warnings.empty());
    Kymora::RecordingDocument& document = *opened.document.Get();
    ASSERT_EQ(document.TheRecording().ChannelCount(), 3);
    // Index 2 is the channel that the program calls channel 3.
    Kymora::ComputedChannel channel = Kymora::ComputedChannel::Of(document, 2);
    EXPECT_EQ(channel.Expression(), "EventFrequency(\"Neuvane (Unit 1)\")");
    EXPECT_EQ(channel.Units(), "Hz");
    // Room for one whole record, refilled by each Read() below.
    std::vector<double> values(120000);
    size_t row = 1;
    for (int record = 0; record < channel.RecordCount(); ++record) {
      channel.Read(record, 0, values.size(), nullptr, values.data());
      for (const double value : values)
        ASSERT_EQ(Kymora::FormatComputedValue(value, channel.Format().scale), rows.at(row++)[3]);
    }
    // The order matters: module documents are closed first, the opened document goes at the end of
    // this block, and the module is shut down after that.
    document.CloseModuleDocuments();
  }
  module.Shutdown();
}

// The saved rows of the channel calculations: channel and class family, with the settings.
std::vector<std::string> CalculationRows(const std::string& path) {
  Kymora::SqliteDatabase db(path, SQLITE_OPEN_READONLY, "cannot open");
  Kymora::SqliteStatement rows(db, "SELECT channel, class_family, class_index, settings_family, "
                                   "settings_index, hex(settings) FROM channel_calculations");
  std::vector<std::string> result;
  while (rows.Step()) {
    std::string row;
    // Joins the six columns with spaces; the settings come as hex, so binary content can be
    // compared as text.
    for (int column = 0; column < 6; ++column) row += (column ? " " : "") + rows.Text(column);
    result.push_back(row);
  }
  return result;
}

TEST_F(KymoraUnitChannel, ACalculationNoLoadedModuleHasIsKeptAsItCame) {
  ASSERT_EQ(Analyze("--unit-channel 0 --mode frequency --save " + Quote(Path("unit.kymo"))).status, 0);
  {
    Kymora::SqliteDatabase db(Path("unit.kymo"), SQLITE_OPEN_READWRITE, "cannot open");
    // Puts in a class that the module loaded below does not have, leaving the settings alone.
    db.Exec("UPDATE channel_calculations SET class_family = '{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}'");
  }
  // Read after the change, so the copy saved later is held against the altered row.
  const std::vector<std::string> saved = CalculationRows(Path("unit.kymo"));
  ASSERT_EQ(saved.size(), 1u);

  kymora_cli::ModuleSession module;
  ASSERT_TRUE(module.Load(kymora_cli::kDefaultModule));
  {
    Kymora::KymoOpened opened = Kymora::OpenKymoFile(Path("unit.kymo"));
    EXPECT_EQ(opened.warnings,
              std::vector<std::string>{"the calculation of channel 3 belongs to no loaded module; "
                                       "it is kept"});
    // The calculation is kept as data, but no computed channel is built from it.
    EXPECT_TRUE(opened.document->Object().Container().ComputedChannels().empty());
    Kymora::SaveKymoFile(*opened.document.Get(), Path("again.kymo"));
    // Saving again must write back the same identifiers and settings, although nothing could
    // interpret them.
    EXPECT_EQ(CalculationRows(Path("again.kymo")), saved);
    opened.document->CloseModuleDocuments();
  }
  {
    Kymora::SqliteDatabase db(Path("unit.kymo"), SQLITE_OPEN_READWRITE, "cannot open");
    // The document has three channels, so 9 points at none; this fails the opening as a whole,
    // where an unknown class gave a warning.
    db.Exec("UPDATE channel_calculations SET channel = 9");
  }
  EXPECT_THROW(Kymora::OpenKymoFile(Path("unit.kymo")), Kymora::KymoError);
  module.Shutdown();
}

TEST_F(KymoraUnitChannel, WhatCannotBeDoneIsRefusedAndWritesNothing) {
  // Shared by the cases and not removed between them, so a file written by one would fail the
  // later ones as well.
  const std::string file = Path("channel.csv");
  // The field unit says whether the contour is passed, without which there is no unit to choose.
  // In the table, status 1 goes with refusals by the dialog and 2 with options that are wrong in
  // themselves.
  const struct {
    std::string options;
    bool unit;
    int status;
    std::string message;
  } kCases[] = {
      {"--unit-channel 0 --export " + Quote(file), false, 1,
       "kymora: the unit channel's dialog refused: No Neuvane Units have been added yet.\n"},
      {"--unit-channel 4 --export " + Quote(file), true, 1,
       "kymora: --unit-channel: the dialog lists no unit 4 (it lists Unit 1 (0))\n"},
      {"--unit-channel 0 --export " + Quote(Path("channel.txt")), true, 2,
       "kymora: --export: \"" + Path("channel.txt") + "\" is neither FILE.csv nor FILE.edf\n"},
      {"--export " + Quote(file), true, 2,
       "kymora: --export: give --unit-channel, the unit whose channel is written\n"},
      {"--mode frequency", true, 2,
       "kymora: --mode: frequency is what a unit channel holds: give --unit-channel\n"},
      {"--unit-channel 0 --mode spikes,frequency --export " + Quote(file), true, 2,
       "kymora: --mode: spikes and frequency are both given\n"},
      {"--unit-channel 0 --mode sideways --export " + Quote(file), true, 2,
       "kymora: --mode: \"sideways\" is neither monophasic nor biphasic (nor spikes nor "
       "frequency)\n"},
      {"--unit-channel one --export " + Quote(file), true, 2,
       "kymora: --unit-channel: \"one\" is not a whole number of at least 0\n"},
      {"--unit-channel 0", true, 2,
       "kymora: --unit-channel: nothing to write: give --export FILE.csv|FILE.edf or --save\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options);
    const ProgramRun run =
        RunKymora(std::string("analyze ") + (c.unit ? kContour : "") + " " + c.options +
                  " --out " + Quote(Path("out")));
    EXPECT_EQ(run.status, c.status);
    // Without this, a shorter error text would make the subtraction below wrap around and substr()
    // throw.
    ASSERT_GE(run.err.size(), c.message.size()) << run.err;
    // Compares the end alone, as the run may have printed other lines before it was refused.
    EXPECT_EQ(run.err.substr(run.err.size() - c.message.size()), c.message) << run.err;
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

}  // namespace
