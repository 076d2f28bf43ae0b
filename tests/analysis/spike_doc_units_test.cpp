// Spike selection and unit editing (analysis/spike_doc_units.cpp) over the real host library:
// the spike menu's edit codes with the assignments they store and the spikes sorted again,
// the selection shown in the host's views, a host event selecting its spike, template units
// within a sampling block, and deleting a unit with its calculation and panes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "analysis/detection/spike_event.h"
#include "host/host_views.h"
#include "platform/com/library.h"
#include "platform/win32/ui_script.h"
#include "platform/win32/controls.h"
#include "platform/win32/window.h"
#include "resources/module_dialogs.h"
#include "tests/analysis/spike_doc_test_support.h"

namespace {

using neuvane_test::SyntheticAnalysis;

// Logs the panes it is told to add and remove.
class PaneView : public neuvane_test::LoggingView {
 public:
  void AddUnitPane(uint32_t unitKey, const Neuvane::UnitDisplayInfo*) override {
    log.push_back("add pane " + std::to_string(unitKey));
  }
  void RemoveUnitPane(int32_t unitKey) override {
    log.push_back("remove pane " + std::to_string(unitKey));
  }
};

// Each test starts from a document that has been analysed once, with spikes in the store but no
// units and nothing selected. At least five spikes are guaranteed, so the tests may use indexes 0
// to 3 freely.
class UnitEditing : public SyntheticAnalysis {
 protected:
  void SetUp() override {
    SyntheticAnalysis::SetUp();
    // SetUp runs for every test, but the initialiser of a static local runs once in the process,
    // so the dialogs are registered a single time.
    static const bool registered = [] {
      RegisterModuleDialogs(
          platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&RegisterModuleDialogs)));
      return true;
    }();
    (void)registered;
    view = static_cast<Kymora::PositionView*>(Kymora::PositionView::Create<Kymora::PositionView>());
    host->AddView(view);
    view->Release();  // the document holds it
    ASSERT_EQ(doc->OnAnalyzeMessage(), S_OK);
    ASSERT_GT(doc->spikeData->SpikeCount(), 4u);
  }
  // Returns a copy, so that a list taken before an edit can be compared with the one after it.
  std::vector<int32_t> Units() const {
    const auto ids = doc->spikeData->UnitIds();
    return std::vector<int32_t>(ids.begin(), ids.end());
  }
  // Not owned: SetUp gives up its reference, and the pointer is good only while the host keeps the
  // view.
  Kymora::PositionView* view = nullptr;
};

TEST_F(UnitEditing, EditCodesStoreTheirAssignmentsAndSortTheChannelAgain) {
  // Two template units to assign to.
  ASSERT_TRUE(doc->SetSelectedSpike(0, false));
  // A template unit is made from the selected spike, so a selection has to come before each call.
  doc->AddTemplateUnit();
  ASSERT_TRUE(doc->SetSelectedSpike(3, false));
  doc->AddTemplateUnit();
  ASSERT_EQ(doc->spikeData->Units().size(), 2u);
  const int32_t second = doc->spikeData->Units()[1]->id;

  // Codes 7 and 9 name the unit directly as the code less 7, giving units 0 and 2. Code 3 takes it
  // from the dialog, where item 1, counted from 0, is the second unit.
  struct Case {
    const char* what;
    int32_t code;
    int comboItem;  // for code 3: the item the script chooses
    int32_t unit;   // the unit stored for the spike; INT_MIN: nothing stored
  } cases[] = {
      {"3: the unit chosen in the dialog", 3, 1, second},
      {"4: excluded", 4, 0, -1},
      {"6: does nothing", 6, 0, INT_MIN},
      {"7: unit 0", 7, 0, 0},
      {"9: unit 2", 9, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc->EditSpikeAssignment(5);  // none left from the case before
    // The position is noted before the edit because the analysis that follows rebuilds the spikes.
    // An index might then point at another spike, while the position still finds this one.
    const TickPosition spike = doc->spikeData->Positions()[2];
    ASSERT_TRUE(doc->SetSelectedSpike(2, false));
    platform::UiScript script;
    // Stands in for the person at the dialog that code 3 opens. Windows sends no selection-change
    // notice for CB_SETCURSEL, so the choice takes effect only if the dialog reads the combo box
    // when OK is clicked.
    script.dialog = [&](const platform::DialogRequest& request) {
      EXPECT_EQ(request.templateId, DialogId::kSelectUnit);
      SendDlgItemMessageW(request.dialog, DialogId::kSelectUnitCombo, CB_SETCURSEL,
                          static_cast<WPARAM>(c.comboItem), 0);
      SendDlgItemMessageW(request.dialog, IDOK, BM_CLICK, 0, 0);
    };
    platform::ScopedUiScript scoped(script);
    // Selecting and clearing may have touched the flag; from here on it reflects this edit alone.
    doc->modified = false;
    doc->EditSpikeAssignment(c.code);

    const auto& stored = doc->spikeData->ManualAssignmentList();
    // INT_MIN marks a code that stores nothing, because -1 is already taken as the unit of an
    // excluded spike.
    if (c.unit == INT_MIN) {
      EXPECT_TRUE(stored.empty());
      EXPECT_FALSE(doc->modified);
      continue;
    }
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].unit, c.unit);
    EXPECT_EQ(stored[0].channel, 0);
    EXPECT_EQ((TickPosition{stored[0].tick, stored[0].record}), spike);
    EXPECT_TRUE(doc->modified);
    // Analysed again: the spike is sorted under its assignment.
    const int32_t at = doc->spikeData->FindSpike(spike);
    ASSERT_GE(at, 0);
    EXPECT_EQ(doc->spikeData->UnitIds()[static_cast<size_t>(at)], c.unit);
  }

  // Excluded: the selection reports it.
  doc->EditSpikeAssignment(5);
  ASSERT_TRUE(doc->SetSelectedSpike(2, false));
  doc->EditSpikeAssignment(4);
  ASSERT_TRUE(doc->SetSelectedSpike(2, false));
  // A value no selection could give, so the check below proves that GetSelectedSpike wrote the
  // index.
  int32_t index = -5;
  QMK::String name;
  bool excluded = false;
  ASSERT_TRUE(doc->GetSelectedSpike(index, name, excluded));
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(excluded);
}

TEST_F(UnitEditing, EditsWithoutASelectionOrACancelledDialogStoreNothing) {
  // Nothing selected yet: channel 0x80000000 gets no assignment.
  doc->EditSpikeAssignment(7);
  // Both codes store an assignment when a spike is selected, as the test before this one shows, so
  // the empty list is due to the missing selection.
  doc->EditSpikeAssignment(4);
  EXPECT_TRUE(doc->spikeData->ManualAssignmentList().empty());

  ASSERT_TRUE(doc->SetSelectedSpike(1, false));
  {
    // No units: "No Units" only, and OK answers as Cancel.
    platform::UiScript script;
    script.dialog = [](const platform::DialogRequest& request) {
      EXPECT_EQ(SendDlgItemMessageW(request.dialog, DialogId::kSelectUnitCombo, CB_GETCOUNT, 0,
                                    0),
                1);
      SendDlgItemMessageW(request.dialog, IDOK, BM_CLICK, 0, 0);
    };
    platform::ScopedUiScript scoped(script);
    doc->EditSpikeAssignment(3);
  }
  doc->EditSpikeAssignment(3);  // no script: cancelled
  EXPECT_TRUE(doc->spikeData->ManualAssignmentList().empty());
}

TEST_F(UnitEditing, SelectingShowsThePositionInTheHostViewsAndPastTheEndChangesNothing) {
  ASSERT_TRUE(doc->SetSelectedSpike(1, false));
  const TickPosition spike = doc->spikeData->Positions()[1];
  ASSERT_EQ(view->Shown().size(), 1u);
  EXPECT_EQ(view->Shown()[0].position, spike);
  EXPECT_EQ(view->Shown()[0].wordA, 0u);
  EXPECT_EQ(view->Shown()[0].wordsB.words[0], 0x801E0000u);
  EXPECT_EQ(doc->selectedSpikeChannel, 0);
  EXPECT_EQ(doc->selectedSpikePos, spike);

  // The count is one past the last valid index, the smallest value that has to be refused. The
  // refusal leaves spike 1 selected and shows nothing further in the views.
  const auto count = static_cast<uint32_t>(doc->spikeData->SpikeCount());
  EXPECT_FALSE(doc->SetSelectedSpike(count, false));
  EXPECT_EQ(doc->selectedSpike, 1);
  EXPECT_EQ(doc->selectedSpikePos, spike);
  EXPECT_EQ(view->Shown().size(), 1u);
}

TEST_F(UnitEditing, AHostEventSelectsItsSpikeByIndex) {
  const TickPosition spike = doc->spikeData->Positions()[3];
  // The spike with index 3 in the store becomes event 1 of the host, so the two numberings differ.
  // Selecting event 1 must go through its position and end at spike 3; using the event's index
  // directly would select spike 1.
  host->Object().SetEventPositions({{0, 0}, spike});
  struct Case {
    const char* what;
    uint32_t typeId;
    // Counts the host's events, of which there are two here, and not the spikes. The first case
    // uses a valid index, so only its type can be the ground for ignoring it.
    int32_t index;
    int32_t selected;
  } cases[] = {
      {"another event type", Neuvane::GetSpikeEventTypeId() + 1, 1, -1},
      {"an index the host cannot count", Neuvane::GetSpikeEventTypeId(), -1, -1},
      {"an index outside the events", Neuvane::GetSpikeEventTypeId(), 7, -1},
      {"the spike's event", Neuvane::GetSpikeEventTypeId(), 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset for each case, so a spike selected by an earlier one cannot pass for this one's
    // result.
    doc->selectedSpike = -1;
    // Create hands back a reference that is already counted. Adopt takes it over without adding
    // another, so the event is freed at the end of the case.
    ComPtr<IHostEvent> event =
        ComPtr<IHostEvent>::Adopt(Kymora::IndexedEvent::Create<Kymora::IndexedEvent>(c.typeId, c.index));
    doc->OnHostEventSelected(event.Get());
    EXPECT_EQ(doc->selectedSpike, c.selected);
  }
}

TEST_F(UnitEditing, ATemplateUnitWithinASamplingBlockWaitsForTheEndOfSampling) {
  ASSERT_TRUE(doc->SetSelectedSpike(0, false));
  // The delay needs both: analysis while sampling switched on, and a block under way.
  doc->settings->analyzeWhileSampling = true;
  doc->blockInProgress = true;
  const std::vector<int32_t> before = Units();
  doc->AddTemplateUnit();
  doc->blockInProgress = false;
  EXPECT_EQ(doc->spikeData->Units().size(), 1u);
  // The unit itself is stored at once. Only the sorting is put off, and redetectPending keeps note
  // that it is still owed.
  EXPECT_TRUE(doc->redetectPending);
  EXPECT_EQ(Units(), before) << "not analysed again";
  EXPECT_EQ(doc->selectedSpikeChannel, INT32_MIN) << "the selection is cleared";
}

TEST_F(UnitEditing, DeletingAUnitRemovesItsCalculationChannelAndPanes) {
  PaneView panes;
  doc->SetViewEntry(Neuvane::kAmplitudeHistogramKind, true, &panes);
  ASSERT_TRUE(doc->SetSelectedSpike(0, false));
  doc->AddTemplateUnit();
  ASSERT_EQ(doc->spikeData->Units().size(), 1u);
  const int32_t id = doc->spikeData->Units()[0]->id;
  // Both the id and the calculation are noted now, since the unit they are read from is gone after
  // DeleteUnit.
  const ChannelRef calc = doc->spikeData->Units()[0]->unitSelectorCalc;
  ASSERT_NE(calc, kNoChannel);

  doc->blockInProgress = true;  // deleting analyses again even while sampling
  doc->settings->analyzeWhileSampling = true;
  // Adding the unit may have logged panes and an analysis of its own. Emptying the log ensures
  // that the lines found below come from the deletion.
  panes.log.clear();
  doc->DeleteUnit(id);
  doc->blockInProgress = false;
  EXPECT_TRUE(doc->spikeData->Units().empty());
  EXPECT_FALSE(host->Engine().IsCalculation(static_cast<int>(calc.index)));
  EXPECT_NE(std::find(panes.log.begin(), panes.log.end(), "remove pane " + std::to_string(id)),
            panes.log.end());
  // rfind with position 0 can match only at the very beginning, so this looks for a line that
  // starts with "start", whatever follows it.
  EXPECT_NE(std::find_if(panes.log.begin(), panes.log.end(),
                         [](const std::string& line) { return line.rfind("start", 0) == 0; }),
            panes.log.end())
      << "analysed again while sampling";
  // No spike may stay sorted under the deleted unit, which is why the deletion analyses again at
  // once instead of waiting as adding a unit does.
  for (int32_t unit : Units()) EXPECT_NE(unit, id);
}

}  // namespace
