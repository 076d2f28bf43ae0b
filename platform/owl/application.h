// The window library's application object: a module (the program's) with a name, the current
// user-interface language, the main window and a response table of its own that ends the
// command walk; and the process's current application. Resource strings look texts up in the
// application's language first; windows answer it as their GetApplication.
#pragma once

#include <atomic>
#include <string>

#include "platform/owl/module.h"
#include "platform/owl/window.h"
#include "platform/win32/resources.h"

class TApplication : virtual public TEventHandler, public TModule {
 public:
  // A module over the program's instance; becomes the process's current application.
  explicit TApplication(LPCWSTR name = nullptr);
  // Stops being the current application, if it still is. The main window is not deleted: its
  // owner does that (and a deleted main window leaves the application by itself).
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The language texts are shown in; en-US until set.
  LANGID GetCurrentLanguage() const { return currentLanguage_.load(); }
  void SetCurrentLanguage(LANGID language) { currentLanguage_.store(language); }

  // SetMainWindow(): marks the window wfMainWindow (the previous one loses the mark) and answers
  // the previous one; null leaves the application without one.
  TWindow* SetMainWindow(TWindow* window);
  TWindow* GetMainWindow() const { return mainWindow_; }
  // Whether the application may end: asks the main window.
  virtual bool CanClose();
  // Rethrows an exception that a window procedure kept (platform::ResumeThrow).
  void ResumeThrow();

  DECLARE_RESPONSE_TABLE(TApplication);

 private:
  std::atomic<LANGID> currentLanguage_{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)};
  TWindow* mainWindow_ = nullptr;
};

namespace platform {

// GetApplicationObject(): the application made last and still alive; null when there is none.
TApplication* GetApplicationObject();

}  // namespace platform
