// RecordingDocument: the host's recording document as module documents see it: the data
// document whose services the document bases cache (the recording object with its channel
// container, recording data and calculation service, and the selection), the keeper of its
// module documents' persist objects, the door to the data pad, and the owner of the module
// documents made for it by every registered document class. The kymora program and the host
// tests use it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/analysis_manager.h"
#include "host/calc_engine.h"
#include "host/data_pad_service.h"
#include "host/recording/recording.h"
#include "host/recording_data.h"
#include "platform/com/com_object.h"
#include "platform/com/persist.h"
#include "sdk/recording_services.h"
#include "sdk/zeb_document.h"

namespace Kymora {

class RecordingDocument final
    : public platform::ComObject<RecordingDocument, IKymoDataDocument, IHostDocument,
                                 IKymoHostInterface, IHostPersistRegistry> {
 public:
  // A new document over the recording, with one reference; it owns the recording and its
  // calculation engine.
  static ComPtr<RecordingDocument> Make(Recording recording);

  // The services no part of the host provides yet answer E_NOTIMPL with a null object.
  // GetService8(): the selection (ISelectionChannels).
  HRESULT GetService8(IUnknown** out) override;
  HRESULT GetChannelCount(uint32_t reserved, int32_t* out) override;
  HRESULT GetRecordingObject(IRecordingObject** out) override;
  // GetService21(): the settings reader (host/framework/host_settings.h).
  HRESULT GetService21(IUnknown** out) override;
  // RecalculateAndRedraw(): the calculations are read when asked for, so there is nothing to
  // do but count the request.
  HRESULT RecalculateAndRedraw(uint32_t flags) override;
  HRESULT GetService50(IUnknown** out) override;
  HRESULT GetService51(IUnknown** out) override;
  HRESULT GetService52(IUnknown** out) override;
  // GetService65(): the selection as the host's views show it (ISelectionDisplay): what a
  // module selects there the selection service answers.
  HRESULT GetService65(uint32_t argument, IUnknown** out) override;

  // The recording document has no site of its own: its module documents have theirs.
  HRESULT GetDocumentSite(IUnknown** out) override;
  // GetViews(): the host views added (AddView), oldest first.
  HRESULT GetViews(IEnumUnknown** out) override;
  void AddView(IUnknown* view) { views_.emplace_back(view); }
  // GetServiceProvider(): the document itself, whose host services its documents share.
  HRESULT GetServiceProvider(IUnknown** out) override;
  // GetHostService(): the data pad for the data-pad family's type id, the analysis manager for
  // its message class's, a module document for its document class's; E_INVALIDARG for any
  // other.
  HRESULT GetHostService(uint32_t typeId, uint32_t reserved, IUnknown** out) override;

  // RegisterPersistObject(): keeps the object (in place of one kept for the same document)
  // until the module documents close; the stream is named after the object's class id.
  HRESULT RegisterPersistObject(IHostDocument* document, uint32_t reserved1,
                                IPersistStreamInit* object, uint32_t reserved2,
                                uint32_t reserved3, BSTR* streamName) override;
  // KeepLoadedPersistObject(): keeps the object a saved document's stream was loaded into, as
  // if the module document had handed it over (a loaded document does not hand it again).
  // False, with nothing kept, when the object is null or gives no class id.
  bool KeepLoadedPersistObject(IUnknown* moduleDocument, IPersistStreamInit* object);
  // The persist objects kept, oldest first.
  std::vector<IPersistStreamInit*> PersistObjects() const;

  // SavedChannelCalculation: a computed channel's calculation as a saved document keeps it:
  // the families and indexes of its class's and its settings class's type ids, and the
  // settings' stream.
  struct SavedChannelCalculation {
    int channel = 0;
    GUID classFamily{};
    uint16_t classIndex = 0;
    GUID settingsFamily{};
    uint16_t settingsIndex = 0;
    std::vector<uint8_t> settings;
  };
  // The saved channel calculations whose classes no loaded module registered; they are saved
  // again as they were.
  const std::vector<SavedChannelCalculation>& UnclaimedChannelCalculations() const {
    return unclaimedCalculations_;
  }
  void SetUnclaimedChannelCalculations(std::vector<SavedChannelCalculation> calculations) {
    unclaimedCalculations_ = std::move(calculations);
  }

  // UnclaimedStreams(): streams of a saved document that no module document here took (its
  // module is not loaded), by persist class id; they are saved again as they were.
  using StreamMap = std::map<std::string, std::vector<uint8_t>>;
  const StreamMap& UnclaimedStreams() const { return unclaimedStreams_; }
  void SetUnclaimedStreams(StreamMap streams) { unclaimedStreams_ = std::move(streams); }

  // AttachModuleDocuments(): makes one module document per registered document class that
  // has none here yet, each an observer of the recording's notifications, then (unless the
  // caller hands them saved settings first and tells them itself) tells each new one that the
  // recording is loaded and announces that it is ready; the number made. A class that refuses
  // is passed over.
  size_t AttachModuleDocuments(bool tellLoaded = true);
  // AnnounceReady(): sends the ready message to every module document that has not had it:
  // each hears it once, after it was told that the recording is loaded.
  void AnnounceReady();
  // CloseModuleDocuments(): lets go of the data pad's cells, then closes every module
  // document, newest first: its views, then the document itself, which is let go. Each module document holds this one, so the host calls
  // it before it lets the recording go, and before the modules unload.
  void CloseModuleDocuments();
  // The module documents, oldest first (their IUnknown, held by this document).
  std::vector<IUnknown*> ModuleDocuments() const;

  // NotifyModuleDocuments(): one of the recording's notifications (index of its class, see
  // sdk/recording_notifications.h) to every module document that subscribed to it, until one
  // refuses; that one's answer, with the reason it gave in refusal (when asked for), else
  // S_OK. The host does not make a change that a document refused.
  HRESULT NotifyModuleDocuments(unsigned index, const std::vector<uint8_t>& payload,
                                std::u16string* refusal = nullptr);
  // The subject the module documents observe.
  ISubject* Subject() const { return subject_.Get(); }
  AnalysisManagerService& AnalysisManager() { return *manager_.Get(); }

  // SetSelection(), ClearSelection(): the selection modules read (positions as stored).
  void SetSelection(TickPosition start, TickPosition end);
  void ClearSelection();
  // SelectionChannel(): the channel a module showed the selection on, until it is cleared.
  std::optional<int32_t> SelectionChannel() const;
  // RedrawCount(): how often a module asked the host to recalculate and redraw.
  int RedrawCount() const { return redraws_; }

  const Recording& TheRecording() const { return *recording_; }
  // EditRecording(): the recording for the host's own changes (edits, sampling), which tell
  // the module documents first (host/recording_edits.h, host/sampling_run.h).
  Recording& EditRecording() { return *recording_; }
  RecordingObject& Object() { return *recordingObject_.Get(); }
  CalcEngine& Engine() { return *engine_; }
  DataPadService& DataPad() { return *dataPad_.Get(); }

 private:
  friend class platform::ComObject<RecordingDocument, IKymoDataDocument, IHostDocument,
                                   IKymoHostInterface, IHostPersistRegistry>;
  explicit RecordingDocument(Recording recording);
  ~RecordingDocument() override;

  struct ModuleDocument {
    ComPtr<ICustomDocClass> documentClass;
    ComPtr<ICustomDocument> document;
    bool ready = false;  // has had the ready message
  };
  class Selection;
  struct PersistEntry {
    const void* owner;  // the document that handed it over; only told apart, never called
    ComPtr<IPersistStreamInit> object;
  };

  // Keep(): the object in place of one kept for the same owner, else added.
  void Keep(const void* owner, IPersistStreamInit* object);

  // Declared in the order they are made; the recording object goes first.
  std::unique_ptr<Recording> recording_;
  std::unique_ptr<CalcEngine> engine_;
  ComPtr<RecordingObject> recordingObject_;
  ComPtr<DataPadService> dataPad_;
  ComPtr<Selection> selection_;
  int redraws_ = 0;
  ComPtr<ISubject> subject_;
  ComPtr<AnalysisManagerService> manager_;
  ComPtr<IUnknown> settingsReader_;
  uint64_t readyCount_ = 0;
  std::vector<PersistEntry> persistObjects_;
  StreamMap unclaimedStreams_;
  std::vector<SavedChannelCalculation> unclaimedCalculations_;
  std::vector<ModuleDocument> documents_;
  std::vector<ComPtr<IUnknown>> views_;
};

}  // namespace Kymora
