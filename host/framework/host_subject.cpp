#include "host/framework/host_subject.h"

#include "host/framework/framework_object.h"

namespace zeb {

HostSubject::~HostSubject() { Framework::Instance().ForgetSubject(Key()); }

HRESULT HostSubject::AttachObserver(IObserver* observer) {
  if (!observer) return E_POINTER;
  const HRESULT hr = Framework::Instance().AddObservation(Key(), observer);
  if (FAILED(hr)) return hr;
  // The observer subscribes the notifications it wants through Subscribe.
  observer->ObserveSubject(this);
  return S_OK;
}

HRESULT HostSubject::DetachObserver(IObserver* observer) {
  if (!observer) return E_POINTER;
  return Framework::Instance().RemoveObservation(Key(), observer);
}

HRESULT HostSubject::Subscribe(IObserver* observer, uint32_t id, uint32_t /*reserved*/) {
  if (!observer) return E_POINTER;
  return Framework::Instance().Subscribe(Key(), observer, id);
}

}  // namespace zeb
