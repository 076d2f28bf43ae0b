// SpikeSorter: what the detector asks of the document's spike store for every spike it finds
// (a manual assignment first, else classification by the channel's units), and FindSpikeStore,
// which finds that store behind the host context handed to the detector.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "analysis/detection/spike_event.h"
#include "platform/com/unknown.h"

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

// SpikeStoreRef: the spike store a detector sorts with. A store found in the host is held
// with a reference for as long as the detector (or a copy of its parameters) keeps it, so
// that a document closed while the host still runs the detector cannot leave it dangling.
// A plain sorter pointer (tests, benchmarks) is kept alive by whoever hands it over.
class SpikeStoreRef {
 public:
  SpikeStoreRef() = default;
  SpikeStoreRef(SpikeSorter* sorter) : sorter_(sorter) {}  // NOLINT: plain sorters convert
  SpikeStoreRef(ComPtr<IUnknown> holder, SpikeSorter* sorter)
      : holder_(std::move(holder)), sorter_(sorter) {}

  SpikeSorter* Get() const { return sorter_; }
  operator SpikeSorter*() const { return sorter_; }  // NOLINT: reads as the sorter it holds
  SpikeSorter* operator->() const { return sorter_; }

 private:
  ComPtr<IUnknown> holder_;  // the store's own reference count, when it has one
  SpikeSorter* sorter_ = nullptr;
};

// FindSpikeStore(): the spike store attached as child data to the recording behind
// hostContext (the host's recording object), held with a reference; empty when there is none.
SpikeStoreRef FindSpikeStore(IUnknown* hostContext);

}  // namespace Neuvane
