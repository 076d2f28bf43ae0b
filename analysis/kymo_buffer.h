// KymoBuffer: reads a stretch of one recorded channel into single-precision samples through
// the host's sample readers. Template units read their waveform with it; the document reads a
// spike's waveform for display with it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/unknown.h"
#include "sdk/recording_services.h"
#include "sdk/sample_source.h"

namespace Neuvane {

// The reference kind of a channel of the recording.
inline constexpr uint32_t kRecordedChannelKind = 0xC0001000;

class KymoBuffer {
 public:
  // source: the document's recording object, kept without a reference; it outlives the
  // buffer, which lives for one piece of work.
  KymoBuffer(IUnknown* source, int32_t channel, uint32_t channelKind = kRecordedChannelKind)
      : source_(source), channelKind_(channelKind), channel_(channel) {}
  virtual ~KymoBuffer() = default;
  KymoBuffer(const KymoBuffer&) = delete;
  KymoBuffer& operator=(const KymoBuffer&) = delete;

  // Read(): fills buffer (its length says how many samples) with the channel's samples from
  // start. Ticks before the record's start read as 0.0 and keep the window aligned; a start
  // that far back the whole buffer lies before the record leaves it as it was. Reads until
  // the buffer is full or the data ends; only samples past the end are 0.0. A channel that
  // cannot be read empties the buffer.
  void Read(TickPosition start, std::vector<float>& buffer);

 private:
  IUnknown* source_;
  ComPtr<IFloatSampleSource> reader_;  // only during Read
  uint32_t channelKind_;
  int32_t channel_;
};

}  // namespace Neuvane
