// ScriptedSampleSource: a fake IFloatSampleSource for the detection tests. It serves a vector of
// samples and follows a script of read sizes: short reads, reads that deliver nothing but answer
// S_OK ("more may come"), counts reported larger than asked; the samples may grow while it is
// read. It counts every call, so a test can tell which ones reached the host.
#pragma once

#include <algorithm>
#include <climits>
#include <deque>
#include <vector>

#include "platform/com/com_object.h"
#include "sdk/sample_source.h"

namespace neuvane_test {

class ScriptedSampleSource
    : public platform::ComObject<ScriptedSampleSource, IFloatSampleSource> {
 public:
  static ComPtr<ScriptedSampleSource> Make(std::vector<float> samples) {
    return ComPtr<ScriptedSampleSource>(new ScriptedSampleSource(std::move(samples)));
  }

  // Script entries, one per Read: kNoSamples delivers nothing (S_OK), a positive value caps
  // the read. Without entries a read delivers up to maxRead samples.
  static constexpr int kNoSamples = 0;
  std::deque<int> script;
  int maxRead = INT_MAX;
  // Added to the count a read reports, as a misbehaving host would.
  int overReport = 0;
  // While growing, the end of the samples answers S_OK instead of S_FALSE.
  bool growing = false;
  std::vector<float> samples;

  int reads = 0;
  int skips = 0;
  int positions = 0;
  std::vector<int> asked;  // count of every Read

  int HostCalls() const { return reads + skips + positions; }
  int32_t Position() const { return position_; }

  HRESULT GetSecondsPerTick(double* out) override {
    *out = 0.001;
    return S_OK;
  }
  HRESULT Skip(int32_t count, int32_t* moved) override {
    ++skips;
    const int64_t target = std::clamp<int64_t>(int64_t{position_} + count, 0,
                                               static_cast<int64_t>(samples.size()));
    if (moved) *moved = static_cast<int32_t>(target - position_);
    position_ = static_cast<int32_t>(target);
    return S_OK;
  }
  HRESULT GetPosition(int32_t* tick) override {
    ++positions;
    *tick = position_;
    return S_OK;
  }
  HRESULT GetLength(int32_t* ticks) override {
    *ticks = static_cast<int32_t>(samples.size());
    return S_OK;
  }
  HRESULT GetTimingInfo(EventTimingRecord* record, int32_t a, int32_t b) override {
    *record = EventTimingRecord{a, b, 2.5};
    return S_OK;
  }
  HRESULT Read(int32_t count, float* buffer, int32_t* got) override {
    ++reads;
    asked.push_back(count);
    *got = 0;
    int cap = maxRead;
    if (!script.empty()) {
      cap = script.front();
      script.pop_front();
      if (cap == kNoSamples) return S_OK;
    }
    const int32_t left = static_cast<int32_t>(samples.size()) - position_;
    const int32_t n = std::max(0, std::min({count, left, cap}));
    std::copy_n(samples.begin() + position_, n, buffer);
    position_ += n;
    if (n > 0) {
      *got = n + overReport;
      return S_OK;
    }
    return growing ? S_OK : S_FALSE;
  }

 private:
  explicit ScriptedSampleSource(std::vector<float> s) : samples(std::move(s)) {}
  int32_t position_ = 0;
};

}  // namespace neuvane_test
