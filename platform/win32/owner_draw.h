// The owner-draw protocol shared by menus and controls: WM_DRAWITEM's structure and its kinds,
// actions and states come with the system controls (controls.h); the structures of
// WM_MEASUREITEM, WM_COMPAREITEM and WM_DELETEITEM are added here. Menus (menu.h), owner-drawn
// controls and the window library's TControl include this.
#pragma once

#include "platform/win32/controls.h"

struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;  // 0 for menus
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};

// WM_COMPAREITEM: the owner of a sorted owner-drawn list orders two items; it answers -1, 0
// or 1 as item 1 sorts before, with or after item 2.
struct COMPAREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  HWND hwndItem;
  UINT itemID1;
  ULONG_PTR itemData1;
  UINT itemID2;
  ULONG_PTR itemData2;
  DWORD dwLocaleId;
};

// WM_DELETEITEM: an item of an owner-drawn list (or the list itself) goes away, so its owner
// can free what itemData stands for.
struct DELETEITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  HWND hwndItem;
  ULONG_PTR itemData;
};
