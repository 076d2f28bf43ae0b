/*
 * Keeps a record for each registered analysis client and sends requests out through a subject.
 * RegisterClient hands out the id that the other client calls look up with Find; an unknown id is
 * refused without changing anything. In the other direction the Request methods go through Send,
 * which builds a message id and notifies the subject.
 */
#include "host/analysis_manager.h"

#include <new>

#include "host/framework/zeb_registry.h"
#include "host/strings/host_string.h"
#include "sdk/notification_payload.h"
#include "sdk/zeb_framework.h"

namespace Kymora {

uint32_t ClassTypeIdOf(const GUID& family, uint16_t index) {
  ComPtr<IMsgIdService> ids;
  if (IUnknown* framework = zeb::FrameworkClassObject())
    framework->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  uint32_t number = 0;
  if (!ids || FAILED(ids->GetClassNumber(&family, &number))) return 0;
  // The class number fills the high half and the index the low half: number 0x12 with index 3
  // gives 0x00120003. Number bits above the sixteenth are dropped.
  return (number & 0xFFFF) << 16 | index;
}

uint32_t AnalysisManagerTypeId() { return ClassTypeIdOf(kAnalysisManagerMessageClass, 0); }

ComPtr<AnalysisManagerService> AnalysisManagerService::Make(ISubject* subject) {
  return ComPtr<AnalysisManagerService>::Adopt(
      static_cast<AnalysisManagerService*>(Create(subject)));
}

// The pointer leads into clients_, to which RegisterClient appends, so callers use it at once and
// do not keep it.
AnalysisManagerService::Client* AnalysisManagerService::Find(int32_t clientId) {
  for (Client& client : clients_)
    if (client.id == clientId) return &client;
  return nullptr;
}

HRESULT AnalysisManagerService::RegisterClient(IQMKString* displayName, IQMKString* clientName,
                                               int32_t* clientId) {
  if (!clientId) return E_POINTER;
  *clientId = -1;
  try {
    Client client;
    // The id is the position in the list: 0, then 1. It stays unique only as long as no client is
    // removed. Names are not compared, so registering twice gives two ids.
    client.id = static_cast<int32_t>(clients_.size());
    client.displayName = TextOf(displayName);
    client.clientName = TextOf(clientName);
    clients_.push_back(std::move(client));
    *clientId = clients_.back().id;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT AnalysisManagerService::ClientChanged(int32_t clientId) {
  Client* client = Find(clientId);
  if (!client) return E_INVALIDARG;
  ++client->changes;
  return S_OK;
}

HRESULT AnalysisManagerService::SetPersistObject(int32_t clientId, int32_t kind,
                                                 IPersistStreamInit* object, VARIANT_BOOL loaded) {
  Client* client = Find(clientId);
  if (!client || kind < 0 || kind > 1) return E_INVALIDARG;
  if (!object) return E_POINTER;
  // The kind selects one of two slots, and a second object of the same kind replaces the first.
  // Any nonzero loaded value counts as true.
  client->persist[static_cast<size_t>(kind)] =
      PersistObject{ComPtr<IPersistStreamInit>(object), loaded != VARIANT_FALSE};
  return S_OK;
}

HRESULT AnalysisManagerService::IsClientActive(int32_t clientId, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = VARIANT_FALSE;
  const Client* client = Find(clientId);
  if (!client) return E_INVALIDARG;
  *out = client->active ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT AnalysisManagerService::ReportAnalyzedRange(int32_t clientId, int32_t value,
                                                    TickPosition start, TickPosition end) {
  Client* client = Find(clientId);
  if (!client) return E_INVALIDARG;
  // Only the latest report is kept, and the order of start and end is not checked.
  client->range = AnalyzedRange{value, start, end};
  return S_OK;
}

bool AnalysisManagerService::SetActive(int32_t clientId, bool active) {
  Client* client = Find(clientId);
  if (!client) return false;
  client->active = active;
  return true;
}

size_t AnalysisManagerService::Send(unsigned index, int32_t value) {
  const uint32_t family = AnalysisManagerTypeId();
  // Zero means that the class number could not be obtained, so nothing is sent.
  if (family == 0) return 0;
  // The family was built with index 0, which leaves its low half free for the notice index. An
  // index above 0xFFFF would alter the class number.
  return zeb::NotifySubject(subject_.Get(), family | index, PackPayload(value));
}

size_t AnalysisManagerService::RequestRangeReport(int32_t value) {
  return Send(ManagerNotice::kReportAnalyzedRange, value);
}

size_t AnalysisManagerService::RequestClear(int32_t clientId) {
  // The id travels as the payload and is not looked up in clients_ first.
  return Send(ManagerNotice::kClearAnalysis, clientId);
}

size_t AnalysisManagerService::RequestRestore(int32_t clientId) {
  return Send(ManagerNotice::kRestoreAnalysis, clientId);
}

}  // namespace Kymora
