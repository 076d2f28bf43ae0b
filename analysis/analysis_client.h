// AnalysisManager::AnalysisClientBase<D>: the analysis document's part as a client of the
// host's analysis manager: the manager (held without a reference: it outlives its clients),
// the client id it gave, the four operations the document supplies (registration and the
// manager's three notifications) and the notification that the client's analysis changed.
// FindAnalysisManager finds the manager of a host document.
#pragma once

#include <cstdint>

#include "sdk/analysis_manager.h"
#include "sdk/zeb_document.h"

namespace AnalysisManager {

// FindAnalysisManager(): the analysis manager of the host document (operation 7's object,
// whose host service of the manager's message class is the manager), with one reference.
// E_POINTER without a host document; a host failure as it came; E_FAIL when an object is
// missing or the service is no analysis manager.
HRESULT FindAnalysisManager(IHostDocument* hostDocument, IAnalysisManager** out);

template <class D>
class AnalysisClientBase {
 public:
  // RegisterClient(): registers with the manager of the host document and hands it the
  // document's persist objects; true when one was handed over.
  virtual bool RegisterClient() = 0;
  // The manager's notifications 7, 5 and 6: report the analysed range, clear, restore.
  virtual void OnReportAnalyzedRange(int32_t value) = 0;
  virtual void OnClearAnalysis() = 0;
  virtual void OnRestoreAnalysis() = 0;

  // NotifyClientChanged(): tells an active manager that the analysis changed; nothing
  // before the client registered or while the manager answers inactive or fails.
  void NotifyClientChanged() {
    if (!manager) return;
    VARIANT_BOOL active = VARIANT_FALSE;
    if (FAILED(manager->IsClientActive(clientId, &active)) || !active) return;
    manager->ClientChanged(clientId);
  }

  IAnalysisManager* manager = nullptr;  // null until registered
  int32_t clientId = -1;

 protected:
  AnalysisClientBase() = default;
  ~AnalysisClientBase() = default;
};

}  // namespace AnalysisManager
