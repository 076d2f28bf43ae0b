// ChannelCalcBase: the base of the module's channel calculations as the host drives them
// (IChannelCalc): the reference count, the framework object aggregated into the calculation
// with its IHostCalculation, what the channel data gave at creation (its host source and that
// source's samples), the class object and channel, the output format and source, and the
// measurement of an edited calculation's output range through a temporary calculation.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/qmk_string.h"
#include "sdk/channel_calculation.h"

namespace Neuvane {

// The flags word the module hands the host with event sources, expressions and channels.
inline constexpr uint32_t kCalcHostFlags = 0x40000000;

class ChannelCalcBase : public IChannelCalc {
 public:
  ChannelCalcBase(const ChannelCalcBase&) = delete;
  ChannelCalcBase& operator=(const ChannelCalcBase&) = delete;

  // QueryInterface(): IUnknown and IChannelCalc are the calculation; every other IID is the
  // framework object's answer (E_NOINTERFACE without one).
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  // Release(): at 0 the calculation goes, with its output source and framework object.
  ULONG Release() override;

  HRESULT GetExtension(int32_t reserved, IUnknown** out) override;
  // GetName(): none by default (E_NOTIMPL).
  HRESULT GetName(IQMKString** out) override;
  HRESULT Reserved10() override { return 0; }

  // ComputeOutputRange(): the largest (*first) and smallest (*second) value of expression over
  // eventSource from start to end, measured by a temporary calculation of classObject made on
  // the site's channel data with the settings; S_OK when measured, E_FAIL (with everything
  // it took released) when any object the host gives is missing or the source factory of
  // sourceFactoryType is.
  static HRESULT ComputeOutputRange(const CalcEventSourceRecord& eventSource, IUnknown* classObject,
                                    uint32_t sourceFactoryType, IUnknown* settings,
                                    const QMK::String& expression, IKymoDataDocument* site,
                                    int32_t channel, TickPosition start, TickPosition end,
                                    float* first, float* second);

 protected:
  // The framework object is made aggregated into the calculation; the channel data gives its
  // host source. data may be null: nothing is asked of it then.
  ChannelCalcBase(IUnknown* classObject, IChannelContainer* data, int32_t channel);
  virtual ~ChannelCalcBase();

  // The output source the host made, replaced by the next one.
  void SetOutputSource(IUnknown* source);

  std::atomic<int32_t> refs_{1};
  IUnknown* frameworkObject_ = nullptr;           // owned: its non-delegating IUnknown
  IHostCalculation* frameworkControl_ = nullptr;  // no reference: the calculation's own part
  // The channel data owns both and outlives the calculations made on it.
  IUnknown* hostSource_ = nullptr;
  IHostSampleSource* hostSampleSource_ = nullptr;
  IChannelContainer* hostData_ = nullptr;  // not referenced
  IUnknown* classObject_;                  // a class object of the process
  int32_t channel_;
  CalcOutputFormat outputFormat_;
  IUnknown* outputSource_ = nullptr;  // owned
};

}  // namespace Neuvane
