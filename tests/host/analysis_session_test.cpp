// The kymora program's analysis session in the test's own process, over the real module:
// Analyze goes through the router as NV_Analyze, a cancelled export writes nothing, and a saved
// analysis reopened again and again keeps one set of the module's calculated channels.
#include "host/cli/analysis_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "host/cli/module_session.h"
#include "host/framework/zeb_registry.h"
#include "host/kymo_file.h"
#include "host/recording/synthetic_recording.h"
#include "host/sqlite_database.h"
#include "platform/com/guid.h"
#include "sdk/zeb_ids.h"
#include "tests/host/recording_files.h"

namespace {

using kymora_cli::AnalysisSession;
using kymora_cli::DetectionChoice;

ComPtr<Kymora::RecordingDocument> Synthetic() {
  return Kymora::RecordingDocument::Make(
      std::move(Kymora::MakeSyntheticRecording({.records = 2, .recordSeconds = 1.0}).recording));
}

// The spikes of the channel's detector, as rows of tick, height and width.
std::vector<std::string> Rows(AnalysisSession& session, int channel) {
  std::vector<std::string> rows;
  session.ReadSpikes(channel, [&](const Kymora::DetectedSpike& spike) {
    rows.push_back(std::to_string(spike.record) + ":" + std::to_string(spike.event.tick) + " " +
                   Kymora::FormatNumber(spike.event.height.value_or(-1)) + " " +
                   Kymora::FormatNumber(spike.event.width.value_or(-1)));
  });
  return rows;
}

// What a reopened document shows of the module's calculations.
struct Calculations {
  std::vector<std::string> titles;  // of the live calculated channels, by index
  std::vector<std::string> links;   // "source channel -> calculation" of every marker link

  friend bool operator==(const Calculations&, const Calculations&) = default;
  friend void PrintTo(const Calculations& c, std::ostream* out) {
    *out << "titles {";
    for (const std::string& title : c.titles) *out << " \"" << title << "\"";
    *out << " } links {";
    for (const std::string& link : c.links) *out << " \"" << link << "\"";
    *out << " }";
  }
};

Calculations CalculationsOf(Kymora::RecordingDocument& document) {
  Calculations seen;
  Kymora::CalcEngine& engine = document.Engine();
  for (int calc = 0; calc < engine.CalculationCount(); ++calc)
    if (engine.IsCalculation(calc)) seen.titles.push_back(engine.CalculationName(calc));
  for (int channel = 0; channel < document.TheRecording().ChannelCount(); ++channel)
    for (const DisplayLinkRecord& link : document.Object().Data().DisplayLinks(channel))
      if (static_cast<uint32_t>(link.linkType) == FixedMessageId::kSpikeMarkerLink)
        seen.links.push_back(std::to_string(channel) + " -> " +
                             engine.CalculationName(static_cast<int>(link.target.index)));
  return seen;
}

class AnalysisSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(module_.Load(kymora_cli::kDefaultModule)); }

  kymora_cli::ModuleSession module_;
  host_test::TempFolder folder_;
};

TEST_F(AnalysisSessionTest, AnalyzeComesBackThroughTheRouterAsNvAnalyze) {
  AnalysisSession session(Synthetic());
  session.ApplySettings(DetectionChoice{});
  session.Analyze();
  const uint32_t family = uint32_t{zeb::ClassNumberOf(kymora_cli::kSpikeDocGuid)} << 16;
  const std::vector<zeb::RoutedMessage> routed = zeb::RoutedMessages();
  ASSERT_EQ(routed.size(), 1u);
  EXPECT_EQ(routed[0].message.id, family | 1) << "NV_Analyze";
  EXPECT_EQ(routed[0].handledBy, zeb::RouteStop::kOrigin);
  EXPECT_EQ(session.AnalysedChannel(), 1);
  EXPECT_FALSE(Rows(session, 1).empty());
}

TEST_F(AnalysisSessionTest, ACancelledExportWritesNothing) {
  AnalysisSession session(Synthetic());
  session.ApplySettings(DetectionChoice{});
  session.Analyze();
  const std::string nex = folder_.Path("spikes.nex");
  session.ExportNex("");  // the dialog is cancelled
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(nex).parent_path()));
  session.ExportNex(nex);
  EXPECT_TRUE(std::filesystem::is_regular_file(nex));
  // A failed export is the module's message, and leaves nothing behind.
  const std::string missing = folder_.Path("missing/spikes.nex");
  try {
    session.ExportNex(missing);
    ADD_FAILURE() << "the export into a missing folder succeeded";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(AnalysisSessionTest, TheSettingsDialogRefusesWhatItCannotTake) {
  AnalysisSession session(Synthetic());
  DetectionChoice choice;
  choice.total = 200.0;  // beyond the field's 100000 ms
  try {
    session.ApplySettings(choice);
    ADD_FAILURE() << "a total of 200 s was taken";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "the settings dialog refused the settings: Please enter a number from 0 to 100000.");
  }
}

// ReopenTwice(): saved, reopened, saved and reopened again, and once more: what each opening
// shows, with the detector's spikes of the channel.
void ExpectStableReopening(Kymora::RecordingDocument& first, const std::string& path,
                           int channel, const Calculations& expected) {
  Kymora::SaveKymoFile(first, path);
  std::vector<std::string> spikes;
  for (int opening = 1; opening <= 3; ++opening) {
    SCOPED_TRACE("opening " + std::to_string(opening));
    Kymora::KymoOpened opened = Kymora::OpenKymoFile(path);
    EXPECT_TRUE(opened.warnings.empty());
    AnalysisSession session(opened.document);
    EXPECT_EQ(CalculationsOf(session.Document()), expected);
    const std::vector<std::string> rows = Rows(session, channel);
    EXPECT_FALSE(rows.empty());
    if (opening == 1) spikes = rows;
    EXPECT_EQ(rows, spikes);
    Kymora::SaveKymoFile(session.Document(), path);
  }
}

TEST_F(AnalysisSessionTest, AReopenedAnalysisKeepsOneDetectorPerChannel) {
  // Channel 2 analysed: the dialog opened on channel 1 gave it settings, so once reopened it
  // has its detector too. Asking first, it gets the restored one, which then detects on
  // channel 1 and loses its marker link on channel 2; channel 2's new one has the link.
  AnalysisSession session(Synthetic());
  DetectionChoice choice;
  choice.channel = 2;
  choice.threshold = 0.5;
  session.ApplySettings(choice);
  session.Analyze();
  EXPECT_EQ(CalculationsOf(session.Document()),
            (Calculations{{"Calculation 1"}, {"1 -> Calculation 1"}}));
  ExpectStableReopening(session.Document(), folder_.Path("analysis.kymo"), 2,
                        Calculations{{"Calculation 1", "Calculation 2"}, {"1 -> Calculation 2"}});
}

TEST_F(AnalysisSessionTest, AReopenedAnalysisKeepsOneChannelPerUnit) {
  // Settings with a contour unit on channel 3 and a template unit on channel 6, channel 3
  // analysed over a selection (the settings stream fixture of the current version, whose
  // marker switch is off), in a recording of six channels.
  std::vector<Kymora::ChannelInfo> channels;
  for (int c = 1; c <= 6; ++c) channels.push_back({"ch" + std::to_string(c), "mV"});
  Kymora::Recording recording(channels);
  const Kymora::Recording synthetic =
      std::move(Kymora::MakeSyntheticRecording({.records = 4, .recordSeconds = 1.0}).recording);
  for (int r = 0; r < 4; ++r) {
    std::vector<std::vector<float>> samples(6, synthetic.CopySamples(0, r));
    recording.AddRecord(synthetic.Record(r), std::move(samples));
  }
  const std::string path = folder_.Path("units.kymo");
  {
    AnalysisSession empty(Kymora::RecordingDocument::Make(std::move(recording)));
    Kymora::SaveKymoFile(empty.Document(), path);
  }
  {
    Kymora::SqliteDatabase db(path, SQLITE_OPEN_READWRITE, "cannot open");
    Kymora::SqliteStatement row(db, "INSERT INTO module_streams (class_id, data) VALUES (?, ?)");
    const std::string stream = host_test::ReadBytes(std::string(NEUVANE_FIXTURES_DIR) +
                                                    "/settings_stream/v11.bin");
    row.Bind(1, std::string_view(FormatGuidNarrow(kymora_cli::kSpikeDocGuid)))
        .BindBlob(2, std::vector<uint8_t>(stream.begin(), stream.end()))
        .Run();
  }
  Kymora::KymoOpened opened = Kymora::OpenKymoFile(path);
  AnalysisSession session(opened.document);
  const Calculations expected{
      {"Calculation 1", "Calculation 2", "Neuvane (Wide)", "Neuvane (Sharp)"}, {}};
  EXPECT_EQ(CalculationsOf(session.Document()), expected);
  ExpectStableReopening(session.Document(), folder_.Path("again.kymo"), 3, expected);
}

}  // namespace
