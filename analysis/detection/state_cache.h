// The per-record state cache of a calculated event enumerator: checkpoints of the detector
// state every 100,000 ticks, so that the host can read a record piecewise and in any order
// (forward and backward searches) without detecting from the record's start every time. The
// detector enumerator keeps one cache per record and drives it from Next and FindEvent.
#pragma once

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/com/win_types.h"
#include "sdk/recording_services.h"

namespace EEH2 {

inline constexpr int32_t kChunkTicks = 100000;
// The reached tick of a search over a record whose data has ended.
inline constexpr int32_t kEndOfData = INT32_MAX;

// RecordRange: the ticks of one record that may carry reported events, lo <= tick < hi.
struct RecordRange {
  int32_t lo = 0;
  int32_t hi = 0;
  bool Empty() const { return hi <= 0 || lo >= hi; }
};

// RangeOfRecord(): the reporting range of a record for the parameters' limits: from the start
// tick in the start record (else 0), up to the end tick in the end record (else the whole
// record); empty for a record outside [start record, end record].
RecordRange RangeOfRecord(TickPosition start, TickPosition end, int32_t record);

// StoredState: a detector state with how far its events have been handed out: every event
// the state has emitted has a tick below runTick (but for an event the cache holds back).
template <class State>
struct StoredState {
  State state;
  int32_t runTick = 0;
};

// RecordCache: the checkpoints of one record and the state that searches advance.
//
// Checkpoint k, when present, is a state that has emitted every event before k * 100000 and
// none at or after it, so a search from any tick of chunk k can resume from it. Checkpoints
// are never changed once stored; a search copies the nearest one into the live state, which
// it runs forward and which leaves new checkpoints behind at each chunk boundary it passes.
template <class Algorithm>
class RecordCache {
 public:
  using State = typename Algorithm::State;
  using Params = typename Algorithm::Params;
  using Event = typename Algorithm::Event;

  struct Result {
    bool found = false;
    Event event{};
    // Not found: no event lies in [from, reached); kEndOfData when the record's data ended
    // with no further event.
    int32_t reached = 0;
  };

  // SearchForward(): the first event in the range with from <= tick < to.
  Result SearchForward(Params& params, RecordRange range, int32_t from, int32_t to);
  // SearchBackward(): the last event in the range with lo <= tick < before. Iterative: one
  // chunk after the other, from the chunk of before down.
  Result SearchBackward(Params& params, RecordRange range, int32_t lo, int32_t before);

  // Clear(): drops every checkpoint and the live state (the record's data changed).
  void Clear();

  // Whether the record's data has been found to end, and where.
  bool Complete() const { return complete_; }
  int32_t DataEnd() const { return dataEnd_; }
  // The stored checkpoints (null entries are missing ones), for tests and statistics.
  const std::vector<std::unique_ptr<StoredState<State>>>& Checkpoints() const {
    return checkpoints_;
  }

 private:
  StoredState<State>& ChooseStart(const Params& params, int32_t from);
  // Runs the live state up to runEnd with the readers positioned where it left them.
  bool Run(Params& params, int32_t runEnd, int32_t stopTick, Event& out);
  void StoreCheckpoint(int64_t boundary);
  bool FirstReaderExhausted(const Params& params) const;

  bool complete_ = false;
  int32_t dataEnd_ = INT32_MAX;
  std::vector<std::unique_ptr<StoredState<State>>> checkpoints_;
  std::unique_ptr<StoredState<State>> live_;
  // An event the live state emitted at or past the end of the search that ran it: the next
  // search that reaches it answers it without running again.
  std::optional<Event> held_;
  // The last answer: the first event at or after answeredFrom_ is answered_, so a search from
  // any tick up to it answers it again without rescanning.
  std::optional<Event> answered_;
  int32_t answeredFrom_ = 0;
};

// RecordCaches: the caches of every record an enumerator has searched, by record index.
template <class Algorithm>
class RecordCaches {
 public:
  using Cache = RecordCache<Algorithm>;

  Cache& Get(int32_t record);
  const Cache* Find(int32_t record) const;
  // ClearAll(): drops every record's checkpoints.
  void ClearAll() { caches_.clear(); }
  // Invalidate(): drops the checkpoints of the records first up to end (exclusive; -1: every
  // record from first on). E_INVALIDARG for a negative first or an end below -1.
  HRESULT Invalidate(int32_t first, int32_t end);
  // Move(): records were inserted (a < b: b - a new records at a) or removed (a > b: the
  // a - b records from b on); the caches of the records after them move along. record, the
  // record being scanned, moves too (to b when it was removed). E_INVALIDARG for negatives.
  HRESULT Move(int32_t a, int32_t b, int32_t& record);

 private:
  std::map<int32_t, std::unique_ptr<Cache>> caches_;
};

}  // namespace EEH2
