// The unit operations of the spike store: making, naming, updating, removing and re-creating
// units, refreshing template waveforms, and the units' calculations in the host.
#include <algorithm>
#include <optional>

#include "analysis/detection/detector_params.h"
#include "analysis/kymo_buffer.h"
#include "analysis/spike_data.h"
#include "foundation/xqmk.h"
#include "framework/msg_id.h"

namespace Neuvane {
namespace {

// Ticks of a time at a record's tick interval, rounded half up; 0 for an unusable time.
int32_t Ticks(double seconds, double secondsPerTick) {
  return TimeToTicks(seconds, secondsPerTick);
}

int32_t ClampedTick(int64_t tick) {
  return static_cast<int32_t>(std::clamp<int64_t>(tick, INT32_MIN, INT32_MAX));
}

}  // namespace

std::optional<int32_t> SpikeData::NextUnitId() const {
  if (units_.empty()) return 0;
  const int32_t last = units_.back()->id;
  if (last == INT32_MAX) return std::nullopt;
  return last + 1;
}

int32_t SpikeData::NextFreeUnitNumber(int32_t first) const {
  int64_t n = first;
  // Each pass moves past one name at most, so this ends after as many passes as units.
  for (bool taken = true; taken && n < INT32_MAX;) {
    const QMK::String candidate = NumberedUnitName(n);
    taken = std::any_of(units_.begin(), units_.end(),
                        [&](const std::shared_ptr<SpikeUnit>& u) { return u->name == candidate; });
    if (taken) ++n;
  }
  return static_cast<int32_t>(n);
}

int32_t SpikeData::AddTemplateUnit(int32_t channel, TickPosition position,
                                   const SpikeUnit* pending) {
  // A store without a document has no channel settings to take the window from.
  if (!owner_) return -1;
  double dt = 0.0;
  if (FAILED(TickInterval(position.record, dt)) || UsableSecondsPerTick(dt) == 0.0) return -1;
  const UnitTemplateSettings settings = owner_->TemplateSettingsFor(channel);
  const int32_t pre = Ticks(settings.pretriggerTime, dt);
  const int32_t total = Ticks(settings.totalTriggerTime, dt);
  const std::optional<int32_t> next = pending ? pending->id : NextUnitId();
  if (!next) return -1;
  const int32_t id = *next;

  auto unit = std::make_shared<TemplateUnit>();
  unit->id = id;
  unit->colour = UnitColour(id);
  unit->name = NumberedUnitName(NextFreeUnitNumber(id == INT32_MAX ? id : id + 1));
  unit->tolerance = settings.defaultFitTolerance;
  if (pending) {
    unit->tolerance = pending->tolerance;
    unit->name = pending->name;
    unit->colour = pending->colour;
  }
  unit->channel = channel;
  unit->templateSamples.assign(static_cast<size_t>(total), 0.0f);
  unit->referencePosition = position;
  // At creation the template starts no earlier than the record.
  KymoBuffer reader(owner_->RecordingObject(), channel);
  reader.Read({ClampedTick(std::max<int64_t>(0, int64_t{position.tick} - pre)), position.record},
              unit->templateSamples);
  units_.push_back(unit);
  unit->unitSelectorCalc = owner_->CreateUnitSelectorCalc(channel, id, unit->GetDisplayName());
  return id;
}

int32_t SpikeData::AddContourUnit(int32_t channel, const std::vector<double>& x,
                                  const std::vector<double>& y, const SpikeUnit* pending) {
  const std::optional<int32_t> next = pending ? pending->id : NextUnitId();
  if (!next) return -1;
  const int32_t id = *next;
  auto unit = std::make_shared<ContourUnit>();
  unit->id = id;
  unit->colour = UnitColour(id);
  unit->name = NumberedUnitName(int64_t{id} + 1);
  if (pending) {
    unit->name = pending->name;
    unit->colour = pending->colour;
  }
  unit->channel = channel;
  unit->contourX = x;
  unit->contourY = y;
  units_.push_back(unit);
  if (owner_)
    unit->unitSelectorCalc = owner_->CreateUnitSelectorCalc(channel, id, unit->GetDisplayName());
  return id;
}

bool SpikeData::GetUnitInfo(int32_t id, QMK::String* name, uint32_t* colour, double* tolerance,
                            int32_t* type) const {
  const SpikeUnit* unit = FindUnit(id);
  if (!unit) return false;
  if (name) *name = unit->name;
  if (colour) *colour = unit->colour;
  if (tolerance) *tolerance = unit->GetTolerance();
  if (type) *type = unit->GetType();
  return true;
}

QMK::String SpikeData::CalculationName(ChannelRef calc) const {
  QMK::String name;
  IRecordingData* data = RecordingData();
  if (!data) return name;
  ComPtr<IChannelCalculationService> service;
  data->QueryInterface(IChannelCalculationService::kIid, service.OutVoid());
  IQMKString* text = nullptr;
  if (service && service->GetNameOfRef(nullptr, calc, &text) == S_OK && text) name.Attach(text);
  else if (text) text->Release();
  return name;
}

void SpikeData::UpdateUnit(int32_t id, const QMK::String& name, uint32_t colour,
                           double tolerance) {
  SpikeUnit* unit = FindUnit(id);
  if (!unit) return;
  unit->SetName(name);
  unit->colour = colour;
  unit->SetTolerance(tolerance);
  IRecordingData* data = RecordingData();
  if (!data) return;
  ComPtr<IChannelCalculationService> service;
  data->QueryInterface(IChannelCalculationService::kIid, service.OutVoid());
  if (!service) return;
  IQMKString* current = nullptr;
  if (service->GetNameOfRef(nullptr, unit->unitSelectorCalc, &current) == S_OK && current)
    service->Rename(nullptr, current, unit->GetDisplayName().Rep());
  if (current) current->Release();
}

void SpikeData::EraseUnitAt(size_t index) {
  // Assignments name units by id: a later unit that takes this id again must start clean.
  manualAssignments_.RemoveUnit(units_[index]->id);
  units_.erase(units_.begin() + static_cast<std::ptrdiff_t>(index));
}

bool SpikeData::RemoveUnit(int32_t id) {
  for (size_t i = 0; i < units_.size(); ++i) {
    if (units_[i]->id != id) continue;
    if (owner_) owner_->RemoveUnitCalc(units_[i]->unitSelectorCalc);
    EraseUnitAt(i);
    return true;
  }
  return false;
}

void SpikeData::RemoveUnitsOfChannel(int32_t channel) {
  for (size_t i = 0; i < units_.size();) {
    if (units_[i]->channel != channel) {
      ++i;
      continue;
    }
    if (owner_) owner_->RemoveUnitCalc(units_[i]->unitSelectorCalc);
    detectorCalcs_.erase(channel);
    EraseUnitAt(i);
  }
}

void SpikeData::RefreshTemplates(int32_t channel) {
  if (!owner_) return;
  for (const std::shared_ptr<SpikeUnit>& unit : units_) {
    auto* templ = dynamic_cast<TemplateUnit*>(unit.get());
    if (!templ || templ->channel != channel) continue;
    // Without an interval for its record the template keeps what it had.
    double dt = 0.0;
    const TickPosition reference = templ->referencePosition;
    if (FAILED(TickInterval(reference.record, dt)) || UsableSecondsPerTick(dt) == 0.0) continue;
    const UnitTemplateSettings settings = owner_->TemplateSettingsFor(channel);
    const int32_t pre = Ticks(settings.pretriggerTime, dt);
    const int32_t total = Ticks(settings.totalTriggerTime, dt);
    // Zeros, not the old samples, where the window lies before the record: the template
    // stays aligned on its reference spike.
    templ->templateSamples.assign(static_cast<size_t>(total), 0.0f);
    KymoBuffer reader(owner_->RecordingObject(), channel);
    reader.Read({ClampedTick(int64_t{reference.tick} - pre), reference.record},
                templ->templateSamples);
  }
}

bool SpikeData::LoadUnits(QMK::BinIStream& in) {
  int32_t count = 0;
  in >> count;
  pendingUnits_.clear();
  for (int32_t i = 0; i < count && in.Good(); ++i) {
    SpikeUnit unit;
    bool read = false;
    try {
      read = unit.Load(in);
    } catch (const XQMK&) {
      // A damaged name; the string reader left the stream in error.
      read = false;
    }
    if (!read || !in.Good()) break;
    pendingUnits_.push_back(unit);
  }
  return in.Good();
}

void SpikeData::SaveUnits(QMK::BinOStream& out) const {
  // Units loaded and not re-created yet are the document's all the same: a document saved
  // before its analysis was restored keeps them, ahead of any made since.
  out << static_cast<uint32_t>(pendingUnits_.size() + units_.size());
  for (const SpikeUnit& unit : pendingUnits_) unit.Save(out);
  for (const std::shared_ptr<SpikeUnit>& unit : units_) unit->Save(out);
}

int32_t SpikeData::RecreatePendingUnits() {
  std::vector<SpikeUnit> pending;
  pending.swap(pendingUnits_);
  if (owner_) {
    for (const SpikeUnit& unit : pending) {
      if (unit.type == kTemplateUnit)
        AddTemplateUnit(unit.channel, unit.referencePosition, &unit);
      else if (unit.type == kContourUnit)
        AddContourUnit(unit.channel, unit.contourX, unit.contourY, &unit);
    }
  }
  return static_cast<int32_t>(pending.size());
}

bool SpikeData::GetUnitSelectorCalc(int32_t id, ChannelRef& calc, QMK::String& name) const {
  const SpikeUnit* unit = FindUnit(id);
  if (!unit || unit->unitSelectorCalc.index == kNoChannel.index) return false;
  calc = unit->unitSelectorCalc;
  name = CalculationName(calc);
  return true;
}

bool SpikeData::GetDetectorCalcForUnit(int32_t id, ChannelRef& calc, QMK::String& name) const {
  const SpikeUnit* unit = FindUnit(id);
  if (!unit) return false;
  const auto found = detectorCalcs_.find(unit->channel);
  if (found == detectorCalcs_.end()) return false;
  calc = found->second;
  name = CalculationName(calc);
  return true;
}

void SpikeData::NotifyUnitCalcsOfChannel(int32_t channel) {
  const uint32_t id = MsgIdClass<kHostCalcMessageClass, kUnitCalcNotificationIndex>::Id();
  if (!owner_ || id == 0) return;
  for (const std::shared_ptr<SpikeUnit>& unit : units_)
    if (unit->channel == channel) owner_->FireNotification(id, unit->unitSelectorCalc);
}

}  // namespace Neuvane
