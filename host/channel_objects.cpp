#include "host/channel_objects.h"

#include <algorithm>
#include <climits>
#include <new>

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

CalculatedChannelObject::CalculatedChannelObject(RecordingData& data, int calc)
    : data_(data), calc_(calc) {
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

HRESULT CalculatedChannelObject::InstallExpression(IQMKString* text) {
  if (!text) return E_POINTER;
  try {
    return data_.InstallExpression(calc_, Utf8Of(text));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace Kymora
