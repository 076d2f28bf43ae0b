// The module's one way into the host's application framework: accessors that fetch each
// framework service once and keep it for the process without a reference, and the fallback
// that loads the framework library from the host's folder when its class object is missing.
//
//   if (IMsgIdService* ids = MsgIdService()) ids->GetClassNumber(&guid, &number);
#pragma once

#include <atomic>
#include <exception>

#include "platform/com/class_registry.h"
#include "platform/win32/message_box.h"
#include "platform/com/sync.h"
#include "sdk/zeb_framework.h"

// The class context the framework's class object is asked in: in-process server and
// handler, local and remote server.
inline constexpr DWORD kFrameworkClassContext = 23;

// XHResult: a raw HRESULT, thrown by the framework loader.
class XHResult : public std::exception {
 public:
  explicit XHResult(HRESULT code);
  HRESULT Code() const { return code_; }
  const char* what() const noexcept override;

 private:
  HRESULT code_;
  char text_[24];
};

// CritSecLock: holds a critical section until Unlock() or the end of the scope, also when an
// exception passes.
class CritSecLock {
 public:
  explicit CritSecLock(CRITICAL_SECTION* section) : section_(section) {
    if (section_) EnterCriticalSection(section_);
  }
  ~CritSecLock() { Unlock(); }
  CritSecLock(const CritSecLock&) = delete;
  CritSecLock& operator=(const CritSecLock&) = delete;

  // Unlock(): leaves the section held, if any, and holds none afterwards.
  void Unlock() {
    if (section_) LeaveCriticalSection(section_);
    section_ = nullptr;
  }

 private:
  CRITICAL_SECTION* section_;
};

// The framework library the fallback loaded and the registration of its class object.
struct FrameworkLoaderState {
  struct LoadedLibrary {
    HMODULE module;
  };
  LoadedLibrary* library = nullptr;  // heap record; null when no library was loaded
  DWORD cookie = 0;                  // 0 when the class object is not registered
};

// EnsureFrameworkLoaded(): when the framework's class object is not registered, starts OLE
// and loads and registers the framework library, each once per process (both are undone when
// the module unloads). Throws XQMK when OLE cannot start and XHResult when the library's
// class object cannot be had or registered; either leaves its step to be tried again. Ends
// the process when the library is missing or has no class-object entry point.
void EnsureFrameworkLoaded();

// LoadFrameworkLibrary(): loads "Zeb.dll" from the host program's folder and registers its
// class object; throws and ends the process as above.
FrameworkLoaderState& LoadFrameworkLibrary();

// ShowMessageBox(): MessageBoxExW in the default language.
int ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// The framework services, or null when the framework cannot be reached (the next call tries
// again). No reference is handed over: the framework keeps its services for the process.
IZEBObjectFactory* FrameworkFactory();
IMessageRouter* MessageRouter();
IObserverRegistry* ObserverRegistry();
IMsgIdService* MsgIdService();
IMessageFactory* MessageFactory();

struct IUnitTestRegistry;
// UnitTestRegistry(): the host's unit-test registry, the class object of its own class
// (CLSID_UnitTestRegistry), fetched as the services above under a lock of its own; the same
// ownership, and null while it cannot be had.
IUnitTestRegistry* UnitTestRegistry();

// Framework class objects, fetched through FrameworkFactory by their fixed type ids; the
// same ownership.
IMessageCreator* MessageCreator();
IQueryMessageFactory* QueryMessageFactory();
IHostClipboardHelper* HostClipboardHelper();
IClassMessageHandlerFactory* ClassMessageHandlerFactory();
ICommandFactory* CommandFactory();

// PrepareHostClipboard(): the clipboard helper's answer, called right before a view opens
// the clipboard; E_FAIL when there is no helper.
HRESULT PrepareHostClipboard();

namespace framework_detail {

// The critical section that guards an accessor's first fetch.
struct AccessorLock {
  AccessorLock() { InitializeCriticalSectionEx(&section, 4000, 0); }
  ~AccessorLock() { DeleteCriticalSection(&section); }
  AccessorLock(const AccessorLock&) = delete;
  AccessorLock& operator=(const AccessorLock&) = delete;
  CRITICAL_SECTION section;
};

// Writes one log line about the exception being handled; called from a catch block.
void ReportUnreachableFramework() noexcept;

}  // namespace framework_detail

// COMClassObjectAccessor<I, Clsid>::Get(): the class object of Clsid as I, fetched once with
// one retry after EnsureFrameworkLoaded; null while it cannot be had.
template <class I, const CLSID& Clsid>
class COMClassObjectAccessor {
 public:
  static I* Get() {
    static framework_detail::AccessorLock lock;
    if (I* cached = cache_.load(std::memory_order_acquire)) return cached;
    CritSecLock guard(&lock.section);
    if (!cache_.load(std::memory_order_relaxed)) {
      try {
        I* fetched = nullptr;
        if (FAILED(CoGetClassObject(Clsid, kFrameworkClassContext, nullptr, I::kIid,
                                    reinterpret_cast<void**>(&fetched)))) {
          fetched = nullptr;
          EnsureFrameworkLoaded();
          CoGetClassObject(Clsid, kFrameworkClassContext, nullptr, I::kIid,
                           reinterpret_cast<void**>(&fetched));
        }
        if (fetched) {
          fetched->Release();
          cache_.store(fetched, std::memory_order_release);
        }
      } catch (...) {
        // Static initialisers call accessors; an exception there would end the host's
        // dlopen of the module.
        framework_detail::ReportUnreachableFramework();
      }
    }
    return cache_.load(std::memory_order_acquire);
  }

 private:
  static inline constinit std::atomic<I*> cache_{nullptr};
};

// FrameworkClassObjectAccessor<I, TypeId>::Get(): the framework class object of a type id as
// I, from FrameworkFactory slot 5; null while it cannot be had. Its lock is taken before
// FrameworkFactory's, never the other way round.
template <class I, uint32_t TypeId>
class FrameworkClassObjectAccessor {
 public:
  static I* Get() {
    static framework_detail::AccessorLock lock;
    if (I* cached = cache_.load(std::memory_order_acquire)) return cached;
    CritSecLock guard(&lock.section);
    if (!cache_.load(std::memory_order_relaxed)) {
      if (IZEBObjectFactory* factory = FrameworkFactory()) {
        I* fetched = nullptr;
        const HRESULT hr =
            factory->GetClassObject(TypeId, I::kIid, reinterpret_cast<void**>(&fetched));
        if (fetched) {
          fetched->Release();
          if (SUCCEEDED(hr)) cache_.store(fetched, std::memory_order_release);
        }
      }
    }
    return cache_.load(std::memory_order_acquire);
  }

 private:
  static inline constinit std::atomic<I*> cache_{nullptr};
};
