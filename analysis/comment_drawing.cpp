// The comment's marker: its rectangle, hit test and colour, the drop line and the label
// written beside it, and the label fonts kept per (point size, dots per inch).
#include "analysis/comment_drawing.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "analysis/spike_comment.h"
#include "foundation/controls/dialog_font.h"
#include "platform/gdi/gdi.h"
#include "platform/owl/dc.h"

namespace Neuvane {
namespace {

constexpr COLORREF kDropLineColour = 0xC0C0C0;

// To be used only with FontMapMutex() held, as Get() and Size() do. The map is never destroyed, so
// no font is deleted during static destruction.
std::map<std::pair<int, int>, DPIFontMap::Entry>& FontMap() {
  static auto* map = new std::map<std::pair<int, int>, DPIFontMap::Entry>;  // kept to exit
  return *map;
}
std::mutex& FontMapMutex() {
  static std::mutex mutex;
  return mutex;
}

// MakeDialogFont builds the font in raw storage, so it is copied to the heap first and the stack
// object then destroyed by hand; nothing else would run its destructor.
std::unique_ptr<TFont> MakeFont(HDC dc, int pointSize, int escapement) {
  TDC owlDc(dc);
  alignas(TFont) unsigned char storage[sizeof(TFont)];
  TFont* made = MakeDialogFont(reinterpret_cast<TFont*>(storage), owlDc, pointSize, escapement);
  auto font = std::make_unique<TFont>(*made);
  made->~TFont();
  return font;
}

// The scale of the attribute DC against 96 dots per inch.
double DeviceScale(HDC attributeDC) {
  // Never below 1: 144 dots per inch give 1.5, while 72, or a null DC that reports 0, give 1.
  return std::max(GetDeviceCaps(attributeDC, LOGPIXELSX) / 96.0, 1.0);
}

}  // namespace

// The lock spans the lookup and the making of the fonts, so two threads cannot both make the same
// entry. The reference stays valid after the lock is gone because map nodes do not move and no
// entry is erased. The DC is not part of the key: a later DC of the same size and resolution gets
// the fonts made for the first.
const DPIFontMap::Entry& DPIFontMap::Get(HDC dc, int pointSize, int dpi) {
  std::lock_guard lock(FontMapMutex());
  auto& map = FontMap();
  const auto key = std::make_pair(pointSize, dpi);
  auto found = map.find(key);
  if (found != map.end()) return found->second;
  Entry entry;
  // Escapement counts tenths of a degree, so 900 is a quarter turn.
  entry.rotated = MakeFont(dc, pointSize, 900);
  entry.upright = MakeFont(dc, pointSize, 0);
  entry.rotatedHeight = entry.rotated->GetHeight();
  entry.uprightHeight = entry.upright->GetHeight();
  return map.emplace(key, std::move(entry)).first->second;
}

size_t DPIFontMap::Size() {
  std::lock_guard lock(FontMapMutex());
  return FontMap().size();
}

// ---- KymoCommentBase: a comment without a marker draws nothing ----

HRESULT KymoCommentBase::Draw(HDC, HDC, const CommentDrawInfo*) { return E_NOTIMPL; }
// The output is cleared although the call fails, so a caller that ignores the result sees no hit.
HRESULT KymoCommentBase::HitTest(HDC, const CommentDrawInfo*, const POINT*, uint32_t,
                                 uint32_t* hit) {
  if (hit) *hit = 0;
  return E_NOTIMPL;
}
uint32_t KymoCommentBase::GetColour(bool) { return 0; }
HRESULT KymoCommentBase::GetBounds(HDC, HDC, const CommentDrawInfo*, RECT* out) {
  if (out) *out = RECT{0, 0, 0, 0};
  return E_NOTIMPL;
}
HRESULT KymoCommentBase::GetMarkerRect(HDC, HDC, const CommentDrawInfo*, RECT* out) {
  if (out) *out = RECT{0, 0, 0, 0};
  return E_NOTIMPL;
}

// ---- EventCommentBase ----

uint32_t EventCommentBase::GetColour(bool black) { return black ? 0 : colour; }

// Right and bottom are exclusive, which centres the circle on info->x: at 96 dots per inch a is 3,
// and the point (100, 50) gives 97..104 by 50..57. The cast rounds down, so 144 dots per inch give
// a = 4 and a diameter of 9.
HRESULT EventCommentBase::GetMarkerRect(HDC, HDC attributeDC, const CommentDrawInfo* info,
                                        RECT* out) {
  if (!info || !out) return E_POINTER;
  // A circle of diameter 2a + 1 hanging below the point: 7 pixels at 96 dots per inch.
  const int a = static_cast<int>(DeviceScale(attributeDC) * 3.0);
  *out = RECT{info->x - a, info->y, info->x + a + 1, info->y + 2 * a + 1};
  return S_OK;
}

// Covers the marker alone, without label or drop line; DrawMarker relies on this, as it draws its
// ellipse into these bounds.
HRESULT EventCommentBase::GetBounds(HDC dc, HDC attributeDC, const CommentDrawInfo* info,
                                    RECT* out) {
  return GetMarkerRect(dc, attributeDC, info, out);
}

// A miss is S_FALSE with *hit at 0, which SUCCEEDED() does not tell from a hit.
HRESULT EventCommentBase::HitTest(HDC dc, const CommentDrawInfo* info, const POINT* point,
                                  uint32_t, uint32_t* hit) {
  if (!hit) return E_POINTER;
  *hit = 0;
  if (!info || !point) return E_POINTER;
  RECT r{};
  GetMarkerRect(dc, dc, info, &r);
  if (point->x >= r.left && point->x < r.right && point->y >= r.top && point->y < r.bottom) {
    *hit = kCommentHitMarker;
    return S_OK;
  }
  return S_FALSE;
}

HRESULT EventCommentBase::Draw(HDC dc, HDC attributeDC, const CommentDrawInfo* info) {
  if (!dc || !info) return E_POINTER;
  // The label needs the comment's own labelFlags, the caller's flag and some text; the marker is
  // drawn in either case.
  if (labelFlags != 0 && (info->flags & kCommentLabel) && !text.IsEmpty()) {
    const DPIFontMap::Entry& fonts =
        DPIFontMap::Get(dc, DefaultDialogPointSize(), GetDeviceCaps(dc, LOGPIXELSX));
    const int base = (info->flags & kCommentUseAltBottom) ? info->altBottom : info->bottom;
    const COLORREF oldColour = SetTextColor(dc, 0);
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    HGDIOBJ oldFont = SelectObject(dc, fonts.rotated->GetHandle());
    // The text runs upwards from just above base, with its line height extending to the right.
    // Starting at x - height - 2 leaves a gap of 2 before the point's x: height 13 at x = 100
    // starts at 85 and ends at 98.
    TextOutW(dc, info->x - fonts.rotatedHeight - 2, base - 1, text.CStr(),
             static_cast<int>(text.Length()));
    // The font belongs to the shared map, so it is only deselected here, not deleted.
    SelectObject(dc, oldFont);
    SetTextAlign(dc, oldAlign);
    SetTextColor(dc, oldColour);
  }
  DrawMarker(dc, attributeDC, info);
  return S_OK;
}

void EventCommentBase::DrawMarker(HDC dc, HDC attributeDC, const CommentDrawInfo* info) {
  // An alternate bottom of 0 or less is ignored, and the line then ends at info->bottom.
  const int lineEnd = (info->flags & kCommentUseAltBottom) && info->altBottom > 0
                          ? info->altBottom
                          : info->bottom;
  // The drop line comes before the marker, whose filled ellipse then covers the line's upper end.
  if (info->flags & kCommentDropLine) {
    // Whole steps only: 120 dots per inch still give 1, 600 give 6.
    const int width = std::max(GetDeviceCaps(attributeDC, LOGPIXELSX) / 96, 1);
    const LOGBRUSH brush{BS_SOLID, kDropLineColour, 0};
    // Alternate pixels on a screen; a dotted geometric pen elsewhere (printers, metafiles).
    const bool screen = dc == attributeDC && (GetDeviceCaps(dc, TECHNOLOGY) & 1) != 0;
    // PS_ALTERNATE exists only for cosmetic pens, and those must have width 1; the scaled width
    // therefore goes to the geometric pen alone.
    HPEN pen = screen ? ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr)
                      : ExtCreatePen(PS_GEOMETRIC | PS_DOT, static_cast<DWORD>(width), &brush,
                                     0, nullptr);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, info->x, info->y, nullptr);
    LineTo(dc, info->x, lineEnd);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HBRUSH brush = CreateSolidBrush(GetColour((info->flags & kCommentBlackMarker) != 0));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  RECT r{};
  GetBounds(dc, attributeDC, info, &r);
  Ellipse(dc, r.left, r.top, r.right, r.bottom);
  // The brush has to leave the DC before it is deleted; the black pen is a stock object and needs
  // no deletion.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
}

}  // namespace Neuvane
