// The buffered event reader (analysis/event_reader.h) against a scripted host enumerator:
// attaching, batches of eight, seeks, and enumerators that report sizes and counts the reader
// must not trust.
#include "analysis/event_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/persist.h"

namespace {

using Neuvane::EventReader;

// ScriptedEvents: an enumerator over events of a given size whose ticks are 10, 20, 30, ...;
// a fetch hands out as many as the script's next entry says (or as fit), and may claim more.
class ScriptedEvents : public platform::ComObject<ScriptedEvents, IEnumEventEx> {
 public:
  // The size is reported unchecked, so tests can pass zero, negative or huge values to see how the
  // reader reacts.
  ScriptedEvents(int32_t size, int32_t total) : size_(size), total_(total) {}

  // Writes as many whole events as fit and advances past them; endTick is logged but does not hold
  // events back. S_FALSE already comes with the fetch that delivers the last event, not with the
  // empty one after it.
  HRESULT Next(int32_t bufferBytes, int32_t endTick, void* buffer, int32_t* count,
               int32_t* position) override {
    log.push_back("next " + std::to_string(bufferBytes) + " " + std::to_string(endTick));
    int32_t n = 0;
    // Guards the division against size 0 and makes a negative size fit nothing.
    const int32_t fit = size_ > 0 ? bufferBytes / size_ : 0;
    while (n < fit && next_ < total_) {
      auto* bytes = static_cast<uint8_t*>(buffer) + static_cast<size_t>(n) * size_;
      // Apart from the tick in the first four bytes the event is zero.
      std::memset(bytes, 0, static_cast<size_t>(size_));
      const int32_t tick = (next_ + 1) * 10;
      std::memcpy(bytes, &tick, sizeof tick);
      ++n;
      ++next_;
    }
    *count = n;
    // A claim changes the reported count alone; next_ has already moved by the number really
    // written.
    if (!claims.empty()) {
      *count = claims.front();
      claims.pop_front();
    }
    *position = next_ * 10;
    return next_ < total_ ? S_OK : S_FALSE;
  }
  HRESULT FindEvent(int32_t backward, int32_t a, int32_t lo, int32_t hi) override {
    log.push_back("find " + std::to_string(backward) + " " + std::to_string(a) + " " +
                  std::to_string(lo) + " " + std::to_string(hi));
    // Ticks are multiples of ten, so a seek to 50 sets next_ to 5 and the next event has tick 60.
    // A seek past the end, such as 500 with 12 events, leaves nothing to fetch.
    next_ = std::max(0, a / 10);
    return seekAnswer;
  }
  HRESULT GetPosition(int32_t* out) override {
    *out = next_ * 10;
    return S_OK;
  }
  HRESULT QueryValue6(int32_t, int32_t*) override { return E_NOTIMPL; }
  HRESULT Clone(IEnumEventEx**) override { return E_NOTIMPL; }
  HRESULT GetEventSize(int32_t* out) override {
    *out = size_;
    return S_OK;
  }
  HRESULT GetEventTypeId(int32_t*) override { return E_NOTIMPL; }
  HRESULT QueryValue10(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetTimingInfo(EventTimingRecord*, int32_t, int32_t) override { return E_NOTIMPL; }

  std::vector<std::string> log;
  std::deque<int32_t> claims;  // counts claimed instead of the true one
  HRESULT seekAnswer = S_OK;

 private:
  int32_t size_;
  int32_t total_;
  // Index of the next event to hand out, which is also the number already passed.
  int32_t next_ = 0;
};

// An object that is no event enumerator.
class NotAnEnumerator : public platform::ComObject<NotAnEnumerator, IPersist> {
 public:
  HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
};

// The returned pointer holds the one reference, so a RefCount of 1 in a test shows that the reader
// has let go.
ComPtr<ScriptedEvents> Events(int32_t size, int32_t total) {
  return ComPtr<ScriptedEvents>(new ScriptedEvents(size, total));
}

// HostCall(): a host call that makes an object, with one reference for the caller.
HRESULT HostCall(IUnknown* made, IUnknown** out) {
  *out = made;
  // The reference belongs to whoever receives out; a null object still counts as a successful
  // call.
  if (made) made->AddRef();
  return S_OK;
}

// AttachTo(): what such a call leaves in the reader through its adaptor.
void AttachTo(EventReader& reader, IUnknown* made) { HostCall(made, reader.AttachEnumerator()); }

// Each batch is walked to its end before the next fetch, since FillBuffer replaces the batch; an
// empty one ends the loop.
std::vector<int32_t> ReadAll(EventReader& reader) {
  std::vector<int32_t> ticks;
  for (bool more = reader.FillBuffer(); more; more = reader.FillBuffer())
    for (; !reader.AtBatchEnd(); reader.Advance())
      ticks.push_back(QMKEventBase::TickOf(reader.Cursor()));
  return ticks;
}

// The buffer holds eight events: 8 * 48 = 384 bytes, then 8 * 16 = 128 for the smaller size. The
// buffer pointer is compared to show that an equal size causes no new allocation.
TEST(EventReader, AttachingSizesTheBufferForEightEventsAndKeepsItForTheSameSize) {
  EventReader reader;
  EXPECT_TRUE(reader.Idle());
  EXPECT_EQ(reader.limit, INT_MAX);
  ComPtr<ScriptedEvents> first = Events(48, 3);
  AttachTo(reader, first.Get());
  EXPECT_EQ(reader.enumerator.Get(), first.Get());
  EXPECT_EQ(reader.eventSize, 48);
  EXPECT_EQ(reader.bufferSize, 384);
  const uint8_t* buffer = reader.buffer.get();

  ComPtr<ScriptedEvents> second = Events(48, 3);
  AttachTo(reader, second.Get());
  EXPECT_EQ(reader.enumerator.Get(), second.Get());
  EXPECT_EQ(reader.buffer.get(), buffer) << "same size, same buffer";
  EXPECT_EQ(first->RefCount(), 1u) << "the previous enumerator was released";

  ComPtr<ScriptedEvents> third = Events(16, 3);
  AttachTo(reader, third.Get());
  EXPECT_EQ(reader.bufferSize, 128);
  EXPECT_EQ(second->RefCount(), 1u);
}

// Attaching drops the old enumerator even when the new object turns out to be unusable, so the
// reader cannot go on reading from the previous one.
TEST(EventReader, AnObjectWithoutEventsLeavesTheReaderIdleAndIsReleased) {
  EventReader reader;
  ComPtr<ScriptedEvents> events = Events(48, 3);
  AttachTo(reader, events.Get());
  ComPtr<NotAnEnumerator> other(new NotAnEnumerator);
  AttachTo(reader, other.Get());
  EXPECT_TRUE(reader.Idle());
  EXPECT_EQ(other->RefCount(), 1u);
  EXPECT_EQ(events->RefCount(), 1u);
  AttachTo(reader, nullptr);
  EXPECT_TRUE(reader.Idle());
  EXPECT_FALSE(reader.FillBuffer());
  EXPECT_EQ(reader.Seek(0, 0, 0, 100), 1);
}

// The third fetch brings the last 3 events together with S_FALSE, and they must still be read. The
// reader fetches once more and stops at the empty batch, hence four log lines and a final position
// of 19 * 10.
TEST(EventReader, ReadsEveryEventInBatchesOfEightBeforeTheLimit) {
  EventReader reader;
  ComPtr<ScriptedEvents> events = Events(48, 19);
  AttachTo(reader, events.Get());
  reader.limit = 5000;
  const std::vector<int32_t> ticks = ReadAll(reader);
  ASSERT_EQ(ticks.size(), 19u);
  for (size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i], static_cast<int32_t>(i + 1) * 10);
  EXPECT_EQ(events->log.front(), "next 384 5000");
  EXPECT_EQ(events->log.size(), 4u) << "8 + 8 + 3, then an empty batch";
  EXPECT_EQ(reader.position, 190);
}

// A claimed 1000 would run far past the 384-byte buffer, and 9 is one event too many; both become
// 8. With 30 events the three fetches are all truly full, so only the claims differ.
TEST(EventReader, CountsBeyondTheBufferAreCutToEightEvents) {
  EventReader reader;
  ComPtr<ScriptedEvents> events = Events(48, 30);
  AttachTo(reader, events.Get());
  events->claims = {1000, -5, 9};
  ASSERT_TRUE(reader.FillBuffer());
  EXPECT_EQ(reader.count, 8);
  EXPECT_EQ(reader.end - reader.begin, 8 * 48);
  EXPECT_FALSE(reader.FillBuffer()) << "a negative count is none";
  EXPECT_EQ(reader.count, 0);
  ASSERT_TRUE(reader.FillBuffer());
  EXPECT_EQ(reader.count, 8);
}

// INT32_MAX / 8 + 1 is 268435456, and eight times that is 2^31, one more than int32 can hold.
TEST(EventReader, SizesThatCannotHoldAnEventLeaveTheReaderIdle) {
  struct Case {
    const char* name;
    int32_t size;
  } cases[] = {
      {"size 0", 0},
      {"size 4: no tick and value", 4},
      {"negative", -48},
      {"eight-fold overflows", INT32_MAX / 8 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventReader reader;
    ComPtr<ScriptedEvents> events = Events(c.size, 5);
    AttachTo(reader, events.Get());
    EXPECT_TRUE(reader.Idle());
    EXPECT_EQ(events->RefCount(), 1u) << "let go at once";
    EXPECT_FALSE(reader.FillBuffer());
    EXPECT_EQ(reader.Seek(0, 0, 0, INT_MAX), 1);
    EXPECT_TRUE(events->log.empty()) << "never fetched from";
  }
}

// The two sevens are unrelated: one is the scripted answer of the seek, the other the 12 - 5
// events from tick 60 to 120 that are left after seeking to 50. The upper bound given to Seek
// becomes the limit of later fetches.
TEST(EventReader, SeekMovesTheEnumeratorAndFetchesTheFirstBatch) {
  EventReader reader;
  ComPtr<ScriptedEvents> events = Events(16, 12);
  AttachTo(reader, events.Get());
  events->seekAnswer = 7;
  EXPECT_EQ(reader.Seek(0, 50, 0, 200), 7) << "events came: the seek's answer";
  EXPECT_EQ(events->log[0], "find 0 50 0 200");
  EXPECT_EQ(events->log[1], "next 128 200");
  EXPECT_EQ(reader.limit, 200);
  ASSERT_EQ(reader.count, 7);
  EXPECT_EQ(QMKEventBase::TickOf(reader.Cursor()), 60);

  EXPECT_EQ(reader.Seek(0, 500, 0, 600), 1) << "no events: 1, whatever the seek answered";
  EXPECT_EQ(reader.count, 0);
  EXPECT_TRUE(reader.AtBatchEnd());
}

// The limit of 100 set by the seek must not outlive the enumerator, so it returns to INT_MAX.
TEST(EventReader, ReleasingTheEnumeratorMakesTheReaderIdle) {
  EventReader reader;
  ComPtr<ScriptedEvents> events = Events(48, 2);
  AttachTo(reader, events.Get());
  reader.Seek(0, 0, 0, 100);
  reader.ReleaseEnumerator();
  EXPECT_TRUE(reader.Idle());
  EXPECT_EQ(reader.limit, INT_MAX);
  EXPECT_EQ(events->RefCount(), 1u);
}

}  // namespace
