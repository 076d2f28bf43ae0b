// The recording's comment positions and calculation event sources.
#include "host/host_comments.h"

#include <new>

#include "host/recording_data.h"

namespace Kymora {

CalculationEventSource::CalculationEventSource(IRecordingData* data, uint32_t kind,
                                               int32_t index, int32_t record)
    : data_(data), kind_(kind), index_(index), record_(record) {
  // Matched by the Release() in the destructor, so the source can outlive the caller's own
  // reference to the recording data.
  data_->AddRef();
}

CalculationEventSource::~CalculationEventSource() { data_->Release(); }

HRESULT CalculationEventSource::CreateEnumerator(uint32_t, int32_t start, int32_t end, void*,
                                                 IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Ticks count within record_: start 250 in record 2 asks from {250, 2}, and start -5 from {0,
  // 2}. The end is passed on unchanged.
  return data_->CreateEventEnumerator(kind_, index_, 0,
                                      TickPosition{start < 0 ? 0 : start, record_}, end, 0, out);
}

HRESULT CalculationEventSource::GetTimeScale(uint32_t, EventTimeScale* out) {
  if (!out) return E_POINTER;
  *out = EventTimeScale{1, 1, 0.0};
  return S_OK;
}

HRESULT RecordingData::GetCommentEventPosition(TickPosition position, int32_t* recordAndOffset) {
  if (!recordAndOffset) return E_POINTER;
  // Both are zeroed before the record is checked, so a refused position leaves 0, 0. On success
  // the record comes first: tick 250 of record 2 gives 2, 250.
  recordAndOffset[0] = recordAndOffset[1] = 0;
  if (!HasRecord(position.record)) return E_INVALIDARG;
  recordAndOffset[0] = position.record;
  recordAndOffset[1] = position.tick;
  return S_OK;
}

HRESULT RecordingData::GetCalculationEventSource(uint32_t kind, int32_t record, int32_t index,
                                                 IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The sign test must precede the cast, which would turn -1 into 4294967295. Kind, calculation
  // and record are checked here because the source itself does not check them again.
  if (kind != kCalculationRefKind || index < 0 ||
      CalculationOf(ChannelRef{static_cast<uint32_t>(index), kind}) < 0 || !HasRecord(record))
    return E_INVALIDARG;
  try {
    *out = CalculationEventSource::Create(static_cast<IRecordingData*>(this), kind, index,
                                          record);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace Kymora
