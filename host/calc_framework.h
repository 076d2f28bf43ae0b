// The host's calculation framework as a module's channel calculation meets it: the framework
// object it aggregates (CalcFrameworkObject: expression, event source, transform, connection,
// output range, and the link by which the channel data computes the channel), the calculation
// source factory and its source objects (the recording data a calculation reads), and the
// output sources the channel data makes (the format a computed channel is read in). The kymora
// program and the tests register the two class objects with the framework's object factory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/computed_expression.h"
#include "host/recording_data.h"
#include "platform/com/com_object.h"
#include "sdk/calc_enum_class.h"
#include "sdk/channel_calculation.h"

namespace Kymora {

class CalcFrameworkObject;

// ICalcFrameworkAccess: the host's own face of a framework object, answered through the
// calculation that aggregates it (a module's calculation hands other IIDs to its framework
// object).
struct ICalcFrameworkAccess : IUnknown {
  static constexpr IID kIid = MakeGuid("{BD4354C8-DE1F-4A3C-8DD1-379D7D093968}");
  using Base = IUnknown;
  virtual CalcFrameworkObject& Framework() = 0;
};

// CalcSourceObject: what the calculation source factory makes of a context (the recording
// data, or a recording object that answers it): the recording a calculation is computed on.
// As an enumerator of the source class it only names its class and timing.
class CalcSourceObject final
    : public platform::ComObject<CalcSourceObject, ICalcEnum, IHostRecordingData> {
 public:
  HRESULT GetTypeId(int32_t* out) override;
  HRESULT GetClass(ICalcEnumClass2** out) override;
  HRESULT SetParameters(IQMKString*, int32_t*) override { return E_NOTIMPL; }
  HRESULT GetParameters(IQMKString** text) override;
  HRESULT Clone(IUnknown*, ICalcEnum** out) override;
  HRESULT Setup(int32_t, uint32_t, IUnknown**, void*, double, int32_t) override { return E_NOTIMPL; }
  HRESULT Seek(int32_t) override { return E_NOTIMPL; }
  HRESULT ReleaseSources() override { return S_OK; }
  HRESULT GetFlags(void*, int32_t, int32_t* out) override;
  HRESULT InvalidateRecords(void*, void*, void*, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT MoveRecords(void*, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT GetSampleInfo(double* secondsPerTick, IUnknown** units) override;
  HRESULT GetOutputFlags(int32_t* out) override;
  HRESULT GetOutputTypeId(int32_t* out) override;
  // GetTimingInfo(): {1, 1, 0}.
  HRESULT GetTimingInfo(EventTimingRecord* record, int32_t, int32_t) override;
  RecordingData& Data() override { return *data_.Get(); }

 private:
  friend class platform::ComObject<CalcSourceObject, ICalcEnum, IHostRecordingData>;
  CalcSourceObject(ICalcEnumClass2* factory, ComPtr<RecordingData> data)
      : factory_(factory), data_(std::move(data)) {}

  ComPtr<ICalcEnumClass2> factory_;
  ComPtr<RecordingData> data_;
};

// ICalcOutputAccess: the host's own face of an output source.
struct ICalcOutputAccess : IUnknown {
  static constexpr IID kIid = MakeGuid("{12B1FB0B-CFDD-4994-B447-4EBA37AA4656}");
  using Base = IUnknown;
  virtual const CalcOutputFormat& Format() const = 0;
  virtual const std::u16string& Units() const = 0;
};

// CalcOutputSource: an output source the channel data made: the format and units a computed
// channel is read in.
class CalcOutputSource final : public platform::ComObject<CalcOutputSource, ICalcOutputAccess> {
 public:
  const CalcOutputFormat& Format() const override { return format_; }
  const std::u16string& Units() const override { return units_; }

 private:
  friend class platform::ComObject<CalcOutputSource, ICalcOutputAccess>;
  CalcOutputSource(const CalcOutputFormat& format, std::u16string units)
      : format_(format), units_(std::move(units)) {}

  CalcOutputFormat format_;
  std::u16string units_;
};

// ComputedValues: a framework object's expression over its source's recording, read record by
// record; a record's source events are read when it is first asked for. Values are the
// expression's; raw values went through the inverse transform (the values themselves without
// one). Throws CalcError when the source cannot be read.
class ComputedValues {
 public:
  ComputedValues(ComPtr<RecordingData> data, const ComputedExpression& expression,
                 std::optional<CalcValueTransform> inverse);

  const Recording& TheRecording() const { return data_->TheRecording(); }
  int RecordCount() const { return TheRecording().RecordCount(); }
  int32_t Ticks(int record) const { return TheRecording().Ticks(record); }
  void ReadValues(int record, int32_t from, size_t count, double* out);
  void ReadRaw(int record, int32_t from, size_t count, double* out);

 private:
  const ComputedRecord& Record(int record);

  ComPtr<RecordingData> data_;
  ComputedExpression expression_;
  std::optional<CalcValueTransform> inverse_;
  int sourceCalc_ = -1;
  std::vector<std::optional<ComputedRecord>> records_;
};

// CalcFrameworkObject: the framework object a channel calculation aggregates (made through
// the object factory with the calculation as outer object). Its IHostCalculationLink, handed
// to the channel data, makes the channel computed by the calculation.
class CalcFrameworkObject final
    : public platform::ComObject<CalcFrameworkObject, IHostCalculation, IHostCalculationLink,
                                 ICalcFrameworkAccess> {
 public:
  // SetEventSource(): kept as given; the expression names what is read.
  HRESULT SetEventSource(int32_t hasSource, const CalcEventSourceRecord* source,
                         const CalcValueTransform* inverse) override;
  // RemoveCalculation(): the channel data computes the channel no more; S_FALSE when it was
  // not computing it with this calculation.
  HRESULT RemoveCalculation() override;
  // SetExpression(): E_INVALIDARG for text that is no computed expression, which is kept and
  // gives no values.
  HRESULT SetExpression(IQMKString* text, int32_t* flags) override;
  // Connect(): the class object is held; the channel data is not (it holds the calculations
  // it computes and outlives a temporary one); the source object is held. E_INVALIDARG for a
  // source object the source factory did not make.
  HRESULT Connect(IUnknown* classObject, int32_t channel, IUnknown* data,
                  IUnknown* source) override;
  HRESULT GetCalculationClass(IZEBClassObject** out) override;
  // ComputeRange(): the expression's largest and smallest value in the recording between the
  // two positions; S_FALSE (both 0) when no tick lies between them, E_FAIL without a source
  // or an expression that can be read.
  HRESULT ComputeRange(IKymoDataDocument* site, TickPosition start, TickPosition end,
                       float* maximum, float* minimum, int32_t reserved) override;
  // Close(): lets go of the class and the source.
  HRESULT Close() override;
  CalcFrameworkObject& Framework() override { return *this; }

  // What it was given, for the host's readers and the tests.
  const std::u16string& ExpressionText() const { return expressionText_; }
  int32_t ExpressionFlags() const { return expressionFlags_; }
  const std::optional<CalcEventSourceRecord>& EventSource() const { return eventSource_; }
  const std::optional<CalcValueTransform>& InverseTransform() const { return inverse_; }
  int32_t Channel() const { return channel_; }
  bool Connected() const { return static_cast<bool>(source_); }

  // Values(): the expression over the connected source; throws CalcError without a source
  // or for an expression that cannot be read.
  ComputedValues Values() const;

 private:
  friend class platform::ComObject<CalcFrameworkObject, IHostCalculation, IHostCalculationLink,
                                   ICalcFrameworkAccess>;
  explicit CalcFrameworkObject(IUnknown* outer) : ComObject(outer) {}

  ComPtr<IZEBClassObject> class_;
  int32_t channel_ = -1;
  IChannelContainer* data_ = nullptr;  // not held: see Connect
  ComPtr<CalcSourceObject> source_;
  std::optional<CalcEventSourceRecord> eventSource_;
  std::optional<CalcValueTransform> inverse_;
  std::u16string expressionText_;
  int32_t expressionFlags_ = 0;
  std::optional<ComputedExpression> expression_;
};

// FrameworkOf(): the framework object behind an object of a channel calculation (its link,
// its holder or the calculation itself), held through the calculation; null when there is
// none.
ComPtr<ICalcFrameworkAccess> FrameworkOf(IUnknown* object);

// CalcFrameworkTypeId(), CalcSourceFactoryTypeId(): the two class objects' type ids, asked of
// the message-id service; 0 without one.
uint32_t CalcFrameworkTypeId(IMsgIdService* ids);
uint32_t CalcSourceFactoryTypeId(IMsgIdService* ids);

// RegisterCalcFrameworkClasses(): the framework object's class (a class factory that
// aggregates) and the calculation source factory, registered under their type ids.
HRESULT RegisterCalcFrameworkClasses(IZEBObjectFactory* factory, IMsgIdService* ids);

}  // namespace Kymora
