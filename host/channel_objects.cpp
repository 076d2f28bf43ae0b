/*
 * Answers modules' questions about single channels. A recorded channel's object gives fixed
 * answers, while a calculated channel's object keeps just a calculation index and passes its
 * questions to the RecordingData it holds. An expression installed or removed there therefore
 * shows in the next answer of any object with the same data and index.
 */
#include "host/channel_objects.h"

#include <algorithm>
#include <climits>
#include <new>

#include "host/calc_objects.h"
#include "host/framework/zeb_registry.h"
#include "host/recording_data.h"
#include "host/strings/host_string.h"

namespace Kymora {

ComPtr<ChannelObject> ChannelObject::Make() {
  return ComPtr<ChannelObject>::Adopt(static_cast<ChannelObject*>(Create()));
}

HRESULT ChannelObject::GetEventCount(uint32_t, int32_t* out) {
  if (!out) return E_POINTER;
  *out = 0;
  return S_OK;
}

HRESULT ChannelObject::GetCalculationClass(IZEBClassObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return S_FALSE;
}

CalculatedChannelObject::CalculatedChannelObject(RecordingData& data, int calc)
    : data_(data), calc_(calc) {
  // The reference member does not own by itself; this count keeps the data alive until the
  // destructor gives it back.
  static_cast<IRecordingData&>(data_).AddRef();
}

CalculatedChannelObject::~CalculatedChannelObject() {
  static_cast<IRecordingData&>(data_).Release();
}

ComPtr<CalculatedChannelObject> CalculatedChannelObject::Make(RecordingData& data, int calc) {
  return ComPtr<CalculatedChannelObject>::Adopt(
      static_cast<CalculatedChannelObject*>(static_cast<IEventChannel*>(Create(data, calc))));
}

HRESULT CalculatedChannelObject::GetEventCount(uint32_t, int32_t* out) {
  if (!out) return E_POINTER;
  *out = static_cast<int32_t>(std::clamp<int64_t>(data_.EventCountOf(calc_), 0, INT32_MAX));
  return S_OK;
}

HRESULT CalculatedChannelObject::RemoveCalculation() { return data_.ClearExpressionOf(calc_); }

HRESULT CalculatedChannelObject::GetCalculationClass(IZEBClassObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!data_.HasExpression(calc_)) return S_FALSE;
  ComPtr<IMsgIdService> ids;
  if (IUnknown* framework = zeb::FrameworkClassObject())
    framework->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  // Without a framework object ids stays null and the type id comes out as 0. Index 0 is the
  // channel-calculation class, whose reference is passed on to the caller by Detach.
  ComPtr<IZEBClassObject> found = zeb::FindClassObject(CalculationTypeId(ids.Get(), 0));
  if (!found) return E_FAIL;
  *out = found.Detach();
  return S_OK;
}

HRESULT CalculatedChannelObject::InstallExpression(IQMKString* text) {
  if (!text) return E_POINTER;
  try {
    // The recording data takes UTF-8, and its result is returned unchanged. The conversion can
    // throw, which must not cross the interface.
    return data_.InstallExpression(calc_, Utf8Of(text));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace Kymora
