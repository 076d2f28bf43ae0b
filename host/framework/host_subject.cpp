/*
 * Forwards the attaching, detaching and subscribing of observers to the framework's registry,
 * under the subject's IUnknown pointer as key. The subject itself stores nothing, so its
 * destructor has to clear its entries there; one left behind would name a freed address that a
 * later subject could receive.
 */
#include "host/framework/host_subject.h"

#include <cstdint>
#include <new>
#include <vector>

#include "host/framework/framework_object.h"

namespace zeb {

HostSubject::~HostSubject() { Framework::Instance().ForgetSubject(Key()); }

HRESULT FireEightByteNotification(ISubject* subject, uint32_t id, const void* data) {
  if (!subject || !data) return E_POINTER;
  try {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Exactly 8 bytes are read, so data must point to at least that many, even for a shorter
    // payload.
    NotifySubject(subject, id, std::vector<uint8_t>(bytes, bytes + 8));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT HostSubject::FireNotification(uint32_t id, const void* data) {
  return FireEightByteNotification(this, id, data);
}

HRESULT HostSubject::AttachObserver(IObserver* observer) {
  if (!observer) return E_POINTER;
  // Entered in the registry before the observer is called, so a Subscribe made from within
  // ObserveSubject finds the observation in place. If this fails, the observer never hears of the
  // subject.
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
