// The document settings stream (analysis/settings_stream.h) and the document's persist object
// (analysis/persist_stream_settings.h) over the real host: the bytes a new document writes,
// every field back, the streams of versions 0 to 12 as an independent writer made them
// (tests/analysis/settings_stream_fixtures.py), damaged and cut streams, failing streams on
// save, and the persist object's other slots.
#include "analysis/settings_stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/persist_stream_settings.h"
#include "foundation/log_sink.h"
#include "foundation/storage_stream.h"
#include "foundation/xqmk.h"
#include "platform/com/library.h"
#include "platform/com/stream.h"
#include "platform/win32/message_box.h"
#include "resources/module_strings.h"
#include "tests/analysis/spike_doc_fixture.h"
#include "tests/analysis/stream_bytes.h"

namespace {

using Neuvane::AnalysisSettings;
using Neuvane::DetectionSettingsRecord;
using Neuvane::SpikeDoc;
using Neuvane::SpikeUnit;
using neuvane_test::AppendF64;
using neuvane_test::AppendI32;
using neuvane_test::Bytes;

// Without arguments this is an empty, healthy stream to save into. A test passes bytes to load
// from, or faults to make chosen operations of the stream fail.
ComPtr<IStream> Memory(Bytes bytes = {}, platform::MemoryStreamFaults faults = {}) {
  return ComPtr<IStream>::Adopt(platform::CreateMemoryStream(std::move(bytes), faults));
}

// The settings version follows these four bytes as an int32, so 8 bytes is the shortest stream
// with a header that names a version.
Bytes Header() { return {0xAA, 0xAA, 0x15, 0x55}; }

// Doubles are compared exactly on purpose: they are stored as eight binary bytes and must come
// back unchanged, without any rounding. A field added to the record has to be added here too, or
// the round trip and the version tests would not notice its loss.
void ExpectSameRecord(const DetectionSettingsRecord& a, const DetectionSettingsRecord& b) {
  EXPECT_EQ(a.channel, b.channel);
  EXPECT_EQ(a.dataSourceIsSelection, b.dataSourceIsSelection);
  EXPECT_EQ(a.threshold, b.threshold);
  EXPECT_EQ(a.pretriggerTime, b.pretriggerTime);
  EXPECT_EQ(a.totalTime, b.totalTime);
  EXPECT_EQ(a.polarity, b.polarity);
  EXPECT_EQ(a.analysed, b.analysed);
  EXPECT_EQ(a.rangeStart, b.rangeStart);
  EXPECT_EQ(a.rangeEnd, b.rangeEnd);
  EXPECT_EQ(a.measurementMode, b.measurementMode);
  EXPECT_EQ(a.spareFlag, b.spareFlag);
  EXPECT_EQ(a.spareValue, b.spareValue);
  EXPECT_EQ(a.fitTolerance, b.fitTolerance);
  EXPECT_EQ(a.stimulusSource, b.stimulusSource);
  EXPECT_EQ(a.referenceSource, b.referenceSource);
}

// Both kinds of unit go through the same list, so the fields that belong to the other kind are
// compared as well and must have kept their defaults.
void ExpectSameUnit(const SpikeUnit& a, const SpikeUnit& b) {
  EXPECT_EQ(a.GetType(), b.GetType());
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.channel, b.channel);
  EXPECT_EQ(a.colour, b.colour);
  EXPECT_EQ(a.referencePosition, b.referencePosition);
  EXPECT_EQ(a.tolerance, b.tolerance);
  EXPECT_EQ(a.contourX, b.contourX);
  EXPECT_EQ(a.contourY, b.contourY);
}

// Save and Load go through the document's persist object, as the host would. Load adds to whatever
// the document already holds, so a test that needs a clean start calls Reopen first.
class SettingsStreamOverHost : public neuvane_test::SpikeDocOverHost {
 protected:
  void SetUp() override {
    SpikeDocOverHost::SetUp();
    // The analysis code is linked into this program: its texts are the program's.
    RegisterModuleStrings(GetModuleHandleW(nullptr));
    platform::ClearMessageBoxRecords();
    // The sink is process-wide. It swallows what the code under test logs, and TearDown has to put
    // the default back so that later tests in the same process log normally.
    QMK::SetLogSinkForTesting([](std::string_view) {});
  }
  void TearDown() override {
    QMK::SetLogSinkForTesting(nullptr);
    SpikeDocOverHost::TearDown();
  }

  // Reopen(): a new recording with a new analysis document.
  void Reopen() {
    Open(std::move(Kymora::MakeSyntheticRecording({.records = 2, .recordSeconds = 1.0}).recording));
  }
  // TRUE asks the persist object to clear the modified flag, so calling this changes the
  // document's dirty state as well as returning the bytes.
  Bytes Save() {
    ComPtr<IStream> stream = Memory();
    EXPECT_EQ(doc->settingsPersist.Save(stream.Get(), TRUE), S_OK);
    return platform::MemoryStreamBytes(stream.Get());
  }
  // The result is returned unchecked, because the tests of damaged streams expect particular
  // errors.
  HRESULT Load(const Bytes& bytes) {
    ComPtr<IStream> stream = Memory(bytes);
    return doc->settingsPersist.Load(stream.Get());
  }

  // Fill(): every field of the stream away from its default.
  void Fill() {
    // The values are chosen so that a mix-up of fields shows: no two display ranges are alike, and
    // the current channel, 3, is one that has no record of its own.
    AnalysisSettings& s = *doc->settings;
    s.showSpikeMarkers = false;
    s.analyzeWhileSampling = true;
    s.currentChannel = 3;
    DetectionSettingsRecord& a = doc->RecordOf(1);
    a.dataSourceIsSelection = true;
    a.threshold = -0.03125;
    a.pretriggerTime = 0.00125;
    a.totalTime = 0.0075;
    a.polarity = 1;
    a.analysed = true;
    a.rangeStart = {17, 1};
    // The largest tick goes through, so no arithmetic on the position may happen on the way.
    a.rangeEnd = {INT32_MAX, 2};
    a.measurementMode = 0;
    a.spareFlag = true;
    a.spareValue = -2.5;
    // This is far below the range of a float, so it survives only if the full double is written.
    a.fitTolerance = 1e-300;
    // The second special character does not fit in one byte, so a narrow or Latin-1 form of the
    // string would lose it.
    a.stimulusSource = u"Stim \u00e9\u4e2d";
    a.referenceSource = u"Ref";
    DetectionSettingsRecord& b = doc->RecordOf(4);
    // The other name stays empty, so one record holds an empty string next to a filled one and
    // their order in the stream matters.
    b.stimulusSource = u"Only stimulus";
    s.scatterWidthMin = 0.25;
    s.scatterWidthMax = 7.5;
    s.scatterHeightMin = -3.0;
    s.scatterHeightMax = 4.0;
    s.waveformTimeMin = -0.5;
    s.waveformTimeMax = 2.5;
    s.waveformAmplitudeMin = -8.0;
    s.waveformAmplitudeMax = 9.0;
    doc->spikeData->AddContourUnit(1, {0.1, 2.0, 3.5}, {0.0, 1.0, 0.5});
    const int32_t templ = doc->spikeData->AddTemplateUnit(1, {400, 1});
    // A failed assertion leaves only Fill, not the test that called it; the test then goes on with
    // a partly filled document and is already marked as failed.
    ASSERT_GE(templ, 0);
    doc->spikeData->UpdateUnit(templ, u"Tall \u00fc", 0x00ABCDEF, 0.125);
    // One assignment names an existing unit and the other has -1 in both places, so negative
    // values have to survive as well.
    doc->spikeData->SetManualAssignment(1, {1000, 0}, templ, 12);
    doc->spikeData->SetManualAssignment(4, {20, 1}, -1, -1);
    doc->dataPadUnit = templ;
  }
};

// A new document's stream, field by field.
TEST_F(SettingsStreamOverHost, ANewDocumentWritesTheDefaultListing) {
  // The expected bytes are put together by hand and not with the writer, so a change that alters
  // writer and reader alike still fails here.
  Bytes expected = Header();  // stream format 21: strings in the UTF-16 form
  AppendI32(expected, 11);    // the settings version our writer writes
  AppendI32(expected, 1);     // showSpikeMarkers: on by default; bools go as int32
  AppendI32(expected, 0);     // analyzeWhileSampling: off
  AppendI32(expected, 0);     // currentChannel
  AppendI32(expected, 0);     // no detection records: nothing touched a channel yet
  // The display ranges: scatter width min, max, height min, max; waveform time min, max,
  // amplitude min, max.
  for (double range : {0.0, 10.0, 0.0, 1.0, -1.0, 1.0, -1.0, 1.0}) AppendF64(expected, range);
  AppendI32(expected, 0);   // no units
  AppendI32(expected, 0);   // no manual assignments
  AppendI32(expected, -1);  // no selected unit
  const Bytes saved = Save();
  // 4 bytes of header, 4 of version, 4 * 4 for the flags, channel and record count, 8 * 8 for the
  // ranges and 3 * 4 at the end make 100 bytes.
  EXPECT_EQ(saved, expected);
  // The start is spelled out once more without the helpers: 11 appears as 0B 00 00 00, which pins
  // the byte order independently of AppendI32.
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 8),
            (Bytes{0xAA, 0xAA, 0x15, 0x55, 0x0B, 0x00, 0x00, 0x00}));
}

// Everything is copied out by value before Reopen, which replaces the document and with it the
// settings, the units and the assignments.
TEST_F(SettingsStreamOverHost, EveryFieldComesBack) {
  Fill();
  const AnalysisSettings before = *doc->settings;
  std::vector<SpikeUnit> units;
  for (const auto& unit : doc->spikeData->Units()) units.push_back(*unit);
  const std::vector<Neuvane::ManualAssignment> assignments = doc->spikeData->ManualAssignmentList();
  const int32_t selected = doc->dataPadUnit;
  // Without this the document might already be clean, and the check after Save would prove
  // nothing.
  doc->SetModified(true);
  const Bytes saved = Save();
  EXPECT_EQ(doc->settingsPersist.IsDirty(), S_FALSE) << "saved with clearDirty";

  Reopen();
  ASSERT_EQ(Load(saved), S_OK);
  const AnalysisSettings& after = *doc->settings;
  EXPECT_TRUE(doc->settingsPersist.loaded);
  EXPECT_TRUE(doc->restorePending);
  EXPECT_TRUE(after.displayRangesStored);
  EXPECT_EQ(after.showSpikeMarkers, before.showSpikeMarkers);
  EXPECT_EQ(after.analyzeWhileSampling, before.analyzeWhileSampling);
  EXPECT_EQ(after.currentChannel, before.currentChannel);
  // The loop below looks only at the channels that were saved, so the count is what catches an
  // extra record.
  ASSERT_EQ(after.channelSettings.size(), 2u);
  for (const auto& [channel, record] : before.channelSettings) {
    SCOPED_TRACE(channel);
    ExpectSameRecord(after.channelSettings.at(channel), record);
  }
  EXPECT_EQ(after.scatterWidthMin, before.scatterWidthMin);
  EXPECT_EQ(after.scatterWidthMax, before.scatterWidthMax);
  EXPECT_EQ(after.scatterHeightMin, before.scatterHeightMin);
  EXPECT_EQ(after.scatterHeightMax, before.scatterHeightMax);
  EXPECT_EQ(after.waveformTimeMin, before.waveformTimeMin);
  EXPECT_EQ(after.waveformTimeMax, before.waveformTimeMax);
  EXPECT_EQ(after.waveformAmplitudeMin, before.waveformAmplitudeMin);
  EXPECT_EQ(after.waveformAmplitudeMax, before.waveformAmplitudeMax);
  // Units wait to be re-created once the host has loaded the recording.
  ASSERT_EQ(doc->spikeData->PendingUnits().size(), units.size());
  for (size_t i = 0; i < units.size(); ++i) ExpectSameUnit(doc->spikeData->PendingUnits()[i], units[i]);
  EXPECT_EQ(doc->spikeData->ManualAssignmentList(), assignments);
  EXPECT_EQ(doc->dataPadUnit, selected);

  // Saved again before the analysis was restored, nothing is lost: the same bytes.
  EXPECT_EQ(Save(), saved);
}

// The fixtures' fields, as tests/analysis/settings_stream_fixtures.py writes them.
DetectionSettingsRecord FixtureRecord(int index, int version) {
  // Fields that a version did not hold yet keep their defaults: polarity arrives with version 7,
  // the stimulus name with 8 and the reference name with 9. For version 8, for example, the first
  // record has polarity 1 and a stimulus name, but an empty reference name. The values must be
  // kept equal to those in the script that writes the fixtures.
  DetectionSettingsRecord r;
  if (index == 0) {
    r.channel = 2;
    r.dataSourceIsSelection = true;
    r.threshold = 0.35;
    r.pretriggerTime = 0.0015;
    r.totalTime = 0.005;
    r.analysed = true;
    r.rangeStart = {200, 1};
    r.rangeEnd = {9000, 3};
    r.measurementMode = 0;
    if (version >= 7) r.polarity = 1;
    r.spareFlag = true;
    r.spareValue = 42.5;
    r.fitTolerance = 0.07;
    if (version >= 9) r.referenceSource = u"Stim ref";
    if (version >= 8) r.stimulusSource = u"Trigger \u00b5";
  } else {
    r.channel = 5;
    r.threshold = -0.1;
    r.pretriggerTime = 0.0005;
    r.totalTime = 0.0025;
    r.measurementMode = 1;
    r.spareValue = 100.0;
    r.fitTolerance = 0.2;
    if (version >= 8) r.stimulusSource = u"Marker";
  }
  return r;
}

// There is no version parameter because versions 3 to 11 all give the same two units: one contour
// unit on channel 2 and one template unit on channel 5.
std::vector<SpikeUnit> FixtureUnits() {
  SpikeUnit wide;
  wide.type = Neuvane::kContourUnit;
  wide.id = 0;
  wide.name = u"Wide";
  wide.channel = 2;
  wide.colour = 0x112233;
  wide.contourX = {0.1, 0.5, 0.9};
  wide.contourY = {0.2, 0.8, 0.2};
  SpikeUnit sharp;
  sharp.type = Neuvane::kTemplateUnit;
  sharp.id = 1;
  sharp.name = u"Sharp";
  sharp.channel = 5;
  sharp.colour = 0x445566;
  sharp.referencePosition = {1234, 1};
  sharp.tolerance = 0.05;
  return {wide, sharp};
}

Bytes ReadFixture(const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(NEUVANE_FIXTURES_DIR) / "settings_stream" / name;
  // Binary mode is required: in text mode Windows would turn 0D 0A into 0A and could stop at a 1A
  // byte.
  std::ifstream in(path, std::ios::binary);
  // A missing file gives empty bytes, and an empty stream loads with S_OK. This check is what
  // tells a lost fixture from a faulty reader.
  EXPECT_TRUE(in) << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(SettingsStreamOverHost, EveryVersionLoadsWhatItHolds) {
  struct Case {
    const char* file;
    int version;
  };
  // The headerless file holds version 11 without the leading header bytes and must load exactly
  // like v11.bin.
  const Case kCases[] = {
      {"v00.bin", 0},  {"v01.bin", 1},  {"v02.bin", 2},  {"v03.bin", 3},
      {"v04.bin", 4},  {"v05.bin", 5},  {"v06.bin", 6},  {"v07.bin", 7},
      {"v08.bin", 8},  {"v09.bin", 9},  {"v10.bin", 10}, {"v11.bin", 11},
      {"v12.bin", 12}, {"headerless_v11.bin", 11},
  };
  const AnalysisSettings defaults;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    // Loading keeps records that are already there, so without a new document each case would see
    // those of the one before.
    Reopen();
    platform::ClearMessageBoxRecords();
    const Bytes bytes = ReadFixture(c.file);
    // The stream is made here and not through Load, because the test asks for its position
    // afterwards.
    ComPtr<IStream> stream = Memory(bytes);
    ASSERT_EQ(doc->settingsPersist.Load(stream.Get()), S_OK);
    EXPECT_TRUE(doc->settingsPersist.loaded);
    const AnalysisSettings& s = *doc->settings;
    const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();

    // Three outcomes are told apart: versions 0 to 2 change nothing and say nothing, 12 changes
    // nothing but shows a message, and 3 to 11 are applied. All of them answer S_OK.
    if (c.version < 3 || c.version > 11) {
      // Versions 0 to 2 are read to their end and change nothing; a later version is not read.
      EXPECT_EQ(s.showSpikeMarkers, defaults.showSpikeMarkers);
      EXPECT_EQ(s.currentChannel, defaults.currentChannel);
      EXPECT_TRUE(s.channelSettings.empty());
      EXPECT_TRUE(doc->spikeData->PendingUnits().empty());
      EXPECT_TRUE(doc->spikeData->ManualAssignmentList().empty());
      EXPECT_EQ(doc->dataPadUnit, -1);
      EXPECT_FALSE(doc->restorePending);
      if (c.version < 3) {
        EXPECT_TRUE(boxes.empty());
        ULARGE_INTEGER at{};
        // Moving by zero from the current place only reports the position.
        ASSERT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &at), S_OK);
        EXPECT_EQ(at.QuadPart, bytes.size()) << "the body is read to its end";
      } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  u"The Neuvane settings could not be loaded.\nThey are from a later version of "
                  u"Neuvane.\nThe default settings for this version will be used.");
        EXPECT_EQ(boxes[0].caption, u"Neuvane");
        EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(boxes[0].owner, nullptr) << "no application, no main window";
      }
      continue;
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(doc->restorePending);
    EXPECT_FALSE(s.showSpikeMarkers);
    // Version 3 has no such flag and leaves it off; the fixtures from version 4 on have it on.
    EXPECT_EQ(s.analyzeWhileSampling, c.version >= 4);
    EXPECT_EQ(s.currentChannel, 2);
    ASSERT_EQ(s.channelSettings.size(), 2u);
    ExpectSameRecord(s.channelSettings.at(2), FixtureRecord(0, c.version));
    ExpectSameRecord(s.channelSettings.at(5), FixtureRecord(1, c.version));
    // Before version 11 there are no ranges in the stream, so the defaults have to stay in place
    // and the flag has to say that they were not loaded.
    EXPECT_EQ(s.displayRangesStored, c.version >= 11);
    const double ranges[8] = {s.scatterWidthMin, s.scatterWidthMax, s.scatterHeightMin,
                              s.scatterHeightMax, s.waveformTimeMin, s.waveformTimeMax,
                              s.waveformAmplitudeMin, s.waveformAmplitudeMax};
    const std::vector<double> expectedRanges =
        c.version >= 11 ? std::vector<double>{0.5, 12.0, -0.25, 2.0, -1.5, 3.0, -0.75, 0.8}
                        : std::vector<double>{0.0, 10.0, 0.0, 1.0, -1.0, 1.0, -1.0, 1.0};
    EXPECT_EQ(std::vector<double>(std::begin(ranges), std::end(ranges)), expectedRanges);
    const std::vector<SpikeUnit> units = FixtureUnits();
    ASSERT_EQ(doc->spikeData->PendingUnits().size(), units.size());
    for (size_t i = 0; i < units.size(); ++i) ExpectSameUnit(doc->spikeData->PendingUnits()[i], units[i]);
    // The order of the list counts too, and the -1 entries must come back as they were written.
    EXPECT_EQ(doc->spikeData->ManualAssignmentList(),
              (std::vector<Neuvane::ManualAssignment>{{1, 1, 1300, 5, 0, 7}, {-1, 0, 50, 2, 3, -1}}));
    // The selected unit is stored from version 10 on; for older streams nothing is selected.
    EXPECT_EQ(doc->dataPadUnit, c.version >= 10 ? 1 : -1);
  }
}

// A version that is too new is not an error for the host: Load answers S_OK both times, so the
// recording still opens. The record made beforehand shows that falling back to the defaults does
// not mean wiping what the document has.
TEST_F(SettingsStreamOverHost, ALaterVersionShowsItsMessageOnEveryLoadAndKeepsTheSettings) {
  doc->RecordOf(3).threshold = 0.5;
  const Bytes later = ReadFixture("v12.bin");
  EXPECT_EQ(Load(later), S_OK);
  EXPECT_EQ(Load(later), S_OK);
  EXPECT_EQ(platform::MessageBoxRecords().size(), 2u);
  EXPECT_EQ(doc->settings->channelSettings.size(), 1u);
  EXPECT_EQ(doc->settings->channelSettings.at(3).threshold, 0.5);
}

TEST_F(SettingsStreamOverHost, OfTwoRecordsForOneChannelTheSecondWinsAndOthersStay) {
  doc->RecordOf(7).threshold = 0.7;  // already there, not in the stream
  Bytes bytes = Header();
  // Version 3 is the oldest one that is applied and so the shortest to write by hand. It has no
  // analyzeWhileSampling flag, no polarity, no names, no display ranges and no selected unit. Each
  // record takes 76 bytes: nine int32 and five doubles.
  AppendI32(bytes, 3);
  AppendI32(bytes, 1);  // showSpikeMarkers
  AppendI32(bytes, 0);  // currentChannel
  AppendI32(bytes, 2);
  for (double threshold : {0.1, 0.2}) {
    AppendI32(bytes, 1);    // channel
    AppendI32(bytes, 0);    // whole channel
    AppendF64(bytes, threshold);
    AppendF64(bytes, 0.001);
    AppendF64(bytes, 0.004);
    AppendI32(bytes, 0);    // analysed
    for (int i = 0; i < 4; ++i) AppendI32(bytes, 0);  // range
    AppendI32(bytes, 1);    // biphasic
    AppendI32(bytes, 0);    // spare flag
    AppendF64(bytes, 100.0);
    AppendF64(bytes, 0.1);
  }
  AppendI32(bytes, 0);  // units
  AppendI32(bytes, 0);  // assignments
  ASSERT_EQ(Load(bytes), S_OK);
  // Channel 1 from the stream and channel 7 from before: the two records for channel 1 share one
  // entry.
  ASSERT_EQ(doc->settings->channelSettings.size(), 2u);
  EXPECT_EQ(doc->settings->channelSettings.at(1).threshold, 0.2);
  EXPECT_EQ(doc->settings->channelSettings.at(7).threshold, 0.7);
}

// A whole stream cut at every byte: no cut crashes or reads past its end; a cut before the
// version reads as an empty stream; every other cut answers an error, and the records read
// whole before the cut stay.
TEST_F(SettingsStreamOverHost, StreamsCutAtEveryByteFailCleanly) {
  Fill();
  const Bytes whole = Save();
  size_t lastRecords = 0;
  // The last round uses the whole stream, which must load without an error.
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    // The targets are new for each cut, so the count at the end of a round comes from that prefix
    // alone.
    AnalysisSettings settings;
    ComPtr<Neuvane::SpikeData> store = Neuvane::SpikeData::Make(nullptr);
    int32_t selected = -1;
    ComPtr<IStream> stream = Memory(Bytes(whole.begin(), whole.begin() + cut));
    StorageBinIStreamLite in(stream.Get());
    // The reader is called directly here, not through the document. The targets are passed by
    // reference and must outlive the call; failures come back in result and not as exceptions.
    const Neuvane::SettingsStreamLoad load =
        Neuvane::ReadSettingsStream(in, {settings, *store.Get(), selected});
    // 4 bytes of header and 4 of version: a cut at 7 still counts as an empty stream, while at 8
    // the version is known and the missing body is an error.
    if (cut < 8 || cut == whole.size()) {
      EXPECT_EQ(load.result, S_OK);
    } else {
      EXPECT_TRUE(FAILED(load.result));
    }
    // A longer prefix may never give fewer records than a shorter one. The count climbs from 0 to
    // the two that Fill made, which the check after the loop confirms.
    EXPECT_GE(settings.channelSettings.size(), lastRecords) << "what was read stays";
    lastRecords = settings.channelSettings.size();
  }
  EXPECT_EQ(lastRecords, 2u);
}

// A small stream of version 11 up to the record count, which the cases fill in.
Bytes Version11Start(int32_t count) {
  // The count is written as given and never compared with what a test appends, so a case can claim
  // more records than follow. The result is 24 bytes long.
  Bytes bytes = Header();
  AppendI32(bytes, 11);
  AppendI32(bytes, 1);
  AppendI32(bytes, 0);
  AppendI32(bytes, 0);
  AppendI32(bytes, count);
  return bytes;
}

// The stimulus name is left empty and is the last thing in a record. Its 14 bytes are therefore a
// known tail, which lets the damage cases below count back from the end.
Bytes RecordBytes(int32_t channel, const char16_t* reference) {
  DetectionSettingsRecord r;
  r.channel = channel;
  r.referenceSource = reference;
  return neuvane_test::Written([&](QMK::BinOStream& out) { r.Write(out); });
}

TEST_F(SettingsStreamOverHost, HugeCountsAndBadStringLengthsAreErrorsThatKeepWhatWasRead) {
  struct Case {
    const char* name;
    Bytes bytes;
    HRESULT result;
    size_t records;  // applied before the damage
  };
  std::vector<Case> cases;
  {
    // No record is applied, although a good one follows: the count is compared with the bytes left
    // before the first record is read.
    Bytes b = Version11Start(0x7FFFFFFF);  // one record follows, then the stream ends
    const Bytes r = RecordBytes(2, u"x");
    b.insert(b.end(), r.begin(), r.end());
    cases.push_back({"record count beyond the bytes", b, STG_E_READFAULT, 0});
  }
  cases.push_back({"negative record count", Version11Start(-1), STG_E_READFAULT, 0});
  {
    Bytes b = Header();
    AppendI32(b, 1);           // settings version 1: the legacy body
    AppendI32(b, 0x7FFFFFFF);  // entries
    AppendI32(b, 0);           // dropped
    AppendI32(b, 3);           // one entry follows
    for (int i = 0; i < 4; ++i) AppendF64(b, 1.0);
    cases.push_back({"legacy entry count beyond the bytes", b, STG_E_READFAULT, 0});
  }
  {
    Bytes b = Version11Start(2);
    const Bytes good = RecordBytes(3, u"kept");
    b.insert(b.end(), good.begin(), good.end());
    Bytes bad = RecordBytes(4, u"ab");
    // The reference name's check word no longer matches its length.
    // From the end: the empty stimulus name (12 + 2 bytes), then "ab" (12 + 6 bytes).
    const size_t check = bad.size() - 14 - 18 + 8;
    bad[check] ^= 0x01;
    b.insert(b.end(), bad.begin(), bad.end());
    // The first record was whole and stays. The second is dropped completely, although its numbers
    // were read before the damaged name.
    cases.push_back({"string check word", b, QMK::kXQMKDamagedString, 1});
  }
  {
    Bytes b = Version11Start(1);
    Bytes bad = RecordBytes(4, u"");
    // A stimulus name that claims 2^31 - 1 units.
    bad.resize(bad.size() - 12 - 2);
    // The last word is the negated length, so the words agree with each other and it is the
    // claimed length that must be refused, before memory for it is set aside.
    AppendI32(bad, static_cast<int32_t>(0x80000001u));
    AppendI32(bad, 0x7FFFFFFF);
    AppendI32(bad, -0x7FFFFFFF);
    b.insert(b.end(), bad.begin(), bad.end());
    cases.push_back({"string longer than the stream", b, QMK::kXQMKDamagedString, 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reopen();
    // Through the persist object: nothing is thrown past Load.
    EXPECT_EQ(Load(c.bytes), c.result);
    EXPECT_TRUE(doc->settingsPersist.loaded);
    EXPECT_EQ(doc->settings->channelSettings.size(), c.records);
  }
  // Without a size to check against, a huge count still stops at the first failed record.
  Bytes b = Version11Start(0x7FFFFFFF);
  const Bytes r = RecordBytes(2, u"x");
  b.insert(b.end(), r.begin(), r.end());
  neuvane_test::InputBuffer buffer(b);
  QMK::BinIStream in(buffer.Get());
  // This plain input stream needs its header read by hand before the settings are read; the
  // storage stream in the test of cuts gets no such call.
  in.ReadHeader();
  AnalysisSettings settings;
  ComPtr<Neuvane::SpikeData> store = Neuvane::SpikeData::Make(nullptr);
  int32_t selected = -1;
  EXPECT_EQ(Neuvane::ReadSettingsStream(in, {settings, *store.Get(), selected}).result,
            STG_E_READFAULT);
  // Here the one good record is applied before the missing second one stops the loop. With a known
  // stream size the same bytes gave none.
  EXPECT_EQ(settings.channelSettings.size(), 1u);
}

// Wherever the failure happens, at opening, in the middle or at the end, the host gets the same
// error. The document must stay modified, even though clearing was asked for, or the user could
// close it and lose the settings.
TEST_F(SettingsStreamOverHost, ASaveThatFailsAnswersAnErrorAndStaysDirty) {
  // Enough records that the buffer goes to the stream before Close.
  for (int32_t channel = 0; channel < 40; ++channel) doc->RecordOf(channel);
  struct Case {
    const char* name;
    platform::MemoryStreamFaults faults;
  };
  const Case kCases[] = {
      {"stream cannot be opened", {.failStat = true}},
      {"every write fails", {.failWrite = true}},
      {"a write during the writing fails", {.failWriteAfter = 1}},
      {"the last bytes do not fit (at Close)", {.writeLimit = 3000}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    doc->SetModified(true);
    ComPtr<IStream> stream = Memory({}, c.faults);
    EXPECT_EQ(doc->settingsPersist.Save(stream.Get(), TRUE), STG_E_WRITEFAULT);
    EXPECT_EQ(doc->settingsPersist.IsDirty(), S_OK);
  }
  ComPtr<IStream> good = Memory();
  // FALSE is what a host passes when it saves a copy: the write succeeds, but the document still
  // counts as modified.
  EXPECT_EQ(doc->settingsPersist.Save(good.Get(), FALSE), S_OK);
  EXPECT_EQ(doc->settingsPersist.IsDirty(), S_OK) << "kept without clearDirty";
  EXPECT_GT(platform::MemoryStreamBytes(good.Get()).size(), 3000u);
}

TEST_F(SettingsStreamOverHost, ThePersistObjectAndItsOtherSlots) {
  struct Case {
    uint32_t flag;
    uint32_t kind;
    HRESULT result;
    bool object;
  };
  // Only flag 0 together with kind 2 gives the persist object; changing either one gives S_FALSE.
  const Case kCases[] = {{0, 2, S_OK, true}, {1, 2, S_FALSE, false}, {0, 1, S_FALSE, false}};
  ComPtr<ICustomDocument> custom;
  ASSERT_EQ(document->QueryInterface(ICustomDocument::kIid, custom.OutVoid()), S_OK);
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.flag << ", " << c.kind);
    // The values set here are ones the call must overwrite: even when it has nothing to give, it
    // has to set the number to 0 and the pointer to null.
    int32_t value = 77;
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(custom->GetPersistObject(c.flag, c.kind, &value, &object), c.result);
    EXPECT_EQ(value, 0);
    // The cast picks the IPersistStreamInit part of the object, since the untyped pointer must
    // hold the address of exactly that interface.
    EXPECT_EQ(object, c.object ? static_cast<IPersistStreamInit*>(&doc->settingsPersist) : nullptr);
  }
  ULARGE_INTEGER size{};
  EXPECT_EQ(doc->settingsPersist.GetSizeMax(&size), E_NOTIMPL);
}

// InitNew does nothing until the document has been loaded once, and loading an empty stream is
// enough. After that it replaces the settings and clears the analysis results, but leaves the
// units and the manual assignments alone.
TEST_F(SettingsStreamOverHost, InitNewStartsOverOnlyOnceTheSettingsAreTheHosts) {
  doc->RecordOf(2).threshold = 0.9;
  // Kept only to compare addresses, which shows that the settings object was not replaced.
  const Neuvane::AnalysisSettings* before = doc->settings.get();
  EXPECT_EQ(doc->settingsPersist.InitNew(), S_FALSE) << "never handed over, never loaded";
  EXPECT_EQ(doc->settings.get(), before);

  doc->spikeData->AddContourUnit(2, {0, 1, 1}, {0, 0, 1});
  doc->spikeData->SetManualAssignment(2, {5, 0}, 0, 0);
  // A stimulus position belongs to the analysis, unlike the unit and the assignment above, so the
  // two groups can be told apart after InitNew.
  doc->spikeData->AddStimulusPosition({10, 0});
  EXPECT_EQ(Load({}), S_OK) << "an empty stream";
  EXPECT_EQ(doc->settingsPersist.InitNew(), S_OK);
  EXPECT_TRUE(doc->settings->channelSettings.empty());
  EXPECT_TRUE(doc->settings->showSpikeMarkers);
  EXPECT_TRUE(doc->spikeData->StimulusPositions().empty()) << "the analysis is cleared";
  EXPECT_EQ(doc->spikeData->Units().size(), 1u) << "units stay";
  EXPECT_EQ(doc->spikeData->ManualAssignmentList().size(), 1u) << "assignments stay";
}

}  // namespace
