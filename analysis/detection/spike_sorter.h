// SpikeSorter: what the detector asks of the document's spike store for every spike it finds
// (a manual assignment first, else classification by the channel's units), and FindSpikeStore,
// which finds that store behind the host context handed to the detector.
#pragma once

#include <cstdint>
#include <span>

#include "analysis/detection/spike_event.h"
#include "platform/unknown.h"

namespace Neuvane {

class SpikeSorter {
 public:
  // ApplyManualAssignment(): true when an assignment the user made gave the event its unit
  // (and, for an existing unit, its colour); halfWindow is half the window's sample count.
  virtual bool ApplyManualAssignment(int32_t channel, int32_t record, SpikeEvent& event,
                                     int32_t halfWindow) = 0;
  // ClassifySpike(): the unit of the channel that accepts the spike, or -1; colour is written
  // only when a unit was chosen. Width in seconds.
  virtual int32_t ClassifySpike(std::span<const float> window, double height, double width,
                                int32_t channel, int32_t signalMode, uint32_t& colour) = 0;

 protected:
  ~SpikeSorter() = default;
};

// FindSpikeStore(): the spike store of the document behind hostContext, held by that document
// for as long as the detector runs; null when there is none.
SpikeSorter* FindSpikeStore(IUnknown* hostContext);

}  // namespace Neuvane
