/*
 * Reaches the host's framework services through cached accessors and, when the framework's class
 * object is not registered, loads and registers its library. An accessor that misses calls
 * EnsureFrameworkLoaded, which probes for the class object, starts OLE and runs
 * LoadFrameworkLibrary, after which the accessor asks once more. The loader's library and
 * registration cookie live in one shared state, which a static guard releases at unload. Accessors
 * of framework type ids go through FrameworkFactory and so reach the same fallback. Loader
 * exceptions end in the accessor, which logs them and returns null.
 */
#include "framework/framework_access.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/xqmk.h"
#include "platform/com/codepage.h"
#include "platform/com/library.h"
#include "platform/win32/process.h"
#include "sdk/unit_test_interface.h"

namespace {

using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** out);

// Constant-initialised, so it is usable by static initialisers of other files that call an
// accessor before this file's own dynamic initialisation.
constinit FrameworkLoaderState loaderState;

// Undoes what LoadFrameworkLibrary did: revokes the registration and frees the library.
void ReleaseFrameworkLoader(FrameworkLoaderState& state) {
  // The registration goes before the library, because the registered class object's code lives in
  // that library. Both fields are cleared as they are released, so a second call does nothing.
  if (state.cookie != 0) CoRevokeClassObject(state.cookie);
  state.cookie = 0;
  if (FrameworkLoaderState::LoadedLibrary* record = state.library) {
    state.library = nullptr;
    if (record->module) FreeLibrary(record->module);
    delete record;
  }
}

// OLE started by the module, stopped when the module unloads.
struct OleStart {
  OleStart() {
    const HRESULT hr = OleInitialize(nullptr);
    if (FAILED(hr)) throw XQMK(hr);
  }
  ~OleStart() { OleUninitialize(); }
  OleStart(const OleStart&) = delete;
  OleStart& operator=(const OleStart&) = delete;
};

// The loaded framework library, let go when the module unloads.
struct LoadedFramework {
  explicit LoadedFramework(FrameworkLoaderState& s) : state(s) {}
  ~LoadedFramework() { ReleaseFrameworkLoader(state); }
  LoadedFramework(const LoadedFramework&) = delete;
  LoadedFramework& operator=(const LoadedFramework&) = delete;
  FrameworkLoaderState& state;
};

// The full path of the host program, however long (a path cut at MAX_PATH would name
// another folder).
std::u16string ProgramPath() {
  // A result that fills the buffer means the path was cut, so the buffer doubles and the call
  // repeats. A path of 300 units returns 260 at first, then 300 with a buffer of 520.
  std::u16string path(260, u'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::u16string();
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// "Zeb.dll" in the program's folder, in canonical form.
std::u16string FrameworkLibraryPath() {
  const std::u16string program = ProgramPath();
  const size_t slash = program.rfind(u'/');
  // Without a folder to prepend, the bare name leaves the search to the library loader.
  if (slash == std::u16string::npos) return u"Zeb.dll";
  std::u16string path = program.substr(0, slash + 1) + u"Zeb.dll";
  // Works on the text alone, without touching the disk: "/opt/app/bin/../Zeb.dll" becomes
  // "/opt/app/Zeb.dll".
  const std::filesystem::path normal =
      std::filesystem::path(platform::Utf16ToUtf8(path)).lexically_normal();
  return platform::Utf8ToUtf16(normal.string());
}

[[noreturn]] void ReportLoadFailure(const std::u16string& path) {
  // The text fits the 512-unit buffer the report has always used.
  std::u16string text = u"Kymo failed to load " + path;
  // 511 units leave room for the terminator. If the cut falls inside a surrogate pair, the
  // orphaned high half is dropped too.
  if (text.size() > 511) {
    text.resize(511);
    if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  }
  ShowMessageBox(nullptr, text.c_str(), u"Kymo load failed", MB_OK);
  ExitProcess(static_cast<UINT>(-1));
}

}  // namespace

XHResult::XHResult(HRESULT code) : code_(code) {
  // The text takes 18 characters and a terminator, which fits the 24-byte member.
  std::snprintf(text_, sizeof text_, "HRESULT 0x%08X", static_cast<unsigned>(code));
}

const char* XHResult::what() const noexcept { return text_; }

void EnsureFrameworkLoaded() {
  IUnknown* probe = nullptr;
  if (SUCCEEDED(CoGetClassObject(CLSID_ZEBFrameWork, kFrameworkClassContext, nullptr,
                                 IID_IUnknown, reinterpret_cast<void**>(&probe)))) {
    // The probe only asks whether the class object exists, so its reference is given back at once.
    if (probe) probe->Release();
    return;
  }
  // S_FALSE (OLE already started on this thread) counts as started and is balanced too.
  static OleStart oleStart;
  // Constructed after oleStart and therefore destroyed before it, so the class object is revoked
  // while OLE is still running. If the load throws, this static stays unconstructed and the next
  // call tries again, with OLE already started.
  static LoadedFramework loaded(LoadFrameworkLibrary());
}

FrameworkLoaderState& LoadFrameworkLibrary() {
  FrameworkLoaderState& state = loaderState;
  state.cookie = 0;
  const std::u16string path = FrameworkLibraryPath();
  HMODULE module = LoadLibraryW(path.c_str());
  // The record is made even for a null module; ReleaseFrameworkLoader then deletes it without
  // calling FreeLibrary.
  auto* record = new FrameworkLoaderState::LoadedLibrary{module};
  ReleaseFrameworkLoader(state);
  state.library = record;

  FARPROC entry = module ? GetProcAddress(module, "DllGetClassObject") : nullptr;
  if (!entry) {
    // Released first because ReportLoadFailure ends the process and does not return.
    ReleaseFrameworkLoader(state);
    ReportLoadFailure(path);
  }
  auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(entry);
  IUnknown* object = nullptr;
  HRESULT hr = getClassObject(CLSID_ZEBFrameWork, IID_IUnknown, reinterpret_cast<void**>(&object));
  DWORD cookie = 0;
  if (SUCCEEDED(hr)) {
    hr = CoRegisterClassObject(CLSID_ZEBFrameWork, object, CLSCTX_INPROC_SERVER,
                               REGCLS_MULTIPLEUSE, &cookie);
  }
  // Drops the reference from getClassObject on success and failure alike; a successful
  // registration holds its own.
  if (object) object->Release();
  if (FAILED(hr)) {
    // Nothing stays loaded for a retry to trip over.
    ReleaseFrameworkLoader(state);
    throw XHResult(hr);
  }
  // Stored only once registration has succeeded, so a nonzero cookie means there is something to
  // revoke.
  state.cookie = cookie;
  return state;
}

int ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return MessageBoxExW(owner, text, caption, type, 0);
}

IZEBObjectFactory* FrameworkFactory() {
  return COMClassObjectAccessor<IZEBObjectFactory, CLSID_ZEBFrameWork>::Get();
}

IMessageRouter* MessageRouter() {
  return COMClassObjectAccessor<IMessageRouter, CLSID_ZEBFrameWork>::Get();
}

IObserverRegistry* ObserverRegistry() {
  return COMClassObjectAccessor<IObserverRegistry, CLSID_ZEBFrameWork>::Get();
}

IMsgIdService* MsgIdService() {
  return COMClassObjectAccessor<IMsgIdService, CLSID_ZEBFrameWork>::Get();
}

IMessageFactory* MessageFactory() {
  return COMClassObjectAccessor<IMessageFactory, CLSID_ZEBFrameWork>::Get();
}

// The fallback still probes CLSID_ZEBFrameWork, so if the framework is registered but this class
// is not, nothing is loaded and the result is null.
IUnitTestRegistry* UnitTestRegistry() {
  return COMClassObjectAccessor<IUnitTestRegistry, CLSID_UnitTestRegistry>::Get();
}

// The first fetch holds this accessor's lock while FrameworkFactory takes its own.
IMessageCreator* MessageCreator() {
  return FrameworkClassObjectAccessor<IMessageCreator, FrameworkTypeId::kMessageCreator>::Get();
}

IQueryMessageFactory* QueryMessageFactory() {
  return FrameworkClassObjectAccessor<IQueryMessageFactory,
                                      FrameworkTypeId::kQueryMessageFactory>::Get();
}

IHostClipboardHelper* HostClipboardHelper() {
  return FrameworkClassObjectAccessor<IHostClipboardHelper,
                                      FrameworkTypeId::kClipboardHelper>::Get();
}

IClassMessageHandlerFactory* ClassMessageHandlerFactory() {
  return FrameworkClassObjectAccessor<IClassMessageHandlerFactory,
                                      FrameworkTypeId::kClassMessageHandlerFactory>::Get();
}

ICommandFactory* CommandFactory() {
  return FrameworkClassObjectAccessor<ICommandFactory, FrameworkTypeId::kCommandFactory>::Get();
}

HRESULT PrepareHostClipboard() {
  IHostClipboardHelper* helper = HostClipboardHelper();
  return helper ? helper->PrepareClipboard(0) : E_FAIL;
}

namespace framework_detail {

void ReportUnreachableFramework() noexcept {
  try {
    // Rethrows the exception in flight to sort it by type, so this must run inside a catch block;
    // with no current exception, the bare throw would terminate the process. XHResult derives from
    // std::exception and has to be caught before it.
    throw;
  } catch (const XHResult& e) {
    std::fprintf(stderr, "framework not available: the framework library failed with %s\n",
                 e.what());
  } catch (const std::exception& e) {
    // XQMK has logged its own line already; this one says what it stopped.
    std::fprintf(stderr, "framework not available: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "framework not available\n");
  }
}

}  // namespace framework_detail
