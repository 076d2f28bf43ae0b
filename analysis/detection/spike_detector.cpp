#include "analysis/detection/spike_detector.h"

#include <algorithm>
#include <climits>

#include "analysis/detection/spike_measure.h"

namespace Neuvane {
namespace {

// What one scan needs of the parameters, with the counts made safe to compare with sizes.
struct ScanLimits {
  explicit ScanLimits(const DetEx_EventDetectorParams& p)
      : height(p.height),
        pre(static_cast<size_t>(std::clamp(p.pretriggerTicks, 0, kMaxWindowTicks))),
        total(static_cast<size_t>(std::clamp(p.totalTicks, 0, kMaxWindowTicks))) {}
  double height;
  size_t pre;
  size_t total;
};

// One sample x at tick t taken into the state; true when it completed the window.
inline bool StepSample(DetEx_DetectorState& s, const ScanLimits& lim, float x, int32_t t) {
  s.window.PushBack(x);
  const bool above = static_cast<double>(x) >= lim.height;
  if (above && !s.triggered && s.level == kLevelBelow) {
    s.triggerTick = t;
    s.triggered = true;
    s.resumeTick = t;
  }
  if (!s.triggered && s.window.Size() > lim.pre) {
    s.window.PopFront();
    s.resumeTick = t + 1;
  }
  s.level = above ? kLevelAbove : kLevelBelow;
  return s.triggered && s.window.Size() >= lim.total;
}

// ScanBlock(): StepSample over x[0, n) at ticks t0.., each sample preceded by the run-end test.
// Stops after the sample that completes a window (complete set) or before a sample once the
// resume tick has reached the run end. Answers how many samples it took.
//
// Two stretches are taken whole, with the same result as sample by sample: an untriggered state
// whose window is full and whose resume tick follows the samples only looks for the next
// crossing; a triggered one only collects samples until its window is complete.
size_t ScanBlock(DetEx_DetectorState& s, const ScanLimits& lim, const float* x, size_t n,
                 int32_t t0, bool& complete) {
  complete = false;
  size_t i = 0;
  while (i < n) {
    if (s.resumeTick >= s.runEnd) return i;
    const int32_t t = t0 + static_cast<int32_t>(i);
    if (s.triggered) {
      // The resume tick stays at the trigger while the window fills, so the run-end test above
      // holds for every sample of this stretch.
      const size_t have = s.window.Size();
      const size_t need = have < lim.total ? lim.total - have : 1;
      const size_t m = std::min(need, n - i);
      s.window.Append(x + i, m);
      i += m;
      s.level = static_cast<double>(x[i - 1]) >= lim.height ? kLevelAbove : kLevelBelow;
      if (m == need) {
        complete = true;
        return i;
      }
      continue;
    }
    if (s.resumeTick == t && s.window.Size() == lim.pre) {
      // Each sample here would set the resume tick to its tick + 1, so the run-end test becomes
      // a bound on the stretch.
      const size_t room = static_cast<size_t>(static_cast<int64_t>(s.runEnd) - t);
      const size_t limit = i + std::min(room, n - i);
      int32_t level = s.level;
      size_t j = i;
      for (; j < limit; ++j) {
        const bool above = static_cast<double>(x[j]) >= lim.height;
        if (above && level == kLevelBelow) break;
        level = above ? kLevelAbove : kLevelBelow;
      }
      if (j > i) {
        s.window.AppendKeepLast(x + i, j - i, lim.pre);
        s.level = level;
        s.resumeTick = t0 + static_cast<int32_t>(j);
        i = j;
        continue;
      }
    }
    const bool done = StepSample(s, lim, x[i], t);
    ++i;
    if (done) {
      complete = true;
      return i;
    }
  }
  return i;
}

// Emits the spike whose window the sample x completed, then keeps the pretrigger part of the
// window for the next spike.
void Emit(DetEx_DetectorState& s, const DetEx_EventDetectorParams& p, const ScanLimits& lim,
          float x, SpikeEvent& out) {
  out = SpikeEvent{};
  out.tick = s.triggerTick;
  out.tickFraction = 0.0f;
  out.value = x;
  out.sourceChannelIndex = p.sourceChannelIndex;
  s.resumeTick = s.triggerTick + 1;
  if (SpikeSorter* store = p.spikeStore) {
    const std::span<const float> window = s.window.View();
    const double interval = UsableSecondsPerTick(p.secondsPerTick);
    double height = 0.0;
    double width = 0.0;
    if (p.discriminationMode == 0)
      MeasureMonophasic(window, interval, height, width);
    else
      MeasureBiphasic(window, interval, height, width);
    out.height = height;
    out.width = width;
    const auto halfWindow = static_cast<int32_t>(window.size() / 2);
    if (!store->ApplyManualAssignment(p.sourceChannelIndex, p.record, out, halfWindow))
      out.unit = store->ClassifySpike(window, height, width, p.sourceChannelIndex, p.signalMode,
                                      out.colour);
  }
  s.window.KeepLast(lim.pre);
  s.triggered = false;
}

}  // namespace

bool DetectStep(DetEx_DetectorState& s, DetEx_EventDetectorParams& p, SpikeEvent& out) {
  if (s.finished) {
    s.resumeTick = INT32_MAX;
    return false;
  }
  EEH::eeh_SourceEnum* reader = p.FirstSource();
  if (!reader || !reader->HasData()) return false;
  // The one kind of reader the detector makes: its buffer is read in blocks, with direct calls.
  auto* floats = dynamic_cast<EEH::FloatExWrapper*>(reader);
  const ScanLimits lim(p);
  for (;;) {
    if (reader->IsExhausted()) return false;
    if (reader->ReadsFromHost() && !reader->InBuffer() && !reader->Advance()) return false;
    if (s.resumeTick >= s.runEnd) return false;
    if (floats && floats->ReadsFromHost()) {
      // Every buffered sample but the last moves on without touching the host; the last one
      // goes through Advance below, which refills the buffer.
      const std::span<const float> unread = floats->Unread();
      if (unread.size() > 1) {
        bool complete = false;
        const size_t used = ScanBlock(s, lim, unread.data(), unread.size() - 1,
                                      floats->UnreadStartTick(), complete);
        floats->Consume(static_cast<uint32_t>(used));
        if (complete) {
          Emit(s, p, lim, unread[used - 1], out);
          return true;
        }
        if (used < unread.size() - 1) return false;
        continue;
      }
    }
    const float x = reader->CurrentSample();
    const int32_t t = reader->GetPosition();
    reader->Advance();
    if (StepSample(s, lim, x, t)) {
      Emit(s, p, lim, x, out);
      return true;
    }
  }
}

bool DetectInSamples(DetEx_DetectorState& s, const DetEx_EventDetectorParams& p,
                     std::span<const float> samples, int32_t firstTick, size_t& consumed,
                     SpikeEvent& out) {
  consumed = 0;
  if (s.finished) {
    s.resumeTick = INT32_MAX;
    return false;
  }
  // Ticks stay below INT32_MAX, so that the tick after each one exists.
  const int64_t room = static_cast<int64_t>(INT32_MAX) - firstTick;
  const size_t n = room <= 0 ? 0 : std::min<size_t>(samples.size(), static_cast<size_t>(room));
  const ScanLimits lim(p);
  bool complete = false;
  consumed = ScanBlock(s, lim, samples.data(), n, firstTick, complete);
  if (complete) Emit(s, p, lim, samples[consumed - 1], out);
  return complete;
}

}  // namespace Neuvane
