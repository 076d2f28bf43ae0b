// Placeholders that keep later slots of an interface in place when the slots before them are
// never called. Used by the sdk/ headers; implementations need not override them.
#pragma once

#include "platform/win_types.h"

// ZEB_UNUSED_SLOT(n): slot n of the interface, answered E_NOTIMPL unless an implementation
// gives it a meaning of its own.
#define ZEB_UNUSED_SLOT(n) \
  virtual HRESULT UnusedSlot##n() { return E_NOTIMPL; }
