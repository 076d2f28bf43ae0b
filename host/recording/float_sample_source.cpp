/*
 * Delivers one record's samples in order through a tick cursor that Read advances and Skip moves.
 * The length is taken afresh from the shared ChannelSamples by each call that needs it, so samples
 * added or dropped in between change what the next call sees. Failures leave as result codes: Read
 * turns the store's exceptions into them and keeps the cursor where it was.
 */
#include "host/recording/float_sample_source.h"

#include <algorithm>
#include <climits>
#include <new>

namespace Kymora {

ComPtr<FloatSampleSource> FloatSampleSource::Make(std::shared_ptr<const ChannelSamples> samples,
                                                  double secondsPerTick, bool negated) {
  // An empty ChannelSamples replaces null, so the methods can use samples_ unchecked.
  if (!samples) samples = std::make_shared<const ChannelSamples>();
  auto* source = new FloatSampleSource(std::move(samples), secondsPerTick, negated);
  return ComPtr<FloatSampleSource>(source);
}

ComPtr<FloatSampleSource> FloatSampleSource::Make(std::shared_ptr<const std::vector<float>> samples,
                                                  double secondsPerTick, bool negated) {
  return Make(std::make_shared<const ChannelSamples>(VectorStore(std::move(samples))),
              secondsPerTick, negated);
}

FloatSampleSource::FloatSampleSource(std::shared_ptr<const ChannelSamples> samples,
                                     double secondsPerTick, bool negated)
    : samples_(std::move(samples)), secondsPerTick_(secondsPerTick), negated_(negated) {}

int32_t FloatSampleSource::Length() const {
  return static_cast<int32_t>(std::min<int64_t>(samples_->Length(), INT32_MAX));
}

HRESULT FloatSampleSource::GetSecondsPerTick(double* out) {
  if (!out) return E_POINTER;
  *out = secondsPerTick_;
  return S_OK;
}

HRESULT FloatSampleSource::Skip(int32_t count, int32_t* moved) {
  // The sum is 64-bit so it cannot overflow, then held within the samples: at tick 90 of 100,
  // Skip(20) moves 10 and Skip(-200) moves -90.
  const int64_t target = std::clamp<int64_t>(static_cast<int64_t>(position_) + count, 0, Length());
  if (moved) *moved = static_cast<int32_t>(target - position_);
  position_ = static_cast<int32_t>(target);
  return S_OK;
}

HRESULT FloatSampleSource::GetPosition(int32_t* tick) {
  if (!tick) return E_POINTER;
  *tick = position_;
  return S_OK;
}

HRESULT FloatSampleSource::GetLength(int32_t* ticks) {
  if (!ticks) return E_POINTER;
  *ticks = Length();
  return S_OK;
}

HRESULT FloatSampleSource::GetTimingInfo(EventTimingRecord* record, int32_t, int32_t) {
  if (!record) return E_POINTER;
  *record = EventTimingRecord{1, 1, 0.0};
  return S_OK;
}

HRESULT FloatSampleSource::Read(int32_t count, float* buffer, int32_t* got) {
  if (!got) return E_POINTER;
  *got = 0;
  if (count < 0) return E_INVALIDARG;
  if (count > 0 && !buffer) return E_POINTER;
  const int32_t length = Length();
  // A position past the end (the samples shrank) reads nothing.
  const int32_t available = position_ < length ? length - position_ : 0;
  const int32_t want = std::min(count, available);
  if (want > 0) {
    size_t n = 0;
    try {
      // The cursor and *got change only after this returns, so a failed read can be repeated from
      // the same tick.
      n = samples_->Read(position_, static_cast<size_t>(want), buffer);
    } catch (const SampleReadError&) {
      return E_FAIL;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (negated_) {
      for (size_t i = 0; i < n; ++i) buffer[i] = -buffer[i];
    }
    position_ += static_cast<int32_t>(n);
    *got = static_cast<int32_t>(n);
    return S_OK;
  }
  if (count == 0) return S_OK;
  // Only a read that finds nothing left reports the end: at tick 90 of 100, Read(20) gives 10
  // samples with S_OK, and the next gives none with S_FALSE, or S_OK while growing.
  return growing_ || samples_->Growing() ? S_OK : S_FALSE;
}

}  // namespace Kymora
