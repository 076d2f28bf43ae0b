/*
 * Joins a channel calculation to the host's framework object by COM aggregation, so that the two
 * look like one object with one reference count. The constructor borrows the sample sources from
 * the channel data and then has the framework object made with the calculation as its outer
 * object; QueryInterface passes on to it what the calculation does not answer itself.
 * ComputeOutputRange uses the same machinery from outside: it has a class object make a temporary
 * calculation, gives it settings, connects it, sets expression and event source, measures and
 * closes it, in that order.
 */
#include "module/channel_calc_base.h"

#include <limits>

#include "framework/framework_access.h"
#include "framework/msg_id.h"
#include "sdk/calc_enum_class.h"

namespace Neuvane {

ChannelCalcBase::ChannelCalcBase(IUnknown* classObject, IChannelContainer* data, int32_t channel)
    : hostData_(data),
      classObject_(classObject),
      channel_(channel),
      outputFormat_{1.0,
                    0.0,
                    std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(),
                    2,
                    1,
                    0} {
  if (hostData_) {
    IUnknown* source = nullptr;
    if (SUCCEEDED(hostData_->GetHostSource(&source)) && source) {
      // Not held: the channel data keeps its host source.
      hostSource_ = source;
      IHostSampleSource* samples = nullptr;
      if (SUCCEEDED(source->QueryInterface(IHostSampleSource::kIid,
                                           reinterpret_cast<void**>(&samples))) &&
          samples) {
        hostSampleSource_ = samples;
        samples->Release();
      }
      source->Release();
    }
  }
  // When the type id is 0 or no factory can be had, the constructor still completes; the
  // calculation then answers just IUnknown and IChannelCalc.
  const uint32_t frameworkType = MsgIdClass<kCalcFrameworkObjectFamily, kCalcFrameworkObjectIndex>::Id();
  if (IZEBObjectFactory* factory = FrameworkFactory(); factory && frameworkType != 0) {
    IUnknown* made = nullptr;
    // COM lets an aggregated object be created for IUnknown alone, and that pointer is the one
    // that does not delegate to the outer object. refs_ is already 1 here, so a reference taken
    // and dropped on the calculation during creation cannot delete it.
    if (SUCCEEDED(factory->CreateObject(static_cast<IChannelCalc*>(this), frameworkType,
                                        IUnknown::kIid, reinterpret_cast<void**>(&made))) &&
        made) {
      frameworkObject_ = made;
      IHostCalculation* control = nullptr;
      // The query raises refs_ from 1 to 2, because the inner interface counts on its outer
      // object; the Release below brings it back to 1. Left at 2, the count would never reach 0.
      if (SUCCEEDED(made->QueryInterface(IHostCalculation::kIid,
                                         reinterpret_cast<void**>(&control))) &&
          control) {
        frameworkControl_ = control;
        // The reference went to this calculation, which must not hold itself.
        control->Release();
      }
    }
  }
}

ChannelCalcBase::~ChannelCalcBase() {
  SetOutputSource(nullptr);
  frameworkControl_ = nullptr;
  if (IUnknown* framework = frameworkObject_) {
    // Cleared before the Release, so that a query arriving while the framework object goes finds
    // null and not an object being destroyed.
    frameworkObject_ = nullptr;
    framework->Release();
  }
}

HRESULT ChannelCalcBase::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IUnknown::kIid || iid == IChannelCalc::kIid) {
    *out = static_cast<IChannelCalc*>(this);
    AddRef();
    return S_OK;
  }
  if (!frameworkObject_) return E_NOINTERFACE;
  const HRESULT hr = frameworkObject_->QueryInterface(iid, out);
  if (FAILED(hr)) *out = nullptr;
  return hr;
}

ULONG ChannelCalcBase::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG ChannelCalcBase::Release() {
  // The count is kept in a local because refs_ no longer exists after the delete.
  const int32_t left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT ChannelCalcBase::GetExtension(int32_t, IUnknown** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT ChannelCalcBase::GetName(IQMKString** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

void ChannelCalcBase::SetOutputSource(IUnknown* source) {
  // The new source is referenced before the old one is released, so setting the same source again
  // cannot destroy it in between.
  if (source) source->AddRef();
  if (outputSource_) outputSource_->Release();
  outputSource_ = source;
}

HRESULT ChannelCalcBase::ComputeOutputRange(const CalcEventSourceRecord& eventSource,
                                            IUnknown* classObject, uint32_t sourceFactoryType,
                                            IUnknown* settings, const QMK::String& expression,
                                            IKymoDataDocument* site, int32_t channel,
                                            TickPosition start, TickPosition end, float* first,
                                            float* second) {
  if (!first || !second) return E_POINTER;
  if (!site || !classObject) return E_FAIL;
  ComPtr<IRecordingObject> dataObject;
  if (FAILED(site->GetRecordingObject(dataObject.Out())) || !dataObject) return E_FAIL;
  ComPtr<IChannelContainer> data;
  dataObject->QueryInterface(IChannelContainer::kIid, data.OutVoid());
  ComPtr<ICalculationClass> calcClass;
  classObject->QueryInterface(ICalculationClass::kIid, calcClass.OutVoid());
  // The answers of the two queries are not looked at; a failed one shows here as a null pointer.
  if (!data || !calcClass) return E_FAIL;

  ComPtr<IUnknown> made;
  if (FAILED(calcClass->CreateInstance(
          ChannelRef{static_cast<uint32_t>(channel), kChannelKindDocument}, data.Get(),
          made.Out())) ||
      !made)
    return E_FAIL;
  ComPtr<IHostCalculation> temporary = made.As<IHostCalculation>();
  ComPtr<IChannelCalc> calculation = made.As<IChannelCalc>();
  // The object now lives by the two references just taken, one for the host's side and one for the
  // calculation's own.
  made.Reset();
  if (!temporary || !calculation) return E_FAIL;
  calculation->SetSettings(0, settings);

  // Stays E_FAIL when the factory or the event source cannot be had; the code still runs on to
  // Close then.
  HRESULT result = E_FAIL;
  ComPtr<ICalcEnumClass2> factory;
  if (IZEBObjectFactory* framework = FrameworkFactory())
    framework->GetClassObject(sourceFactoryType, ICalcEnumClass2::kIid, factory.OutVoid());
  if (factory) {
    ComPtr<ICalcEnum> source;
    if (SUCCEEDED(factory->CreateInstance(dataObject.Get(), source.Out())) && source) {
      temporary->Connect(nullptr, channel, data.Get(), source.Get());
      // A local copy, since SetExpression takes the flags by address; 0x40000000 fits a positive
      // int32_t, so the cast keeps its value.
      int32_t flags = static_cast<int32_t>(kCalcHostFlags);
      temporary->SetExpression(expression.Rep(), &flags);
      temporary->SetEventSource(1, &eventSource, nullptr);
      result = temporary->ComputeRange(site, start, end, first, second, 0);
    }
  }
  temporary->Close();
  return result;
}

}  // namespace Neuvane
