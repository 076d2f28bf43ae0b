// The window library's application object, as far as the module asks for it yet: its name and
// its current user-interface language, and the process's current application. Resource
// strings look texts up in that language first.
#pragma once

#include <atomic>
#include <string>

#include "platform/resources.h"

class TApplication {
 public:
  // Becomes the process's current application.
  explicit TApplication(LPCWSTR name = nullptr);
  // Stops being the current application, if it still is.
  virtual ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  LPCWSTR GetName() const { return name_.c_str(); }
  // The language texts are shown in; en-US until set.
  LANGID GetCurrentLanguage() const { return currentLanguage_.load(); }
  void SetCurrentLanguage(LANGID language) { currentLanguage_.store(language); }

 private:
  std::u16string name_;
  std::atomic<LANGID> currentLanguage_{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)};
};

namespace platform {

// GetApplicationObject(): the application made last and still alive; null when there is none.
TApplication* GetApplicationObject();

}  // namespace platform
