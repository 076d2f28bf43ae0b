// SpikeChannelCalculation: the channel calculation that puts one sorting unit on a host
// channel, as its spikes (mode 0, 1 at the tick of each spike) or its instantaneous frequency
// (mode 1). It computes nothing itself: it gives the host an expression over the unit's
// unit-selector calculation ("eventinterp(U,1)", "EventFrequency(U)"), the output units and
// the display range mapped onto the raw values -32000 .. 32000. Its settings (unit, mode,
// range) persist as a version-1 stream; its dialog edits them.
#pragma once

#include <atomic>
#include <cstdint>

#include "analysis/spike_data.h"
#include "foundation/qmk_string.h"
#include "module/calc_class.h"
#include "module/channel_calc_base.h"

namespace Neuvane {

// The class GUID of the calculation and of its settings (indexes 0 and 1).
inline constexpr GUID kSpikeChannelCalcGuid = MakeGuid("{B83AA034-D986-41CD-BD18-E49E47D8D2E4}");

// RangeMapping: how a display range maps onto the raw values: value = scale * (raw + offset),
// the lowest raw value -32000 giving the minimum and the highest 32000 the maximum.
struct RangeMapping {
  double scale;
  double offset;
};

// MapRange(): the mapping of a range in float steps, each limit first held to +-1e24 (NaN
// becoming 1e24); equal limits are first moved apart (by 1, or a thousandth of their size when
// that is more), so that the scale is never 0 nor the offset infinite.
RangeMapping MapRange(float minimum, float maximum);

class SpikeChannelCalculation final : public ChannelCalcBase {
 public:
  class Settings final : public IPersistObject {
   public:
    static constexpr uint32_t kVersion = 1;

    // Defaults: no unit reference or name, unit 0, mode 0, range -0.1 .. 1.1; one reference.
    Settings(CalcClassDescriptor* descriptor, int32_t sourceChannel);
    Settings(const Settings& other);
    Settings& operator=(const Settings& other);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // Load(): version, unit id, mode, minimum, maximum; a version above 1 answers
    // kSettingsFromLaterVersion with nothing more read. The fields change only when all four
    // were read; the answer is the stream's.
    HRESULT Load(IBinInStream* in) override;
    HRESULT Save(IBinOutStream* out) override;
    // GetClassId(): the settings class's type id.
    HRESULT GetClassId(uint32_t* out) override;

    void SetUnit(int32_t id, const QMK::String& name, ChannelRef ref);
    // BuildExpression(): "EventFrequency(U)" in mode 1, "eventinterp(U,1)" otherwise, U the
    // unit-selector name, in double quotes (a quote doubled) unless the host reads it as a
    // plain name.
    QMK::String BuildExpression() const;
    // SameChoice(): the same unit, mode and range (the floats compared exactly).
    bool SameChoice(const Settings& other) const;

    // FromUnknown(): the settings behind an object, when it is this module's; null otherwise.
    static Settings* FromUnknown(IUnknown* object);

    CalcClassDescriptor* descriptor;
    int32_t sourceChannel;
    ChannelRef unitSelector = kNoChannel;
    QMK::String unitSelectorName;
    int32_t unitId = 0;
    int32_t mode = 0;
    float minimum = -0.1f;
    float maximum = 1.1f;

   private:
    // Destroyed through Release; the calculation also keeps copies of its own.
    friend class SpikeChannelCalculation;
    ~Settings() = default;
    std::atomic<int32_t> refs_{1};
  };

  // Make(): a new calculation of classObject (a CalcClass<SpikeChannelCalculation>) for
  // channel on the channel data, with one reference.
  static IChannelCalc* Make(CalcClassBase* classObject, IUnknown* data, int32_t channel);

  // EditSettings(): the settings dialog over parent: *out gets the edited settings (the range
  // measured when it can be) and S_OK, or stays null with S_FALSE on Cancel.
  static HRESULT EditSettings(IUnknown* classObject, HWND parent, void* reserved,
                              IKymoDataDocument* site, ICalcRangeSource* range, int32_t channel,
                              IUnknown* current, IUnknown** out);

  // IChannelCalc
  // GetOutput(): E_FAIL without the host's samples.
  HRESULT GetOutput(int32_t record, int32_t reserved, IUnknown** output, EventTimingRecord* timing,
                    int32_t option, int32_t* flag) override;
  HRESULT Setup(IUnknown* settings, int16_t flags) override;
  HRESULT SetSettings(int32_t reserved, IUnknown* settings) override;
  HRESULT GetSettings(IUnknown** out) override;
  HRESULT GetFlags(int32_t* out) override;
  HRESULT GetName(IQMKString** out) override;

  static constexpr int32_t kCalculationFlags = 0x10000000;

 private:
  SpikeChannelCalculation(CalcClassBase* classObject, IChannelContainer* data, int32_t channel);
  ~SpikeChannelCalculation() override;

  Settings* settings_;       // owned: one reference
  ComPtr<SpikeData> store_;  // the document's, held while the calculation lives; or null
};

// SpikeStoreOf(): the document's spike store among the channel data's child data; null when
// there is none or it is not this module's.
ComPtr<SpikeData> SpikeStoreOf(IChannelContainer* data);

}  // namespace Neuvane
