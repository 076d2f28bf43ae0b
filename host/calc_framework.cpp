/*
 * Computes a channel from an expression over the host's recording, behind COM interfaces that a
 * calculation object can aggregate. RegisterCalcFrameworkClasses() publishes two class objects,
 * one making framework objects, the other source objects that hold the recording. A framework
 * object needs both SetExpression() and Connect() before Values() can join text and recording into
 * a ComputedValues, which looks up the event calculation and computes records on demand. Errors
 * inside travel as exceptions, which ComputeRange() turns into HRESULTs.
 */
#include "host/calc_framework.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "host/child_data_container.h"
#include "host/class_object_answers.h"
#include "host/strings/host_string.h"
#include "platform/com/codepage.h"

namespace Kymora {
namespace {

// Values are computed this many ticks at a time.
constexpr size_t kBlockTicks = 65536;

HRESULT AnswerInt(int32_t* out, int32_t value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

// Puts the low 16 bits of the class number in the upper half and the index in the lower: number
// 0x12 with index 3 gives 0x00120003. 0 means no service or a failed lookup, and registration
// refuses it.
uint32_t FamilyTypeId(IMsgIdService* ids, const GUID& family, uint16_t index) {
  uint32_t number = 0;
  if (!ids || FAILED(ids->GetClassNumber(&family, &number))) return 0;
  return (number & 0xFFFF) << 16 | index;
}

// The class object of framework objects: a class factory whose objects may be aggregated.
class CalcFrameworkClass final
    : public UncategorisedClass<
          platform::ComObject<CalcFrameworkClass, IZEBClassObject, IClassFactory>> {
 public:
  explicit CalcFrameworkClass(uint32_t typeId)
      : UncategorisedClass(typeId, u"Calculation Framework") {}

  // CreateInstance(): aggregated, only the non-delegating IUnknown may be asked for.
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    try {
      if (outer) {
        // The outer object needs the inner one's own IUnknown to control its lifetime, since the
        // other interfaces pass their reference counting to the outer; COM therefore allows no
        // other IID here.
        if (iid != IUnknown::kIid) return CLASS_E_NOAGGREGATION;
        *out = CalcFrameworkObject::CreateAggregated(outer);
        return S_OK;
      }
      // made keeps the first reference only for this call, and QueryInterface() takes the caller's
      // own, so an IID the object does not answer leaves no object behind.
      const ComPtr<IHostCalculation> made =
          ComPtr<IHostCalculation>::Adopt(CalcFrameworkObject::Create(nullptr));
      return made->QueryInterface(iid, out);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// The calculation source factory: makes a source object of a context that answers the
// host's recording data.
class CalcSourceFactory final
    : public UncategorisedClass<platform::ComObject<CalcSourceFactory, ICalcEnumClass2>> {
 public:
  explicit CalcSourceFactory(uint32_t typeId) : UncategorisedClass(typeId, u"Calculation Source") {}
  HRESULT GetFunctionName(IQMKString** out) override { return AnswerString(out, u"Source"); }
  HRESULT GetDescription(IQMKString** out) override {
    return AnswerString(out, u"The recording a channel calculation is computed on");
  }
  HRESULT GetClassFlags(int32_t* out) override { return AnswerInt(out, 0); }
  HRESULT Unused10(void*, void*, void*, void*, void*, void*, int32_t* out) override {
    if (out) *out = 0;
    return E_NOTIMPL;
  }
  // CreateInstance(): E_INVALIDARG for a context that is not this host's recording.
  HRESULT CreateInstance(IUnknown* context, ICalcEnum** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!context) return E_INVALIDARG;
    ComPtr<IRecordingData> data;
    // The HRESULT is not needed, as a failed query shows as null data. The host's own interface is
    // then asked of the data found, because the context itself may only lead to it.
    context->QueryInterface(IRecordingData::kIid, data.OutVoid());
    ComPtr<IHostRecordingData> own = data ? data.As<IHostRecordingData>() : nullptr;
    if (!own) return E_INVALIDARG;
    try {
      *out = CalcSourceObject::Create(static_cast<ICalcEnumClass2*>(this),
                                      ComPtr<RecordingData>(&own->Data()));
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT CreateAggregated(IUnknown*, IUnknown*, IUnknown** out) override {
    if (out) *out = nullptr;
    return CLASS_E_NOAGGREGATION;
  }
};

}  // namespace

// ---- source objects ----

HRESULT CalcSourceObject::GetTypeId(int32_t* out) {
  if (!out) return E_POINTER;
  uint32_t typeId = 0;
  const HRESULT hr = factory_->GetTypeId(&typeId);
  *out = static_cast<int32_t>(typeId);
  return hr;
}

HRESULT CalcSourceObject::GetClass(ICalcEnumClass2** out) {
  if (!out) return E_POINTER;
  *out = factory_.Get();
  (*out)->AddRef();
  return S_OK;
}

HRESULT CalcSourceObject::GetParameters(IQMKString** text) {
  if (text) *text = nullptr;
  return E_NOTIMPL;
}

HRESULT CalcSourceObject::Clone(IUnknown*, ICalcEnum** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT CalcSourceObject::GetFlags(void*, int32_t, int32_t* out) { return AnswerInt(out, 0); }

// The tick length comes from the first record alone, so a recording without records has no answer.
// No units object is given.
HRESULT CalcSourceObject::GetSampleInfo(double* secondsPerTick, IUnknown** units) {
  if (units) *units = nullptr;
  if (!secondsPerTick) return E_POINTER;
  const Recording& recording = data_->TheRecording();
  if (recording.RecordCount() == 0) return E_FAIL;
  *secondsPerTick = recording.Record(0).secondsPerTick;
  return S_OK;
}

HRESULT CalcSourceObject::GetOutputFlags(int32_t* out) { return AnswerInt(out, 0); }
HRESULT CalcSourceObject::GetOutputTypeId(int32_t* out) { return AnswerInt(out, 0); }

HRESULT CalcSourceObject::GetTimingInfo(EventTimingRecord* record, int32_t, int32_t) {
  if (!record) return E_POINTER;
  *record = EventTimingRecord{1, 1, 0.0};
  return S_OK;
}

// ---- computed values ----

ComputedValues::ComputedValues(ComPtr<RecordingData> data, const ComputedExpression& expression,
                               std::optional<CalcValueTransform> inverse)
    : data_(std::move(data)), expression_(expression), inverse_(inverse) {
  records_.resize(static_cast<size_t>(RecordCount()));
  // A constant reads no events: sourceCalc_ stays -1, and Record() then passes an empty list of
  // positions.
  if (expression_.kind == ComputedExpression::Kind::kConstant) return;
  // The name as the host knows it: a calculation's title.
  ChannelRef ref = kNoChannel;
  const ComPtr<IQMKString> name =
      ComPtr<IQMKString>::Adopt(MakeString(platform::Utf8ToUtf16(expression_.source)));
  if (FAILED(static_cast<IChannelCalculationService*>(data_.Get())
                 ->GetRefOfName(nullptr, name.Get(), &ref)))
    throw CalcError("no event channel named \"" + expression_.source + "\"");
  // A recorded channel's index must not reach sourceCalc_, which is used to read calculation
  // events.
  if (ref.kind != kCalculationRefKind)
    throw CalcError("\"" + expression_.source + "\" is a recorded channel, not an event channel");
  sourceCalc_ = static_cast<int>(ref.index);
}

const ComputedRecord& ComputedValues::Record(int record) {
  if (record < 0 || record >= static_cast<int>(records_.size()))
    throw CalcError("no record " + std::to_string(record + 1));
  std::optional<ComputedRecord>& computed = records_[static_cast<size_t>(record)];
  // Filled at the first request and kept from then on. If reading the events throws, the slot
  // stays empty and the next call tries again.
  if (!computed) {
    std::vector<double> positions;
    if (sourceCalc_ >= 0) {
      // An event lies at a whole tick plus a fraction: tick 120 with fraction 0.25 becomes
      // position 120.25.
      for (const CalcEvent& event : data_->ReadCalculationEvents(sourceCalc_, record))
        positions.push_back(static_cast<double>(event.tick) + static_cast<double>(event.fraction));
    }
    computed.emplace(expression_, positions, TheRecording().Record(record).secondsPerTick);
  }
  return *computed;
}

void ComputedValues::ReadValues(int record, int32_t from, size_t count, double* out) {
  Record(record).Evaluate(from, count, out);
}

// Changes the values just read in place, adding the offset before scaling: with a = 2 and b = 1, a
// value of 3 becomes 8.
void ComputedValues::ReadRaw(int record, int32_t from, size_t count, double* out) {
  ReadValues(record, from, count, out);
  if (!inverse_) return;
  const double a = inverse_->a;
  const double b = inverse_->b;
  for (size_t i = 0; i < count; ++i) out[i] = (out[i] + b) * a;
}

// ---- the framework object ----

HRESULT CalcFrameworkObject::SetEventSource(int32_t hasSource, const CalcEventSourceRecord* source,
                                            const CalcValueTransform* inverse) {
  // The flag and the record must both be there, or the earlier source is cleared. A null inverse
  // likewise clears the earlier transform, so nothing carries over from the last call.
  if (hasSource && source)
    eventSource_ = *source;
  else
    eventSource_.reset();
  if (inverse)
    inverse_ = *inverse;
  else
    inverse_.reset();
  return S_OK;
}

// Needs the channel data given to Connect(). Before that, and after Close(), data_ is null and the
// answer is S_FALSE.
HRESULT CalcFrameworkObject::RemoveCalculation() {
  auto* container = dynamic_cast<ChildDataContainer*>(data_);
  if (!container) return S_FALSE;
  return container->StopComputing(channel_, static_cast<IHostCalculationLink*>(this)) ? S_OK
                                                                                       : S_FALSE;
}

HRESULT CalcFrameworkObject::SetExpression(IQMKString* text, int32_t* flags) {
  try {
    expressionText_ = text ? TextOf(text) : std::u16string();
    expressionFlags_ = flags ? *flags : 0;
    // Dropped before parsing, so text that fails leaves no older expression to compute with, while
    // Values() can still quote the new text. bad_alloc is no runtime_error and passes the inner
    // catch to reach the outer one.
    expression_.reset();
    try {
      expression_ = ParseComputedExpression(platform::Utf16ToUtf8(expressionText_));
    } catch (const std::runtime_error&) {
      return E_INVALIDARG;
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CalcFrameworkObject::Connect(IUnknown* classObject, int32_t channel, IUnknown* data,
                                     IUnknown* source) {
  ComPtr<IZEBClassObject> calcClass;
  if (classObject) classObject->QueryInterface(IZEBClassObject::kIid, calcClass.OutVoid());
  ComPtr<IChannelContainer> container;
  if (data) data->QueryInterface(IChannelContainer::kIid, container.OutVoid());
  ComPtr<IHostRecordingData> own;
  if (source) source->QueryInterface(IHostRecordingData::kIid, own.OutVoid());
  auto* made = own ? dynamic_cast<CalcSourceObject*>(own.Get()) : nullptr;
  // The only refusal comes before any member changes, so a failed Connect() leaves the earlier
  // connection in place. A missing class object or channel data is accepted; GetCalculationClass()
  // and RemoveCalculation() then answer S_FALSE.
  if (!made) return E_INVALIDARG;
  class_ = std::move(calcClass);
  channel_ = channel;
  data_ = container.Get();
  source_ = ComPtr<CalcSourceObject>(made);
  return S_OK;
}

HRESULT CalcFrameworkObject::GetCalculationClass(IZEBClassObject** out) {
  if (!out) return E_POINTER;
  *out = class_.Get();
  if (!*out) return S_FALSE;
  (*out)->AddRef();
  return S_OK;
}

// Each call makes a new ComputedValues with its own copy of expression and transform and an empty
// record cache. A later SetExpression() or Close() does not change one already made, and repeated
// reads are cheaper through one that is kept.
ComputedValues CalcFrameworkObject::Values() const {
  if (!source_) throw CalcError("the calculation is connected to no recording");
  if (!expression_) {
    throw CalcError("the expression \"" + platform::Utf16ToUtf8(expressionText_) +
                    "\" cannot be computed");
  }
  return ComputedValues(ComPtr<RecordingData>(&source_->Data()), *expression_, inverse_);
}

// The end tick is not included. With records of 1000 ticks, record 0 tick 100 to record 2 tick 50
// covers ticks 100 to 999, all of record 1, then 0 to 49. The inverse transform plays no part, as
// ReadValues() is used. Results are written only after the loop, so an error midway leaves both at
// 0.
HRESULT CalcFrameworkObject::ComputeRange(IKymoDataDocument*, TickPosition start, TickPosition end,
                                          float* maximum, float* minimum, int32_t) {
  if (!maximum || !minimum) return E_POINTER;
  *maximum = 0.0f;
  *minimum = 0.0f;
  try {
    ComputedValues values = Values();
    double high = -std::numeric_limits<double>::infinity();
    double low = std::numeric_limits<double>::infinity();
    bool any = false;
    std::vector<double> block(kBlockTicks);
    const int last = std::min(end.record, values.RecordCount() - 1);
    // Positions outside the recording are cut to it: a negative start record begins at tick 0 of
    // the first record, and an end record past the last reads that one to its end.
    for (int record = std::max(start.record, 0); record <= last; ++record) {
      const int32_t ticks = values.Ticks(record);
      const int32_t from = record == start.record ? std::clamp(start.tick, 0, ticks) : 0;
      // Clamping to from makes an end before the start in the same record an empty range, not a
      // negative count.
      const int32_t to = record == end.record ? std::clamp(end.tick, from, ticks) : ticks;
      for (int32_t at = from; at < to;) {
        // 150000 ticks are read as 65536, 65536 and 18928. The search stops at count because the
        // rest of the buffer still holds the block before.
        const size_t count = std::min(kBlockTicks, static_cast<size_t>(to - at));
        values.ReadValues(record, at, count, block.data());
        const auto [lo, hi] = std::minmax_element(block.begin(), block.begin() + count);
        low = std::min(low, *lo);
        high = std::max(high, *hi);
        any = true;
        at += static_cast<int32_t>(count);
      }
    }
    if (!any) return S_FALSE;
    *maximum = static_cast<float>(high);
    *minimum = static_cast<float>(low);
    return S_OK;
  } catch (const CalcError&) {
    return E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Values() throws from here until the next Connect(), though the expression is kept.
// RemoveCalculation() has to come first, as it needs data_.
HRESULT CalcFrameworkObject::Close() {
  class_.Reset();
  source_.Reset();
  data_ = nullptr;
  return S_OK;
}

ComPtr<ICalcFrameworkAccess> FrameworkOf(IUnknown* object) {
  ComPtr<ICalcFrameworkAccess> access;
  if (object) object->QueryInterface(ICalcFrameworkAccess::kIid, access.OutVoid());
  return access;
}

uint32_t CalcFrameworkTypeId(IMsgIdService* ids) {
  return FamilyTypeId(ids, kCalcFrameworkObjectFamily, kCalcFrameworkObjectIndex);
}

uint32_t CalcSourceFactoryTypeId(IMsgIdService* ids) {
  return FamilyTypeId(ids, kCalcSourceFactoryFamily, 0);
}

HRESULT RegisterCalcFrameworkClasses(IZEBObjectFactory* factory, IMsgIdService* ids) {
  if (!factory) return E_POINTER;
  const uint32_t frameworkType = CalcFrameworkTypeId(ids);
  const uint32_t sourceType = CalcSourceFactoryTypeId(ids);
  // Both ids are checked, and both objects made, before the first registration, so a missing id
  // service or a lack of memory while making them leaves the factory untouched.
  if (frameworkType == 0 || sourceType == 0) return E_FAIL;
  try {
    const ComPtr<IZEBClassObject> frameworks =
        ComPtr<IZEBClassObject>::Adopt(CalcFrameworkClass::Create(frameworkType));
    const ComPtr<ICalcEnumClass2> sources =
        ComPtr<ICalcEnumClass2>::Adopt(CalcSourceFactory::Create(sourceType));
    const HRESULT hr = factory->RegisterClassObject(frameworks.Get());
    if (FAILED(hr)) return hr;
    return factory->RegisterClassObject(sources.Get());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace Kymora
