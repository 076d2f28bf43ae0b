/*
 * Turns a choice of unit, mode and range into what the host needs to evaluate a channel: an output
 * source with its raw scaling, an event source and an expression. Setup does that work: it looks
 * the unit up in the document's spike store by id, refreshes the name and reference that the
 * expression and event source are built from, and asks for the re-evaluation last. A settings
 * stream holds the id but neither name nor reference, so loaded settings need that lookup first.
 * SetSettings and GetSettings copy fields between objects and leave the host alone.
 */
#include "module/spike_channel_calculation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/detection/spike_store_id.h"
#include "framework/framework_access.h"
#include "framework/host_data_helpers.h"
#include "framework/msg_id.h"
#include "sdk/calc_enum_class.h"

namespace Neuvane {
namespace {

// The raw values a display range spans, and the largest limit a range keeps.
constexpr float kRawSteps = 64000.0f;
constexpr double kRawHalf = 32000.0;
constexpr float kLargestLimit = 1e24f;
constexpr double kLargestScale = 3.4028234663852886e38;

// Infinities are caught by the clamp, but NaN needs its own test: comparisons with it are false,
// so std::clamp would hand it back. Two held limits are at most 2e24 apart, which a float can
// still express.
float HoldLimit(float value) {
  if (std::isnan(value)) return kLargestLimit;
  return std::clamp(value, -kLargestLimit, kLargestLimit);
}

}  // namespace

RangeMapping MapRange(float minimum, float maximum) {
  float low = HoldLimit(minimum);
  float high = HoldLimit(maximum);
  if (low == high) {
    // 5 and 5 become 4 and 6; 5000 and 5000 become 4995 and 5005. The step grows with the limit
    // because a float near 1e9 is too coarse to change by 1. At 1e24 the upper limit is held back,
    // and the lowered one alone opens the range.
    const float apart = std::max(1.0f, std::abs(low) / 1000.0f);
    low = HoldLimit(low - apart);
    high = HoldLimit(high + apart);
  }
  float range = high - low;
  if (!std::isfinite(range)) range = std::numeric_limits<float>::max();
  double scale = range / kRawSteps;
  if (!std::isfinite(scale)) scale = kLargestScale;
  const double offset = -(-kRawHalf - (1.0 / static_cast<double>(range)) * low * 64000.0);
  return RangeMapping{scale, offset};
}

// ---- settings ----

SpikeChannelCalculation::Settings::Settings(CalcClassDescriptor* descriptor, int32_t sourceChannel)
    : descriptor(descriptor), sourceChannel(sourceChannel) {}

// The reference count is left out on purpose: a copy is a separate object and starts with one
// reference of its own.
SpikeChannelCalculation::Settings::Settings(const Settings& other)
    : descriptor(other.descriptor),
      sourceChannel(other.sourceChannel),
      unitSelector(other.unitSelector),
      unitSelectorName(other.unitSelectorName),
      unitId(other.unitId),
      mode(other.mode),
      minimum(other.minimum),
      maximum(other.maximum) {}

// The count stays as it is here too, since those who hold this object still hold it after its
// fields change.
SpikeChannelCalculation::Settings& SpikeChannelCalculation::Settings::operator=(
    const Settings& other) {
  descriptor = other.descriptor;
  sourceChannel = other.sourceChannel;
  unitSelector = other.unitSelector;
  unitSelectorName = other.unitSelectorName;
  unitId = other.unitId;
  mode = other.mode;
  minimum = other.minimum;
  maximum = other.maximum;
  return *this;
}

HRESULT SpikeChannelCalculation::Settings::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IUnknown::kIid || iid == IPersistObject::kIid) {
    *out = static_cast<IPersistObject*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG SpikeChannelCalculation::Settings::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG SpikeChannelCalculation::Settings::Release() {
  // The count is kept in a local because the object may be gone by the time it is returned.
  const int32_t left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// The reads must follow the order in which Save writes. The values go into locals first, so that a
// failed read leaves the old choice whole.
HRESULT SpikeChannelCalculation::Settings::Load(IBinInStream* in) {
  if (!in) return E_POINTER;
  uint32_t version = 0;
  HRESULT hr = in->Read32(&version);
  if (FAILED(hr)) return hr;
  // Lower version numbers pass and are read in the same layout.
  if (version > kVersion) return kSettingsFromLaterVersion;
  int32_t id = 0;
  int32_t readMode = 0;
  float low = 0.0f;
  float high = 0.0f;
  // A stream cut short changes nothing: the reads fail from there on.
  in->Read32(&id);
  in->Read32(&readMode);
  in->ReadFloat(&low);
  hr = in->ReadFloat(&high);
  if (FAILED(hr)) return hr;
  unitId = id;
  mode = readMode;
  minimum = low;
  maximum = high;
  return hr;
}

// The unit's name and reference are not written: they are found again from the id.
HRESULT SpikeChannelCalculation::Settings::Save(IBinOutStream* out) {
  if (!out) return E_POINTER;
  out->Write32(static_cast<int>(kVersion));
  out->Write32(unitId);
  out->Write32(mode);
  out->WriteFloat(minimum);
  return out->WriteFloat(maximum);
}

HRESULT SpikeChannelCalculation::Settings::GetClassId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = descriptor ? static_cast<uint32_t>(SettingsTypeIdOf(*descriptor)) : 0;
  // A type id of 0 means there is none, either for want of a descriptor or because the lookup gave
  // 0.
  return *out ? S_OK : E_FAIL;
}

void SpikeChannelCalculation::Settings::SetUnit(int32_t id, const QMK::String& name, ChannelRef ref) {
  unitId = id;
  unitSelectorName = name;
  unitSelector = ref;
}

QMK::String SpikeChannelCalculation::Settings::BuildExpression() const {
  QMK::String text(mode == 1 ? u"EventFrequency(" : u"eventinterp(");
  text += CalculationNameArgument(unitSelectorName);
  text += mode == 1 ? u")" : u",1)";
  return text;
}

// Name and reference are left out because they follow from the unit id. A NaN limit never equals
// itself, so such settings always count as changed.
bool SpikeChannelCalculation::Settings::SameChoice(const Settings& other) const {
  return unitId == other.unitId && mode == other.mode && minimum == other.minimum &&
         maximum == other.maximum;
}

// The pointer returned carries no reference, so it is good only while the caller keeps object
// alive. The cast tells this module's settings from other persistent objects that answer the same
// interface.
SpikeChannelCalculation::Settings* SpikeChannelCalculation::Settings::FromUnknown(IUnknown* object) {
  if (!object) return nullptr;
  IPersistObject* persist = nullptr;
  if (FAILED(object->QueryInterface(IPersistObject::kIid, reinterpret_cast<void**>(&persist))) ||
      !persist)
    return nullptr;
  auto* settings = dynamic_cast<Settings*>(persist);
  // The caller holds the object: the query's reference is not needed.
  persist->Release();
  return settings;
}

// ---- the calculation ----

ComPtr<SpikeData> SpikeStoreOf(IChannelContainer* data) {
  // Without a type id there is nothing to ask the container for, so 0 ends the search before the
  // call.
  const uint32_t typeId = GetSpikeDataTypeId();
  if (!data || typeId == 0) return {};
  ComPtr<IUnknown> found;
  if (FAILED(data->GetChildData(0, typeId, found.Out())) || !found) return {};
  ComPtr<IKymoDataChildData> child = found.As<IKymoDataChildData>();
  auto* store = dynamic_cast<SpikeData*>(child.Get());
  return store ? ComPtr<SpikeData>(store) : ComPtr<SpikeData>();
}

SpikeChannelCalculation::SpikeChannelCalculation(CalcClassBase* classObject,
                                                 IChannelContainer* data, int32_t channel)
    : ChannelCalcBase(static_cast<ICalculationClass*>(classObject), data, channel),
      settings_(new Settings(&classObject->Descriptor(), channel)),
      store_(SpikeStoreOf(data)) {}

SpikeChannelCalculation::~SpikeChannelCalculation() { settings_->Release(); }

IChannelCalc* SpikeChannelCalculation::Make(CalcClassBase* classObject, IUnknown* data,
                                            int32_t channel) {
  IChannelContainer* container = nullptr;
  // Not held: the channel data outlives the calculations made on it.
  if (data && SUCCEEDED(data->QueryInterface(IChannelContainer::kIid,
                                             reinterpret_cast<void**>(&container))) &&
      container)
    container->Release();
  // A null container is passed on when data is null or lacks the interface; the calculation is
  // still made, but has no spike store.
  return new SpikeChannelCalculation(classObject, container, channel);
}

HRESULT SpikeChannelCalculation::GetOutput(int32_t record, int32_t, IUnknown** output,
                                           EventTimingRecord* timing, int32_t option,
                                           int32_t* flag) {
  // A non-null output carries a reference that the caller must release. Output, timing and flag
  // are filled in before the sample source is tested.
  if (output) {
    *output = outputSource_;
    if (outputSource_) outputSource_->AddRef();
  }
  if (timing) *timing = EventTimingRecord{1, 1, 0.0};
  if (flag) *flag = 0;
  if (!hostSampleSource_) return E_FAIL;
  return hostSampleSource_->CheckOutputRecord(0, record, option);
}

HRESULT SpikeChannelCalculation::Setup(IUnknown* given, int16_t flags) {
  return GuardCall([&]() -> HRESULT {
    const Settings* found = Settings::FromUnknown(given);
    if (!found) return E_INVALIDARG;
    // A copy: the given object may be the calculation's own.
    const Settings s(*found);
    const bool connect = static_cast<uint16_t>(flags) != 0;
    // With zero flags, an unchanged choice ends here, and the host is not made to evaluate the
    // channel again. Nonzero flags go through all the steps even for the same choice.
    if (!connect && s.SameChoice(*settings_)) return S_FALSE;

    if (connect) {
      ComPtr<ICalcEnumClass2> factory;
      const uint32_t factoryType = MsgIdClass<kCalcSourceFactoryFamily, 0>::Id();
      if (IZEBObjectFactory* framework = FrameworkFactory(); framework && factoryType != 0)
        framework->GetClassObject(factoryType, ICalcEnumClass2::kIid, factory.OutVoid());
      if (factory) {
        // The source stays null when there is no host source, and Connect is still called with it.
        ComPtr<ICalcEnum> source;
        if (hostSource_) factory->CreateInstance(hostSource_, source.Out());
        if (frameworkControl_)
          frameworkControl_->Connect(classObject_, channel_, hostData_, source.Get());
      }
    }

    // Spikes are shown on a fixed range, whatever the settings hold.
    QMK::String units(u"V");
    // The fixed range goes into these locals only, so the limits in the settings survive a spell
    // in mode 0 and apply again in mode 1.
    float low = s.minimum;
    float high = s.maximum;
    if (s.mode == 0) {
      low = -0.1f;
      high = 1.1f;
    } else if (s.mode == 1) {
      units = u"Hz";
    }
    // The old source is dropped first: if no new one can be made, none stays behind with the
    // former scaling.
    SetOutputSource(nullptr);
    const RangeMapping mapping = MapRange(low, high);
    outputFormat_ = CalcOutputFormat{mapping.scale,
                                     mapping.offset,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     4,
                                     1,
                                     0};
    if (hostData_) {
      ComPtr<IUnknown> made;
      if (SUCCEEDED(hostData_->CreateOutputSource(&outputFormat_, units.Rep(), 0, 0, made.Out())))
        SetOutputSource(made.Get());
    }

    ChannelRef ref = kNoChannel;
    QMK::String name;
    const bool unitFound = store_ && store_->GetUnitSelectorCalc(s.unitId, ref, name);
    // The reverse of the display mapping: raw = (value + second) * first. For -0.1 to 1.1 the pair
    // is about 53333.3 and -0.5, so the value 1.1 gives 0.6 * 53333.3 = 32000.
    const CalcValueTransform inverse{1.0 / mapping.scale, -(mapping.scale * mapping.offset)};
    if (frameworkControl_) {
      const CalcEventSourceRecord source{ref, kCalcHostFlags};
      if (unitFound)
        frameworkControl_->SetEventSource(1, &source, &inverse);
      else
        frameworkControl_->SetEventSource(0, nullptr, &inverse);
    }
    *settings_ = s;
    // The assignment brought the given object's name and reference along; the store's current ones
    // replace them, since the expression is built from the name.
    settings_->SetUnit(s.unitId, name, ref);
    // When the unit is not found, the plain expression 0 stands in for a call that would have no
    // valid name.
    const QMK::String expression = unitFound ? settings_->BuildExpression() : QMK::String(u"0");
    if (frameworkControl_) {
      int32_t expressionFlags = static_cast<int32_t>(kCalcHostFlags);
      frameworkControl_->SetExpression(expression.Rep(), &expressionFlags);
    }

    ComPtr<IHostCalculationLink> link;
    if (frameworkObject_) frameworkObject_->QueryInterface(IHostCalculationLink::kIid, link.OutVoid());
    if (!hostData_) return E_FAIL;
    // Comes last because the evaluation depends on the output source, event source and expression
    // set above. Without host data the answer is E_FAIL, though the new settings are already
    // stored.
    return hostData_->ReevaluateChannel(
        ChannelRef{static_cast<uint32_t>(channel_), kChannelKindDocument}, kCalcHostFlags,
        link.Get());
  });
}

HRESULT SpikeChannelCalculation::SetSettings(int32_t, IUnknown* given) {
  const Settings* found = Settings::FromUnknown(given);
  if (!found) return E_INVALIDARG;
  // Stores the fields without telling the host anything; applying them is Setup's work.
  if (found != settings_) *settings_ = *found;
  return S_OK;
}

HRESULT SpikeChannelCalculation::GetSettings(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The caller gets a copy with its one reference, so editing it does not change the running
  // calculation.
  return GuardCall([&] {
    *out = static_cast<IPersistObject*>(new Settings(*settings_));
    return S_OK;
  });
}

HRESULT SpikeChannelCalculation::GetFlags(int32_t* out) {
  if (!out) return E_POINTER;
  *out = kCalculationFlags;
  return S_OK;
}

HRESULT SpikeChannelCalculation::GetName(IQMKString** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return GuardCall([&] {
    // The module's name, as its class reports it, in a string of its own.
    const CalcClassDescriptor* descriptor = settings_->descriptor;
    // The descriptor is copied along with assigned settings and can be null, as when EditSettings
    // was given a class object that is not a CalcClassBase.
    const QMK::String name(descriptor && !descriptor->name.IsEmpty() ? descriptor->name.CStr()
                                                                      : u"Neuvane");
    *out = name.AddRefRep();
    return S_OK;
  });
}

}  // namespace Neuvane
