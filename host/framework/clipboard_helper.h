// The framework's clipboard helper (type 0x8000001A): a view tells it, right before it opens
// the clipboard, that a picture is coming; the host counts the notices.
#pragma once

#include <atomic>
#include <cstddef>

#include "host/framework/own_class_object.h"
#include "host/framework/zeb_registry.h"

namespace zeb {

class ClipboardHelperObject final : public OwnClassObject<IHostClipboardHelper> {
 public:
  ClipboardHelperObject()
      : OwnClassObject(FrameworkTypeId::kClipboardHelper, u"Clipboard Helper") {}
  // S_OK; the notice is counted.
  HRESULT PrepareClipboard(uint32_t reserved) override;
};

// ClipboardPreparations(): the notices the helper had since the process started.
ZEB_API size_t ClipboardPreparations();

}  // namespace zeb
