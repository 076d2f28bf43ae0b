// The channel objects the recording hands out through IHostChannelSource and its channel
// container: what a module may learn of one channel or calculation (how many events it
// carries) and, for a calculated channel, the holder of its calculation, whose expression
// the host's channel calculations install and which modules remove.
#pragma once

#include <cstdint>

#include "platform/com/com_object.h"
#include "sdk/channel_calculation.h"
#include "sdk/recording_services.h"

namespace Kymora {

class RecordingData;

// IHostCalculatedChannel: the host's own face of a calculated channel object, through which
// its channel calculation installs the expression text it was connected with.
struct IHostCalculatedChannel : IUnknown {
  static constexpr IID kIid = MakeGuid("{5B0C1E72-3A94-4F6D-9E21-7C8D4A6B1F03}");
  using Base = IUnknown;
  // Replaces the channel's expression (UTF-16 text); E_INVALIDARG for text the engine
  // refuses, which leaves the channel without one.
  virtual HRESULT InstallExpression(IQMKString* text) = 0;
};

// ChannelObject: a recorded channel's object; it carries no events and no calculation (this
// host computes no channel from a calculation).
class ChannelObject final
    : public platform::ComObject<ChannelObject, IEventChannel, IChannelCalculationHolder> {
 public:
  static ComPtr<ChannelObject> Make();

  HRESULT GetEventCount(uint32_t reserved, int32_t* out) override;
  // There is no calculation to remove or to name: S_FALSE (a null class).
  HRESULT RemoveCalculation() override { return S_FALSE; }
  HRESULT GetCalculationClass(IZEBClassObject** out) override;

 private:
  friend class platform::ComObject<ChannelObject, IEventChannel, IChannelCalculationHolder>;
  ChannelObject() = default;
};

// CalculatedChannelObject: the object of one calculation of a recording's data, which it
// holds.
class CalculatedChannelObject final
    : public platform::ComObject<CalculatedChannelObject, IEventChannel,
                                 IChannelCalculationHolder, IHostCalculatedChannel> {
 public:
  static ComPtr<CalculatedChannelObject> Make(RecordingData& data, int calc);

  // GetEventCount(): the events of every record, counted when asked (0 without an
  // expression); INT32_MAX at most.
  HRESULT GetEventCount(uint32_t reserved, int32_t* out) override;
  // RemoveCalculation(): the channel stays, without an expression and so without events;
  // S_FALSE when it had none.
  HRESULT RemoveCalculation() override;
  // GetCalculationClass(): the host's channel-calculation class, which installs every
  // expression; S_FALSE and null while the channel has none.
  HRESULT GetCalculationClass(IZEBClassObject** out) override;
  HRESULT InstallExpression(IQMKString* text) override;

  int Calculation() const { return calc_; }

 private:
  friend class platform::ComObject<CalculatedChannelObject, IEventChannel,
                                   IChannelCalculationHolder, IHostCalculatedChannel>;
  CalculatedChannelObject(RecordingData& data, int calc);
  ~CalculatedChannelObject() override;

  RecordingData& data_;  // held
  int calc_;
};

}  // namespace Kymora
