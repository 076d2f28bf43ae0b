/*
 * Keeps one process-wide pointer to the current application: construction replaces it, and
 * destruction clears it only while it still names the dying object.
 */
#include "platform/owl_application.h"

#include <atomic>

namespace {

std::atomic<TApplication*> currentApplication{nullptr};

}  // namespace

TApplication::TApplication(LPCWSTR name) : name_(name ? name : u"") {
  currentApplication.store(this);
}

TApplication::~TApplication() {
  TApplication* self = this;
  currentApplication.compare_exchange_strong(self, nullptr);
}

namespace platform {

TApplication* GetApplicationObject() { return currentApplication.load(); }

}  // namespace platform
