/*
 * Exercises the spike store against a fake document whose recording, broadcasts and calculation
 * lists live in memory. Spikes enter between BeginBlock and EndBlock and are checked in the
 * store's columns and in the log of a view, where ticks appear as seconds within their record.
 * Units sort spikes by contour or template, and manual assignments override that choice. Further
 * tests cover replay to a view, saving and re-creating units, cloning, COM identity and export to
 * a file. Positions are a tick and a record number, and -1 stands for no unit or no result.
 */
#include "analysis/spike_data.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "analysis/detection/spike_store_id.h"
#include "analysis/nex_export.h"
#include "foundation/log_sink.h"
#include "foundation/xqmk.h"
#include "framework/msg_id.h"
#include "platform/com/codepage.h"
#include "tests/analysis/fake_analysis_host.h"
#include "tests/analysis/stream_bytes.h"

namespace {

using Neuvane::AnalysisEvent;
using Neuvane::ManualAssignment;
using Neuvane::SpikeData;
using Neuvane::SpikeEvent;
using Neuvane::SpikeUnit;
using neuvane_test::FakeDocument;
using neuvane_test::FakeProgressClass;
using neuvane_test::LoggingView;
using Lines = std::vector<std::string>;

// Width is in seconds here, while the store keeps and broadcasts milliseconds, so the default
// 0.001 shows up as w1 in the logs. Unit -1 means unassigned, and the colour keeps the default of
// SpikeEvent.
SpikeEvent Spike(int32_t tick, double height = 1.0, double width = 0.001, int32_t unit = -1) {
  SpikeEvent e;
  e.tick = tick;
  e.height = height;
  e.width = width;
  e.unit = unit;
  return e;
}

// Tests change the document's recording, settings and channel directly, then watch how the store
// reacts. Record 3 alone has a different tick interval, which exposes code that uses one interval
// for the whole recording.
class SpikeDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    progress = &FakeProgressClass::Instance();
    // Records 0..5 at 1 ms per tick, record 3 at 0.5 ms; record r starts at r seconds.
    for (int r = 0; r < 6; ++r)
      document.recording->records.push_back({r == 3 ? 0.0005 : 0.001, double(r), {}});
    store = SpikeData::Make(&document);
  }

  // Adds spikes to record r inside a block, as the driver does, and forgets the broadcasts.
  void AddBlock(int32_t record, std::vector<SpikeEvent> spikes) {
    // ASSERT_TRUE in a helper returns from the helper only. If the block cannot be opened, the
    // calling test continues with no spikes added.
    ASSERT_TRUE(store->BeginBlock(kNoChannel, record, 0));
    for (const SpikeEvent& e : spikes) store->AddSpike(record, e);
    // The end tick of 1000 lies beyond the spikes the tests add, so a replay that ended at the
    // block's end would differ from one that ends at the last spike.
    store->EndBlock(1000);
    document.broadcasts.clear();
  }

  // Each replay gets a fresh view, so the returned log holds that replay alone. The result of
  // FeedView goes to replayed, which tells a complete replay from a cancelled or refused one with
  // the same kind of log.
  Lines Replay() {
    LoggingView view;
    replayed = store->FeedView(view);
    return view.log;
  }

  FakeProgressClass* progress = nullptr;
  FakeDocument document;
  // Members are destroyed in reverse order of declaration, so the store lets go of its reference
  // before the document it points to disappears. Keep it below document.
  ComPtr<SpikeData> store;
  bool replayed = false;
};

TEST_F(SpikeDataTest, BlocksAndSpikesBecomeAnalysisEvents) {
  LoggingView view;
  document.views[5] = &view;
  ASSERT_TRUE(store->BeginBlock(ChannelRef{7, 0x40000000}, 2, 100));
  EXPECT_TRUE(store->InBlock());
  EXPECT_EQ(store->BlockReaderValue(), 48);
  const auto& call = document.recording->eventReaderCalls.at(0);
  EXPECT_EQ(call.kind, 0xC0000000u);
  EXPECT_EQ(call.index, 7);
  EXPECT_EQ(call.flags, 0x40000000u);
  EXPECT_EQ(call.start, (TickPosition{100, 2}));
  // The end of the block is not known until EndBlock, so the reader is requested with an open
  // range up to INT_MAX.
  EXPECT_EQ(call.end, INT_MAX);

  SpikeEvent e = Spike(250, 2.5, 0.0015, 3);
  e.colour = 0x123456;
  store->AddSpike(2, e);
  store->EndBlock(900);
  EXPECT_FALSE(store->InBlock());
  // With 0.001 s per tick, the start at tick 100 gives 0.1, the spike at 250 gives 0.25 and the
  // end at 900 gives 0.9. The width of 0.0015 s becomes 1.5 ms, and a key event with the unit's id
  // follows the spike.
  EXPECT_EQ(view.log, (Lines{"start 2 0.1", "spike 2 0.25 w1.5 h2.5 u3", "key 3", "end 2 0.9"}));
  ASSERT_EQ(store->SpikeCount(), 1u);
  EXPECT_EQ(store->Widths()[0], 1.5f) << "milliseconds in single precision";
  // Broadcast 0 is the block start and 1 the spike. The view receives the width after it was
  // rounded to float, so live and stored values agree.
  EXPECT_EQ(document.broadcasts.at(1).width, double(1.5f));
  EXPECT_EQ(store->Colours()[0], 0x123456u);
  EXPECT_EQ(store->Positions()[0], (TickPosition{250, 2}));
  EXPECT_EQ(store->UnitIds()[0], 3);

  // Without a reader nothing is sent and the block state stays.
  document.recording->refuseEventReaders = true;
  view.log.clear();
  EXPECT_FALSE(store->BeginBlock(kNoChannel, 4, 0));
  EXPECT_TRUE(view.log.empty());
  EXPECT_FALSE(store->InBlock());
}

TEST_F(SpikeDataTest, ClearingResetsTheColumnsTheExtremesAndTheViews) {
  LoggingView a, b;
  document.views[1] = &a;
  document.views[7] = &b;
  store->AddStimulusPosition({5, 0});
  // Widths of 0.002 s and 0.0005 s become extremes of 2.0 and 0.5 ms. The negative height makes
  // sure the minimum is not assumed to start at zero.
  AddBlock(0, {Spike(10, 2.0, 0.002), Spike(20, -1.0, 0.0005)});
  EXPECT_EQ(store->HeightMax(), 2.0f);
  EXPECT_EQ(store->HeightMin(), -1.0f);
  EXPECT_EQ(store->WidthMax(), 2.0f);
  EXPECT_EQ(store->WidthMin(), 0.5f);
  // The first view's log is emptied to prove that clearing sends exactly one event. The second
  // keeps its block events, hence the check of its last entry only.
  a.log.clear();
  store->ClearSpikes();
  EXPECT_EQ(a.log, Lines{"clear"});
  EXPECT_EQ(b.log.back(), "clear");
  EXPECT_EQ(store->SpikeCount(), 0u);
  EXPECT_TRUE(store->StimulusPositions().empty());
  EXPECT_EQ(store->CurrentRecord(), INT_MAX);
  constexpr float kMax = std::numeric_limits<float>::max();
  // Empty extremes are inverted, with the maximum at the lowest float and the minimum at the
  // highest, so the first spike replaces both whatever its sign.
  EXPECT_EQ(store->HeightMax(), -kMax);
  EXPECT_EQ(store->WidthMax(), -kMax);
  EXPECT_EQ(store->HeightMin(), kMax);
  EXPECT_EQ(store->WidthMin(), kMax);
  // A single spike must become both minimum and maximum. Leftovers from before the clear, such as
  // height 2.0 or -1.0, would win against 0.5 and show up here.
  AddBlock(1, {Spike(3, 0.5, 0.001)});
  EXPECT_EQ(store->HeightMax(), 0.5f);
  EXPECT_EQ(store->HeightMin(), 0.5f);
  EXPECT_EQ(store->WidthMax(), 1.0f);
  EXPECT_EQ(store->WidthMin(), 1.0f);
}

// The search orders positions by record first and by tick second, and gives -1 when nothing
// follows, which includes an empty store.
TEST_F(SpikeDataTest, FindSpikeAnswersTheFirstSpikeNotBefore) {
  EXPECT_EQ(store->FindSpike({0, 0}), -1);
  AddBlock(1, {Spike(10), Spike(20)});
  AddBlock(3, {Spike(5)});
  struct Case {
    TickPosition position;
    int32_t index;
  };
  // Positions are written tick first, then record. {99, 1} answers index 2 although that spike has
  // tick 5, because its record 3 comes after record 1.
  const Case kCases[] = {
      {{10, 1}, 0}, {{20, 1}, 1}, {{5, 3}, 2},       // stored positions: their own index
      {{15, 1}, 1}, {{0, 0}, 0}, {{99, 1}, 2},       // between two: the next one
      {{0, 2}, 2},  {{6, 3}, -1}, {{0, INT_MAX}, -1},  // after the last
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.position.record << ":" << c.position.tick);
    EXPECT_EQ(store->FindSpike(c.position), c.index);
  }
}

TEST_F(SpikeDataTest, ReplaySequences) {
  // Blocks start at their first spike and end at their last; record 3 has its own interval.
  AddBlock(2, {Spike(100, 1, 0.001, 0), Spike(300, 2, 0.002, -1)});
  // Tick 40 at record 3's interval of 0.0005 s is 0.02 s. With the usual 0.001 s it would wrongly
  // appear as 0.04.
  AddBlock(3, {Spike(40, 3, 0.001, 1)});
  EXPECT_EQ(Replay(), (Lines{"start 2 0.1", "spike 2 0.1 w1 h1 u0", "key 0",
                             "spike 2 0.3 w2 h2 u-1", "key -1", "end 2 0.3",
                             "start 3 0.02", "spike 3 0.02 w1 h3 u1", "key 1", "end 3 0.02"}));
  EXPECT_TRUE(replayed);
  EXPECT_EQ(progress->titles, std::vector<std::u16string>{u"Processing"});
  // The channel number is shown one-based: the fake document's default channel reads as 1, and
  // channel 4 in the next test reads as 5.
  EXPECT_EQ(progress->texts, std::vector<std::u16string>{u"Channel 1"});
  // Progress is reported before each spike as a truncated percentage of those already done: 0/3,
  // 1/3 and 2/3 give 0, 33 and 66. No final 100 is sent.
  EXPECT_EQ(progress->updates, (std::vector<int32_t>{0, 33, 66}));
}

TEST_F(SpikeDataTest, ReplayPlacesStimulusBeforeAndReferenceAfterTheSpike) {
  document.currentChannel = 4;
  AddBlock(1, {Spike(10), Spike(20)});
  // Stimulus and reference times use the interval of the record begun last (record 1).
  store->AddStimulusPosition({10, 1});
  store->AddStimulusPosition({15, 1});
  store->AddStimulusPosition({30, 1});  // after the last spike: not replayed
  store->AddReferencePosition({10, 1});
  store->AddReferencePosition({12, 1});
  // Before each spike come the stimuli up to its tick, and after it the references up to its tick.
  // So the stimulus at 15 precedes the spike at 20, while the reference at 12 follows that spike
  // despite being earlier. A reference is followed by key -3, a spike by its unit.
  EXPECT_EQ(Replay(), (Lines{"start 1 0.01", "stimulus 1 0.01", "spike 1 0.01 w1 h1 u-1",
                             "key -1", "reference 1 0.01", "key -3", "stimulus 1 0.015",
                             "spike 1 0.02 w1 h1 u-1", "key -1", "reference 1 0.012", "key -3",
                             "end 1 0.02"}));
  EXPECT_EQ(progress->texts, std::vector<std::u16string>{u"Channel 5"});
}

TEST_F(SpikeDataTest, ReplayWithoutSpikesOrWithoutProgress) {
  // Spikes drive the replay, so a stimulus on its own sends nothing. That still counts as a
  // complete replay and returns true.
  store->AddStimulusPosition({10, 1});
  EXPECT_EQ(Replay(), Lines{});
  EXPECT_TRUE(replayed);

  AddBlock(1, {Spike(10), Spike(20), Spike(30)});
  progress->cancelAtUpdate = 2;
  // The third update cancels before the third spike is sent. The view gets no end event in that
  // case, so the return value is the sign that the sequence stopped early.
  EXPECT_EQ(Replay(), (Lines{"start 1 0.01", "stimulus 1 0.01", "spike 1 0.01 w1 h1 u-1", "key -1",
                             "spike 1 0.02 w1 h1 u-1", "key -1"}));
  EXPECT_FALSE(replayed);

  progress->Reset();
  // If the progress display cannot be had, the replay fails before the first event instead of
  // running without it.
  progress->refuse = true;
  EXPECT_EQ(Replay(), Lines{});
  EXPECT_FALSE(replayed);
}

// Units for classification: contour units take the spikes inside, template units the close
// ones (the window {1, 2, 3} against templates).
class ClassifyTest : public SpikeDataTest {
 protected:
  // The contour is a rectangle with width in milliseconds along x and height from 0 to 10 along y.
  // A spike of 0.0015 s and height 5 is therefore the point (1.5, 5).
  int32_t AddContour(int32_t channel, double x0, double x1) {
    return store->AddContourUnit(channel, {x0, x1, x1, x0}, {0, 0, 10, 10});
  }
  int32_t AddTemplate(int32_t channel, std::vector<float> samples, double tolerance) {
    // Read from the recording, then set directly: the classification is under test here.
    document.recording->records[0].channels[channel] = std::vector<float>(200, 0.0f);
    // The zeros stored above give the unit samples to read around tick 50, so creation succeeds
    // before its template is replaced.
    const int32_t id = store->AddTemplateUnit(channel, {50, 0});
    auto* unit = dynamic_cast<Neuvane::TemplateUnit*>(store->FindUnit(id));
    unit->templateSamples = std::move(samples);
    unit->tolerance = tolerance;
    return id;
  }
  // Returns the chosen unit's id, or -1, and hands the unit's colour back through the last
  // argument. The window is fixed, so a test steers the template distance through the template
  // samples alone.
  int32_t Classify(int32_t channel, double height, double widthSeconds, uint32_t& colour) {
    const std::vector<float> window = {1, 2, 3};
    return store->ClassifySpike(window, height, widthSeconds, channel, 0, colour);
  }
};

TEST_F(ClassifyTest, SmallestDistanceWinsAndTiesGoToTheLaterUnit) {
  uint32_t colour = Neuvane::kUnassignedColour;
  EXPECT_EQ(Classify(1, 5, 0.0015, colour), -1) << "no units at all";

  const int32_t wide = AddContour(1, 0, 10);          // 0: contains width 1.5 ms
  const int32_t narrow = AddContour(1, 1, 2);         // 1: also contains it, later in the list
  // Against the window {1, 2, 3} only the last sample differs, by 1 here and by 0.5 for the next
  // template. That gives about 0.58 and 0.29, both within the tolerance of 1.0, so the nearer one
  // has to win on distance.
  const int32_t far = AddTemplate(1, {1, 2, 4}, 1.0);   // 2: distance 1/sqrt(3)
  const int32_t near = AddTemplate(1, {1, 2, 3.5}, 1.0);  // 3: distance 0.5/sqrt(3)
  const int32_t other = AddContour(2, 0, 10);         // 4: another channel
  store->FindUnit(narrow)->colour = 0xAA;
  store->FindUnit(near)->colour = 0xBB;
  struct Case {
    const char* name;
    int32_t channel;
    double height, width;
    int32_t unit;
  };
  // A width of 0.005 s is 5 ms, outside the narrow contour's 1 to 2 but inside the wide one's 0 to
  // 10. A height of 50 is above both contours, which leaves the decision to the templates.
  const Case kCases[] = {
      {"two contours contain it: the later one (distance 0 beats the templates)", 1, 5, 0.0015,
       narrow},
      {"only the wide contour", 1, 5, 0.005, wide},
      {"outside both contours: the nearer template", 1, 50, 0.005, near},
      {"the other channel's unit", 2, 5, 0.0015, other},
      {"no unit on the channel", 3, 5, 0.0015, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, so that a colour from the previous match cannot linger and hide a
    // mistake in the case without a match.
    colour = Neuvane::kUnassignedColour;
    EXPECT_EQ(Classify(c.channel, c.height, c.width, colour), c.unit);
    EXPECT_EQ(colour, c.unit < 0 ? Neuvane::kUnassignedColour : store->FindUnit(c.unit)->colour);
  }
  (void)far;

  // A template later in the list with distance exactly 0 beats a contour.
  const int32_t exact = AddTemplate(1, {1, 2, 3}, 1.0);
  EXPECT_EQ(Classify(1, 5, 0.0015, colour), exact);
}

TEST_F(ClassifyTest, ManualAssignmentsDecideFirst) {
  const int32_t unit = AddContour(1, 0, 10);
  store->FindUnit(unit)->colour = 0xCC;
  store->SetManualAssignment(1, {100, 2}, unit, 5);
  store->SetManualAssignment(1, {200, 2}, -1, 6);
  store->SetManualAssignment(1, {300, 2}, 42, 7);  // a unit that does not exist

  struct Case {
    const char* name;
    int32_t tick;
    bool applied;
    int32_t unit;
    uint32_t colour;
  };
  // The applied flag says that an assignment was found, not that the spike has a unit. An excluded
  // spike returns true with unit -1, so callers must not take -1 as a request to classify.
  const Case kCases[] = {
      {"assigned to an existing unit", 100, true, unit, 0xCC},
      {"excluded: stays unassigned and grey", 200, true, -1, Neuvane::kUnassignedColour},
      {"a missing unit's id, in grey", 300, true, 42, Neuvane::kUnassignedColour},
      {"no assignment", 150, false, -1, Neuvane::kUnassignedColour},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SpikeEvent e = Spike(c.tick);
    EXPECT_EQ(store->ApplyManualAssignment(1, 2, e, 20), c.applied);
    EXPECT_EQ(e.unit, c.unit);
    EXPECT_EQ(e.colour, c.colour);
  }
  // Each entry was matched once in the loop and now carries the 20 passed to ApplyManualAssignment
  // as its tolerance.
  EXPECT_EQ(store->ManualAssignmentList()[0].tolerance, 20);
  EXPECT_EQ(store->ManualAssignmentList()[1].tolerance, 20);
  EXPECT_EQ(store->ManualAssignmentList()[2].tolerance, 20);
}

TEST_F(SpikeDataTest, UnitNamesAndIds) {
  document.recording->records[0].channels[1] = std::vector<float>(100, 1.0f);
  // Names "Unit 3" and "Unit 4" are taken by units 0 and 1.
  EXPECT_EQ(store->AddContourUnit(1, {}, {}), 0);
  EXPECT_EQ(store->AddContourUnit(1, {}, {}), 1);
  store->UpdateUnit(0, u"Unit 3", 1, 0);
  store->UpdateUnit(1, u"Unit 4", 2, 0);
  // The new template unit has id 2: its number starts at 3 and moves past the names in use.
  EXPECT_EQ(store->AddTemplateUnit(1, {50, 0}), 2);
  QMK::String name;
  // Outputs that are not wanted may be passed as null.
  ASSERT_TRUE(store->GetUnitInfo(2, &name, nullptr, nullptr, nullptr));
  EXPECT_EQ(name, u"Unit 5");
  // A contour unit takes id + 1 unchecked: "Unit 4" twice.
  EXPECT_EQ(store->AddContourUnit(1, {}, {}), 3);
  ASSERT_TRUE(store->GetUnitInfo(3, &name, nullptr, nullptr, nullptr));
  EXPECT_EQ(name, u"Unit 4");
  // Deleting the last unit frees its id for the next one.
  EXPECT_TRUE(store->RemoveUnit(3));
  EXPECT_EQ(store->AddContourUnit(1, {}, {}), 3);
  // The default colour is derived from the id, so a reused id brings back the same colour.
  EXPECT_EQ(store->FindUnit(3)->colour, Neuvane::UnitColour(3));
  // No tick interval for the record: nothing is made.
  EXPECT_EQ(store->AddTemplateUnit(1, {0, 99}), -1);
  // Units 0 to 3 remain. The failed template creation left no partial unit behind.
  EXPECT_EQ(store->Units().size(), 4u);
}

TEST_F(SpikeDataTest, AUnitLeavesWithItsManualAssignments) {
  EXPECT_EQ(store->AddContourUnit(1, {}, {}), 0);
  EXPECT_EQ(store->AddContourUnit(1, {}, {}), 1);
  store->SetManualAssignment(1, {10, 0}, 1, 0);
  store->SetManualAssignment(1, {20, 0}, 0, 1);
  store->SetManualAssignment(1, {30, 0}, -1, 2);
  // The calculation's index has to be read first, because the unit may be gone once it is removed.
  const uint32_t calc = store->FindUnit(1)->unitSelectorCalc.index;
  ASSERT_TRUE(store->RemoveUnit(1));
  EXPECT_EQ(document.removedCalcs, std::vector<uint32_t>{calc});
  // The next unit takes id 1 again and must not inherit the spike at tick 10.
  EXPECT_EQ(store->AddContourUnit(1, {}, {}), 1);
  SpikeEvent e = Spike(10);
  EXPECT_FALSE(store->ApplyManualAssignment(1, 0, e, 0));
  // The entry for unit 1 is gone, while the one for unit 0 and the exclusion with unit -1 stay in
  // their order. In these initialisers the unit comes first, the tick third and the channel
  // fourth.
  EXPECT_EQ(store->ManualAssignmentList(),
            (std::vector<ManualAssignment>{{0, 0, 20, 1, 0, 1}, {-1, 0, 30, 1, 0, 2}}));
  EXPECT_FALSE(store->RemoveUnit(7));
}

TEST_F(SpikeDataTest, RemovingAChannelsUnits) {
  store->AddContourUnit(1, {}, {});
  store->AddContourUnit(2, {}, {});
  store->AddContourUnit(1, {}, {});
  store->DetectorCalcs()[1] = {55, 0x40000000};
  store->DetectorCalcs()[3] = {56, 0x40000000};
  store->SetManualAssignment(1, {10, 0}, 2, 0);
  store->SetManualAssignment(2, {10, 0}, 1, 0);
  store->RemoveUnitsOfChannel(1);
  store->RemoveUnitsOfChannel(3);  // no units: its detector calculation stays
  ASSERT_EQ(store->Units().size(), 1u);
  EXPECT_EQ(store->Units()[0]->id, 1);
  // Units 0, 1 and 2 hold calculations 100, 101 and 102, and units 0 and 2 are on channel 1. The
  // detector's calculation 55 is not removed from the document; only its entry in the store's map
  // is dropped.
  EXPECT_EQ(document.removedCalcs, (std::vector<uint32_t>{100, 102}));
  EXPECT_EQ(store->DetectorCalcs().count(1), 0u);
  EXPECT_EQ(store->DetectorCalcs().count(3), 1u);
  EXPECT_EQ(store->ManualAssignmentList().size(), 1u);
}

TEST_F(SpikeDataTest, UnitCalculations) {
  const int32_t id = store->AddContourUnit(1, {}, {});
  ChannelRef calc{};
  QMK::String name;
  ASSERT_TRUE(store->GetUnitSelectorCalc(id, calc, name));
  EXPECT_EQ(calc, (ChannelRef{100, 0x40000000}));
  EXPECT_EQ(name, u"Neuvane (Unit 1)");
  // Fails as long as the unit's channel has no entry in the detector map.
  EXPECT_FALSE(store->GetDetectorCalcForUnit(id, calc, name));
  store->DetectorCalcs()[1] = {55, 0x40000000};
  document.recording->calcNames[55] = u"SpikeDet ch1";
  ASSERT_TRUE(store->GetDetectorCalcForUnit(id, calc, name));
  EXPECT_EQ(calc, (ChannelRef{55, 0x40000000}));
  EXPECT_EQ(name, u"SpikeDet ch1");
  EXPECT_FALSE(store->GetUnitSelectorCalc(9, calc, name));

  // Renaming a unit also renames its calculation in the recording, which is checked through the
  // last rename below.
  store->UpdateUnit(id, u"Fast", 0xDD, 0.75);
  uint32_t colour = 0;
  double tolerance = 0;
  int32_t type = 0;
  ASSERT_TRUE(store->GetUnitInfo(id, &name, &colour, &tolerance, &type));
  EXPECT_EQ(name, u"Fast");
  EXPECT_EQ(colour, 0xDDu);
  EXPECT_EQ(tolerance, 0.75);
  EXPECT_EQ(type, Neuvane::kContourUnit);
  EXPECT_EQ(document.recording->renames.back(),
            std::make_pair(std::u16string(u"Neuvane (Unit 1)"), std::u16string(u"Neuvane (Fast)")));

  store->AddContourUnit(2, {}, {});
  store->NotifyUnitCalcsOfChannel(1);
  // The message id has the class number in its upper 16 bits and the message number 52 in the
  // lower ones. Calculation 101, on channel 2, must not be notified.
  const uint32_t notification =
      uint32_t{ClassNumber<Neuvane::kHostCalcMessageClass>()} << 16 | 52;
  EXPECT_EQ(document.notifications,
            (std::vector<std::pair<uint32_t, uint32_t>>{{notification, 100}}));
}

TEST_F(SpikeDataTest, TemplatesFollowTheirReferenceSpike) {
  std::vector<float> samples(100);
  // Each sample is its tick plus one, so a value reveals where it was read and no real sample can
  // be mistaken for zero padding.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i + 1);
  document.recording->records[0].channels[1] = samples;
  // 20 ticks of pretrigger, 40 in all, for a spike 5 ticks into its record.
  document.templateSettings = {0.020, 0.040, 0.3};
  const int32_t id = store->AddTemplateUnit(1, {5, 0});
  auto* unit = dynamic_cast<Neuvane::TemplateUnit*>(store->FindUnit(id));
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->tolerance, 0.3);
  EXPECT_EQ(unit->referencePosition, (TickPosition{5, 0}));
  std::vector<float> expected(samples.begin(), samples.begin() + 40);
  // The window would start at 5 - 20 = -15. Creation moves the start to tick 0 and still takes 40
  // samples, the values 1 to 40.
  EXPECT_EQ(unit->templateSamples, expected) << "at creation the start is clamped to tick 0";

  store->RefreshTemplates(1);
  expected.assign(15, 0.0f);
  expected.insert(expected.end(), samples.begin(), samples.begin() + 25);
  // A refresh keeps the start at -15, fills those 15 ticks with zeros and reads 25 real samples.
  // The spike then sits at index 20, as the pretrigger demands.
  EXPECT_EQ(unit->templateSamples, expected) << "refreshed, it stays aligned on the spike";

  // Window settings changed: the template follows them.
  document.templateSettings = {0.002, 0.004, 0.3};
  store->RefreshTemplates(1);
  // Two ticks of pretrigger and four in all cover ticks 3 to 6, whose values are 4 to 7.
  EXPECT_EQ(unit->templateSamples, (std::vector<float>{4, 5, 6, 7}));
}

TEST_F(SpikeDataTest, UnitListRoundTripAndRecreation) {
  document.recording->records[2].channels[1] = std::vector<float>(100, 2.0f);
  document.templateSettings = {0.001, 0.003, 0.3};
  const int32_t contour = store->AddContourUnit(1, {0, 1, 1}, {0, 0, 1});
  const int32_t templ = store->AddTemplateUnit(1, {40, 2});
  store->UpdateUnit(contour, u"Wide", 0x11, 0.0);
  store->UpdateUnit(templ, u"Sharp", 0x22, 0.9);
  const neuvane_test::Bytes bytes = neuvane_test::Written([&](QMK::BinOStream& out) {
    store->SaveUnits(out);
    // A plain unit, which re-creation drops.
    out << int32_t{2} << int32_t{0} << int32_t{9} << QMK::String(u"x") << int32_t{1}
        << int32_t{0} << int32_t{0} << int32_t{0} << 0.0 << int32_t{0} << int32_t{0};
  });
  // The count covers the two real units; patch it to include the plain one.
  neuvane_test::Bytes patched = bytes;
  // The count is a 32-bit number at the very start, low byte first, so changing one byte raises it
  // from 2 to 3.
  patched[0] = 3;

  FakeDocument other;
  // Re-creation reads template samples from the new document's recording, so that recording needs
  // the same records.
  other.recording->records = document.recording->records;
  other.templateSettings = document.templateSettings;
  other.nextCalc = 500;
  ComPtr<SpikeData> loaded = SpikeData::Make(&other);
  neuvane_test::InputBuffer buffer(patched);
  QMK::BinIStream in(buffer.Get());
  // The bytes begin directly with the count and carry no header, so the version has to be set by
  // hand.
  in.SetVersion(QMK::BinStreamHeader::kCurrentVersion);
  ASSERT_TRUE(loaded->LoadUnits(in));
  ASSERT_EQ(loaded->PendingUnits().size(), 3u);
  // Loading only fills the pending list, and the units are made here. The result counts the three
  // entries handled, including the plain one that yields no unit.
  EXPECT_EQ(loaded->RecreatePendingUnits(), 3);
  EXPECT_TRUE(loaded->PendingUnits().empty());
  ASSERT_EQ(loaded->Units().size(), 2u);
  const SpikeUnit& a = *loaded->Units()[0];
  const auto& b = dynamic_cast<const Neuvane::TemplateUnit&>(*loaded->Units()[1]);
  EXPECT_EQ(a.id, contour);
  EXPECT_EQ(a.name, u"Wide");
  EXPECT_EQ(a.colour, 0x11u);
  EXPECT_EQ(a.contourX, (std::vector<double>{0, 1, 1}));
  EXPECT_EQ(b.id, templ);
  EXPECT_EQ(b.name, u"Sharp");
  EXPECT_EQ(b.colour, 0x22u);
  // The tolerance comes from the saved unit, not from the template settings, which say 0.3.
  EXPECT_EQ(b.tolerance, 0.9);
  EXPECT_EQ(b.templateSamples, (std::vector<float>{2, 2, 2})) << "read from the recording again";
  // Calculations are created anew in the receiving document: 500 for the contour unit and 501 for
  // this one.
  EXPECT_EQ(b.unitSelectorCalc.index, 501u);
}

TEST_F(SpikeDataTest, DamagedUnitListsStopAtTheFirstError) {
  QMK::SetLogSinkForTesting([](std::string_view) {});
  store->AddContourUnit(1, {0, 1, 1}, {0, 0, 1});
  store->AddContourUnit(2, {0, 1, 1}, {0, 0, 1});
  const neuvane_test::Bytes whole =
      neuvane_test::Written([&](QMK::BinOStream& out) { store->SaveUnits(out); });
  // Both units have the same number of contour points and names of equal length, so after the
  // 4-byte count each takes half of the bytes.
  const size_t firstEnd = 4 + (whole.size() - 4) / 2;
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    neuvane_test::InputBuffer buffer(neuvane_test::Bytes(whole.begin(), whole.begin() + cut));
    QMK::BinIStream in(buffer.Get());
    in.SetVersion(QMK::BinStreamHeader::kCurrentVersion);
    EXPECT_FALSE(store->LoadUnits(in));
    // Units read completely before the cut stay pending even though loading fails. The store is
    // reused throughout, so each load must also discard what the previous one left, or the count
    // would grow.
    EXPECT_EQ(store->PendingUnits().size(), cut >= firstEnd ? 1u : 0u);
  }
  // A huge count over the two records.
  neuvane_test::Bytes huge = whole;
  // The bytes FF FF FF 7F, low byte first, make the count 2147483647. Loading has to stop at the
  // end of the data, with the two real units kept.
  huge[0] = huge[1] = huge[2] = 0xFF;
  huge[3] = 0x7F;
  neuvane_test::InputBuffer buffer(huge);
  QMK::BinIStream in(buffer.Get());
  in.SetVersion(QMK::BinStreamHeader::kCurrentVersion);
  EXPECT_FALSE(store->LoadUnits(in));
  EXPECT_EQ(store->PendingUnits().size(), 2u);
  QMK::SetLogSinkForTesting(nullptr);
}

TEST_F(SpikeDataTest, CloneCopiesTheDataButNotTheDocumentOrTheBlock) {
  store->AddContourUnit(1, {}, {});
  store->SetManualAssignment(1, {10, 0}, 0, 0);
  store->DetectorCalcs()[1] = {55, 0x40000000};
  ASSERT_TRUE(store->BeginBlock(kNoChannel, 1, 0));
  store->AddSpike(1, Spike(10, 2.0));

  IKymoDataChildData* raw = nullptr;
  ASSERT_EQ(store->Clone(nullptr, nullptr, nullptr, nullptr, &raw), S_OK);
  // Clone hands over one reference. Adopt takes it without adding another, which the count of 1
  // below confirms.
  ComPtr<IKymoDataChildData> held = ComPtr<IKymoDataChildData>::Adopt(raw);
  auto* copy = static_cast<SpikeData*>(raw);
  EXPECT_EQ(copy->RefCount(), 1u);
  EXPECT_EQ(copy->Owner(), nullptr);
  EXPECT_FALSE(copy->InBlock());
  EXPECT_TRUE(store->InBlock());
  EXPECT_EQ(copy->SpikeCount(), 1u);
  EXPECT_EQ(copy->HeightMax(), 2.0f);
  EXPECT_EQ(copy->CurrentRecord(), 1);
  EXPECT_EQ(copy->SecondsPerTick(), 0.001);
  EXPECT_EQ(copy->ManualAssignmentList(), store->ManualAssignmentList());
  EXPECT_EQ(copy->DetectorCalcs(), store->DetectorCalcs());
  // Because both stores point to the same unit objects, a change to a unit's name or colour
  // through one is visible in the other.
  EXPECT_EQ(copy->Units()[0].get(), store->Units()[0].get()) << "units are shared";

  // The copy reaches no document: clearing it or adding to it broadcasts nothing.
  const size_t broadcasts = document.broadcasts.size();
  copy->ClearSpikes();
  copy->AddSpike(1, Spike(20));
  copy->EndBlock(50);
  EXPECT_EQ(document.broadcasts.size(), broadcasts);
  // Ending a block on the copy must not close the one still open in the original.
  EXPECT_TRUE(store->InBlock());

  // A block left open lets go of its reader when the document asks.
  store->ReleaseBlockReader();
  EXPECT_FALSE(store->InBlock());
}

TEST_F(SpikeDataTest, ChildDataIdentity) {
  uint32_t type = 0;
  ASSERT_EQ(store->GetTypeId(&type), S_OK);
  EXPECT_EQ(type, Neuvane::GetSpikeDataTypeId());
  EXPECT_EQ(type, uint32_t{ClassNumber<Neuvane::kSpikeDataGuid>()} << 16);
  EXPECT_NE(type, 0u);
  void* out = nullptr;
  ASSERT_EQ(store->QueryInterface(IKymoDataChildData::kIid, &out), S_OK);
  EXPECT_EQ(out, static_cast<IKymoDataChildData*>(store.Get()));
  // A successful QueryInterface adds a reference, which has to be given back or the store would
  // never be destroyed.
  static_cast<IUnknown*>(out)->Release();
  EXPECT_EQ(store->QueryInterface(IRecordingData::kIid, &out), E_NOINTERFACE);
  // The pointer still held the earlier result, so null here proves that a failed query overwrites
  // it.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(store->HostOperation5(), 0);
  // The detector recognises the store behind the child-data interface.
  IKymoDataChildData* child = store.Get();
  // This cast goes from one base of the store to another, which relies on the object's runtime
  // type and needs no QueryInterface.
  EXPECT_EQ(dynamic_cast<Neuvane::SpikeSorter*>(child), store.Get());
}

TEST_F(SpikeDataTest, UnitsOfAChannel) {
  store->AddContourUnit(1, {}, {});
  store->AddContourUnit(2, {}, {});
  store->AddContourUnit(1, {}, {});
  std::vector<QMK::String> names{u"stale"};
  std::vector<int32_t> ids;
  EXPECT_EQ(store->GetUnitsForChannel(1, names, ids, false), 2);
  EXPECT_EQ(names, (std::vector<QMK::String>{u"Unit 1", u"Unit 3"}));
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(store->GetUnitsForChannel(-1, names, ids, true), 3);
  // The names are replaced, so "stale" is gone, but the ids 0 and 2 from the first call stay in
  // front. A caller that reuses the vector must empty it first.
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 0, 1, 2})) << "ids are only appended to";
}

TEST_F(SpikeDataTest, ExportsTheCurrentChannelsUnits) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time from writing to each other's file.
  const fs::path path =
      fs::temp_directory_path() / ("neuvane-export-" + std::to_string(getpid()) + ".nex");
  const QMK::String fileName(path.string().c_str(), CP_UTF8);
  store->AddContourUnit(1, {}, {});  // 0, channel 1
  store->AddContourUnit(2, {}, {});  // 1, channel 2: not exported
  AddBlock(2, {Spike(10, 1, 0.001, 0), Spike(20, 1, 0.001, 1)});
  // Record 2 starts 2 s into the recording.
  document.currentChannel = 1;
  store->ExportNex(fileName);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  // The expected file lists unit 0 alone but gets the full columns, including the spike of unit 1.
  // The callback mirrors the fixture, where record r starts at r seconds.
  const std::vector<uint8_t> expected = Neuvane::BuildNexFile(
      std::vector<Neuvane::NexUnit>{{u"Unit 1", 0}}, store->Positions(), store->UnitIds(), 0.001,
      [](int32_t record, double& seconds) {
        seconds = record;
        return true;
      });
  EXPECT_EQ(file, expected);
  // The size is checked before indexing, since operator[] does not check bounds. The timestamp
  // begins at 544 + 416 = 960 and is stored low byte first.
  ASSERT_GE(file.size(), 544u + 2 * 208 + 4);
  // The unit's one timestamp: 2 s + 10 ticks = 2010 = 0x7DA.
  EXPECT_EQ(file[544 + 2 * 208], 0xDA);
  EXPECT_EQ(file[544 + 2 * 208 + 1], 0x07);

  // Spikes of a record the host cannot place: the export fails and the file stays.
  QMK::SetLogSinkForTesting([](std::string_view) {});
  AddBlock(5, {Spike(10, 1, 0.001, 0)});
  // Resizing to 5 leaves records 0 to 4, so the spike just stored in record 5 no longer has a
  // start time.
  document.recording->records.resize(5);
  EXPECT_THROW(store->ExportNex(fileName), XQMK);
  QMK::SetLogSinkForTesting(nullptr);
  std::ifstream again(path, std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(again), {}), file);
  fs::remove(path);
}

}  // namespace
