#include "analysis/detection/state_cache.h"

#include <algorithm>

#include "analysis/detection/spike_detector.h"

namespace EEH2 {

RecordRange RangeOfRecord(TickPosition start, TickPosition end, int32_t record) {
  RecordRange r;
  r.lo = record == start.record ? start.tick : 0;
  if (record < start.record || record > end.record)
    r.hi = 0;
  else
    r.hi = record == end.record ? end.tick : INT32_MAX;
  return r;
}

template <class A>
void RecordCache<A>::Clear() {
  complete_ = false;
  dataEnd_ = INT32_MAX;
  checkpoints_.clear();
  live_.reset();
  held_.reset();
  answered_.reset();
}

template <class A>
bool RecordCache<A>::FirstReaderExhausted(const Params& params) const {
  // The detection reads the first reader only; the others never advance.
  const auto* reader = params.sources.Get(0);
  return !reader || reader->IsExhausted();
}

template <class A>
StoredState<typename RecordCache<A>::State>& RecordCache<A>::ChooseStart(const Params& params,
                                                                         int32_t from) {
  const size_t k0 = static_cast<size_t>(from / kChunkTicks);
  StoredState<State>* checkpoint = nullptr;
  for (size_t k = std::min(k0 + 1, checkpoints_.size()); k-- > 0;) {
    if (checkpoints_[k]) {
      checkpoint = checkpoints_[k].get();
      break;
    }
  }
  if (!checkpoint) {
    // The record's start: every reader from tick 0.
    auto fresh = std::make_unique<StoredState<State>>(StoredState<State>{State(0), 0});
    fresh->state.sourceResumeTicks.assign(params.sources.Count(), 0);
    if (checkpoints_.empty()) checkpoints_.resize(1);
    checkpoints_[0] = std::move(fresh);
    checkpoint = checkpoints_[0].get();
  }
  // The live state may go on when it has handed out no event at or after from (an event it
  // holds back is still to come) and is at least as far as the checkpoint.
  if (held_ && held_->tick < from) {
    live_->runTick = held_->tick + 1;
    held_.reset();
  }
  const bool liveUsable = live_ && live_->runTick <= from &&
                          live_->state.ResumeTick() >= checkpoint->state.ResumeTick();
  if (!liveUsable) {
    live_ = std::make_unique<StoredState<State>>(*checkpoint);
    held_.reset();
    answered_.reset();
  }
  return *live_;
}

template <class A>
bool RecordCache<A>::Run(Params& params, int32_t runEnd, int32_t stopTick, Event& out) {
  State& s = live_->state;
  auto& readers = params.sources;
  if (s.sourceResumeTicks.size() < readers.Count()) s.sourceResumeTicks.resize(readers.Count(), 0);
  for (unsigned i = 0; i < readers.Count(); ++i) {
    if (auto* reader = readers.Get(i)) {
      reader->SetStopTick(stopTick);
      reader->Seek(s.sourceResumeTicks[i]);
    }
  }
  s.runEnd = runEnd;
  const bool found = A::DetectStep(s, params, out);
  for (unsigned i = 0; i < readers.Count(); ++i)
    if (auto* reader = readers.Get(i)) s.sourceResumeTicks[i] = reader->GetPosition();
  return found;
}

template <class A>
void RecordCache<A>::StoreCheckpoint(int64_t boundary) {
  // Only a state that has handed out nothing at or past the boundary starts its chunk.
  if (boundary > INT32_MAX || live_->runTick > boundary || held_ || live_->state.finished) return;
  const auto k = static_cast<size_t>(boundary / kChunkTicks);
  if (k >= checkpoints_.size()) checkpoints_.resize(k + 1);
  if (!checkpoints_[k]) checkpoints_[k] = std::make_unique<StoredState<State>>(*live_);
}

template <class A>
typename RecordCache<A>::Result RecordCache<A>::SearchForward(Params& params, RecordRange range,
                                                              int32_t from, int32_t to) {
  Result result;
  result.reached = to;
  // A record outside the range ends its searches at once.
  if (range.Empty()) return result;
  from = std::max({from, range.lo, 0});
  if (from >= range.hi || (complete_ && from >= dataEnd_)) {
    result.reached = kEndOfData;
    return result;
  }
  to = std::min(to, range.hi);
  result.reached = to;
  if (from >= to) return result;

  auto* first = params.sources.Get(0);
  if (!first) {
    result.reached = kEndOfData;
    return result;
  }
  if (!first->ReadsFromHost()) {
    // A reader without a host source reads zeros up to its stop tick: a constant never
    // crosses the threshold, and scanning it would only take time.
    result.reached = to >= range.hi ? kEndOfData : to;
    return result;
  }
  if (answered_ && answeredFrom_ <= from && from <= answered_->tick) {
    if (answered_->tick < to) {
      result.found = true;
      result.event = *answered_;
    }
    return result;
  }

  StoredState<State>& live = ChooseStart(params, from);
  for (;;) {
    if (held_) {
      // Held events are at or after from (ChooseStart dropped earlier ones).
      if (held_->tick < to) {
        result.found = true;
        result.event = *held_;
        live.runTick = held_->tick + 1;
        held_.reset();
        answered_ = result.event;
        answeredFrom_ = from;
      }
      return result;
    }
    State& s = live.state;
    if (s.finished) {
      result.reached = kEndOfData;
      return result;
    }
    const int64_t boundary =
        (static_cast<int64_t>(std::max(s.ResumeTick(), 0)) / kChunkTicks + 1) * kChunkTicks;
    const auto runEnd = static_cast<int32_t>(std::min<int64_t>(boundary, to));
    Event event{};
    if (Run(params, runEnd, range.hi, event)) {
      // Every event the state emits counts as handed out, except one at or past to, which
      // the next search that reaches it answers.
      if (event.tick >= to) {
        held_ = event;
        return result;
      }
      live.runTick = event.tick + 1;
      if (event.tick < from) continue;
      result.found = true;
      result.event = event;
      answered_ = event;
      answeredFrom_ = from;
      return result;
    }
    if (s.ResumeTick() >= runEnd) {
      if (runEnd == boundary) StoreCheckpoint(boundary);
      if (runEnd >= to) return result;
      continue;
    }
    // Stopped before the run's end: the data has ended, or there is none yet.
    if (FirstReaderExhausted(params)) {
      dataEnd_ = std::max(first->GetPosition(), s.ResumeTick());
      s.MarkFinished();
      A::DetectStep(s, params, event);
      complete_ = true;
      result.reached = kEndOfData;
      return result;
    }
    result.reached = std::clamp(s.ResumeTick(), from, to);
    return result;
  }
}

template <class A>
typename RecordCache<A>::Result RecordCache<A>::SearchBackward(Params& params, RecordRange range,
                                                               int32_t lo, int32_t before) {
  Result result;
  if (range.Empty()) return result;
  lo = std::max({lo, range.lo, 0});
  before = std::min(before, range.hi);
  for (int64_t m = before > 0 ? (before - 1) / kChunkTicks : -1; m >= lo / kChunkTicks;) {
    // Nothing lies past the end of the data.
    if (complete_ && before > dataEnd_) {
      before = dataEnd_;
      if (before <= 0) break;
      m = std::min<int64_t>(m, (before - 1) / kChunkTicks);
      continue;
    }
    const auto lower = static_cast<int32_t>(std::max<int64_t>(m * kChunkTicks, lo));
    const auto upper = static_cast<int32_t>(std::min<int64_t>((m + 1) * kChunkTicks, before));
    if (lower >= upper) break;
    bool any = false;
    for (int32_t f = lower; f < upper;) {
      const Result r = SearchForward(params, range, f, upper);
      if (!r.found) break;
      any = true;
      result.event = r.event;
      f = r.event.tick + 1;
    }
    if (any) {
      result.found = true;
      return result;
    }
    --m;
  }
  return result;
}

template <class A>
RecordCache<A>& RecordCaches<A>::Get(int32_t record) {
  auto& slot = caches_[record];
  if (!slot) slot = std::make_unique<Cache>();
  return *slot;
}

template <class A>
const RecordCache<A>* RecordCaches<A>::Find(int32_t record) const {
  const auto it = caches_.find(record);
  return it == caches_.end() ? nullptr : it->second.get();
}

template <class A>
HRESULT RecordCaches<A>::Invalidate(int32_t first, int32_t end) {
  if (first < 0 || end < -1) return E_INVALIDARG;
  const int64_t last = end == -1 ? INT64_MAX : end;
  for (auto it = caches_.lower_bound(first); it != caches_.end() && it->first < last; ++it)
    it->second->Clear();
  return S_OK;
}

template <class A>
HRESULT RecordCaches<A>::Move(int32_t a, int32_t b, int32_t& record) {
  if (a < 0 || b < 0) return E_INVALIDARG;
  if (a == b) return S_OK;
  std::map<int32_t, std::unique_ptr<Cache>> moved;
  if (a < b) {
    const int64_t shift = static_cast<int64_t>(b) - a;
    for (auto& [index, cache] : caches_) {
      const int64_t to = index >= a ? index + shift : index;
      if (to <= INT32_MAX) moved.emplace(static_cast<int32_t>(to), std::move(cache));
    }
    if (record >= a) record = static_cast<int32_t>(std::min<int64_t>(record + shift, INT32_MAX));
  } else {
    const int64_t shift = static_cast<int64_t>(a) - b;
    for (auto& [index, cache] : caches_) {
      if (index >= b && index < a) continue;
      moved.emplace(static_cast<int32_t>(index >= a ? index - shift : index), std::move(cache));
    }
    if (record >= a) {
      record = static_cast<int32_t>(record - shift);
    } else if (record >= b) {
      // The record being scanned is gone: whatever moved to its place must not be used
      // with its readers.
      record = b;
      moved.erase(b);
    }
  }
  caches_ = std::move(moved);
  return S_OK;
}

template class RecordCache<Neuvane::DetEx_EventAlgorithm>;
template class RecordCaches<Neuvane::DetEx_EventAlgorithm>;

}  // namespace EEH2
