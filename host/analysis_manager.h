// AnalysisManagerService: the host's analysis manager of one recording document, the service
// its module documents find through the document (IHostDocument slot 7, then slot 25 with the
// manager's message class). It keeps the clients that registered (their names, the persist
// objects they handed over and whether they are active), counts the changes they report and
// keeps the ranges they analysed; the host asks its clients, through the recording's subject,
// to report their range, to clear or to restore their analyses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/persist.h"
#include "sdk/analysis_manager.h"
#include "sdk/zeb_messages.h"

namespace Kymora {

// The manager's notifications to its clients (ids of its message class), each with one int32:
// the value the client reports with (7) or the client id the request is meant for (5, 6).
namespace ManagerNotice {
inline constexpr unsigned kClearAnalysis = 5;
inline constexpr unsigned kRestoreAnalysis = 6;
inline constexpr unsigned kReportAnalyzedRange = 7;
}  // namespace ManagerNotice

class AnalysisManagerService final
    : public platform::ComObject<AnalysisManagerService, IAnalysisManager> {
 public:
  // The manager notifies through subject (held), the recording document's.
  static ComPtr<AnalysisManagerService> Make(ISubject* subject);

  struct PersistObject {
    ComPtr<IPersistStreamInit> object;
    bool loaded = false;  // the settings came from the recording
  };
  struct AnalyzedRange {
    int32_t value = 0;
    TickPosition start{0, 0};
    TickPosition end{0, 0};
  };
  struct Client {
    int32_t id = -1;
    std::u16string displayName;
    std::u16string clientName;
    bool active = true;
    std::array<PersistObject, 2> persist;  // by kind
    int changes = 0;
    std::optional<AnalyzedRange> range;  // the last one reported
  };

  // RegisterClient(): a new client (active), ids counted from 0; E_POINTER without an out id.
  HRESULT RegisterClient(IQMKString* displayName, IQMKString* clientName,
                         int32_t* clientId) override;
  // The rest answer E_INVALIDARG for an id no client has.
  HRESULT ClientChanged(int32_t clientId) override;
  // SetPersistObject(): kept in place of one of the same kind; E_INVALIDARG for a kind other
  // than 0 and 1, E_POINTER without an object.
  HRESULT SetPersistObject(int32_t clientId, int32_t kind, IPersistStreamInit* object,
                           VARIANT_BOOL loaded) override;
  HRESULT IsClientActive(int32_t clientId, VARIANT_BOOL* out) override;
  HRESULT ReportAnalyzedRange(int32_t clientId, int32_t value, TickPosition start,
                              TickPosition end) override;

  // The host's side.
  const std::vector<Client>& Clients() const { return clients_; }
  // SetActive(): false when no client has the id.
  bool SetActive(int32_t clientId, bool active);
  // Requests to the clients (every module document of the recording hears them; a client
  // acts on the requests while it is active). The number of documents told.
  size_t RequestRangeReport(int32_t value);
  size_t RequestClear(int32_t clientId);
  size_t RequestRestore(int32_t clientId);
  // Forget(): the clients go with the module documents (their persist objects live in them).
  void Forget() { clients_.clear(); }

 private:
  friend class platform::ComObject<AnalysisManagerService, IAnalysisManager>;
  explicit AnalysisManagerService(ISubject* subject) : subject_(subject) {}

  Client* Find(int32_t clientId);
  size_t Send(unsigned index, int32_t value);

  ComPtr<ISubject> subject_;
  std::vector<Client> clients_;
};

// AnalysisManagerTypeId(): the type id the manager is asked for by ((class number of its
// message class) << 16), from the framework's message-id service; 0 without one.
uint32_t AnalysisManagerTypeId();
// ClassTypeIdOf(): (class number of family) << 16 | index, from the framework's message-id
// service; 0 without one.
uint32_t ClassTypeIdOf(const GUID& family, uint16_t index);

}  // namespace Kymora
