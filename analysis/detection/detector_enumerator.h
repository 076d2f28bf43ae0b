// The "SpikeDet" calculated event channel: the enumerator the host creates through the
// detector's class object, which detects spikes in one record at a time over the host's sample
// source and hands them out as 48-byte spike events, with the per-record state cache behind
// Next and FindEvent. The module registers its class object (module/calc_enum_class_objects).
#pragma once

#include <memory>

#include "analysis/detection/calc_enum_framework.h"
#include "analysis/detection/spike_detector.h"
#include "analysis/detection/state_cache.h"

namespace Neuvane {

// DetEx_Enumerator: what makes the event-extraction enumerator a spike detector.
struct DetEx_Enumerator {
  using Algorithm = DetEx_EventAlgorithm;
  static const CalcEnums::NumericParamsTable& NumericParams();
  static CalcEnums::CalcEnumDescriptor& Descriptor();
};

// The detector class's descriptor.
extern CalcEnums::CalcEnumDescriptor spikeDetDescriptor;

}  // namespace Neuvane

namespace EEH2 {

// EEH2Enumerator: a calculated event enumerator that extracts events from one record of a
// sample source with Policy's algorithm.
//
// Next hands out the events in tick order, each once; FindEvent moves to the first event at or
// after a tick (or the last one before it) and keeps it pending for the next Next. The
// enumerator's cursor is where the next Next search begins: just after the last event handed
// out, or the tick FindEvent or Seek moved to.
template <class Policy>
class EEH2Enumerator : public Policy, public CalcEnums::CalcEnumEventBase {
 public:
  using Algorithm = typename Policy::Algorithm;
  using Params = typename Algorithm::Params;
  using Event = typename Algorithm::Event;

  static const CalcEnums::NumericParamsTable& NumericParams() { return Policy::NumericParams(); }

  EEH2Enumerator(IUnknown* context, CalcEnums::CalcEnumClassBase2* classObject);
  // The copy of Clone: values and the pending event, no readers and no caches.
  EEH2Enumerator(const EEH2Enumerator& other, CopyKind kind);
  ~EEH2Enumerator() override;

  CalcEnumEventBase* NewPlainCopy() const override {
    return new EEH2Enumerator(*this, CopyKind::kPlain);
  }

  // ICalcEnum
  HRESULT SetParameters(IQMKString* text, int32_t* flags) override;
  HRESULT GetParameters(IQMKString** text) override;
  HRESULT Setup(int32_t record, uint32_t sourceCount, IUnknown** sources, void* reserved,
                double secondsPerTick, int32_t flags) override;
  HRESULT Seek(int32_t tick) override;
  HRESULT ReleaseSources() override;
  HRESULT InvalidateRecords(void*, void*, void*, int32_t first, int32_t end) override;
  HRESULT MoveRecords(void*, int32_t a, int32_t b) override;
  HRESULT GetSampleInfo(double* secondsPerTick, IUnknown** units) override;
  HRESULT GetTimingInfo(EventTimingRecord* record, int32_t a, int32_t b) override;

  // IEnumEventEx
  HRESULT Next(int32_t bufferBytes, int32_t endTick, void* buffer, int32_t* count,
               int32_t* position) override;
  HRESULT FindEvent(int32_t backward, int32_t a, int32_t lo, int32_t hi) override;
  HRESULT GetPosition(int32_t* out) override;
  HRESULT GetEventSize(int32_t* out) override;
  HRESULT GetEventTypeId(int32_t* out) override;

  // The parameters (with the spike store) and the caches, for tests and benchmarks.
  Params& Parameters() { return params_; }
  const RecordCaches<Algorithm>& Caches() const { return caches_; }

 private:
  using Result = typename RecordCache<Algorithm>::Result;

  RecordRange Range() const;
  // FindEventInRecord(): a search of the current record; to < 0 means to its end.
  Result FindInRecord(bool forward, int32_t from, int32_t to);
  // The position a search that found nothing reports.
  int32_t ReportedPosition(const Result& r, int32_t to) const;
  void DropPending() { pending_.reset(); }

  int32_t position_ = -1;
  int32_t cursor_ = 0;  // the first tick the next Next search looks at
  double secondsPerTick_ = 0.0;
  bool more_ = true;
  bool exactProgress_ = false;
  Params params_;
  RecordCaches<Algorithm> caches_;
  std::shared_ptr<const Event> pending_;
};

}  // namespace EEH2

namespace Neuvane {

using SpikeDetEnumerator = EEH2::EEH2Enumerator<DetEx_Enumerator>;
using SpikeDetClass = CalcEnums::CalcEnumNumericParamsClass<SpikeDetEnumerator>;

}  // namespace Neuvane
