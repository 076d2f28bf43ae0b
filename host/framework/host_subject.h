// The framework's subjects: a source of notifications that keeps its observers and their
// subscriptions in the framework's observer registry (without references), so that an
// observer removing itself from the registry leaves every subject. The host and its tests
// make them and notify through them.
#pragma once

#include "platform/com/com_object.h"
#include "sdk/zeb_messages.h"

namespace zeb {

class HostSubject final : public platform::ComObject<HostSubject, ISubject> {
 public:
  HostSubject() = default;
  // Forgets every observation and subscription of the subject.
  ~HostSubject() override;

  HRESULT FireNotification(uint32_t id, const void* data) override;
  HRESULT AttachObserver(IObserver* observer) override;
  HRESULT DetachObserver(IObserver* observer) override;
  HRESULT Subscribe(IObserver* observer, uint32_t id, uint32_t reserved) override;

  IUnknown* Key() { return static_cast<IUnknown*>(static_cast<ISubject*>(this)); }
};

// FireEightByteNotification(): what ISubject::FireNotification does for any of the
// framework's subjects: the 8 bytes at data go to every observer subscribed to id.
HRESULT FireEightByteNotification(ISubject* subject, uint32_t id, const void* data);

}  // namespace zeb
