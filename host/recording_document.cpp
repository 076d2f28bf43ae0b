#include "host/recording_document.h"

#include <algorithm>
#include <new>
#include <utility>

#include "host/host_views.h"
#include "host/framework/host_documents.h"
#include "host/framework/zeb_registry.h"
#include "sdk/data_pad.h"

namespace Kymora {
namespace {

HRESULT NotBuilt(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return E_NOTIMPL;
}

// TypeIdOf(): (class number of family) << 16, asked of the framework's message-id service; 0
// without it.
uint32_t TypeIdOf(const GUID& family) {
  ComPtr<IMsgIdService> ids;
  if (IUnknown* framework = zeb::FrameworkClassObject())
    framework->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  uint32_t number = 0;
  if (!ids || FAILED(ids->GetClassNumber(&family, &number))) return 0;
  return (number & 0xFFFF) << 16;
}

}  // namespace

// The selection of the recording, as ISelectionChannels hands it out.
class RecordingDocument::Selection final
    : public platform::ComObject<Selection, ISelectionChannels> {
 public:
  HRESULT GetSelection(uint32_t, TickPosition* start, TickPosition* end) override {
    if (start) *start = selected ? first : TickPosition{0, 0};
    if (end) *end = selected ? last : TickPosition{0, 0};
    return selected ? S_OK : S_FALSE;
  }

  bool selected = false;
  TickPosition first{0, 0};
  TickPosition last{0, 0};
};

RecordingDocument::RecordingDocument(Recording recording)
    : recording_(std::make_unique<Recording>(std::move(recording))),
      engine_(std::make_unique<CalcEngine>(*recording_)),
      recordingObject_(RecordingObject::Make(*recording_, engine_.get())),
      dataPad_(DataPadService::Make()),
      selection_(ComPtr<Selection>::Adopt(static_cast<Selection*>(Selection::Create()))) {
  // The calculations see what module documents attach to the recording.
  engine_->UseChildData(&recordingObject_->Container());
}

RecordingDocument::~RecordingDocument() = default;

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

void RecordingDocument::SetSelection(TickPosition start, TickPosition end) {
  selection_->selected = true;
  selection_->first = start;
  selection_->last = end;
}

void RecordingDocument::ClearSelection() { selection_->selected = false; }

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

HRESULT RecordingDocument::GetService21(IUnknown** out) { return NotBuilt(out); }
HRESULT RecordingDocument::RecalculateAndRedraw(uint32_t) {
  ++redraws_;
  return S_OK;
}
HRESULT RecordingDocument::GetService50(IUnknown** out) { return NotBuilt(out); }
HRESULT RecordingDocument::GetService51(IUnknown** out) { return NotBuilt(out); }
HRESULT RecordingDocument::GetService52(IUnknown** out) { return NotBuilt(out); }
HRESULT RecordingDocument::GetService65(uint32_t, IUnknown** out) { return NotBuilt(out); }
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

HRESULT RecordingDocument::GetHostService(uint32_t typeId, uint32_t, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const uint32_t dataPadType = TypeIdOf(kDataPadServiceFamily);
  if (typeId == 0 || typeId != dataPadType) return E_INVALIDARG;
  *out = static_cast<IDataPadService*>(dataPad_.Get());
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
    ModuleDocument entry{documentClass, nullptr};
    HRESULT hr = E_FAIL;
    try {
      hr = documentClass->CreateDocument(nullptr, self, 0, entry.document.Out());
    } catch (...) {
      hr = E_FAIL;
    }
    if (FAILED(hr) || !entry.document) continue;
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
  return made;
}

void RecordingDocument::CloseModuleDocuments() {
  // The persist objects live in their documents: none is kept past its document.
  persistObjects_.clear();
  // The documents hold this one: the list is emptied before the last of them goes.
  std::vector<ModuleDocument> closing;
  closing.swap(documents_);
  for (auto it = closing.rbegin(); it != closing.rend(); ++it) {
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

}  // namespace Kymora
