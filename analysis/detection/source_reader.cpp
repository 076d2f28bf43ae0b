#include "analysis/detection/source_reader.h"

#include <algorithm>

#include "sdk/calc_enum.h"

namespace EEH {
namespace {

// A tick difference as a Skip count: the host positions are int32, their difference need not be.
int32_t SkipCount(int64_t delta) {
  return static_cast<int32_t>(std::clamp<int64_t>(delta, INT32_MIN, INT32_MAX));
}

bool RawHostPosition(IFloatSampleSource* host, int32_t& tick) {
  int32_t p = 0;
  if (FAILED(host->GetPosition(&p))) return false;
  tick = p;
  return true;
}

}  // namespace

FloatExWrapper::FloatExWrapper(IUnknown* source, uint32_t bufferSamples)
    : buffer_(std::max<uint32_t>(bufferSamples, 1), 0.0f) {
  if (!source) return;
  IFloatSampleSource* host = nullptr;
  if (SUCCEEDED(
          source->QueryInterface(IFloatSampleSource::kIid, reinterpret_cast<void**>(&host))) &&
      host)
    host_ = ComPtr<IFloatSampleSource>::Adopt(host);
}

FloatExWrapper::~FloatExWrapper() = default;

int32_t FloatExWrapper::HostPosition() {
  int32_t p = bufferStartTick_;
  RawHostPosition(host_.Get(), p);
  return std::min(p, stopTick_);
}

int32_t FloatExWrapper::GetPosition() {
  if (!host_ || exhausted_) return bufferStartTick_;
  if (InBuffer()) return bufferStartTick_ + static_cast<int32_t>(readIndex_);
  return HostPosition();
}

bool FloatExWrapper::Advance() {
  if (!host_) {
    // Zeros up to the stop tick; the tick never passes it.
    if (exhausted_) return false;
    if (bufferStartTick_ < stopTick_) ++bufferStartTick_;
    if (bufferStartTick_ >= stopTick_) {
      bufferStartTick_ = stopTick_;
      exhausted_ = true;
      return false;
    }
    return true;
  }
  // An exhausted reader holds no samples to hand out, whatever a seek left in the buffer.
  if (exhausted_) return false;
  if (InBuffer()) {
    if (++readIndex_ < bufferedCount_) return true;
    ResetBuffer();
  }
  int32_t pos = 0;
  if (!RawHostPosition(host_.Get(), pos)) {
    exhausted_ = true;
    return false;
  }
  pos = std::min(pos, stopTick_);
  bufferStartTick_ = pos;
  if (pos >= stopTick_) {
    bufferStartTick_ = stopTick_;
    exhausted_ = true;
    return false;
  }
  const int32_t want = static_cast<int32_t>(std::min<int64_t>(
      static_cast<int64_t>(stopTick_) - pos, static_cast<int64_t>(buffer_.size())));
  int32_t got = 0;
  const HRESULT hr = host_->Read(want, buffer_.data(), &got);
  // The count comes from the host: never believe more than was asked for.
  got = std::clamp(got, 0, want);
  if (got > 0) {
    bufferedCount_ = static_cast<uint32_t>(got);
    readIndex_ = 0;
    return true;
  }
  // Nothing now but S_OK: the record may still grow (sampling); try again on a later run.
  if (hr == S_OK) return false;
  exhausted_ = true;
  return false;
}

bool FloatExWrapper::HasData() {
  if (!host_) return !exhausted_;
  if (exhausted_) return false;
  if (InBuffer()) return true;
  return Advance();
}

void FloatExWrapper::Seek(int32_t tick) {
  if (tick >= stopTick_) {
    exhausted_ = true;
    bufferStartTick_ = stopTick_;
    readIndex_ = 0;
    bufferedCount_ = 0;
    return;
  }
  if (!host_) {
    bufferStartTick_ = tick;
    exhausted_ = false;
    return;
  }
  if (bufferedCount_ > 0 && tick >= bufferStartTick_ &&
      static_cast<int64_t>(tick) - bufferStartTick_ < bufferedCount_) {
    readIndex_ = static_cast<uint32_t>(tick - bufferStartTick_);
    return;
  }
  if (GetPosition() == tick) return;
  int32_t p = 0;
  if (!RawHostPosition(host_.Get(), p)) {
    ResetBuffer();
    exhausted_ = true;
    return;
  }
  host_->Skip(SkipCount(static_cast<int64_t>(tick) - p), nullptr);
  RawHostPosition(host_.Get(), p);
  ResetBuffer();
  exhausted_ = false;
}

void FloatExWrapper::SeekHost(int32_t tick) {
  if (!host_) return;
  if (ComPtr<ICalcEnum> calc = host_.As<ICalcEnum>()) {
    calc->Seek(tick);
  } else {
    int32_t p = 0;
    if (RawHostPosition(host_.Get(), p))
      host_->Skip(SkipCount(static_cast<int64_t>(tick) - p), nullptr);
  }
  // The host has moved under the buffer: forget it, so that the next Seek positions the reader
  // from where the host really is instead of reading on from a stale block.
  ResetBuffer();
  exhausted_ = false;
}

void FloatExWrapper::GetTimingInfo(EventTimingRecord* record, int32_t a, int32_t b) {
  if (!record) return;
  if (host_) {
    host_->GetTimingInfo(record, a, b);
    return;
  }
  *record = EventTimingRecord{1, 1, 0.0};
}

void FloatExWrapper::ResetBuffer() {
  eeh_SourceEnum::ResetBuffer();
  bufferStartTick_ = 0;
  buffer_[0] = 0.0f;
}

void FloatExWrapper::SetStopTick(int32_t tick) {
  stopTick_ = tick;
  if (bufferedCount_ == 0) return;
  const int64_t keep = std::max<int64_t>(0, static_cast<int64_t>(tick) - bufferStartTick_);
  if (keep >= bufferedCount_) return;
  if (keep <= readIndex_) {
    // Nothing before the stop is left to read; the host stays where it is, past the stop.
    ResetBuffer();
  } else {
    bufferedCount_ = static_cast<uint32_t>(keep);
  }
}

}  // namespace EEH
