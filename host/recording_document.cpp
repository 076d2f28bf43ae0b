#include "host/recording_document.h"

#include <algorithm>
#include <utility>

#include "host/framework/host_documents.h"
#include "host/framework/zeb_registry.h"

namespace Kymora {
namespace {

HRESULT NotBuilt(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return E_NOTIMPL;
}

}  // namespace

RecordingDocument::RecordingDocument(Recording recording)
    : recording_(std::make_unique<Recording>(std::move(recording))),
      engine_(std::make_unique<CalcEngine>(*recording_)),
      recordingObject_(RecordingObject::Make(*recording_, engine_.get())) {}

RecordingDocument::~RecordingDocument() = default;

ComPtr<RecordingDocument> RecordingDocument::Make(Recording recording) {
  return ComPtr<RecordingDocument>::Adopt(
      static_cast<RecordingDocument*>(Create(std::move(recording))));
}

HRESULT RecordingDocument::GetService8(IUnknown** out) { return NotBuilt(out); }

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
HRESULT RecordingDocument::RecalculateAndRedraw(uint32_t) { return E_NOTIMPL; }
HRESULT RecordingDocument::GetService50(IUnknown** out) { return NotBuilt(out); }
HRESULT RecordingDocument::GetService51(IUnknown** out) { return NotBuilt(out); }
HRESULT RecordingDocument::GetService52(IUnknown** out) { return NotBuilt(out); }
HRESULT RecordingDocument::GetService65(uint32_t, IUnknown** out) { return NotBuilt(out); }
HRESULT RecordingDocument::GetDocumentSite(IUnknown** out) { return NotBuilt(out); }

size_t RecordingDocument::AttachModuleDocuments() {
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
  return made;
}

void RecordingDocument::CloseModuleDocuments() {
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
