// The owner-draw protocol shared by menus and controls: WM_DRAWITEM's structure and its kinds,
// actions and states come with the system controls (controls.h); WM_MEASUREITEM's structure is
// added here. Menus (menu.h) and owner-drawn controls include this.
#pragma once

#include "platform/controls.h"

struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;  // 0 for menus
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};
