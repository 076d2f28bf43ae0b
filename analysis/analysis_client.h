// AnalysisManager::AnalysisClientBase<D>: the analysis document's part as a client of the
// host's analysis manager: the manager (held without a reference: it outlives its clients)
// and the client id it gave, and the notification that the client's analysis changed.
#pragma once

#include <cstdint>

#include "sdk/analysis_manager.h"

namespace AnalysisManager {

template <class D>
class AnalysisClientBase {
 public:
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
