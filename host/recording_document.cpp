#include "host/recording_document.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include "host/host_views.h"
#include "host/framework/host_documents.h"
#include "host/framework/host_settings.h"
#include "host/framework/zeb_registry.h"
#include "host/strings/host_string.h"
#include "platform/com/codepage.h"
#include "platform/com/error_info.h"
#include "sdk/data_pad.h"
#include "sdk/notification_payload.h"
#include "sdk/recording_notifications.h"

namespace Kymora {
namespace {

HRESULT NotBuilt(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return E_NOTIMPL;
}

// ObserverOf(): a module document's observer face, or null.
ComPtr<IObserver> ObserverOf(IUnknown* document) {
  ComPtr<IObserver> observer;
  if (document) document->QueryInterface(IObserver::kIid, observer.OutVoid());
  return observer;
}

// TakeErrorText(): the description of the thread's error object, which is taken.
std::u16string TakeErrorText() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) != S_OK || !info) return {};
  BSTR text = nullptr;
  std::u16string result;
  if (SUCCEEDED(info->GetDescription(&text)) && text) result.assign(text, SysStringLen(text));
  SysFreeString(text);
  return result;
}

}  // namespace

// The selection of the recording and the titles of its channels: ISelectionChannels reads
// them, ISelectionDisplay sets the selection as the host's views would, checking positions
// against the recording.
class RecordingDocument::Selection final
    : public platform::ComObject<Selection, ISelectionChannels, ISelectionDisplay> {
 public:
  HRESULT GetSelection(uint32_t, TickPosition* start, TickPosition* end) override {
    if (start) *start = selected ? first : TickPosition{0, 0};
    if (end) *end = selected ? last : TickPosition{0, 0};
    return selected ? S_OK : S_FALSE;
  }
  // A channel's title is its name; a recording that is gone has no channels.
  HRESULT GetChannelTitle(int32_t channel, IQMKString** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!recording || channel < 0 || channel >= recording->ChannelCount()) return E_INVALIDARG;
    try {
      *out = MakeString(platform::Utf8ToUtf16(recording->Channel(channel).name));
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  HRESULT ClearSelection() override {
    selected = false;
    channel.reset();
    return S_OK;
  }
  HRESULT SetSelectionChannel(int32_t shown, double, double) override {
    if (!recording || shown < 0 || shown >= recording->ChannelCount()) return E_INVALIDARG;
    channel = shown;
    return S_OK;
  }
  HRESULT SelectRange(uint32_t, const SelectionTypeRecord* type, TickPosition start,
                      TickPosition end) override {
    if (!type) return E_POINTER;
    if (type->typeId != kRangeSelectionType || !IsPosition(start) || !IsPosition(end) ||
        end < start)
      return E_INVALIDARG;
    selected = true;
    first = start;
    last = end;
    return S_OK;
  }

  // The document's recording, cleared when the document goes: a module may hold the object
  // longer.
  const Recording* recording = nullptr;
  bool selected = false;
  TickPosition first{0, 0};
  TickPosition last{0, 0};
  std::optional<int32_t> channel;

 private:
  // A position inside a record, its end included.
  bool IsPosition(TickPosition position) const {
    return recording && position.record >= 0 && position.record < recording->RecordCount() &&
           position.tick >= 0 && position.tick <= recording->Ticks(position.record);
  }
};

RecordingDocument::RecordingDocument(Recording recording)
    : recording_(std::make_unique<Recording>(std::move(recording))),
      engine_(std::make_unique<CalcEngine>(*recording_)),
      recordingObject_(RecordingObject::Make(*recording_, engine_.get())),
      dataPad_(DataPadService::Make()),
      selection_(ComPtr<Selection>::Adopt(static_cast<Selection*>(Selection::Create()))),
      subject_(zeb::CreateSubject()),
      manager_(AnalysisManagerService::Make(subject_.Get())),
      settingsReader_(zeb::CreateSettingsReader()) {
  // The calculations see what module documents attach to the recording.
  engine_->UseChildData(&recordingObject_->Container());
  // Draw classes describe its events with the recording's data: units and spike store.
  engine_->UseDataSource(&recordingObject_->Data());
  selection_->recording = recording_.get();
  dataPad_->Serve(this, this);
}

RecordingDocument::~RecordingDocument() {
  dataPad_->Clear();
  dataPad_->Serve(nullptr, nullptr);
  selection_->recording = nullptr;
}

ComPtr<RecordingDocument> RecordingDocument::Make(Recording recording) {
  return ComPtr<RecordingDocument>::Adopt(
      static_cast<RecordingDocument*>(Create(std::move(recording))));
}

HRESULT RecordingDocument::GetService8(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = static_cast<ISelectionChannels*>(selection_.Get());
  (*out)->AddRef();
  return S_OK;
}

HRESULT RecordingDocument::GetService65(uint32_t, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = static_cast<ISelectionDisplay*>(selection_.Get());
  (*out)->AddRef();
  return S_OK;
}

void RecordingDocument::SetSelection(TickPosition start, TickPosition end) {
  selection_->selected = true;
  selection_->first = start;
  selection_->last = end;
}

void RecordingDocument::ClearSelection() { selection_->ClearSelection(); }

std::optional<int32_t> RecordingDocument::SelectionChannel() const { return selection_->channel; }

HRESULT RecordingDocument::GetChannelCount(uint32_t, int32_t* out) {
  if (!out) return E_POINTER;
  *out = recording_->ChannelCount();
  return S_OK;
}

HRESULT RecordingDocument::GetRecordingObject(IRecordingObject** out) {
  if (!out) return E_POINTER;
  *out = recordingObject_.Get();
  (*out)->AddRef();
  return S_OK;
}

HRESULT RecordingDocument::GetService21(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = settingsReader_.Get();
  (*out)->AddRef();
  return S_OK;
}
HRESULT RecordingDocument::RecalculateAndRedraw(uint32_t) {
  ++redraws_;
  return S_OK;
}
HRESULT RecordingDocument::GetService50(IUnknown** out) { return NotBuilt(out); }
HRESULT RecordingDocument::GetService51(IUnknown** out) { return NotBuilt(out); }
HRESULT RecordingDocument::GetService52(IUnknown** out) { return NotBuilt(out); }
HRESULT RecordingDocument::GetDocumentSite(IUnknown** out) { return NotBuilt(out); }

HRESULT RecordingDocument::GetViews(IEnumUnknown** out) {
  if (!out) return E_POINTER;
  try {
    *out = ViewEnumerator::Create(views_);
    return S_OK;
  } catch (const std::bad_alloc&) {
    *out = nullptr;
    return E_OUTOFMEMORY;
  }
}

HRESULT RecordingDocument::GetServiceProvider(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = static_cast<IHostDocument*>(this);
  (*out)->AddRef();
  return S_OK;
}

HRESULT RecordingDocument::GetHostService(uint32_t typeId, uint32_t, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (typeId == 0) return E_INVALIDARG;
  if (typeId == ClassTypeIdOf(kDataPadServiceFamily, 0)) {
    *out = static_cast<IDataPadService*>(dataPad_.Get());
  } else if (typeId == AnalysisManagerTypeId()) {
    *out = static_cast<IAnalysisManager*>(manager_.Get());
  } else {
    // A module document, by its class's type id (its data-pad functions find it so).
    for (const ModuleDocument& entry : documents_) {
      uint32_t classTypeId = 0;
      if (SUCCEEDED(entry.documentClass->GetTypeId(&classTypeId)) && classTypeId == typeId) {
        *out = entry.document.Get();
        break;
      }
    }
    if (!*out) return E_INVALIDARG;
  }
  (*out)->AddRef();
  return S_OK;
}

HRESULT RecordingDocument::RegisterPersistObject(IHostDocument* document, uint32_t,
                                                 IPersistStreamInit* object, uint32_t, uint32_t,
                                                 BSTR* streamName) {
  if (streamName) *streamName = nullptr;
  if (!object) return E_POINTER;
  CLSID classId{};
  if (FAILED(object->GetClassID(&classId))) return E_INVALIDARG;
  try {
    Keep(document, object);
    if (streamName) *streamName = SysAllocString(FormatGuid(classId).c_str());
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

void RecordingDocument::Keep(const void* owner, IPersistStreamInit* object) {
  auto kept = std::find_if(persistObjects_.begin(), persistObjects_.end(),
                           [&](const PersistEntry& e) { return e.owner == owner; });
  if (kept != persistObjects_.end())
    kept->object = ComPtr<IPersistStreamInit>(object);
  else
    persistObjects_.push_back({owner, ComPtr<IPersistStreamInit>(object)});
}

bool RecordingDocument::KeepLoadedPersistObject(IUnknown* moduleDocument,
                                                IPersistStreamInit* object) {
  CLSID classId{};
  if (!object || FAILED(object->GetClassID(&classId))) return false;
  Keep(moduleDocument, object);
  return true;
}

std::vector<IPersistStreamInit*> RecordingDocument::PersistObjects() const {
  std::vector<IPersistStreamInit*> objects;
  for (const PersistEntry& entry : persistObjects_) objects.push_back(entry.object.Get());
  return objects;
}

size_t RecordingDocument::AttachModuleDocuments(bool tellLoaded) {
  size_t made = 0;
  IUnknown* self = static_cast<IKymoDataDocument*>(this);
  for (const zeb::ClassObjectInfo& info : zeb::RegisteredClassObjects()) {
    ComPtr<IZEBClassObject> object = zeb::FindClassObject(info.typeId);
    ComPtr<ICustomDocClass> documentClass = object ? object.As<ICustomDocClass>() : nullptr;
    if (!documentClass) continue;
    const bool attached = std::any_of(
        documents_.begin(), documents_.end(),
        [&](const ModuleDocument& d) { return d.documentClass.Get() == documentClass.Get(); });
    if (attached) continue;
    ModuleDocument entry{documentClass, nullptr, false};
    HRESULT hr = E_FAIL;
    try {
      hr = documentClass->CreateDocument(nullptr, self, 0, entry.document.Out());
    } catch (...) {
      hr = E_FAIL;
    }
    if (FAILED(hr) || !entry.document) continue;
    // The document subscribes to the notifications it wants.
    if (ComPtr<IObserver> observer = ObserverOf(entry.document.Get()))
      subject_->AttachObserver(observer.Get());
    documents_.push_back(std::move(entry));
    ++made;
  }
  // Only now may the new documents write their calculations into the recording. Held while
  // they are told: a document may let go of itself meanwhile.
  if (!tellLoaded) return made;
  std::vector<ComPtr<ICustomDocument>> loaded;
  for (size_t i = documents_.size() - made; i < documents_.size(); ++i)
    loaded.push_back(documents_[i].document);
  for (const ComPtr<ICustomDocument>& document : loaded) {
    try {
      document->OnDocumentLoaded();
    } catch (...) {
      // A document that fails here keeps its calculations as they are.
    }
  }
  AnnounceReady();
  return made;
}

void RecordingDocument::AnnounceReady() {
  // Each document hears it alone, and once: one told twice would register twice.
  std::vector<ComPtr<ICustomDocument>> told;
  for (ModuleDocument& entry : documents_) {
    if (entry.ready) continue;
    entry.ready = true;
    told.push_back(entry.document);
  }
  if (told.empty()) return;
  const uint64_t ready = ++readyCount_;
  const std::vector<uint8_t> payload = PackPayload(ready, ready);
  for (const ComPtr<ICustomDocument>& document : told) {
    if (ComPtr<IObserver> observer = ObserverOf(document.Get())) {
      try {
        observer->Notify(subject_.Get(), kDocumentReadyNotification,
                         static_cast<uint32_t>(payload.size()), payload.data());
      } catch (...) {
        // A document that fails to get ready stays as it is.
      }
    }
  }
}

void RecordingDocument::CloseModuleDocuments() {
  // The data pad's cells are the modules' objects: they go before the modules can.
  dataPad_->Clear();
  // The channel calculations are module objects, held by the recording's channels.
  recordingObject_->Container().StopComputingAll();
  // The persist objects live in their documents: none is kept past its document.
  persistObjects_.clear();
  manager_->Forget();
  // The documents hold this one: the list is emptied before the last of them goes.
  std::vector<ModuleDocument> closing;
  closing.swap(documents_);
  for (auto it = closing.rbegin(); it != closing.rend(); ++it) {
    if (ComPtr<IObserver> observer = ObserverOf(it->document.Get()))
      subject_->DetachObserver(observer.Get());
    zeb::CloseViews(it->document.Get());
    it->document->Close();
  }
  while (!closing.empty()) closing.pop_back();
}

std::vector<IUnknown*> RecordingDocument::ModuleDocuments() const {
  std::vector<IUnknown*> result;
  for (const ModuleDocument& d : documents_) result.push_back(d.document.Get());
  return result;
}

HRESULT RecordingDocument::NotifyModuleDocuments(unsigned index,
                                                 const std::vector<uint8_t>& payload,
                                                 std::u16string* refusal) {
  if (refusal) refusal->clear();
  const uint32_t family = ClassTypeIdOf(kRecordingNotificationClass, 0);
  if (family == 0) return S_OK;
  // An old error object must not pass for this refusal's reason.
  SetErrorInfo(0, nullptr);
  const HRESULT hr = zeb::NotifySubjectUntilRefused(subject_.Get(), family | index, payload);
  const std::u16string reason = TakeErrorText();
  if (FAILED(hr) && refusal) *refusal = reason;
  return hr;
}

}  // namespace Kymora
