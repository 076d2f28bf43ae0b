/*
 * Wraps GDI device contexts. TDC remembers the first object of each kind that a selection
 * displaces and puts it back before the handle is deleted or given up. The derived classes differ
 * in how they get the handle and how they return it: memory, metafile and printer contexts are
 * owned by TDC, while window and paint contexts take the handle out with ReleaseHandle and end it
 * with their own call.
 */
#include "platform/owl/dc.h"

#include <initializer_list>
#include <string>

namespace {

// A text's length up to its terminator, for the counts that say "the whole text".
int TextLength(LPCWSTR text, int count) {
  if (!text) return 0;
  if (count >= 0) return count;
  return static_cast<int>(std::char_traits<char16_t>::length(text));
}

}  // namespace

// ---- TDC ----

TDC::~TDC() {
  // Restoring needs a live handle, and it frees the caller's objects from the context, so it comes
  // before the deletion.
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
  // Only the first displaced object is kept: after pens A and then B are selected, origPen_ still
  // holds the pen from before A.
  if (previous && !*original) *original = previous;
  return previous;
}

void TDC::Restore(HGDIOBJ& original) {
  if (original) ::SelectObject(handle_, original);
  original = nullptr;
}

void TDC::RestoreObjects() {
  for (HGDIOBJ* original : {&origPen_, &origBrush_, &origFont_, &origBitmap_}) Restore(*original);
}

// After this the destructor has nothing to restore or delete, and ending the context is up to the
// caller.
HDC TDC::ReleaseHandle() {
  RestoreObjects();
  owned_ = false;
  HDC handle = handle_;
  handle_ = nullptr;
  return handle;
}

bool TDC::SetViewportOrg(const TPoint& origin, TPoint* old) {
  return ::SetViewportOrgEx(handle_, origin.x, origin.y, old);
}

bool TDC::SetWindowOrg(const TPoint& origin, TPoint* old) {
  return ::SetWindowOrgEx(handle_, origin.x, origin.y, old);
}

bool TDC::OffsetViewportOrg(const TPoint& delta, TPoint* old) {
  return ::OffsetViewportOrgEx(handle_, delta.x, delta.y, old);
}

bool TDC::OffsetWindowOrg(const TPoint& delta, TPoint* old) {
  return ::OffsetWindowOrgEx(handle_, delta.x, delta.y, old);
}

bool TDC::SetViewportExt(const TSize& extent, TSize* old) {
  return ::SetViewportExtEx(handle_, extent.cx, extent.cy, old);
}

bool TDC::SetWindowExt(const TSize& extent, TSize* old) {
  return ::SetWindowExtEx(handle_, extent.cx, extent.cy, old);
}

TPoint TDC::GetViewportOrg() const {
  TPoint origin;
  ::GetViewportOrgEx(handle_, &origin);
  return origin;
}

TPoint TDC::GetWindowOrg() const {
  TPoint origin;
  ::GetWindowOrgEx(handle_, &origin);
  return origin;
}

TSize TDC::GetViewportExt() const {
  TSize extent;
  ::GetViewportExtEx(handle_, &extent);
  return extent;
}

TSize TDC::GetWindowExt() const {
  TSize extent;
  ::GetWindowExtEx(handle_, &extent);
  return extent;
}

bool TDC::LPtoDP(TPoint* points, int count) const { return ::LPtoDP(handle_, points, count); }

bool TDC::DPtoLP(TPoint* points, int count) const { return ::DPtoLP(handle_, points, count); }

bool TDC::LPtoDP(TRect& rect) const {
  TPoint corners[2] = {rect.TopLeft(), rect.BottomRight()};
  if (!LPtoDP(corners, 2)) return false;
  rect = TRect(corners[0], corners[1]);
  return true;
}

bool TDC::DPtoLP(TRect& rect) const {
  TPoint corners[2] = {rect.TopLeft(), rect.BottomRight()};
  if (!DPtoLP(corners, 2)) return false;
  rect = TRect(corners[0], corners[1]);
  return true;
}

TRect TDC::GetClipBox() const {
  TRect box;
  GetClipBox(box);
  return box;
}

TPoint TDC::GetCurrentPosition() const {
  TPoint position;
  ::GetCurrentPositionEx(handle_, &position);
  return position;
}

bool TDC::FillSolidRect(const TRect& rect, const TColor& color) {
  const TBrush brush(color);
  return FillRect(rect, brush);
}

bool TDC::TextOut(int x, int y, LPCWSTR text, int count) {
  // TextOutW has no count for the whole text, so a negative one is turned into a length here.
  return ::TextOutW(handle_, x, y, text, TextLength(text, count));
}

bool TDC::ExtTextOut(int x, int y, UINT options, const TRect* rect, LPCWSTR text, int count,
                     const int* dx) {
  return ::ExtTextOutW(handle_, x, y, options, rect, text,
                       static_cast<UINT>(TextLength(text, count)), dx);
}

int TDC::DrawText(LPCWSTR text, int count, const TRect& rect, UINT format) {
  TRect copy = rect;
  // Flags that change the rectangle, such as DT_CALCRECT, reach only the copy; the overload below
  // hands the result back.
  return ::DrawTextW(handle_, text, count < 0 ? -1 : count, &copy, format);
}

int TDC::DrawText(LPCWSTR text, int count, TRect& rect, UINT format) {
  return ::DrawTextW(handle_, text, count < 0 ? -1 : count, &rect, format);
}

TSize TDC::GetTextExtent(LPCWSTR text, int count) const {
  TSize size;
  if (!::GetTextExtentPoint32W(handle_, text, TextLength(text, count), &size)) return TSize();
  return size;
}

std::u16string TDC::GetTextFace() const {
  WCHAR face[LF_FACESIZE] = {};
  const int length = ::GetTextFaceW(handle_, LF_FACESIZE, face);
  if (length <= 0) return {};
  std::u16string text(face, static_cast<size_t>(length));
  // Some answer the count with the terminator.
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

// ---- The DCs that make their own handles ----

TWindowDC::TWindowDC(HWND hwnd) : TDC(::GetWindowDC(hwnd), false), hwnd_(hwnd) {}

TWindowDC::~TWindowDC() {
  // A context from GetWindowDC goes back through ReleaseDC with the same window, not through
  // DeleteDC.
  if (HDC handle = ReleaseHandle()) ::ReleaseDC(hwnd_, handle);
}

// Ps is a member and so is set up after the TDC base; calling BeginPaint in the base's initializer
// would have Ps{} wipe what it filled in.
TPaintDC::TPaintDC(HWND hwnd) : Ps{}, hwnd_(hwnd) { SetHandle(::BeginPaint(hwnd, &Ps), false); }

TPaintDC::~TPaintDC() {
  // The objects are put back first, because the handle is no longer valid after EndPaint.
  ReleaseHandle();
  ::EndPaint(hwnd_, &Ps);
}

TMemoryDC::TMemoryDC() : TDC(::CreateCompatibleDC(nullptr), true) {}

TMemoryDC::TMemoryDC(const TDC& dc) : TDC(::CreateCompatibleDC(dc.GetHDC()), true) {}

TMemoryDC::TMemoryDC(HDC dc) : TDC(::CreateCompatibleDC(dc), true) {}

// The bitmap is selected through TDC, so the destructor puts the original back and the bitmap can
// be selected elsewhere again.
TMemoryDC::TMemoryDC(const TBitmap& bitmap) : TMemoryDC() { SelectObject(bitmap); }

TMetaFileDC::TMetaFileDC(HDC reference, LPCWSTR fileName, const TRect* frame,
                         LPCWSTR description)
    : TDC(::CreateEnhMetaFileW(reference, fileName, frame, description), true) {}

HENHMETAFILE TMetaFileDC::Close() {
  // ReleaseHandle comes first because closing also ends the context; a second Close finds no
  // handle and answers null. The caller owns the metafile returned.
  HDC handle = ReleaseHandle();
  return handle ? ::CloseEnhMetaFile(handle) : nullptr;
}

TPrintDC::TPrintDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* initData)
    : TDC(::CreateDCW(driver, device, output, initData), true) {}

// A job runs StartDoc, then StartPage and EndPage around each page, then EndDoc, or AbortDoc to
// give it up. An answer of zero or less means failure.
int TPrintDC::StartDoc(const DOCINFOW& info) { return StartDocW(GetHDC(), &info); }

int TPrintDC::StartDoc(LPCWSTR name, LPCWSTR output) {
  const DOCINFOW info{sizeof(DOCINFOW), name, output, nullptr, 0};
  return StartDoc(info);
}

int TPrintDC::StartPage() { return ::StartPage(GetHDC()); }
int TPrintDC::EndPage() { return ::EndPage(GetHDC()); }
int TPrintDC::EndDoc() { return ::EndDoc(GetHDC()); }
int TPrintDC::AbortDoc() { return ::AbortDoc(GetHDC()); }
