// FloatSampleSource: the host's IFloatSampleSource over one record of a channel: the record's
// float samples (negated for a "-chN" source) with their seconds per tick. The calculation
// engine hands it to the module's enumerators as their sample source.
#pragma once

#include <memory>
#include <vector>

#include "platform/com/com_object.h"
#include "sdk/sample_source.h"

namespace Kymora {

class FloatSampleSource : public platform::ComObject<FloatSampleSource, IFloatSampleSource> {
 public:
  // Make(): a source at tick 0 over samples, which the record shares: samples appended to the
  // vector later are read too. Negated sources deliver -x for every sample x.
  static ComPtr<FloatSampleSource> Make(std::shared_ptr<const std::vector<float>> samples,
                                        double secondsPerTick, bool negated = false);

  // SetGrowing(): while the record is being sampled, the end of its samples answers S_OK
  // ("more may come") instead of S_FALSE.
  void SetGrowing(bool growing) { growing_ = growing; }

  HRESULT GetSecondsPerTick(double* out) override;
  HRESULT Skip(int32_t count, int32_t* moved) override;
  HRESULT GetPosition(int32_t* tick) override;
  HRESULT GetLength(int32_t* ticks) override;
  HRESULT GetTimingInfo(EventTimingRecord* record, int32_t a, int32_t b) override;
  HRESULT Read(int32_t count, float* buffer, int32_t* got) override;

 private:
  friend class platform::ComObject<FloatSampleSource, IFloatSampleSource>;
  FloatSampleSource(std::shared_ptr<const std::vector<float>> samples, double secondsPerTick,
                    bool negated);

  // Samples there are now, as ticks (a record holds at most INT32_MAX).
  int32_t Length() const;

  std::shared_ptr<const std::vector<float>> samples_;
  double secondsPerTick_;
  bool negated_;
  bool growing_ = false;
  int32_t position_ = 0;
};

}  // namespace Kymora
