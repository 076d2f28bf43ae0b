/*
 * Counts clipboard notices in one atomic shared by all helper objects, whatever thread calls.
 */
#include "host/framework/clipboard_helper.h"

namespace zeb {

namespace {

std::atomic<size_t> preparations{0};

}  // namespace

HRESULT ClipboardHelperObject::PrepareClipboard(uint32_t) {
  ++preparations;
  return S_OK;
}

size_t ClipboardPreparations() { return preparations.load(); }

}  // namespace zeb
