// DisplayPreferences (views/display_preferences.h): the six host display preferences read in
// the host's order through the reader's three operations, over a recording fake and over the
// host's own settings reader, and the graticule appearance made of them.
#include "views/display_preferences.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "host/framework/host_settings.h"
#include "host/recording/synthetic_recording.h"
#include "host/recording_document.h"
#include "tests/analysis/spike_doc_fixture.h"
#include "tests/support/fake_unknown.h"
#include "views/unit_colour_palette.h"

namespace {

using namespace FixedMessageId;
using Neuvane::DisplayPreferences;
using Neuvane::UnitColourPalette;

// Answers every read with its value for the id, or refuses it; logs (id, slot).
class FakeReader final : public test_support::FakeUnknown<IDocumentService21> {
 public:
  // The number beside the id tells the three operations apart in the log, so a test sees both the
  // order of the reads and the operation each id went through.
  HRESULT ReadInteger(IMessage* m, int32_t* out) override { return Answer(m, 12, out); }
  HRESULT ReadSwitch(IMessage* m, int32_t* out) override { return Answer(m, 18, out); }
  HRESULT ReadWord(IMessage* m, uint32_t* out) override { return Answer(m, 20, out); }

  std::vector<std::pair<uint32_t, int>> reads;
  int32_t value = 3;
  HRESULT result = S_OK;

 private:
  template <class T>
  HRESULT Answer(IMessage* m, int slot, T* out) {
    uint32_t id = 0;
    m->GetId(&id);
    reads.emplace_back(id, slot);
    // A refused read is still logged but leaves the caller's variable alone, which is what lets a
    // test check that a field keeps its earlier value.
    if (result == S_OK) *out = static_cast<T>(value);
    return result;
  }
};

class FakeColours final : public test_support::FakeUnknown<IHostColourService> {
 public:
  // The index goes into the low bits, so index 3 answers 0x00100003 and index 12 answers
  // 0x0010000C. A test can tell from the colour alone which index was asked for and that this
  // service answered.
  HRESULT GetColour(uint32_t index, COLORREF* colour) override {
    *colour = 0x00100000 | index;
    return S_OK;
  }
};

class DisplayPreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    neuvane_test::RegisterModuleClasses();  // the framework's query messages
    // Preferences set through zeb outlive the document and reader of one test, so they are dropped
    // on both sides of each test. Otherwise the defaults checked in the last test would depend on
    // what ran before it.
    zeb::ForgetKeptSettings();
  }
  void TearDown() override {
    zeb::ForgetKeptSettings();
    // Reading with a colour service switched the palette; the start-up one is back.
    UnitColourPalette::Current().Setup(false);
  }
};

TEST_F(DisplayPreferencesTest, ReadsTheSixInTheHostsOrderThroughTheirOperations) {
  FakeReader reader;
  // Both fakes are declared outside the inner block so that they outlive the record, which holds a
  // reference to each. The counts are read again once the block has ended.
  FakeColours colours;
  {
    DisplayPreferences preferences(&reader, &colours);
    EXPECT_EQ(reader.refs, 1u);
    EXPECT_EQ(colours.refs, 1u);
    preferences.Read();
    const std::vector<std::pair<uint32_t, int>> expected = {
        {kDisplayCount, 12},  {kDisplayIndexColour, 12},   {kDisplayGraticuleColour, 12},
        {kDisplayValueB, 18}, {kDisplayGraticuleDots, 20}, {kDisplayGraticuleShown, 18}};
    EXPECT_EQ(reader.reads, expected);
    EXPECT_EQ(preferences.count, 3);
    EXPECT_EQ(preferences.graticuleColour, 0x00100003u) << "the colour service's index 3";
    // Unlike the graticule colour, this one comes from the unit palette. Reading with a colour
    // service switches that palette, so the expected colour is looked up after Read().
    EXPECT_EQ(preferences.indexColour, UnitColourPalette::Current().ColourForIndex(3));
    EXPECT_EQ(preferences.valueB, 3);
    EXPECT_EQ(preferences.graticuleDots, 3u);

    const MGraph1::GraphDisplayInfo info = preferences.GraphInfo();
    EXPECT_EQ(info.value1, 1);
    EXPECT_EQ(info.value2, 175);
    EXPECT_EQ(info.graticuleColour, 0x00100003u);
    // The style is the dots value passed on, and any shown value other than 0, here 3, turns the
    // graticule on.
    EXPECT_EQ(info.graticuleStyle, 3);
    EXPECT_TRUE(info.showGraticule);
  }
  EXPECT_EQ(reader.refs, 0u) << "both are let go with the record";
  EXPECT_EQ(colours.refs, 0u);
}

TEST_F(DisplayPreferencesTest, ACountOf0IsOneAndARefusedReadKeepsTheField) {
  FakeReader reader;
  // With 0 for every read, the count is raised to 1, while the dots stay 0 and the graticule is
  // off.
  reader.value = 0;
  DisplayPreferences preferences(&reader, nullptr);
  preferences.Read();
  EXPECT_EQ(preferences.count, 1);
  EXPECT_FALSE(preferences.GraphInfo().showGraticule);
  // Without a colour service the palette's own table answers.
  EXPECT_EQ(preferences.graticuleColour, UnitColourPalette::Current().HostColour(nullptr, 0));

  // The value changes along with the result: if a refused read got through, the fields would show
  // 9 instead of the 1 and 0 kept from the first Read().
  reader.value = 9;
  reader.result = E_INVALIDARG;
  preferences.Read();
  EXPECT_EQ(preferences.count, 1);
  EXPECT_EQ(preferences.graticuleDots, 0u);

  // With no reader, Read() changes nothing, so these are the values the record is constructed
  // with.
  DisplayPreferences none(nullptr, nullptr);
  none.Read();
  EXPECT_EQ(none.graticuleColour, 0x00FFAFAFu);
  EXPECT_TRUE(none.GraphInfo().showGraticule);
}

TEST_F(DisplayPreferencesTest, OverTheHostsReaderTheDefaultsAndTheChangesArrive) {
  ComPtr<Kymora::RecordingDocument> document = Kymora::RecordingDocument::Make(
      std::move(Kymora::MakeSyntheticRecording({.records = 1, .recordSeconds = 0.5}).recording));
  // The raw pointer is adopted at once, so the temporary gives up its reference at the end of the
  // next statement and only the reader interface is kept.
  IUnknown* service = nullptr;
  ASSERT_EQ(document->GetService21(&service), S_OK);
  ComPtr<IDocumentService21> reader = ComPtr<IUnknown>::Adopt(service).As<IDocumentService21>();
  FakeColours colours;

  DisplayPreferences preferences(reader.Get(), &colours);
  preferences.Read();
  EXPECT_EQ(preferences.count, 1);
  // The low bits give the default colour index, 7.
  EXPECT_EQ(preferences.graticuleColour, 0x00100007u);
  EXPECT_EQ(preferences.graticuleDots, 0u);
  EXPECT_EQ(preferences.graticuleShown, 1);

  // The same record is read again without being rebuilt, so Read() has to fetch every value
  // afresh. Colour index 12 comes back as 0x0C in the low bits.
  zeb::SetDisplayPreference(kDisplayGraticuleDots, zeb::MakeInt32Value(1));
  zeb::SetDisplayPreference(kDisplayGraticuleShown, zeb::MakeInt32Value(0));
  zeb::SetDisplayPreference(kDisplayGraticuleColour, zeb::MakeInt32Value(12));
  preferences.Read();
  const MGraph1::GraphDisplayInfo info = preferences.GraphInfo();
  EXPECT_EQ(info.graticuleStyle, 1);
  EXPECT_FALSE(info.showGraticule);
  EXPECT_EQ(info.graticuleColour, 0x0010000Cu);
}

}  // namespace
