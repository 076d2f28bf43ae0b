/*
 * Collects the spikes of an analysis in parallel columns and passes them on as events, live
 * through the owner's broadcast or later by replaying the columns into one view. A live run goes
 * BeginBlock, AddSpike for each spike, EndBlock; BeginBlock sets the tick interval with which the
 * other two turn ticks into seconds. One index means the same spike in all five columns, so they
 * grow and are cleared together. The sorter's questions are answered from the manual assignments
 * and units, which ClearSpikes leaves alone. Without an owner nothing is broadcast and no
 * recording is reached.
 */
#include "analysis/spike_data.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "analysis/detection/spike_store_id.h"
#include "analysis/progress_indicator.h"
#include "views/spike_view_base.h"

namespace Neuvane {
namespace {

constexpr float kLargestFloat = std::numeric_limits<float>::max();

// Flags of the block reader: bit 31 on the source's kind, and the reader's own flags.
constexpr uint32_t kBlockReaderKindBit = 0x80000000;
constexpr uint32_t kBlockReaderFlags = 0x40000000;

AnalysisEvent BlockEvent(int32_t kind, int32_t block, double time) {
  AnalysisEvent event;
  event.kind = kind;
  event.block = block;
  event.time = time;
  return event;
}

// Send(): one event to one view, as the document's broadcast hands it to each view.
void Send(SpikeViewBase& view, const AnalysisEvent& event) {
  view.OnAnalysisEvent(event);
  // A spike reaches the view twice, first as a general event and then under its unit. An unsorted
  // spike's unit of -1 becomes the key 0xFFFFFFFF in the cast.
  if (event.kind == kAnalysisSpike) view.OnSpike(static_cast<uint32_t>(event.unit), event);
  if (event.kind == kAnalysisReference) view.OnSpike(kReferenceUnitKey, event);
}

}  // namespace

ComPtr<SpikeData> SpikeData::Make(SpikeStoreOwner* owner) {
  return ComPtr<SpikeData>::Adopt(static_cast<SpikeData*>(Create(owner)));
}

// ClearSpikes gives the extremes their start values and already asks the owner for its views, so
// the owner must be able to answer ViewInSlot when the store is made.
SpikeData::SpikeData(SpikeStoreOwner* owner) : owner_(owner) { ClearSpikes(); }

// The copy belongs to no document and is in no block: it must neither call back into the
// original's document nor take the original's open block for its own.
SpikeData::SpikeData(const SpikeData& other)
    : ComObject(),
      SpikeSorter(),
      owner_(nullptr),
      blockReader_(other.blockReader_),
      inBlock_(false),
      blockReaderValue_(other.blockReaderValue_),
      currentRecord_(other.currentRecord_),
      secondsPerTick_(other.secondsPerTick_),
      heights_(other.heights_),
      widths_(other.widths_),
      colours_(other.colours_),
      heightMax_(other.heightMax_),
      heightMin_(other.heightMin_),
      widthMin_(other.widthMin_),
      widthMax_(other.widthMax_),
      positions_(other.positions_),
      unitIds_(other.unitIds_),
      referencePositions_(other.referencePositions_),
      stimulusPositions_(other.stimulusPositions_),
      units_(other.units_),
      pendingUnits_(other.pendingUnits_),
      manualAssignments_(other.manualAssignments_),
      detectorCalcs_(other.detectorCalcs_) {}

HRESULT SpikeData::GetTypeId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = GetSpikeDataTypeId();
  return *out ? S_OK : E_FAIL;
}

HRESULT SpikeData::Clone(void*, void*, void*, void*, IKymoDataChildData** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // An exception must not cross a COM interface, so running out of memory becomes an HRESULT, with
  // *out still null.
  try {
    *out = Create(*this);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT SpikeData::TickInterval(int32_t record, double& secondsPerTick) const {
  // Zeroed first, so that after a failure times come out as 0 rather than with the interval of an
  // earlier record.
  secondsPerTick = 0.0;
  IRecordingData* data = RecordingData();
  if (!data) return E_FAIL;
  double value = 0.0;
  const HRESULT hr = data->GetSecondsPerTick(0, record, &value);
  if (SUCCEEDED(hr)) secondsPerTick = value;
  return hr;
}

void SpikeData::Broadcast(const AnalysisEvent& event) const {
  if (owner_) owner_->BroadcastAnalysisEvent(event);
}

bool SpikeData::BeginBlock(ChannelRef source, int32_t record, int32_t startTick) {
  currentRecord_ = record;
  // The host is relied on to know its records; a failure leaves an interval of 0.
  TickInterval(record, secondsPerTick_);
  // Drops the reader of an earlier block, which would otherwise pass the test below as this
  // block's when there is no recording.
  blockReader_.Reset();
  if (IRecordingData* data = RecordingData()) {
    const HRESULT hr = data->CreateEventEnumerator(
        source.kind | kBlockReaderKindBit, static_cast<int32_t>(source.index),
        kBlockReaderFlags, TickPosition{startTick, record}, INT32_MAX, 0, blockReader_.Out());
    if (FAILED(hr)) blockReader_.Reset();
  }
  if (!blockReader_) return false;
  blockReaderValue_ = 0;
  if (ComPtr<IEnumEventEx> events = blockReader_.As<IEnumEventEx>())
    events->GetEventSize(&blockReaderValue_);
  // At 0.0001 s per tick, start tick 2000 is sent as 0.2 s. InBlock() is still false while the
  // views handle this event, and is false again before the end event goes out.
  Broadcast(BlockEvent(kAnalysisBlockStart, record, startTick * secondsPerTick_));
  inBlock_ = true;
  return true;
}

void SpikeData::EndBlock(int32_t endTick) {
  blockReader_.Reset();
  inBlock_ = false;
  Broadcast(BlockEvent(kAnalysisBlockEnd, currentRecord_, endTick * secondsPerTick_));
}

void SpikeData::ClearSpikes() {
  heights_.clear();
  widths_.clear();
  colours_.clear();
  positions_.clear();
  unitIds_.clear();
  referencePositions_.clear();
  stimulusPositions_.clear();
  currentRecord_ = INT32_MAX;
  // Reversed limits: the first spike replaces both, whatever its size. While the store is empty,
  // the minimum is above the maximum.
  heightMax_ = widthMax_ = -kLargestFloat;
  heightMin_ = widthMin_ = kLargestFloat;
  if (!owner_) return;
  for (int slot = 0; slot < kViewSlotCount; ++slot)
    if (SpikeViewBase* view = owner_->ViewInSlot(slot)) view->ClearAnalysis(false);
}

void SpikeData::AddSpike(int32_t record, const SpikeEvent& event) {
  const float h = ToSingle(event.height);
  // Seconds to milliseconds: 0.0004 becomes 0.4.
  const float w = ToSingle(event.width * 1000.0);
  heightMax_ = std::max(heightMax_, h);
  heightMin_ = std::min(heightMin_, h);
  widthMax_ = std::max(widthMax_, w);
  widthMin_ = std::min(widthMin_, w);
  heights_.push_back(h);
  widths_.push_back(w);
  colours_.push_back(event.colour);
  // Appended without sorting: FindSpike's binary search and the replay need the spikes to arrive
  // in ascending position.
  positions_.push_back({event.tick, record});
  unitIds_.push_back(event.unit);

  AnalysisEvent spike = BlockEvent(kAnalysisSpike, record, event.tick * secondsPerTick_);
  spike.width = w;
  spike.height = h;
  spike.unit = event.unit;
  // Sent after the columns have grown, so a view that looks back into the store finds this spike
  // as the last row.
  Broadcast(spike);
}

int32_t SpikeData::FindSpike(TickPosition position) const {
  // With stored ticks 100, 250 and 400 in one record, 250 gives 1, 300 gives 2 and 500 gives -1.
  const auto found = std::lower_bound(positions_.begin(), positions_.end(), position);
  if (found == positions_.end()) return -1;
  return static_cast<int32_t>(found - positions_.begin());
}

// Merges three ascending lists in one pass: the spikes lead, and the two cursors only move
// forward. A cancelled replay returns at once, leaving the view with what it was sent so far and
// its block open.
bool SpikeData::FeedView(SpikeViewBase& view) {
  ComPtr<IProgressIndicator> progress = OpenProgressIndicator(u"Processing", u"", u"");
  if (progress) {
    // Channels count from 0 but are shown from 1; the sum is made in 64 bits so that the largest
    // index cannot overflow.
    const int32_t channel = owner_ ? owner_->CurrentChannel() : 0;
    QMK::String text(u"Channel ");
    for (char c : std::to_string(int64_t{channel} + 1)) text += static_cast<char16_t>(c);
    progress->SetText(text.Rep());
  }

  const size_t n = positions_.size();
  // Matches no real record, so the first spike opens a block.
  int32_t current = INT32_MAX;
  double dt = 0.0;
  size_t i = 0;  // stimulus cursor
  size_t j = 0;  // reference cursor
  for (size_t g = 0; g < n; ++g) {
    if (!progress || progress->Update(static_cast<int32_t>(g * 100 / n)) != 0) return false;
    const TickPosition p = positions_[g];
    if (p.record != current) {
      // A replayed block starts at its first spike and ends at its last.
      if (g > 0) {
        const TickPosition last = positions_[g - 1];
        // Must come before the interval is read again: dt still belongs to the record that ends
        // here.
        Send(view, BlockEvent(kAnalysisBlockEnd, last.record, last.tick * dt));
      }
      current = p.record;
      TickInterval(current, dt);
      Send(view, BlockEvent(kAnalysisBlockStart, current, p.tick * dt));
    }
    // Sends the stimuli at or before this spike, ahead of it: for a spike at tick 500, those at
    // 100 and 500 go now and one at 700 waits.
    for (; i < stimulusPositions_.size() && !(p < stimulusPositions_[i]); ++i) {
      const TickPosition s = stimulusPositions_[i];
      Send(view, BlockEvent(kAnalysisStimulus, s.record, s.tick * secondsPerTick_));
    }
    AnalysisEvent spike = BlockEvent(kAnalysisSpike, p.record, p.tick * dt);
    spike.width = widths_[g];
    spike.height = heights_[g];
    spike.unit = unitIds_[g];
    Send(view, spike);
    // The same test as for stimuli, but after the spike, so a reference event at the spike's own
    // position follows it.
    for (; j < referencePositions_.size() && !(p < referencePositions_[j]); ++j) {
      const TickPosition r = referencePositions_[j];
      Send(view, BlockEvent(kAnalysisReference, r.record, r.tick * secondsPerTick_));
    }
  }
  if (n > 0) {
    const TickPosition last = positions_[n - 1];
    Send(view, BlockEvent(kAnalysisBlockEnd, last.record, last.tick * dt));
  }
  return true;
}

int32_t SpikeData::GetUnitsForChannel(int32_t channel, std::vector<QMK::String>& names,
                                      std::vector<int32_t>& ids, bool all) const {
  names.clear();
  int32_t count = 0;
  for (const std::shared_ptr<SpikeUnit>& unit : units_) {
    if (!all && unit->channel != channel) continue;
    names.push_back(unit->name);
    ids.push_back(unit->id);
    ++count;
  }
  return count;
}

bool SpikeData::ApplyManualAssignment(int32_t channel, int32_t record, SpikeEvent& event,
                                      int32_t halfWindow) {
  const ManualAssignment* applied =
      manualAssignments_.Apply(channel, record, event.tick, halfWindow);
  if (!applied) return false;
  event.unit = applied->unit;
  // A negative unit is an assignment too: the spike keeps its colour and the result is still true.
  if (applied->unit >= 0)
    if (const SpikeUnit* unit = FindUnit(applied->unit)) event.colour = unit->colour;
  return true;
}

int32_t SpikeData::ClassifySpike(std::span<const float> window, double height, double width,
                                 int32_t channel, int32_t signalMode, uint32_t& colour) {
  if (units_.empty()) return -1;
  // Starts at the largest double, so any finite distance can win; an infinite or NaN distance
  // fails the comparison.
  double best = std::numeric_limits<double>::max();
  const SpikeUnit* chosen = nullptr;
  for (const std::shared_ptr<SpikeUnit>& unit : units_) {
    if (unit->channel != channel) continue;
    double distance = 0.0;
    // Of equal distances the later unit wins.
    if (unit->Match(window, height, width * 1000.0, signalMode, distance) && distance <= best) {
      chosen = unit.get();
      best = distance;
    }
  }
  // Without a match the caller's colour stays untouched.
  if (!chosen) return -1;
  colour = chosen->colour;
  return chosen->id;
}

// The pointer is borrowed from the unit list. Clones of the store share the same units, so a
// change made through it shows in them as well.
SpikeUnit* SpikeData::FindUnit(int32_t id) const {
  for (const std::shared_ptr<SpikeUnit>& unit : units_)
    if (unit->id == id) return unit.get();
  return nullptr;
}

}  // namespace Neuvane
