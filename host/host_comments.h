// What the recording answers about comments: the position a comment's event takes
// (recording data op 44) and a calculation's event source in one record (op 46), from which
// a module reads the events a comment may describe. recording_data.cpp answers through it.
#pragma once

#include "platform/com/com_object.h"
#include "sdk/kymo_comment.h"
#include "sdk/recording_services.h"

namespace Kymora {

class RecordingData;

// CalculationEventSource: the events of one calculation in one record. Its ticks are the
// record's own (time scale {1, 1, 0.0}). It holds the recording data.
class CalculationEventSource final
    : public platform::ComObject<CalculationEventSource, IEventSourceFactory> {
 public:
  CalculationEventSource(IRecordingData* data, uint32_t kind, int32_t index, int32_t record);
  ~CalculationEventSource();

  // CreateEnumerator(): the calculation's event reader from start (negative: 0).
  HRESULT CreateEnumerator(uint32_t flags, int32_t start, int32_t end, void* reserved,
                           IUnknown** out) override;
  HRESULT GetTimeScale(uint32_t reserved, EventTimeScale* out) override;

 private:
  IRecordingData* data_;  // one reference
  const uint32_t kind_;
  const int32_t index_;
  const int32_t record_;
};

}  // namespace Kymora
