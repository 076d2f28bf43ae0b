/*
 * Tracks what drawing code selects into a device context so that the first object of each kind can
 * be put back. That happens before an owned handle is deleted, and a selected object cannot be
 * properly deleted until then. Printer calls go straight to GDI.
 */
#include "platform/owl_dc.h"

#include <initializer_list>

TDC::~TDC() {
  RestoreObjects();
  if (owned_ && handle_) DeleteDC(handle_);
}

HGDIOBJ TDC::SelectObject(HGDIOBJ object) {
  HGDIOBJ* original = nullptr;
  switch (GetObjectType(object)) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      original = &origPen_;
      break;
    case OBJ_BRUSH:
      original = &origBrush_;
      break;
    case OBJ_FONT:
      original = &origFont_;
      break;
    case OBJ_BITMAP:
      original = &origBitmap_;
      break;
    default:
      return nullptr;  // regions and palettes have their own calls
  }
  HGDIOBJ previous = ::SelectObject(handle_, object);
  // Later selections leave this alone: after pens A, B and C, A is still the one restored.
  if (previous && !*original) *original = previous;
  return previous;
}

void TDC::RestoreObjects() {
  for (HGDIOBJ* original : {&origPen_, &origBrush_, &origFont_, &origBitmap_}) {
    if (*original) ::SelectObject(handle_, *original);
    *original = nullptr;
  }
}

int TPrintDC::StartDoc(const DOCINFOW& info) { return StartDocW(GetHDC(), &info); }
int TPrintDC::StartPage() { return ::StartPage(GetHDC()); }
int TPrintDC::EndPage() { return ::EndPage(GetHDC()); }
int TPrintDC::EndDoc() { return ::EndDoc(GetHDC()); }
int TPrintDC::AbortDoc() { return ::AbortDoc(GetHDC()); }
