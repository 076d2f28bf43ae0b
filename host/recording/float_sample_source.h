// FloatSampleSource: the host's IFloatSampleSource over one record of a channel: the record's
// float samples (negated for a "-chN" source) with their seconds per tick, read in pieces from
// memory or, for a file-backed record, through the block cache. The calculation engine hands it
// to the module's enumerators as their sample source.
#pragma once

#include <memory>
#include <vector>

#include "host/recording/channel_samples.h"
#include "platform/com/com_object.h"
#include "sdk/sample_source.h"

namespace Kymora {

class FloatSampleSource : public platform::ComObject<FloatSampleSource, IFloatSampleSource> {
 public:
  // Make(): a source at tick 0 over samples the record shares: samples changed or added later
  // are read too. Negated sources deliver -x for every sample x.
  static ComPtr<FloatSampleSource> Make(std::shared_ptr<const ChannelSamples> samples,
                                        double secondsPerTick, bool negated = false);
  // Make(): the same over a vector its owner may still fill.
  static ComPtr<FloatSampleSource> Make(std::shared_ptr<const std::vector<float>> samples,
                                        double secondsPerTick, bool negated = false);

  // SetGrowing(): while the record is being sampled, the end of its samples answers S_OK
  // ("more may come") instead of S_FALSE; so does it while the samples themselves are growing
  // (ChannelSamples::SetGrowing).
  void SetGrowing(bool growing) { growing_ = growing; }

  HRESULT GetSecondsPerTick(double* out) override;
  HRESULT Skip(int32_t count, int32_t* moved) override;
  HRESULT GetPosition(int32_t* tick) override;
  HRESULT GetLength(int32_t* ticks) override;
  HRESULT GetTimingInfo(EventTimingRecord* record, int32_t a, int32_t b) override;
  // Read(): E_FAIL with no samples when the record's file cannot deliver them; the recording
  // keeps the reason (Recording::ReadError()).
  HRESULT Read(int32_t count, float* buffer, int32_t* got) override;

 private:
  friend class platform::ComObject<FloatSampleSource, IFloatSampleSource>;
  FloatSampleSource(std::shared_ptr<const ChannelSamples> samples, double secondsPerTick,
                    bool negated);

  // Samples there are now, as ticks (a record holds at most INT32_MAX).
  int32_t Length() const;

  std::shared_ptr<const ChannelSamples> samples_;
  double secondsPerTick_;
  bool negated_;
  bool growing_ = false;
  int32_t position_ = 0;
};

}  // namespace Kymora
