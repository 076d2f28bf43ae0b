// RecordingDocument: the host's recording document as module documents see it: the data
// document whose services the document bases cache (the recording object with its channel
// container, recording data and calculation service), and the owner of the module documents
// made for it by every registered document class. The kymora program and the host tests use it.
#pragma once

#include <memory>
#include <vector>

#include "host/calc_engine.h"
#include "host/recording/recording.h"
#include "host/recording_data.h"
#include "platform/com/com_object.h"
#include "sdk/recording_services.h"
#include "sdk/zeb_document.h"

namespace Kymora {

class RecordingDocument final : public platform::ComObject<RecordingDocument, IKymoDataDocument,
                                                           IHostDocument, IKymoHostInterface> {
 public:
  // A new document over the recording, with one reference; it owns the recording and its
  // calculation engine.
  static ComPtr<RecordingDocument> Make(Recording recording);

  // The services no part of the host provides yet answer E_NOTIMPL with a null object.
  HRESULT GetService8(IUnknown** out) override;
  HRESULT GetChannelCount(uint32_t reserved, int32_t* out) override;
  HRESULT GetRecordingObject(IRecordingObject** out) override;
  HRESULT GetService21(IUnknown** out) override;
  HRESULT RecalculateAndRedraw(uint32_t flags) override;
  HRESULT GetService50(IUnknown** out) override;
  HRESULT GetService51(IUnknown** out) override;
  HRESULT GetService52(IUnknown** out) override;
  HRESULT GetService65(uint32_t argument, IUnknown** out) override;

  // The recording document has no site of its own: its module documents have theirs.
  HRESULT GetDocumentSite(IUnknown** out) override;

  // AttachModuleDocuments(): makes one module document per registered document class that
  // has none here yet; the number made. A class that refuses is passed over.
  size_t AttachModuleDocuments();
  // CloseModuleDocuments(): closes every module document, newest first: its views, then the
  // document itself, which is let go. Each module document holds this one, so the host calls
  // it before it lets the recording go, and before the modules unload.
  void CloseModuleDocuments();
  // The module documents, oldest first (their IUnknown, held by this document).
  std::vector<IUnknown*> ModuleDocuments() const;

  const Recording& TheRecording() const { return *recording_; }
  RecordingObject& Object() { return *recordingObject_.Get(); }

 private:
  friend class platform::ComObject<RecordingDocument, IKymoDataDocument, IHostDocument,
                                   IKymoHostInterface>;
  explicit RecordingDocument(Recording recording);
  ~RecordingDocument() override;

  struct ModuleDocument {
    ComPtr<ICustomDocClass> documentClass;
    ComPtr<ICustomDocument> document;
  };

  // Declared in the order they are made; the recording object goes first.
  std::unique_ptr<Recording> recording_;
  std::unique_ptr<CalcEngine> engine_;
  ComPtr<RecordingObject> recordingObject_;
  std::vector<ModuleDocument> documents_;
};

}  // namespace Kymora
