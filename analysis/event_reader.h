// The buffered event reader: reads a host event enumerator (IEnumEventEx) eight events at a
// time into one reusable buffer and hands them out in order. The analysis document reads its
// detector, stimulus and reference events with three of them.
//
//   EventReader reader;
//   data->CreateEventEnumerator(..., reader.AttachEnumerator());
//   for (reader.Seek(0, tick, lo, limit); !reader.AtBatchEnd() || reader.FillBuffer();
//        reader.Advance())
//     Use(reader.Cursor());
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/com/unknown.h"
#include "sdk/recording_services.h"

// QMKEventBase: the common head of the host's events: an int32 trigger tick, 4 further bytes
// and a double value, little-endian.
struct QMKEventBase {
  static constexpr int32_t kSize = 16;
  static constexpr size_t kTickOffset = 0;
  static constexpr size_t kValueOffset = 8;

  static int32_t TickOf(const uint8_t* event) {
    return static_cast<int32_t>(uint32_t{event[0]} | uint32_t{event[1]} << 8 |
                                uint32_t{event[2]} << 16 | uint32_t{event[3]} << 24);
  }
  static double ValueOf(const uint8_t* event) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | event[kValueOffset + static_cast<size_t>(i)];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
};

namespace QMKEvent {

// DynamicStoragePolicy: the buffer lives on the heap and is reallocated when its size changes.
struct DynamicStoragePolicy {
  static std::unique_ptr<uint8_t[]> Allocate(size_t bytes) {
    return std::make_unique<uint8_t[]>(bytes);
  }
};

// PODEventBufferSizePolicy: room for N whole events of plain bytes. An event size the host
// reports that cannot head an event, is larger than any event the host makes, or whose N-fold
// does not fit the enumerator's int32 byte count is unusable (0).
struct PODEventBufferSizePolicy {
  static constexpr int32_t kMaxEventSize = 1 << 20;

  template <int N>
  static int32_t BufferBytes(int32_t eventSize) {
    if (eventSize < QMKEventBase::kSize || eventSize > kMaxEventSize ||
        eventSize > INT32_MAX / N)
      return 0;
    return eventSize * N;
  }
};

// ConstEventIterBase: a forward reader over one enumerator, which it owns (one reference).
// It is idle (no enumerator, limit INT_MAX) until an enumerator is attached.
template <class Enum, class EventBase, class StoragePolicy, class SizePolicy, int N>
class ConstEventIterBase {
  static_assert(N > 0, "a reader fetches at least one event at a time");

 public:
  ConstEventIterBase() = default;
  ConstEventIterBase(const ConstEventIterBase&) = delete;
  ConstEventIterBase& operator=(const ConstEventIterBase&) = delete;
  ~ConstEventIterBase() = default;  // the enumerator and the buffer go with their holders

  // EnumeratorAttacher: the out-parameter a host call writes its object into. When the call
  // is over, the object's Enum becomes the reader's enumerator (the previous one is released),
  // the object itself is released, and the reader is reset onto the new enumerator.
  class EnumeratorAttacher {
   public:
    explicit EnumeratorAttacher(ConstEventIterBase& reader) : reader_(reader) {}
    EnumeratorAttacher(const EnumeratorAttacher&) = delete;
    EnumeratorAttacher& operator=(const EnumeratorAttacher&) = delete;
    ~EnumeratorAttacher() {
      ComPtr<Enum> found;
      if (object_) object_->QueryInterface(Enum::kIid, found.OutVoid());
      reader_.enumerator = std::move(found);
      object_.Reset();
      reader_.Reset();
    }
    operator IUnknown**() { return object_.Out(); }  // NOLINT: used as the call's out-parameter

   private:
    ConstEventIterBase& reader_;
    ComPtr<IUnknown> object_;
  };

  // AttachEnumerator(): the out-parameter adaptor for a host call that makes an enumerator.
  EnumeratorAttacher AttachEnumerator() { return EnumeratorAttacher(*this); }

  // Reset(): back to an empty batch and no limit; with an enumerator, its event size is read
  // and the buffer made to hold N events of it. An unusable size leaves the reader idle.
  void Reset() {
    limit = INT_MAX;
    cursor = begin = end = nullptr;
    count = 0;
    position = 0;
    if (!enumerator) return;
    int32_t size = 0;
    if (FAILED(enumerator->GetEventSize(&size))) size = 0;
    const int32_t bytes = SizePolicy::template BufferBytes<N>(size);
    if (bytes == 0) {
      ReleaseEnumerator();
      return;
    }
    eventSize = size;
    if (static_cast<int64_t>(bytes) != bufferSize) {
      buffer = StoragePolicy::Allocate(static_cast<size_t>(bytes));
      bufferSize = bytes;
    }
  }

  // Seek(): moves the enumerator (its operation 4) and fetches the first batch. The seek's
  // result when events came, else 1.
  int32_t Seek(int32_t backward, int32_t tick, int32_t lowerBound, int32_t newLimit) {
    if (!enumerator) return 1;
    limit = newLimit;
    const HRESULT hr = enumerator->FindEvent(backward, tick, lowerBound, newLimit);
    int32_t at = 0;
    if (SUCCEEDED(enumerator->GetPosition(&at))) position = at;
    return FillBuffer() ? hr : 1;
  }

  // FillBuffer(): the next batch of at most N events before the limit; true when any came.
  // The host's count is taken only as far as the buffer holds.
  bool FillBuffer() {
    cursor = begin = end = buffer.get();
    count = 0;
    if (!enumerator || !buffer) return false;
    int32_t got = 0;
    int32_t at = position;
    lastResult = enumerator->Next(static_cast<int32_t>(bufferSize), limit, buffer.get(), &got,
                                  &at);
    position = at;
    if (FAILED(lastResult) || got < 0) got = 0;
    if (got > N) got = N;
    count = got;
    end = begin + static_cast<size_t>(count) * static_cast<size_t>(eventSize);
    return count > 0;
  }

  // ReleaseEnumerator(): lets the enumerator go (it ran out of events); the reader is idle.
  void ReleaseEnumerator() {
    enumerator.Reset();
    limit = INT_MAX;
    cursor = begin = end = nullptr;
    count = 0;
    eventSize = 0;
  }

  // Reading: the event under the cursor is the bytes from the cursor on.
  const uint8_t* Cursor() const { return cursor; }
  bool AtBatchEnd() const { return cursor >= end; }
  void Advance() { cursor += eventSize; }
  bool Idle() const { return !enumerator; }

  std::unique_ptr<uint8_t[]> buffer;
  int64_t bufferSize = 0;
  int32_t eventSize = 0;
  const uint8_t* cursor = nullptr;
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;
  ComPtr<Enum> enumerator;
  int32_t count = 0;
  HRESULT lastResult = S_OK;
  int32_t position = 0;
  int32_t limit = INT_MAX;
};

}  // namespace QMKEvent

namespace Neuvane {

// EventReader: the reader the analysis document keeps for each of its event sources.
using EventReader = QMKEvent::ConstEventIterBase<IEnumEventEx, QMKEventBase,
                                                 QMKEvent::DynamicStoragePolicy,
                                                 QMKEvent::PODEventBufferSizePolicy, 8>;

}  // namespace Neuvane
