// OpenProgressIndicator: the host's cancellable progress display for long work of the
// analysis document (analysing a channel block by block, replaying an analysis into a view).
#pragma once

#include "foundation/qmk_string.h"
#include "platform/com/unknown.h"
#include "sdk/progress_display.h"

namespace Neuvane {

// ProgressClassTypeId(): the progress class's type id, computed once per process; 0 while
// the message-id service cannot give it.
uint32_t ProgressClassTypeId();

// OpenProgressIndicator(): a new indicator, or null when the host offers none; its users
// then treat their work as cancelled.
ComPtr<IProgressIndicator> OpenProgressIndicator(const QMK::String& title,
                                                 const QMK::String& text,
                                                 const QMK::String& secondText);

}  // namespace Neuvane
