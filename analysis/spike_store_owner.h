// SpikeStoreOwner: what the spike store asks of the analysis document that owns it: its open
// views, its current channel and per-channel template settings, its host recording, and the
// unit calculations it keeps in the host. The document implements it; tests fake it.
#pragma once

#include <cstdint>

#include "foundation/qmk_string.h"
#include "sdk/recording_services.h"
#include "views/analysis_event.h"

namespace Neuvane {

class SpikeViewBase;

// The document's view table has this many slots (slot 0 is never used).
inline constexpr int kViewSlotCount = 8;

// What a template unit takes from its channel's detection settings.
struct UnitTemplateSettings {
  double pretriggerTime = 0.0;       // seconds
  double totalTriggerTime = 0.0;     // seconds
  double defaultFitTolerance = 0.0;  // channel units
};

class SpikeStoreOwner {
 public:
  // BroadcastAnalysisEvent(): hands one event to every open view.
  virtual void BroadcastAnalysisEvent(const AnalysisEvent& event) = 0;
  // ViewInSlot(): the view in a slot of the view table, or null.
  virtual SpikeViewBase* ViewInSlot(int slot) const = 0;
  virtual int32_t CurrentChannel() const = 0;
  // The host services the document caches, without a reference; null when it has none.
  virtual IRecordingData* RecordingData() const = 0;
  virtual IUnknown* RecordingObject() const = 0;
  // TemplateSettingsFor(): the channel's settings (defaults when it has none yet).
  virtual UnitTemplateSettings TemplateSettingsFor(int32_t channel) = 0;
  // CreateUnitSelectorCalc(): the new calculation of a unit, titled with its display name.
  virtual ChannelRef CreateUnitSelectorCalc(int32_t channel, int32_t unitId,
                                            const QMK::String& displayName) = 0;
  virtual void RemoveUnitCalc(ChannelRef calc) = 0;
  // FireNotification(): a notification to the host document's observers; data is 8 bytes.
  virtual void FireNotification(uint32_t id, ChannelRef data) = 0;

 protected:
  ~SpikeStoreOwner() = default;
};

}  // namespace Neuvane
