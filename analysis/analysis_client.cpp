// The analysis document as a client of the host's analysis manager: finding the manager,
// registering with it and handing it the settings' persist object, and the manager's three
// notifications (report the analysed range, clear, restore).
#include "analysis/analysis_client.h"

#include "analysis/document_texts.h"
#include "analysis/spike_doc.h"
#include "framework/msg_id.h"
#include "platform/com/persist.h"
#include "resources/module_strings.h"
#include "views/analysis_view.h"

namespace AnalysisManager {

HRESULT FindAnalysisManager(IHostDocument* hostDocument, IAnalysisManager** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!hostDocument) return E_POINTER;
  ComPtr<IUnknown> provider;
  HRESULT hr = hostDocument->GetServiceProvider(provider.Out());
  if (FAILED(hr)) return hr;
  if (!provider) return E_FAIL;
  ComPtr<IHostDocument> services = provider.As<IHostDocument>();
  if (!services) return E_FAIL;
  const uint32_t typeId = MsgIdClass<kAnalysisManagerMessageClass, 0>::Id();
  ComPtr<IUnknown> service;
  hr = services->GetHostService(typeId, 0, service.Out());
  if (FAILED(hr)) return hr;
  if (!service) return E_FAIL;
  ComPtr<IAnalysisManager> manager = service.As<IAnalysisManager>();
  if (!manager) return E_FAIL;
  *out = manager.Detach();
  return S_OK;
}

}  // namespace AnalysisManager

namespace Neuvane {
namespace {

// HandOver(): the document's persist object of the kind, handed to the manager; true when
// the manager took it.
bool HandOver(SpikeDoc& doc, uint32_t kind, int32_t managerKind, VARIANT_BOOL loaded) {
  int32_t value = 0;
  void* object = nullptr;
  if (doc.GetPersistObject(kind, 2, &value, &object) != S_OK || !object) return false;
  // The document hands its object out without a reference.
  ComPtr<IPersistStreamInit> persist;
  static_cast<IUnknown*>(object)->QueryInterface(IPersistStreamInit::kIid, persist.OutVoid());
  if (!persist) return false;
  return SUCCEEDED(doc.manager->SetPersistObject(doc.clientId, managerKind, persist.Get(), loaded));
}

}  // namespace

bool SpikeDoc::RegisterClient() {
  manager = nullptr;
  ComPtr<IAnalysisManager> found;
  if (FAILED(AnalysisManager::FindAnalysisManager(HostObjectDocument(), found.Out())) || !found)
    return false;
  // Held without a reference: the manager outlives the documents of its recording.
  IAnalysisManager* const kept = found.Get();
  found.Reset();
  static const QMK::String displayName = DocumentText(StringId::kModuleName);
  static const QMK::String clientName(u"Neuvane");
  int32_t id = -1;
  // A manager that refuses leaves the document unregistered: no call is made of it later.
  if (FAILED(kept->RegisterClient(displayName.Rep(), clientName.Rep(), &id))) return false;
  manager = kept;
  clientId = id;
  bool handed = HandOver(*this, 0, 0, settingsPersist.loaded ? VARIANT_TRUE : VARIANT_FALSE);
  handed = HandOver(*this, 1, 1, VARIANT_FALSE) || handed;
  return handed;
}

void SpikeDoc::OnReportAnalyzedRange(int32_t value) {
  if (!manager || !KnownToHost()) return;
  manager->ReportAnalyzedRange(clientId, value, GetAnalyzedRangeStart(), GetAnalyzedRangeEnd());
}

namespace {

// ActiveClient(): whether the manager asks the client to act: registered, known to the host
// and answered active (a failing question counts as inactive).
bool ActiveClient(SpikeDoc& doc) {
  if (!doc.manager || !doc.KnownToHost()) return false;
  VARIANT_BOOL active = VARIANT_FALSE;
  return SUCCEEDED(doc.manager->IsClientActive(doc.clientId, &active)) && active;
}

}  // namespace

void SpikeDoc::OnClearAnalysis() {
  if (!ActiveClient(*this)) return;
  ClearAllAnalyses();
  ClearCurrentAndNotify();
}

void SpikeDoc::OnRestoreAnalysis() {
  if (!ActiveClient(*this)) return;
  RecreateCalculations();
  rateMeterRefreshPending = true;
  RestoreAnalysis();
  for (ViewSlot& slot : views) {
    if (!slot.registered || !slot.view) continue;
    SpikeViewBase* view = slot.view;
    const ViewKind kind = ViewKindOf(view);
    if (kind != kNoAnalysisView) views[static_cast<size_t>(kind)] = ViewSlot{true, view};
    SendUnitsToView(*view);
  }
}

}  // namespace Neuvane
