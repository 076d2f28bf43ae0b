// The host's own views as module documents reach them: a view that keeps every position it
// was asked to show (the recording view's stand-in, which tests read), the enumerator a
// recording document lists its views with, and the event object the recording view hands
// its modules when the user selects an event by its index.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/com_object.h"
#include "sdk/host_event.h"
#include "sdk/recording_services.h"
#include "sdk/zeb_document.h"

namespace Kymora {

// PositionView: shows nothing; keeps the records it was handed, in order.
class PositionView final : public platform::ComObject<PositionView, IHostPositionView> {
 public:
  HRESULT ShowPosition(const HostViewPosition* record, HostViewWords wordsB,
                       uint32_t wordA) override;
  const std::vector<HostViewPosition>& Shown() const { return shown_; }

 private:
  std::vector<HostViewPosition> shown_;
};

// ViewEnumerator: hands out the items one by one, each with a reference.
class ViewEnumerator final : public platform::ComObject<ViewEnumerator, IEnumUnknown> {
 public:
  explicit ViewEnumerator(std::vector<ComPtr<IUnknown>> items) : items_(std::move(items)) {}
  HRESULT Next(uint32_t count, IUnknown** out, uint32_t* fetched) override;

 private:
  std::vector<ComPtr<IUnknown>> items_;
  size_t next_ = 0;
};

// IndexedEvent: an event known by its type id and index; an index below 0 cannot be counted.
class IndexedEvent final : public platform::ComObject<IndexedEvent, IHostEvent> {
 public:
  IndexedEvent(uint32_t typeId, int32_t index) : typeId_(typeId), index_(index) {}
  HRESULT GetEventTypeId(uint32_t* out) override;
  HRESULT GetEventIndex(int32_t* out) override;

 private:
  uint32_t typeId_;
  int32_t index_;
};

}  // namespace Kymora
