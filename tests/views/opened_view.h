// OpenedView<V>(): a view of class V opened through the host over a module document, found as
// the child of the frame the host made for it; null when the host opened none.
#pragma once

#include <vector>

#include "framework/msg_id.h"
#include "host/framework/host_documents.h"
#include "platform/owl/window.h"

namespace neuvane_test {

template <class V>
V* OpenedView(IUnknown* document) {
  if (zeb::OpenView(document, MsgIdClass<V::kViewGuid, 1>::Id()) != S_OK) return nullptr;
  const std::vector<HWND> frames = zeb::ViewFrames(document);
  if (frames.empty()) return nullptr;
  return dynamic_cast<V*>(GetWindowPtr(GetWindow(frames.back(), GW_CHILD)));
}

}  // namespace neuvane_test
