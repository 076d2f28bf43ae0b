/*
 * Keeps one atomic pointer to the process's current application, set by the constructor and
 * cleared by the destructor, and moves the main-window flag along when the main window changes.
 */
#include "platform/owl/application.h"

#include <atomic>

namespace {

std::atomic<TApplication*> currentApplication{nullptr};

}  // namespace

DEFINE_RESPONSE_TABLE1(TApplication, TEventHandler)
END_RESPONSE_TABLE;

TApplication::TApplication(LPCWSTR name) : TModule(name ? name : u"", GetModuleHandleW(nullptr)) {
  currentApplication.store(this);
}

TApplication::~TApplication() {
  SetMainWindow(nullptr);
  TApplication* self = this;
  // Cleared only while it still points here, so destroying an older application leaves a newer one
  // current.
  currentApplication.compare_exchange_strong(self, nullptr);
}

TWindow* TApplication::SetMainWindow(TWindow* window) {
  TWindow* previous = mainWindow_;
  if (previous) previous->ClearFlag(wfMainWindow);
  mainWindow_ = window;
  if (window) window->SetFlag(wfMainWindow);
  return previous;
}

bool TApplication::CanClose() { return !mainWindow_ || mainWindow_->CanClose(); }

void TApplication::ResumeThrow() { platform::ResumeThrow(); }

namespace platform {

TApplication* GetApplicationObject() { return currentApplication.load(); }

}  // namespace platform
