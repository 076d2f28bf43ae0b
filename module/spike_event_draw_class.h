// The spike-event draw class: the class object the host finds under the spike event's type id
// and asks, through IPODEventDrawClass, for the colour of a spike event and for the text that
// describes it ("Spike: height = 0.5 mV, width = 1.25 ms, Spike 42, Unit 3"). The host's
// event listing and the module's spike comments use it; the registration hands it to the
// framework through its IZEBClassObject part.
#pragma once

#include <cstdint>

#include "analysis/detection/spike_event.h"
#include "foundation/qmk_string.h"
#include "framework/com_object_root.h"
#include "framework/msg_id.h"
#include "sdk/event_draw_class.h"
#include "sdk/zeb_framework.h"

// TypeIdClass<Guid, Index>: the type id (class number of *Guid) << 16 | Index, asked once.
template <const GUID* Guid, unsigned Index>
struct TypeIdClass {
  static uint32_t Id() { return MsgIdClass<*Guid, Index>::Id(); }
};

namespace Neuvane {

// SpikeEventDrawPolicy<Event>: what the draw class of Event events says of one event.
template <class Event>
class SpikeEventDrawPolicy;

template <>
class SpikeEventDrawPolicy<SpikeEvent> {
 public:
  // EventColour(): the event's colour field as the detector filled it.
  static uint32_t EventColour(const void* event);
  // EventText(): the description of the event in record of source's recording.
  static QMK::String EventText(IRecordingData* source, int32_t record, const void* event);
  // SpikeOrdinal(): the index of the spike the store attached to source's recording holds at
  // exactly the event's position; -1 without a store, or when no stored spike lies there (the
  // next spike's number would name another spike).
  static int32_t SpikeOrdinal(IRecordingData* source, int32_t record, const SpikeEvent& event);
};

}  // namespace Neuvane

namespace KymoClient {

// TEventDrawClass: the draw class of events of type Event, registered under TypeId; Policy
// supplies the colour and the text. Its count starts at 0; it keeps no state between calls.
template <class Event, class TypeId, template <class> class Policy>
class TEventDrawClass final : public IPODEventDrawClass,
                              public IZEBClassObject,
                              public QMK::CComObjectRoot,
                              public Policy<Event> {
 public:
  TEventDrawClass() = default;

  // IPODEventDrawClass and IUnknown at the object, IZEBClassObject at its part.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IUnknown::kIid || iid == IPODEventDrawClass::kIid) {
      *out = static_cast<IPODEventDrawClass*>(this);
    } else if (iid == IZEBClassObject::kIid) {
      *out = static_cast<IZEBClassObject*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    InternalAddRef();
    return S_OK;
  }
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }

  HRESULT GetEventColour(uint32_t, const void* event, uint32_t* colour) override {
    if (!event) return E_FAIL;
    if (!colour) return E_POINTER;
    *colour = Policy<Event>::EventColour(event);
    return S_OK;
  }

  HRESULT GetEventText(uint32_t, IRecordingData* source, int32_t record, const void* event,
                       double, IQMKString** out) override {
    if (!event) return E_FAIL;
    if (!out) return E_POINTER;
    try {
      *out = Policy<Event>::EventText(source, record, event).AddRefRep();
      return S_OK;
    } catch (...) {
      return QMK::HResultFromException();
    }
  }

  HRESULT GetTypeId(uint32_t* out) override {
    if (!out) return E_POINTER;
    *out = TypeId::Id();
    return S_OK;
  }
  HRESULT GetCategory(const GUID** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return S_OK;
  }
  HRESULT GetName(BSTR* inOut) override {
    if (!inOut) return E_POINTER;
    try {
      return QMK::String(u"TqStimEventDrawClass").Rep()->GetBstr(inOut);
    } catch (...) {
      return QMK::HResultFromException();
    }
  }
  HRESULT IsCategory(const GUID*) override { return S_FALSE; }

 private:
  ~TEventDrawClass() override = default;
};

}  // namespace KymoClient

namespace Neuvane {

using SpikeEventDrawClass =
    KymoClient::TEventDrawClass<SpikeEvent, TypeIdClass<&kSpikeEventDrawGuid, 0>,
                                SpikeEventDrawPolicy>;

// CreateSpikeEventDrawClass(): a new draw class object with one reference.
ComPtr<SpikeEventDrawClass> CreateSpikeEventDrawClass();

}  // namespace Neuvane
