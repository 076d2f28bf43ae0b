// Test helpers for the calculated event enumerators: a brute-force one-pass detector that
// finds every spike of a record straight over its samples (the oracle the cached enumerator
// must agree with), random signals with spikes, and the detector enumerator made through its
// class object and set up over a scripted sample source.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "analysis/detection/detector_enumerator.h"
#include "tests/analysis/scripted_sample_source.h"

namespace neuvane_test {

struct OracleParams {
  double height = 0.5;
  int32_t pre = 3;    // ticks
  int32_t total = 8;  // ticks
  int32_t channel = 0;
  // The four limits as the parameter text writes them; -1 for none.
  double limits[4] = {-1, -1, -1, -1};
};

inline constexpr double kOracleSecondsPerTick = 0.001;

// The parameter text of p, as the host composes it (a leading word, the tick source, ...).
inline std::u16string ParamText(const OracleParams& p) {
  // Only appended to: a literal put in front of a temporary string makes GCC 12 at -O3 report a
  // bogus overlapping copy (-Wrestrict).
  std::string s = "SpikeDet 0 ";
  s += std::to_string(p.height) + " " + std::to_string(p.pre * kOracleSecondsPerTick) + " " +
       std::to_string(p.total * kOracleSecondsPerTick) + " " + std::to_string(p.channel) + " 0 0";
  for (double l : p.limits) {
    s += ' ';
    s += std::to_string(l);
  }
  return std::u16string(s.begin(), s.end());
}

// The reporting range of record r for the parameters' limits.
struct OracleRange {
  int32_t lo = 0;
  int32_t hi = 0;
  bool Empty() const { return hi <= 0 || lo >= hi; }
};

inline OracleRange RangeFor(const Neuvane::DetEx_EventDetectorParams& p, int32_t record) {
  OracleRange r;
  r.lo = record == p.rangeStart.record ? p.rangeStart.tick : 0;
  r.hi = record < p.rangeStart.record || record > p.rangeEnd.record ? 0
         : record == p.rangeEnd.record                              ? p.rangeEnd.tick
                                                                    : INT32_MAX;
  return r;
}

// OnePass(): every event of the record in [lo, hi), detected in one pass from tick 0 over the
// samples before hi, with the detector's rules written out sample by sample.
inline std::vector<Neuvane::SpikeEvent> OnePass(const std::vector<float>& s, const OracleParams& p,
                                                OracleRange range) {
  std::vector<Neuvane::SpikeEvent> events;
  if (range.Empty()) return events;
  const size_t n = std::min<size_t>(s.size(), static_cast<size_t>(range.hi));
  const size_t pre = static_cast<size_t>(std::max(p.pre, 0));
  const size_t total = static_cast<size_t>(std::max(p.total, 0));
  std::deque<float> window;
  int level = 0;
  bool triggered = false;
  int32_t trigger = 0;
  for (size_t i = 0; i < n; ++i) {
    const float x = s[i];
    window.push_back(x);
    const bool above = static_cast<double>(x) >= p.height;
    if (above && !triggered && level == 2) {
      triggered = true;
      trigger = static_cast<int32_t>(i);
    }
    if (!triggered && window.size() > pre) window.pop_front();
    level = above ? 1 : 2;
    if (triggered && window.size() >= total) {
      Neuvane::SpikeEvent e;
      e.tick = trigger;
      e.value = x;
      e.sourceChannelIndex = p.channel;
      if (e.tick >= range.lo) events.push_back(e);
      while (window.size() > pre) window.pop_front();
      triggered = false;
    }
  }
  return events;
}

// RandomSignal(): noise with spikes at random ticks and right around chunk boundaries (where
// runs of the cache start and end), now and then a NaN.
inline std::vector<float> RandomSignal(std::mt19937& rng, size_t length, int spikes) {
  std::normal_distribution<float> noise(0.0f, 0.15f);
  std::vector<float> s(length);
  for (float& x : s) x = noise(rng);
  if (length == 0) return s;
  std::uniform_int_distribution<size_t> at(0, length - 1);
  std::uniform_int_distribution<int> offset(-3, 3);
  std::uniform_int_distribution<int> width(1, 6);
  for (int k = 0; k < spikes; ++k) {
    size_t t = at(rng);
    if (k % 3 == 0) {
      const size_t boundary = (t / 100000) * 100000;
      const int64_t near = static_cast<int64_t>(boundary) + offset(rng);
      t = static_cast<size_t>(std::clamp<int64_t>(near, 0, static_cast<int64_t>(length - 1)));
    }
    const int w = width(rng);
    for (int i = 0; i < w && t + i < length; ++i) s[t + i] += 1.0f;
  }
  if (length > 10 && rng() % 4 == 0) s[at(rng)] = std::numeric_limits<float>::quiet_NaN();
  return s;
}

// MakeDetector(): a detector enumerator made through a (not registered) class object.
inline ComPtr<ICalcEnum> MakeDetector(Neuvane::SpikeDetClass& cls) {
  ComPtr<ICalcEnum> e;
  cls.CreateInstance(nullptr, e.Out());
  return e;
}

inline HRESULT SetText(ICalcEnum* e, const std::u16string& text) {
  QMK::String s(text.c_str());
  int32_t flags = 0;
  return e->SetParameters(s.Rep(), &flags);
}

inline HRESULT SetupOver(ICalcEnum* e, ScriptedSampleSource* source, int32_t record,
                         int32_t flags = 0) {
  IUnknown* raw = source ? static_cast<IFloatSampleSource*>(source) : nullptr;
  return e->Setup(record, 1, &raw, nullptr, kOracleSecondsPerTick, flags);
}

// AllEvents(): every event of the set-up record read with Next in batches of `batch`.
inline std::vector<Neuvane::SpikeEvent> AllEvents(IEnumEventEx* e, int batch = 7) {
  std::vector<Neuvane::SpikeEvent> out;
  std::vector<uint8_t> buffer(static_cast<size_t>(batch) * 48);
  for (int guard = 0; guard < 1000000; ++guard) {
    int32_t count = 0;
    int32_t position = 0;
    const HRESULT hr =
        e->Next(static_cast<int32_t>(buffer.size()), INT32_MAX, buffer.data(), &count, &position);
    for (int32_t i = 0; i < count; ++i)
      out.push_back(Neuvane::SpikeEvent::FromBytes(
          std::span<const uint8_t, 48>(buffer.data() + static_cast<size_t>(i) * 48, 48)));
    if (hr != S_OK) break;
  }
  return out;
}

}  // namespace neuvane_test
