// kymora analyze --datapad over the synthetic recording with a contour unit and every analysis
// view open: the table's rows as the host's data pad lists them, every statistic against
// NumPy's from the spike table of the same run (datapad_statistics.py), a file that cannot be
// written refused; and the table's text for values of every kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/data_pad_table.h"
#include "host/recording/synthetic_recording.h"
#include "tests/host/kymora_program.h"
#include "tests/host/recording_files.h"

namespace {

using host_test::ReadFile;
using host_test::RunKymora;

// Single quotes keep a path with spaces one word for the shell that popen starts below. Nothing
// inside is escaped, so the text must not hold a single quote itself.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Splits at newlines, then at tabs. The newline that ends the last line makes no extra row, so a
// table of a header and 80 lines gives exactly 81.
std::vector<std::vector<std::string>> Rows(const std::string& table) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string field;
    while (std::getline(cells, field, '\t')) fields.push_back(field);
    // getline yields no field after a trailing separator: "2\tx\t" would come back as two fields.
    // The empty one is put back here, so a row whose units are empty, like function 2's, still
    // counts six.
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    rows.push_back(fields);
  }
  return rows;
}

// The synthetic recording's tall spikes (about 1.25 mV, 0.5 to 0.7 ms wide): unit 0, "Unit 1".
constexpr char kTallUnit[] = "--contour 0.4:1.0,0.8:1.0,0.8:1.5,0.4:1.5";

// One run writes both files, the spike table and the pad, so the script can compute from the first
// what the second must say. The fixed columns are checked here, the values by the script.
TEST(KymoraDatapad, EveryStatisticIsWhatNumPyMakesOfTheSpikeTable) {
  host_test::TempFolder folder;
  const std::string out = folder.Path("out");
  const std::string pad = folder.Path("pad.tsv");
  // The spike detector is the Cross-correlation's reference: the reference events are the
  // spikes of the table.
  const host_test::ProgramRun run =
      RunKymora(std::string("analyze ") + kTallUnit + " --reference 'Calculation 1' --out " +
                Quote(out) + " --datapad " + Quote(pad));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Wrote the data pad (80 functions) into " + pad + "\n"),
            std::string::npos)
      << run.err;

  const std::vector<std::vector<std::string>> rows = Rows(ReadFile(pad));
  // An assertion, not an expectation, since the indexes below reach up to rows[80].
  ASSERT_EQ(rows.size(), 81u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"number", "group", "name", "short name", "value",
                                               "units"}));
  // The header is row 0, so function n stands in row n + 1.
  for (size_t n = 0; n < 80; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(rows[n + 1].size(), 6u);
    EXPECT_EQ(rows[n + 1][0], std::to_string(n));
    EXPECT_EQ(rows[n + 1][1], "Neuvane");
  }
  // A sample covering the three forms the units take (a lone space, nothing, " s") and short names
  // that differ from the name, as "Maximum at" does for function 12.
  const struct {
    size_t number;
    const char* name;
    const char* shortName;
    const char* units;
  } kRows[] = {
      {0, "Channel", "Channel", " "},
      {1, "Selected Unit", "Selected Unit", " "},
      {2, "AH: Bin Size", "AH: Bin Size", ""},
      {12, "AH: Bin with Maximum", "AH: Maximum at", ""},
      {13, "AH: Minimum", "AH: Minimum", " "},
      {19, "ISIH: Mean X", "ISIH: Mean X", " s"},
      {53, "RM: Bin with Minimum", "RM: Minimum at", " s"},
      {70, "CCH: Total Counts", "CCH: Total Counts", " "},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.number);
    EXPECT_EQ(rows[row.number + 1][2], row.name);
    EXPECT_EQ(rows[row.number + 1][3], row.shortName);
    EXPECT_EQ(rows[row.number + 1][5], row.units);
  }
  // Every view answered: the counts are there, also the Cross-correlation's.
  EXPECT_NE(rows[71][4], "0");

  const Kymora::Recording recording = Kymora::MakeSyntheticRecording().recording;
  const double dt = recording.Record(0).secondsPerTick;
  const int32_t ticks = recording.Ticks(0);
  // The script gets a single --record-ticks for the whole recording, which holds only if all
  // records are equally long.
  for (int r = 1; r < recording.RecordCount(); ++r) ASSERT_EQ(recording.Ticks(r), ticks);
  std::ostringstream command;
  // Seventeen significant digits bring a double back exactly when it is read; the stream's default
  // of six could shift the times the script computes.
  command.precision(17);
  command << "/usr/bin/python3 " << Quote(NEUVANE_SOURCE_DIR "/tests/host/datapad_statistics.py")
          << " " << Quote(out + "/spikes.csv") << " " << Quote(pad) << " --seconds-per-tick "
          << dt << " --record-ticks " << ticks
          << " --unit 0 --channel Electrode --unit-name 'Unit 1' 2>&1";
  // popen succeeds even if the script cannot run, since only the shell must start. A failure of
  // the script shows in pclose, and its error text arrives in the same pipe through 2>&1.
  FILE* script = popen(command.str().c_str(), "r");
  ASSERT_NE(script, nullptr);
  std::string said;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, script)) said.append(buffer, n);
  EXPECT_EQ(pclose(script), 0) << said;
  // The exit status alone would not tell how many values were compared, so the count is checked
  // too.
  EXPECT_NE(said.find("80 of 80 values as NumPy has them"), std::string::npos) << said;
}

// The two refusals differ in status: 1 when the work fails on a sound command line, 2 when the
// options do not fit together.
TEST(KymoraDatapad, AFileThatCannotBeWrittenIsRefusedAndTheSourcesNeedAView) {
  host_test::TempFolder folder;
  const std::string out = folder.Path("out");
  const host_test::ProgramRun run = RunKymora("analyze --out " + Quote(out) + " --datapad " +
                                              Quote(folder.Path("missing/pad.tsv")));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("kymora: --datapad: "), std::string::npos) << run.err;
  // The parent folder must not be created on the way to the refusal.
  EXPECT_FALSE(std::filesystem::exists(folder.Path("missing")));

  const host_test::ProgramRun alone =
      RunKymora("analyze --out " + Quote(out) + " --reference 'Calculation 1'");
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.err.find("kymora: --reference is given without --views or --datapad\n"),
            std::string::npos)
      << alone.err;
  const host_test::ProgramRun help = RunKymora("analyze --help");
  EXPECT_NE(help.out.find("--datapad FILE.tsv"), std::string::npos) << help.out;
}

TEST(DataPadTable, WritesEveryKindOfValue) {
  using Cell = Kymora::DataPadService::Cell;
  using Kind = Kymora::DataPadService::CellValue::Kind;
  // All cells share group, short name and units, so the expected rows differ just in number, value
  // and the one name changed below.
  const auto cell = [](int32_t number, Kind kind, double real, int32_t integer,
                       std::u16string text, HRESULT result = S_OK) {
    Cell c;
    c.number = number;
    c.group = u"Neuvane";
    c.name = u"name";
    c.shortName = u"short";
    c.units = u" s";
    c.value.kind = kind;
    c.value.real = real;
    c.value.integer = integer;
    c.value.text = std::move(text);
    c.result = result;
    return c;
  };
  // Reals are expected as the shortest text that reads back the same: 0.1 stays "0.1", a third
  // needs sixteen digits. Cell 7 holds 2.0 but a failed result, so its value must stay empty.
  std::vector<Cell> cells = {
      cell(0, Kind::kReal, 0.1, 0, u""),
      cell(1, Kind::kReal, 1.0 / 3.0, 0, u""),
      cell(2, Kind::kReal, -2.5e-300, 0, u""),
      cell(3, Kind::kInteger, 0.0, -42, u""),
      cell(4, Kind::kText, 0.0, 0, u"a\tb\nc \u00e9"),
      cell(5, Kind::kText, 0.0, 0, u""),
      cell(6, Kind::kNone, 0.0, 0, u""),
      cell(7, Kind::kReal, 2.0, 0, u"", E_ABORT),
      cell(8, Kind::kOther, 0.0, 0, u""),
  };
  // A tab in a name would add a column, and a newline in a value would add a row; both must come
  // out as spaces.
  cells[4].name = u"tab\there";
  // An empty value keeps the tabs on both sides, so each row has six columns whatever its kind.
  // The accented letter of cell 4 leaves as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(Kymora::DataPadTableText(cells),
            "number\tgroup\tname\tshort name\tvalue\tunits\n"
            "0\tNeuvane\tname\tshort\t0.1\t s\n"
            "1\tNeuvane\tname\tshort\t0.3333333333333333\t s\n"
            "2\tNeuvane\tname\tshort\t-2.5e-300\t s\n"
            "3\tNeuvane\tname\tshort\t-42\t s\n"
            "4\tNeuvane\ttab here\tshort\ta b c \xC3\xA9\t s\n"
            "5\tNeuvane\tname\tshort\t\t s\n"
            "6\tNeuvane\tname\tshort\t\t s\n"
            "7\tNeuvane\tname\tshort\t\t s\n"
            "8\tNeuvane\tname\tshort\t\t s\n");
}

}  // namespace
