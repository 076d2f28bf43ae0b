// Detection settings (analysis/analysis_settings.h): the detector's expression text byte for
// byte, also under a comma-decimal locale, the range a whole-channel record takes on, and the
// settings object's record lookups.
#include "analysis/analysis_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/locale_info.h"
#include "foundation/text_stream.h"
#include "host/texts/host_strings.h"
#include "platform/win32/locale_info.h"
#include "tests/foundation/child_process.h"

namespace {

using Neuvane::AnalysisSettings;
using Neuvane::DetectionSettingsRecord;

// One build of the detector text: the record and two arguments going in, the text and range
// expected out. The range is listed apart because BuildDetectorExpression may overwrite the
// record's own.
struct ExpressionCase {
  const char* name;
  DetectionSettingsRecord record;
  bool openEnded;
  TickPosition dataEnd;
  const char16_t* text;
  TickPosition rangeStart;  // after the build
  TickPosition rangeEnd;
};

DetectionSettingsRecord Record(void (*change)(DetectionSettingsRecord&)) {
  DetectionSettingsRecord record;
  change(record);
  return record;
}

// Returned by value, so each call gives unbuilt records; ExpectExpressions alters the ranges as it
// goes and runs in two tests.
std::vector<ExpressionCase> ExpressionCases() {
  return {
      {"the default record, analysed over the whole channel",
       Record([](DetectionSettingsRecord& r) {
         // Channels count from 0 here but from 1 in the text: 2 gives ch3 first and a plain 2 as
         // the fifth argument. A position lists its tick before its record and the text the other
         // way round, so the end {5000, 3} is printed as 3, 5000.
         r.channel = 2;
         r.analysed = true;
       }),
       false, {5000, 3}, u"SpikeDet(ch3, 0.2, 0.001, 0.004, 2, 1, 0, 0, 0, 3, 5000)", {0, 0},
       {5000, 3}},
      {"negative polarity reads the negated channel",
       Record([](DetectionSettingsRecord& r) { r.polarity = 1; }), false, {9, 9},
       u"SpikeDet(-ch1, 0.2, 0.001, 0.004, 0, 1, 1, 0, 0, 0, 0)", {0, 0}, {0, 0}},
      {"six significant digits, classic exponent",
       Record([](DetectionSettingsRecord& r) {
         // 0.00001 has an exponent below -4 and 1234567 needs more than six digits before the
         // point, so both take the exponent form; 1.234567 is just rounded to 1.23457.
         r.threshold = 0.00001;
         r.pretriggerTime = 1.234567;
         r.totalTime = 1234567.0;
         r.measurementMode = 0;
       }),
       false, {0, 0}, u"SpikeDet(ch1, 1e-05, 1.23457, 1.23457e+06, 0, 0, 0, 0, 0, 0, 0)", {0, 0},
       {0, 0}},
      {"open-ended whole channel: no limits, the range still moves to the data end",
       Record([](DetectionSettingsRecord& r) {
         // The old range {7, 1} to {8, 1} must vanish from both places: the text gets -1 four
         // times, while the record itself is set to run from {0, 0} to the data end {250, 4}.
         r.channel = 11;
         r.analysed = true;
         r.rangeStart = {7, 1};
         r.rangeEnd = {8, 1};
       }),
       true, {250, 4}, u"SpikeDet(ch12, 0.2, 0.001, 0.004, 11, 1, 0, -1, -1, -1, -1)", {0, 0},
       {250, 4}},
      {"a selection keeps and prints its range, open-ended or not",
       Record([](DetectionSettingsRecord& r) {
         // The selection flag wins over both analysed and openEnded: no -1 appears and dataEnd
         // {250, 4} is ignored. The end tick -5 is printed as stored, without clamping.
         r.dataSourceIsSelection = true;
         r.analysed = true;
         r.rangeStart = {100, 2};
         r.rangeEnd = {-5, 6};
       }),
       true, {250, 4}, u"SpikeDet(ch1, 0.2, 0.001, 0.004, 0, 1, 0, 2, 100, 6, -5)", {100, 2},
       {-5, 6}},
      {"a record not analysed prints its stored range unchanged",
       Record([](DetectionSettingsRecord& r) {
         r.rangeStart = {1, 2};
         r.rangeEnd = {3, 4};
       }),
       true, {250, 4}, u"SpikeDet(ch1, 0.2, 0.001, 0.004, 0, 1, 0, 2, 1, 4, 3)", {1, 2}, {3, 4}},
      {"the largest channel index: 1-based without overflow",
       Record([](DetectionSettingsRecord& r) { r.channel = INT32_MAX; }), false, {0, 0},
       u"SpikeDet(ch2147483648, 0.2, 0.001, 0.004, 2147483647, 1, 0, 0, 0, 0, 0)", {0, 0},
       {0, 0}},
  };
}

// Every case's text, byte for byte, and the range the record keeps afterwards.
void ExpectExpressions() {
  // c is a non-const reference because the build writes to the record.
  for (ExpressionCase& c : ExpressionCases()) {
    SCOPED_TRACE(c.name);
    const QMK::String text = c.record.BuildDetectorExpression(c.openEnded, c.dataEnd);
    EXPECT_EQ(text.View(), std::u16string_view(c.text));
    EXPECT_EQ(c.record.rangeStart, c.rangeStart);
    EXPECT_EQ(c.record.rangeEnd, c.rangeEnd);
  }
}

TEST(DetectorExpression, IsWrittenInTheClassicFormWithTheChannelTwice) { ExpectExpressions(); }

// The locale values hold for the whole process, so a child process takes them and the other tests
// keep theirs. The 0,5 check proves that the comma is in force; without it the expressions could
// pass under an unchanged locale.
TEST(DetectorExpression, IgnoresACommaDecimalLocale) {
  EXPECT_IN_CHILD_PROCESS({
    kymora::RegisterHostStrings();
    platform::SetLocaleValuesForTesting(*platform::FindLocaleValues("de-DE"));
    LocaleInfo::Instance();
    // The user's convention is in force for other streams...
    QMK::OStringStream out;
    out << 0.5;
    EXPECT_EQ(out.str().View(), u"0,5");
    // ...but not for the detector's text.
    ExpectExpressions();
  });
}

TEST(AnalysisSettings, StartsWithTheDefaultsAndNoRecords) {
  const AnalysisSettings settings;
  EXPECT_TRUE(settings.showSpikeMarkers);
  EXPECT_FALSE(settings.analyzeWhileSampling);
  EXPECT_EQ(settings.currentChannel, 0);
  EXPECT_TRUE(settings.channelSettings.empty());
  EXPECT_FALSE(settings.displayRangesStored);
  EXPECT_EQ(settings.scatterWidthMax, 10.0);
  EXPECT_EQ(settings.scatterHeightMax, 1.0);
  EXPECT_EQ(settings.waveformTimeMin, -1.0);
  EXPECT_EQ(settings.waveformAmplitudeMin, -1.0);
  // The 9 is there to be removed: GetChannels has to replace the list's contents, not append to
  // them.
  std::vector<int32_t> channels{9};
  settings.GetChannels(channels);
  EXPECT_TRUE(channels.empty());

  // These defaults supply the 0.2, 0.001, 0.004 and 1 in the expected texts above, so a change to
  // one of them changes the expressions too.
  const DetectionSettingsRecord record;
  EXPECT_EQ(record.threshold, 0.2);
  EXPECT_EQ(record.pretriggerTime, 0.001);
  EXPECT_EQ(record.totalTime, 0.004);
  EXPECT_EQ(record.measurementMode, 1);
  EXPECT_EQ(record.spareValue, 100.0);
  EXPECT_EQ(record.fitTolerance, 0.1);
  EXPECT_TRUE(record.stimulusSource.IsEmpty());
}

TEST(AnalysisSettings, RecordsAreMadeOnLookupUnderTheirChannelAndListedAscending) {
  AnalysisSettings settings;
  // Channel 7 comes first and 3 second, so that the final {3, 7} shows the order of the channel
  // numbers and not of creation. SetAnalyzedRange makes the record for 3 itself, with no lookup
  // beforehand.
  settings.RecordFor(7).threshold = 0.5;
  settings.SetAnalyzedRange(3, {10, 1}, {20, 2}, true);
  EXPECT_EQ(settings.RecordFor(7).threshold, 0.5) << "the same record again";
  EXPECT_EQ(settings.RecordFor(7).channel, 7);
  const DetectionSettingsRecord& three = settings.RecordFor(3);
  EXPECT_EQ(three.channel, 3);
  EXPECT_TRUE(three.analysed);
  EXPECT_EQ(three.rangeStart, (TickPosition{10, 1}));
  EXPECT_EQ(three.rangeEnd, (TickPosition{20, 2}));
  std::vector<int32_t> channels;
  settings.GetChannels(channels);
  EXPECT_EQ(channels, (std::vector<int32_t>{3, 7}));
}

TEST(AnalysisSettings, OnlineAnalysisNeedsTheSwitchAndAnAnalysedRecordAndMakesNone) {
  AnalysisSettings settings;
  settings.SetAnalyzedRange(1, {0, 0}, {5, 0}, true);
  settings.RecordFor(2);
  EXPECT_FALSE(settings.IsAnalyzedOnline(1)) << "switch off";
  settings.analyzeWhileSampling = true;
  EXPECT_TRUE(settings.IsAnalyzedOnline(1));
  EXPECT_FALSE(settings.IsAnalyzedOnline(2)) << "not analysed";
  EXPECT_FALSE(settings.IsAnalyzedOnline(3)) << "no record";
  // Channels 1 and 2 only: asking about 3 must not add a record, as RecordFor(3) would.
  EXPECT_EQ(settings.channelSettings.size(), 2u);
}

}  // namespace
