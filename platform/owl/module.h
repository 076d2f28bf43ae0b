// The window library's modules and errors: TModule names a loaded library (or the program) and
// answers its strings and exports, TModuleProc binds an export by name on first use, and TXOwl
// with its kin is what the library throws. Windows, dialogs and the application stand on them.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "platform/com/library.h"
#include "platform/win32/resources.h"

// The window library's unsigned int, as its handler signatures spell it.
using uint = unsigned int;

// TStreamableBase: the empty root of the library's persistent classes.
class TStreamableBase {
 public:
  virtual ~TStreamableBase() = default;
};

// TXOwl: the library's error, with a message (UTF-16; what() gives it in UTF-8) and an optional
// resource number that names it.
class TXOwl : public std::exception {
 public:
  explicit TXOwl(std::u16string message, uint resId = 0);
  const char* what() const noexcept override { return utf8_.c_str(); }
  const std::u16string& GetMessage() const { return message_; }
  uint GetErrorCode() const { return resId_; }

 private:
  std::u16string message_;
  std::string utf8_;
  uint resId_;
};

// TXInvalidModule: a module that had to load and did not.
class TXInvalidModule : public TXOwl {
 public:
  explicit TXInvalidModule(LPCWSTR name = nullptr);
};

class TWindow;

// TXWindow: a window that could not be made or used; GetWindow names it (it may be gone by the
// time the error is caught: compare, do not call).
class TXWindow : public TXOwl {
 public:
  explicit TXWindow(TWindow* window = nullptr, std::u16string message = u"Invalid window");
  TWindow* GetWindow() const { return window_; }

 private:
  TWindow* window_;
};

// TModule: a library (or the program) by name and instance handle. The module list lets a handle
// be answered with its module (platform::GetModuleForInstance).
class TModule : public TStreamableBase {
 public:
  // Loads the library `name` when shouldLoad (and frees it with the object); a failed load throws
  // TXInvalidModule when mustLoad, else leaves the module without a handle. Without shouldLoad the
  // module is only a name.
  explicit TModule(LPCWSTR name, bool shouldLoad = true, bool mustLoad = true,
                   bool addToList = true);
  // A module over an instance that someone else loaded (or the program's); never freed here.
  TModule(LPCWSTR name, HINSTANCE instance, bool addToList = true);
  ~TModule() override;
  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;

  HINSTANCE GetHandle() const { return handle_; }
  HINSTANCE GetInstance() const { return handle_; }
  operator HINSTANCE() const { return handle_; }  // NOLINT: passed wherever an instance is
  bool IsLoaded() const { return handle_ != nullptr; }
  LPCWSTR GetName() const { return name_.c_str(); }
  void SetName(LPCWSTR name) { name_ = name ? name : u""; }

  // LoadString(): as LoadStringW on this module's string table; 0 when there is no such string.
  int LoadString(uint id, LPWSTR buffer, int bufferMax) const;
  // The whole text of string id; empty when there is none.
  std::u16string LoadString(uint id) const;
  // The export `name`, null (ERROR_PROC_NOT_FOUND) when the library lacks it or has no handle.
  FARPROC GetProcAddress(LPCSTR name) const;
  // The library's file path (the program's for the program's module); empty without a handle.
  std::u16string GetModuleFileName() const;

 private:
  std::u16string name_;
  HINSTANCE handle_ = nullptr;
  bool owned_ = false;
  bool listed_ = false;
};

namespace platform {

// GetModuleForInstance(): the listed module made last for that instance; null when none is.
TModule* GetModuleForInstance(HINSTANCE instance);

// ThrowProcNotFound(): what a TModuleProc throws when its export is missing.
[[noreturn]] void ThrowProcNotFound(const TModule& module, const char* name);

}  // namespace platform

// TModuleProc<R(Args...)>: an export of a module, called like a function. It is looked up on the
// first call (safe from several threads at once) and kept; a missing export throws TXOwl on each
// call. The module must outlive the object.
template <class Signature>
class TModuleProc;

template <class R, class... Args>
class TModuleProc<R(Args...)> {
 public:
  using TProc = R (*)(Args...);

  TModuleProc(const TModule& module, const char* name) : module_(module), name_(name) {}
  TModuleProc(const TModuleProc&) = delete;
  TModuleProc& operator=(const TModuleProc&) = delete;

  R operator()(Args... args) const { return Bind()(std::forward<Args>(args)...); }

  // Bind(): the export, looked up now if it was not yet; throws TXOwl when it is missing.
  TProc Bind() const {
    if (TProc proc = TryBind()) return proc;
    platform::ThrowProcNotFound(module_, name_.c_str());
  }
  // TryBind(): as Bind, but null instead of throwing.
  TProc TryBind() const {
    TProc proc = proc_.load(std::memory_order_acquire);
    if (proc) return proc;
    std::lock_guard<std::mutex> lock(mutex_);
    proc = proc_.load(std::memory_order_relaxed);
    if (!proc) {
      proc = reinterpret_cast<TProc>(module_.GetProcAddress(name_.c_str()));
      proc_.store(proc, std::memory_order_release);
    }
    return proc;
  }
  const char* GetName() const { return name_.c_str(); }

 private:
  const TModule& module_;
  std::string name_;
  mutable std::mutex mutex_;
  mutable std::atomic<TProc> proc_{nullptr};
};
