// A host recording document for the analysis document's tests where the real host cannot say
// what a test needs (a refusing persist registry, tick intervals no recording has, an
// analysis manager): the data document with its persist registry and data pad, and a
// recording object whose recording data is FakeRecordingData.
#pragma once

#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "sdk/analysis_manager.h"
#include "sdk/data_pad.h"
#include "sdk/online_data_sink.h"
#include "sdk/zeb_document.h"
#include "tests/analysis/fake_analysis_host.h"

namespace neuvane_test {

// A recording object with a single channel. Registrations and removals of sinks go into one log,
// so a test can check their order as well as their number.
class FakeRecordingObject final
    : public platform::ComObject<FakeRecordingObject, IRecordingObject, IOnlineDataSource> {
 public:
  HRESULT GetChannelCount(int32_t* out) override {
    *out = 1;
    return S_OK;
  }
  HRESULT CheckSpikePosition(const TickPosition*, int32_t*) override { return E_NOTIMPL; }
  HRESULT GetEventIndexPosition(int32_t, TickPosition*) override { return E_NOTIMPL; }
  // The container is dereferenced without a null check, so a test that replaces it must put
  // another one in. The caller receives a counted reference of its own.
  HRESULT GetChannelContainer(IChannelContainer** out) override {
    *out = container.Get();
    (*out)->AddRef();
    return S_OK;
  }
  // A sink registered twice is listed twice and holds two references; one UnregisterSink call then
  // takes back one of them.
  HRESULT RegisterSink(IOnlineDataSink* sink) override {
    log.push_back("register");
    sink->AddRef();
    sinks.push_back(sink);
    return S_OK;
  }
  // The attempt is logged before the search, so a call for an unknown sink also leaves an entry
  // and then answers S_FALSE.
  HRESULT UnregisterSink(IOnlineDataSink* sink) override {
    log.push_back("unregister");
    for (auto it = sinks.begin(); it != sinks.end(); ++it) {
      if (*it != sink) continue;
      // The entry goes before the reference does, because Release may destroy the sink. The loop
      // has to end here, since erase invalidates the iterator.
      sinks.erase(it);
      sink->Release();
      return S_OK;
    }
    return S_FALSE;
  }
  // Passes the interface id on to data, so the pointer handed out comes from the recording data
  // and not from this object.
  bool QueryExtraInterface(REFIID iid, void** out) {
    return SUCCEEDED(data->QueryInterface(iid, out));
  }

  ComPtr<FakeRecordingData> data = FakeRecordingData::Make();
  ComPtr<FakeHostContext::Container> container{new FakeHostContext::Container};
  // Each entry stands for one reference taken in RegisterSink and given back in UnregisterSink;
  // code that changes the list directly must keep that balance.
  std::vector<IOnlineDataSink*> sinks;
  std::vector<std::string> log;
};

// Keeps each notification as a pair of id and flags in call order, repeats included, and acts on
// none of them.
class FakeDataPad final : public platform::ComObject<FakeDataPad, IDataPadService> {
 public:
  HRESULT ValuesChanged(uint32_t id, int32_t flags) override {
    changes.emplace_back(id, flags);
    return S_OK;
  }
  std::vector<std::pair<uint32_t, int32_t>> changes;
};

// One object plays the data document, the host document and the persist registry, so a test sets
// up and inspects all three roles in one place.
class FakeDataDocument final
    : public platform::ComObject<FakeDataDocument, IKymoDataDocument, IHostDocument,
                                 IHostPersistRegistry> {
 public:
  HRESULT GetService8(IUnknown** out) override { return None(out); }
  HRESULT GetChannelCount(uint32_t, int32_t* out) override {
    *out = 1;
    return S_OK;
  }
  // A test may clear recording to get a document without one: the caller then sees a null pointer
  // together with E_FAIL.
  HRESULT GetRecordingObject(IRecordingObject** out) override {
    *out = recording.Get();
    if (*out) (*out)->AddRef();
    return *out ? S_OK : E_FAIL;
  }
  HRESULT GetService21(IUnknown** out) override { return None(out); }
  HRESULT RecalculateAndRedraw(uint32_t) override { return E_NOTIMPL; }
  HRESULT GetService50(IUnknown** out) override { return None(out); }
  HRESULT GetService51(IUnknown** out) override { return None(out); }
  HRESULT GetService52(IUnknown** out) override { return None(out); }
  HRESULT GetService65(uint32_t, IUnknown** out) override { return None(out); }

  HRESULT GetDocumentSite(IUnknown** out) override { return None(out); }
  // The type id does not influence the answer: the data pad is returned for whatever is asked. A
  // test that cares which service was requested has to look at serviceRequests.
  HRESULT GetHostService(uint32_t typeId, uint32_t, IUnknown** out) override {
    serviceRequests.push_back(typeId);
    *out = dataPad ? static_cast<IDataPadService*>(dataPad.Get()) : nullptr;
    if (*out) (*out)->AddRef();
    return *out ? S_OK : E_NOINTERFACE;
  }

  // The call is recorded and a newly allocated name handed out before persistAnswer is returned,
  // so a refusal looks the same to the caller except for its result code.
  HRESULT RegisterPersistObject(IHostDocument* document, uint32_t a, IPersistStreamInit* object,
                                uint32_t b, uint32_t c, BSTR* name) override {
    registrations.push_back({document, object, a, b, c});
    *name = SysAllocString(u"stream");
    return persistAnswer;
  }

  // Holds plain pointers without references, good for comparing identity but not for calling into
  // once the objects may be gone.
  struct Registration {
    IHostDocument* document;
    IPersistStreamInit* object;
    uint32_t a, b, c;
  };

  ComPtr<FakeRecordingObject> recording{new FakeRecordingObject};
  ComPtr<FakeDataPad> dataPad{new FakeDataPad};
  // Set this to a failure code to make the registry refuse.
  HRESULT persistAnswer = S_OK;
  std::vector<Registration> registrations;
  std::vector<uint32_t> serviceRequests;

 private:
  // Clears the out pointer before failing, so a caller that looks at the pointer instead of the
  // result finds null.
  static HRESULT None(IUnknown** out) {
    *out = nullptr;
    return E_NOTIMPL;
  }
};

// FakeAnalysisManager: answers whether the client is active and logs what it is told.
class FakeAnalysisManager final
    : public platform::ComObject<FakeAnalysisManager, IAnalysisManager> {
 public:
  HRESULT RegisterClient(IQMKString*, IQMKString*, int32_t*) override { return E_NOTIMPL; }
  HRESULT ClientChanged(int32_t id) override {
    log.push_back("changed " + std::to_string(id));
    return S_OK;
  }
  HRESULT SetPersistObject(int32_t, int32_t, IPersistStreamInit*, VARIANT_BOOL) override {
    return E_NOTIMPL;
  }
  // Writes active even when activeAnswer is a failure, so a test can pair an error code with
  // VARIANT_TRUE and see which of the two the caller heeds.
  HRESULT IsClientActive(int32_t id, VARIANT_BOOL* out) override {
    log.push_back("active? " + std::to_string(id));
    *out = active;
    return activeAnswer;
  }
  HRESULT ReportAnalyzedRange(int32_t, int32_t, TickPosition, TickPosition) override {
    return E_NOTIMPL;
  }

  VARIANT_BOOL active = VARIANT_TRUE;
  HRESULT activeAnswer = S_OK;
  // Both kinds of entry share one list, such as "active? 3" followed by "changed 3" for client 3,
  // which makes the order of the calls testable.
  std::vector<std::string> log;
};

}  // namespace neuvane_test
