// The detector's source readers: they read a host sample source in blocks of up to 1024 float
// samples, hand them out one by one with their ticks, seek inside the block or through the host,
// never read at or past a stop tick, and tell when the source has run dry. The detector
// parameters own them; the detection step reads the first.
#pragma once

#include <climits>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/com/unknown.h"
#include "sdk/sample_source.h"

namespace EEH {

inline constexpr uint32_t kReaderBufferSamples = 1024;

// eeh_SourceEnum: the reading state every reader shares.
class eeh_SourceEnum {
 public:
  eeh_SourceEnum() = default;
  eeh_SourceEnum(const eeh_SourceEnum&) = delete;
  eeh_SourceEnum& operator=(const eeh_SourceEnum&) = delete;
  virtual ~eeh_SourceEnum() = default;  // 0

  // GetPosition(): the tick of the current sample (the next one to be handed out).
  virtual int32_t GetPosition() = 0;  // 1
  // Advance(): moves to the next sample, refilling the buffer; whether one is available.
  virtual bool Advance() = 0;  // 2
  // HasData(): whether a sample can be read now; may read the host.
  virtual bool HasData() = 0;  // 3
  // Seek(): positions the reader on a tick (a tick at or past the stop tick exhausts it).
  virtual void Seek(int32_t tick) = 0;  // 5
  // SeekHost(): hands a seek to the host source itself; the reader's buffer stays.
  virtual void SeekHost(int32_t tick) = 0;  // 6
  // GetTimingInfo(): the host source's timing record (1, 1, 0.0 without a host source).
  virtual void GetTimingInfo(EventTimingRecord* record, int32_t a, int32_t b) = 0;  // 7
  // ResetBuffer(): forgets the buffered samples.
  virtual void ResetBuffer() {  // 8
    readIndex_ = 0;
    bufferedCount_ = 0;
  }
  // InBuffer(): whether the current sample is in the buffer.
  bool InBuffer() const { return readIndex_ < bufferedCount_; }  // 9

  // CurrentSample(): the sample at GetPosition() (0.0 when there is none).
  virtual float CurrentSample() const = 0;
  // ReadsFromHost(): whether the reader has a host source.
  virtual bool ReadsFromHost() const = 0;

  bool IsExhausted() const { return exhausted_; }
  int32_t StopTick() const { return stopTick_; }
  // SetStopTick(): the first tick that must not be read. Buffered samples at or past it are
  // dropped, so they are never handed out.
  virtual void SetStopTick(int32_t tick) { stopTick_ = tick; }

 protected:
  bool exhausted_ = false;
  int32_t stopTick_ = INT32_MAX;
  uint32_t readIndex_ = 0;
  uint32_t bufferedCount_ = 0;
};

// FloatExWrapper: the reader over an IFloatSampleSource. Without one (the source object did not
// offer it) it reads 0.0 at every tick until its stop tick.
class FloatExWrapper final : public eeh_SourceEnum {
 public:
  // Queries source (may be null) for IFloatSampleSource and keeps that reference.
  explicit FloatExWrapper(IUnknown* source, uint32_t bufferSamples = kReaderBufferSamples);
  ~FloatExWrapper() override;

  int32_t GetPosition() override;
  bool Advance() override;
  bool HasData() override;
  void Seek(int32_t tick) override;
  void SeekHost(int32_t tick) override;
  void GetTimingInfo(EventTimingRecord* record, int32_t a, int32_t b) override;
  void ResetBuffer() override;
  float CurrentSample() const override { return InBuffer() ? buffer_[readIndex_] : 0.0f; }
  bool ReadsFromHost() const override { return static_cast<bool>(host_); }
  void SetStopTick(int32_t tick) override;

  // The unread buffered samples, the tick of the first of them, and Consume(), which moves past
  // n of them without a host call (n below Unread().size()): how the detection step reads a
  // block without a call per sample.
  std::span<const float> Unread() const {
    return {buffer_.data() + readIndex_, bufferedCount_ - readIndex_};
  }
  int32_t UnreadStartTick() const {
    return bufferStartTick_ + static_cast<int32_t>(readIndex_);
  }
  void Consume(uint32_t n) { readIndex_ += n; }

  IFloatSampleSource* HostSource() const { return host_.Get(); }

 private:
  // The host's position, at most the stop tick.
  int32_t HostPosition();

  std::vector<float> buffer_;
  int32_t bufferStartTick_ = 0;
  ComPtr<IFloatSampleSource> host_;
};

}  // namespace EEH
