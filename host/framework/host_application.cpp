/*
 * Serves modules through COM and the host through plain functions, both working on one
 * process-wide state behind one mutex. What the host stores with the setters, modules read through
 * the application and settings objects; what modules report is recorded there and copied out by
 * the query functions. The COM objects hold no data of their own, so a change is seen by the next
 * call on any interface pointer already handed out. The mutex is not recursive: code that holds it
 * must not call another function here that locks it.
 */
#include "host/framework/host_application.h"

#include <map>
#include <mutex>

#include "host/framework/host_colours.h"
#include "host/strings/host_string.h"
#include "platform/com/class_registry.h"
#include "platform/com/com_object.h"

namespace zeb {
namespace {

struct ApplicationState {
  std::mutex mutex;
  std::map<std::u16string, bool> settings;
  uint16_t language = 0x0409;
  std::optional<std::u16string> reportedVersion;
  std::vector<HelpTopicRequest> helpTopics;
  // Doubles as the registered flag: zero means there is no registration to revoke.
  DWORD cookie = 0;
};

// Built on first use, so a call made during another file's static initialisation still finds a
// constructed state.
ApplicationState& State() {
  static ApplicationState state;
  return state;
}

using Kymora::TextOf;

class Settings final : public platform::ComObject<Settings, IApplicationSettings> {
 public:
  HRESULT GetBoolSetting(IQMKString* key, uint8_t* value) override {
    if (!key || !value) return E_POINTER;
    try {
      ApplicationState& state = State();
      std::lock_guard<std::mutex> lock(state.mutex);
      auto found = state.settings.find(TextOf(key));
      // An unknown key is no error: *value stays as the caller left it, so callers put their
      // default there first. With 1 preset and no entry stored, the caller reads 1 and gets S_OK.
      if (found != state.settings.end()) *value = found->second ? 1 : 0;
      return S_OK;
    } catch (...) {
      // No exception may cross the COM boundary, so any failure in copying the key or locking
      // comes back as an HRESULT.
      return E_OUTOFMEMORY;
    }
  }
};

// The application object is the colour service of the host as a whole (host_colours.h).
class Application final
    : public platform::ComObject<Application, IHostApplication, IHostColourService> {
 public:
  // The application's own reference keeps callers' releases from freeing the member.
  Application() { settings_.AddRef(); }

  // There is no help viewer: the request is recorded, as the document sites record theirs.
  HRESULT ShowHelpTopic(IQMKString* topic, IQMKString* helpFile) override {
    if (!topic || !helpFile) return E_POINTER;
    try {
      // Both texts are copied before the lock is taken, which keeps calls into the caller's string
      // objects outside it.
      HelpTopicRequest request{TextOf(topic), TextOf(helpFile)};
      ApplicationState& state = State();
      std::lock_guard<std::mutex> lock(state.mutex);
      state.helpTopics.push_back(std::move(request));
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  // Takes no lock itself, because UserInterfaceLanguage() does and a second lock on the same
  // thread would deadlock.
  HRESULT GetUserInterfaceLanguage(uint16_t* language) override {
    if (!language) return E_POINTER;
    *language = UserInterfaceLanguage();
    return S_OK;
  }
  HRESULT GetSettings(IApplicationSettings** out) override {
    if (!out) return E_POINTER;
    *out = &settings_;
    // This reference belongs to the caller, who releases it; the one taken in the constructor
    // stays.
    settings_.AddRef();
    return S_OK;
  }
  HRESULT GetColour(uint32_t index, COLORREF* colour) override {
    return AnswerHostColour(index, colour);
  }
  // The first answer turns from 0 to 1 once a version text is reported, even an empty one, and
  // returns to 0 after ForgetModuleVersion(). The second is always 0.
  HRESULT GetVersionReportState(uint32_t, int32_t* first, int32_t* second) override {
    if (!first || !second) return E_POINTER;
    ApplicationState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    *first = state.reportedVersion ? 1 : 0;
    *second = 0;
    return S_OK;
  }
  HRESULT ReportModuleVersion(uint32_t, IQMKString* text) override {
    if (!text) return E_POINTER;
    try {
      ApplicationState& state = State();
      std::lock_guard<std::mutex> lock(state.mutex);
      // A later report replaces the earlier one; only the last text is kept.
      state.reportedVersion = TextOf(text);
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  Settings settings_;  // lives inside the application; its count never reaches zero
};

Application& TheApplication() {
  // Held by one reference of its own, so that no Release can free the static.
  static Application* application = [] {
    static Application object;
    object.AddRef();
    return &object;
  }();
  return *application;
}

}  // namespace

IHostApplication* ApplicationObject() { return &TheApplication(); }

HRESULT RegisterApplicationObject() {
  ApplicationState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  // The lock is held from this test through the registration, so two threads cannot both find the
  // cookie zero and register twice.
  if (state.cookie) return S_OK;
  return CoRegisterClassObject(CLSID_HostApplication, ApplicationObject(), CLSCTX_INPROC_SERVER,
                               REGCLS_MULTIPLEUSE, &state.cookie);
}

void RevokeApplicationObject() {
  ApplicationState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.cookie) CoRevokeClassObject(state.cookie);
  // Zeroing the cookie lets a later RegisterApplicationObject() register again and makes a second
  // revoke do nothing.
  state.cookie = 0;
}

void SetApplicationSetting(const std::u16string& key, bool value) {
  ApplicationState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.settings[key] = value;
}

void ClearApplicationSettings() {
  ApplicationState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.settings.clear();
}

void SetUserInterfaceLanguage(uint16_t language) {
  ApplicationState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.language = language;
}

uint16_t UserInterfaceLanguage() {
  ApplicationState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.language;
}

std::vector<HelpTopicRequest> HelpTopicRequests() {
  ApplicationState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  // The copy is made before the lock is released, so the caller's list is unaffected by later
  // requests or clearing.
  return state.helpTopics;
}

void ClearHelpTopicRequests() {
  ApplicationState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.helpTopics.clear();
}

std::optional<std::u16string> ReportedModuleVersion() {
  ApplicationState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.reportedVersion;
}

void ForgetModuleVersion() {
  ApplicationState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.reportedVersion.reset();
}

}  // namespace zeb
