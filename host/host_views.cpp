/*
 * Implements small view, enumerator and event objects that answer from the state they hold
 * themselves.
 */
#include "host/host_views.h"

namespace Kymora {

HRESULT PositionView::ShowPosition(const HostViewPosition* record, HostViewWords, uint32_t) {
  if (!record) return E_POINTER;
  shown_.push_back(*record);
  return S_OK;
}

HRESULT ViewEnumerator::Next(uint32_t count, IUnknown** out, uint32_t* fetched) {
  if (fetched) *fetched = 0;
  if (!out) return E_POINTER;
  uint32_t given = 0;
  // next_ persists between calls: with three items, Next(2) gives two and S_OK, and a second
  // Next(2) gives one and S_FALSE.
  while (given < count && next_ < items_.size()) {
    out[given] = items_[next_++].Get();
    out[given]->AddRef();
    ++given;
  }
  if (fetched) *fetched = given;
  return given == count ? S_OK : S_FALSE;
}

HRESULT IndexedEvent::GetEventTypeId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = typeId_;
  return S_OK;
}

HRESULT IndexedEvent::GetEventIndex(int32_t* out) {
  if (!out) return E_POINTER;
  *out = index_;
  // The index is written even when it is negative and the answer is E_FAIL.
  return index_ >= 0 ? S_OK : E_FAIL;
}

}  // namespace Kymora
