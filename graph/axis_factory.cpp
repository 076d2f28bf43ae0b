/*
 * Gets the host's axis factory from the framework on first demand and caches the pointer in an
 * atomic, so later calls return it without taking the lock. Only a successful fetch is stored.
 */
#include "graph/axis_factory.h"

#include <atomic>

#include "framework/framework_access.h"
#include "framework/msg_id.h"

namespace MGraph1 {
namespace {

constinit std::atomic<IAxisFactory*> gAxisFactory{nullptr};

}  // namespace

uint32_t AxisFactoryTypeId() {
  return MsgIdClass<kAxisFactoryClassFamily, kAxisFactoryClassIndex>::Id();
}

IAxisFactory* AxisFactory() {
  // Its own lock, spin count 4000, deleted at exit; taken before FrameworkFactory's.
  static framework_detail::AccessorLock lock;
  if (IAxisFactory* cached = gAxisFactory.load(std::memory_order_acquire)) return cached;
  CritSecLock guard(&lock.section);
  // Another thread may have stored the pointer while this one waited. The lock already orders that
  // store, so a relaxed load is enough here.
  if (!gAxisFactory.load(std::memory_order_relaxed)) {
    IZEBObjectFactory* framework = FrameworkFactory();
    const uint32_t typeId = AxisFactoryTypeId();
    if (framework && typeId != 0) {
      IAxisFactory* fetched = nullptr;
      const HRESULT hr =
          framework->GetClassObject(typeId, IAxisFactory::kIid, reinterpret_cast<void**>(&fetched));
      if (fetched) {
        fetched->Release();
        if (SUCCEEDED(hr)) gAxisFactory.store(fetched, std::memory_order_release);
      }
    }
  }
  return gAxisFactory.load(std::memory_order_acquire);
}

}  // namespace MGraph1
