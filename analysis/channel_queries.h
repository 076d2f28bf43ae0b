// What the analysis document answers about the current channel and the recording: a spike's
// waveform for the Discriminator's spike plot, and the event-carrying channels and
// calculations of the recording by display name (the PSTH's stimulus and the
// Cross-correlation's reference sources).
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "foundation/qmk_string.h"
#include "sdk/recording_services.h"

namespace Neuvane {

// SpikeWaveform: the samples of one spike's window, lent from the document.
struct SpikeWaveform {
  int32_t count = 0;        // 0 when there is no waveform
  double firstTime = 0.0;   // s from the trigger to the first sample: minus the pretrigger time
  double interval = 0.0;    // s per sample of the spike's record
  const float* samples = nullptr;  // count samples, valid until the document's next call
  uint32_t colour = 0;      // the stored spike's colour; 0 for the selected spike
};

// EventChannelMap: event sources by display name, compared by UTF-16 units. Looking up an
// absent name files it under no channel.
class EventChannelMap {
 public:
  ChannelRef& operator[](const QMK::String& name) {
    return map_.try_emplace(name, kNoChannel).first->second;
  }
  size_t Size() const { return map_.size(); }
  // The entries (display name, channel) in key order, as the source combos list them.
  auto begin() const { return map_.begin(); }
  auto end() const { return map_.end(); }
  bool Contains(const QMK::String& name) const { return map_.count(name) > 0; }

 private:
  struct ByUnits {
    bool operator()(const QMK::String& a, const QMK::String& b) const {
      return a.View() < b.View();
    }
  };
  std::map<QMK::String, ChannelRef, ByUnits> map_;
};

}  // namespace Neuvane
