// The "UnitSelector" calculated event channel: it reads a detector channel's 48-byte spike
// events and passes on those of one unit as the host's plain 16-byte events, so that the host
// can use a unit's spikes like any other event channel. The analysis document creates one per
// unit; the module registers its class object (module/calc_enum_class_objects).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/detection/calc_enum_framework.h"
#include "analysis/detection/spike_event.h"

namespace Neuvane {

// The selector class's identity and constants.
inline constexpr std::u16string_view kUnitSelectorFunctionName = u"Unit Selector";
inline constexpr std::u16string_view kUnitSelectorDescription =
    u"Select spike event that have been assigned to a specified neural unit";
inline constexpr CLSID kUnitSelectorClassGuid = MakeGuid("{01A207D6-AB6B-42D9-BE4C-80E1DF1FF0DD}");
inline constexpr uint16_t kUnitSelectorClassIndex = 0;
inline constexpr int32_t kUnitSelectorClassFlags = 0;
inline constexpr int32_t kSelectorParamFlags = 0x40000000;
inline constexpr int32_t kSelectorEventSize = 16;
inline constexpr int32_t kSelectorFlagsAfterSetParameters = 0x40000000;

extern CalcEnums::CalcEnumDescriptor unitSelectorDescriptor;

// SelectorEvent(): the plain event of a spike event: its tick plus fraction rounded, the
// residual of the rounding, and the spike's 8 value bytes unchanged.
std::array<uint8_t, kSelectorEventSize> SelectorEvent(
    std::span<const uint8_t, SpikeEvent::kSize> spike);

namespace Enum {

// Selector: the unit selector's enumerator over one event-channel source.
class Selector : public CalcEnums::CalcEnumEventBase {
 public:
  static const CalcEnums::NumericParamsTable& NumericParams();

  Selector(IUnknown* context, CalcEnums::CalcEnumClassBase2* classObject)
      : CalcEnumEventBase(context, classObject) {}
  // The plain copy has no source; the copy inside an aggregated form shares it.
  Selector(const Selector& other, CopyKind kind);
  ~Selector() override = default;

  CalcEnumEventBase* NewPlainCopy() const override { return new Selector(*this, CopyKind::kPlain); }

  // ICalcEnum
  HRESULT SetParameters(IQMKString* text, int32_t* flags) override;
  HRESULT GetParameters(IQMKString** text) override;
  HRESULT Setup(int32_t record, uint32_t sourceCount, IUnknown** sources, void* reserved,
                double secondsPerTick, int32_t flags) override;
  HRESULT Seek(int32_t tick) override;
  HRESULT ReleaseSources() override;
  HRESULT InvalidateRecords(void*, void*, void*, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT MoveRecords(void*, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT GetSampleInfo(double* secondsPerTick, IUnknown** units) override;
  HRESULT GetTimingInfo(EventTimingRecord* record, int32_t a, int32_t b) override;

  // IEnumEventEx
  HRESULT Next(int32_t bufferBytes, int32_t endTick, void* buffer, int32_t* count,
               int32_t* position) override;
  // FindEvent(): as the source's, but only events of the selector's unit count.
  HRESULT FindEvent(int32_t backward, int32_t a, int32_t lo, int32_t hi) override;
  HRESULT GetPosition(int32_t* out) override;
  HRESULT GetEventSize(int32_t* out) override;
  HRESULT GetEventTypeId(int32_t* out) override;

  int32_t UnitId() const { return unitId_; }

 private:
  // The unit of the spike event at index i of the reading buffer.
  int32_t UnitAt(size_t i) const;
  // Reads up to n spike events before endTick from the source into the reading buffer; the
  // count is at most n whatever the source reports.
  HRESULT ReadSpikes(int32_t n, int32_t endTick, int32_t& got, int32_t* position);

  ComPtr<IEnumEventEx> source_;
  // Unassigned spikes pass until the first parameter text names a unit.
  int32_t unitId_ = kUnassignedUnit;
  std::vector<uint8_t> spikes_;  // the reading buffer
};

}  // namespace Enum

using UnitSelectorClass = CalcEnums::CalcEnumNumericParamsClass<Enum::Selector>;

}  // namespace Neuvane
