/*
 * Keeps a process-wide list of module objects behind one mutex, and wraps library loading, string
 * lookup and export lookup around an instance handle. A constructor gets its handle first and
 * lists the object last; the destructor unlists it before freeing the library, so a search by
 * instance cannot meet a listed object whose library it has already released. The list holds bare
 * pointers and owns nothing, so a module found through it is usable only while its owner keeps it
 * alive.
 */
#include "platform/owl/module.h"

#include <algorithm>
#include <vector>

#include "platform/com/codepage.h"
#include "platform/com/sync.h"

namespace {

// The listed modules, newest last.
std::mutex& ListMutex() {
  // Built on first use, so a module that is itself a global can be listed during static
  // initialisation, whichever source file is initialised first.
  static std::mutex mutex;
  return mutex;
}

std::vector<TModule*>& ModuleList() {
  static std::vector<TModule*> modules;
  return modules;
}

void AddToList(TModule* module) {
  std::lock_guard<std::mutex> lock(ListMutex());
  ModuleList().push_back(module);
}

void RemoveFromList(TModule* module) {
  std::lock_guard<std::mutex> lock(ListMutex());
  std::erase(ModuleList(), module);
}

}  // namespace

TXOwl::TXOwl(std::u16string message, uint resId)
    : message_(std::move(message)), utf8_(platform::Utf16ToUtf8(message_)), resId_(resId) {}

TXInvalidModule::TXInvalidModule(LPCWSTR name)
    : TXOwl(u"Invalid module: " + std::u16string(name ? name : u"(unnamed)")) {}

TXWindow::TXWindow(TWindow* window, std::u16string message)
    : TXOwl(std::move(message)), window_(window) {}

TModule::TModule(LPCWSTR name, bool shouldLoad, bool mustLoad, bool addToList)
    : name_(name ? name : u"") {
  if (shouldLoad) {
    handle_ = name && *name ? LoadLibraryW(name) : nullptr;
    // Throwing here skips the listing below; the destructor will not run for a half-built object,
    // so a listed one would leave a dangling pointer. A null or empty name counts as a failed
    // load.
    if (!handle_ && mustLoad) throw TXInvalidModule(name);
    owned_ = handle_ != nullptr;
  }
  if (addToList) {
    AddToList(this);
    listed_ = true;
  }
}

TModule::TModule(LPCWSTR name, HINSTANCE instance, bool addToList)
    : name_(name ? name : u""), handle_(instance) {
  if (addToList) {
    AddToList(this);
    listed_ = true;
  }
}

TModule::~TModule() {
  if (listed_) RemoveFromList(this);
  if (owned_) FreeLibrary(handle_);
}

int TModule::LoadString(uint id, LPWSTR buffer, int bufferMax) const {
  return LoadStringW(handle_, id, buffer, bufferMax);
}

std::u16string TModule::LoadString(uint id) const {
  LPWSTR text = nullptr;
  // With no buffer size, LoadStringW hands out a pointer into the table.
  const int length = LoadStringW(handle_, id, reinterpret_cast<LPWSTR>(&text), 0);
  // The table's text is counted, not null-terminated, so the copy must be made with the length.
  if (length <= 0 || !text) return {};
  return std::u16string(text, static_cast<size_t>(length));
}

FARPROC TModule::GetProcAddress(LPCSTR name) const {
  if (!handle_ || !name) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return ::GetProcAddress(handle_, name);
}

std::u16string TModule::GetModuleFileName() const {
  if (!handle_) return {};
  std::u16string path(4096, u'\0');
  const DWORD length = GetModuleFileNameW(handle_, path.data(), static_cast<DWORD>(path.size()));
  // A failed call returns 0, which makes the result empty.
  path.resize(length);
  return path;
}

namespace platform {

TModule* GetModuleForInstance(HINSTANCE instance) {
  if (!instance) return nullptr;
  std::lock_guard<std::mutex> lock(ListMutex());
  auto& modules = ModuleList();
  // Searched from the back: when two listed modules share an instance, the later one answers.
  auto it = std::find_if(modules.rbegin(), modules.rend(),
                         [instance](const TModule* m) { return m->GetHandle() == instance; });
  return it == modules.rend() ? nullptr : *it;
}

void ThrowProcNotFound(const TModule& module, const char* name) {
  throw TXOwl(u"Module " + std::u16string(module.GetName()) + u" has no export " +
              Utf8ToUtf16(name ? name : ""));
}

}  // namespace platform
