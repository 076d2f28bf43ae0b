// The window library's value types: TPoint, TSize and TRect over POINT, SIZE and RECT, TColor
// over COLORREF (with system colours looked up when used) and TResId for resource names. Windows,
// dialogs, gadgets, drawing objects and device contexts all speak these.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/gdi/gdi_types.h"
#include "platform/win32/resources.h"
#include "platform/win32/system_metrics.h"

namespace platform::owl {

// Coordinates are 32-bit; sums and differences saturate instead of wrapping, so that a huge
// offset or inflation gives the edge of the range rather than undefined behaviour.
constexpr LONG SaturateToLong(int64_t v) {
  return v < std::numeric_limits<LONG>::min()   ? std::numeric_limits<LONG>::min()
         : v > std::numeric_limits<LONG>::max() ? std::numeric_limits<LONG>::max()
                                                : static_cast<LONG>(v);
}
constexpr LONG AddSaturated(LONG a, int64_t b) { return SaturateToLong(int64_t{a} + b); }

}  // namespace platform::owl

class TSize;

class TPoint : public POINT {
 public:
  constexpr TPoint() : POINT{0, 0} {}
  constexpr TPoint(int x_, int y_) : POINT{x_, y_} {}
  constexpr TPoint(const POINT& p) : POINT(p) {}  // NOLINT: a POINT is a TPoint
  constexpr explicit TPoint(const SIZE& s) : POINT{s.cx, s.cy} {}

  constexpr int X() const { return x; }
  constexpr int Y() const { return y; }

  // Offset(): moves this point; OffsetBy(): a moved copy.
  constexpr TPoint& Offset(int dx, int dy) {
    x = platform::owl::AddSaturated(x, dx);
    y = platform::owl::AddSaturated(y, dy);
    return *this;
  }
  constexpr TPoint OffsetBy(int dx, int dy) const { return TPoint(*this).Offset(dx, dy); }

  constexpr TPoint operator-() const {
    return TPoint(platform::owl::SaturateToLong(-int64_t{x}),
                  platform::owl::SaturateToLong(-int64_t{y}));
  }
  constexpr TPoint operator+(const TPoint& p) const { return OffsetBy(p.x, p.y); }
  constexpr TPoint operator+(const SIZE& s) const { return OffsetBy(s.cx, s.cy); }
  constexpr TPoint operator-(const SIZE& s) const { return (-TPoint(s)).Offset(x, y); }
  // The distance from p to this point.
  constexpr TSize operator-(const TPoint& p) const;
  constexpr TPoint& operator+=(const SIZE& s) { return Offset(s.cx, s.cy); }
  constexpr TPoint& operator-=(const SIZE& s) { return *this = *this - s; }

  friend constexpr bool operator==(const TPoint& a, const TPoint& b) {
    return a.x == b.x && a.y == b.y;
  }
};

// Arrays of TPoint go to the calls that take arrays of POINT.
static_assert(sizeof(TPoint) == sizeof(POINT));

class TSize : public SIZE {
 public:
  constexpr TSize() : SIZE{0, 0} {}
  constexpr TSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
  constexpr TSize(const SIZE& s) : SIZE(s) {}  // NOLINT: a SIZE is a TSize
  constexpr explicit TSize(const POINT& p) : SIZE{p.x, p.y} {}

  constexpr int X() const { return cx; }
  constexpr int Y() const { return cy; }

  constexpr TSize operator-() const {
    return TSize(platform::owl::SaturateToLong(-int64_t{cx}),
                 platform::owl::SaturateToLong(-int64_t{cy}));
  }
  constexpr TSize operator+(const SIZE& s) const {
    return TSize(platform::owl::AddSaturated(cx, s.cx), platform::owl::AddSaturated(cy, s.cy));
  }
  constexpr TSize operator-(const SIZE& s) const {
    return TSize(platform::owl::AddSaturated(cx, -int64_t{s.cx}),
                 platform::owl::AddSaturated(cy, -int64_t{s.cy}));
  }
  constexpr TSize& operator+=(const SIZE& s) { return *this = *this + s; }
  constexpr TSize& operator-=(const SIZE& s) { return *this = *this - s; }

  friend constexpr bool operator==(const TSize& a, const TSize& b) {
    return a.cx == b.cx && a.cy == b.cy;
  }
};

constexpr TSize TPoint::operator-(const TPoint& p) const {
  return TSize(platform::owl::AddSaturated(x, -int64_t{p.x}),
               platform::owl::AddSaturated(y, -int64_t{p.y}));
}

// TRect: left and top inside, right and bottom outside, as GDI has it. A rectangle whose right
// is not beyond its left (or bottom beyond its top) is empty: it contains nothing and meets
// nothing; Normalized() turns one given corner-wise the wrong way round into a proper one.
class TRect : public RECT {
 public:
  constexpr TRect() : RECT{0, 0, 0, 0} {}
  constexpr TRect(const RECT& r) : RECT(r) {}  // NOLINT: a RECT is a TRect
  constexpr TRect(int left_, int top_, int right_, int bottom_)
      : RECT{left_, top_, right_, bottom_} {}
  constexpr TRect(const TPoint& topLeft, const TPoint& bottomRight)
      : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}
  constexpr TRect(const TPoint& origin, const TSize& extent)
      : RECT{origin.x, origin.y, platform::owl::AddSaturated(origin.x, extent.cx),
             platform::owl::AddSaturated(origin.y, extent.cy)} {}

  constexpr void Set(int left_, int top_, int right_, int bottom_) {
    left = left_;
    top = top_;
    right = right_;
    bottom = bottom_;
  }
  constexpr void SetNull() { Set(0, 0, 0, 0); }

  constexpr int Left() const { return left; }
  constexpr int Top() const { return top; }
  constexpr int Right() const { return right; }
  constexpr int Bottom() const { return bottom; }
  constexpr int X() const { return left; }
  constexpr int Y() const { return top; }
  // Negative for a rectangle given the wrong way round.
  constexpr int Width() const { return platform::owl::AddSaturated(right, -int64_t{left}); }
  constexpr int Height() const { return platform::owl::AddSaturated(bottom, -int64_t{top}); }
  constexpr TSize Size() const { return TSize(Width(), Height()); }
  constexpr TPoint TopLeft() const { return TPoint(left, top); }
  constexpr TPoint TopRight() const { return TPoint(right, top); }
  constexpr TPoint BottomLeft() const { return TPoint(left, bottom); }
  constexpr TPoint BottomRight() const { return TPoint(right, bottom); }

  constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
  constexpr bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  constexpr bool Contains(const TPoint& p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
  // Contains(TRect): every point of r lies in this one; an empty r lies nowhere.
  constexpr bool Contains(const TRect& r) const {
    return !r.IsEmpty() && r.left >= left && r.right <= right && r.top >= top &&
           r.bottom <= bottom;
  }
  // Intersects() (also Touches()): the two share at least one point.
  constexpr bool Intersects(const TRect& r) const { return !(*this & r).IsEmpty(); }
  constexpr bool Touches(const TRect& r) const { return Intersects(r); }

  constexpr TRect& Normalize() { return *this = Normalized(); }
  constexpr TRect Normalized() const {
    return TRect(std::min(left, right), std::min(top, bottom), std::max(left, right),
                 std::max(top, bottom));
  }

  // Offset(), Inflate(), MoveTo() change this rectangle; OffsetBy(), InflatedBy(), MovedTo()
  // answer a changed copy. Inflate grows every side outwards by dx and dy (negative shrinks).
  constexpr TRect& Offset(int dx, int dy) {
    left = platform::owl::AddSaturated(left, dx);
    right = platform::owl::AddSaturated(right, dx);
    top = platform::owl::AddSaturated(top, dy);
    bottom = platform::owl::AddSaturated(bottom, dy);
    return *this;
  }
  constexpr TRect OffsetBy(int dx, int dy) const { return TRect(*this).Offset(dx, dy); }
  constexpr TRect& Inflate(int dx, int dy) {
    left = platform::owl::AddSaturated(left, -int64_t{dx});
    right = platform::owl::AddSaturated(right, dx);
    top = platform::owl::AddSaturated(top, -int64_t{dy});
    bottom = platform::owl::AddSaturated(bottom, dy);
    return *this;
  }
  constexpr TRect& Inflate(const TSize& delta) { return Inflate(delta.cx, delta.cy); }
  constexpr TRect InflatedBy(int dx, int dy) const { return TRect(*this).Inflate(dx, dy); }
  constexpr TRect InflatedBy(const TSize& delta) const { return InflatedBy(delta.cx, delta.cy); }
  // MoveTo(): the same size with its top left corner at (x, y).
  constexpr TRect& MoveTo(int x, int y) { return *this = TRect(TPoint(x, y), Size()); }
  constexpr TRect MovedTo(int x, int y) const { return TRect(*this).MoveTo(x, y); }

  constexpr TRect operator+(const TSize& delta) const { return OffsetBy(delta.cx, delta.cy); }
  constexpr TRect operator-(const TSize& delta) const { return (*this) + (-delta); }
  constexpr TRect& operator+=(const TSize& delta) { return Offset(delta.cx, delta.cy); }
  constexpr TRect& operator-=(const TSize& delta) { return *this = *this - delta; }

  // operator&: the common part; null (all zero) when there is none, as IntersectRect answers.
  friend constexpr TRect operator&(const TRect& a, const TRect& b) {
    const TRect common(std::max(a.left, b.left), std::max(a.top, b.top),
                       std::min(a.right, b.right), std::min(a.bottom, b.bottom));
    return a.IsEmpty() || b.IsEmpty() || common.IsEmpty() ? TRect() : common;
  }
  // operator|: the smallest rectangle holding both; an empty one counts for nothing, as in
  // UnionRect, and two empty ones give null.
  friend constexpr TRect operator|(const TRect& a, const TRect& b) {
    if (a.IsEmpty()) return b.IsEmpty() ? TRect() : b;
    if (b.IsEmpty()) return a;
    return TRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
  }
  constexpr TRect& operator&=(const TRect& r) { return *this = *this & r; }
  constexpr TRect& operator|=(const TRect& r) { return *this = *this | r; }

  friend constexpr bool operator==(const TRect& a, const TRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  // A TRect against a plain RECT, either way round: without it the two conversions (to the base
  // and from it) are equally good, and clang refuses the comparison as ambiguous.
  friend constexpr bool operator==(const TRect& a, const RECT& b) { return a == TRect(b); }
};

// TColor: an RGB colour (0x00BBGGRR), a system colour that is looked up with GetSysColor each
// time it is used (so a changed scheme is followed), or one of the two special values None and
// Transparent. Equality compares what is stored: a system colour equals only itself.
class TColor {
 public:
  static const TColor Black;
  static const TColor LtGray;
  static const TColor Gray;
  static const TColor LtRed;
  static const TColor LtGreen;
  static const TColor LtYellow;
  static const TColor LtBlue;
  static const TColor LtMagenta;
  static const TColor LtCyan;
  static const TColor White;
  // No colour at all (nothing is drawn) and a see-through one, for those who ask for either.
  static const TColor None;
  static const TColor Transparent;

  static const TColor SysScrollbar;
  static const TColor SysDesktop;
  static const TColor SysActiveCaption;
  static const TColor SysInactiveCaption;
  static const TColor SysMenu;
  static const TColor SysWindow;
  static const TColor SysWindowFrame;
  static const TColor SysMenuText;
  static const TColor SysWindowText;
  static const TColor SysCaptionText;
  static const TColor SysActiveBorder;
  static const TColor SysInactiveBorder;
  static const TColor SysAppWorkspace;
  static const TColor SysHighlight;
  static const TColor SysHighlightText;
  static const TColor Sys3dFace;
  static const TColor Sys3dShadow;
  static const TColor SysGrayText;
  static const TColor SysBtnText;
  static const TColor SysInactiveCaptionText;
  static const TColor Sys3dHilight;
  static const TColor Sys3dDkShadow;
  static const TColor Sys3dLight;
  static const TColor SysInfoText;
  static const TColor SysInfoBk;
  static const TColor SysHotLight;
  static const TColor SysGradientActiveCaption;
  static const TColor SysGradientInactiveCaption;
  static const TColor SysMenuHilight;
  static const TColor SysMenuBar;
  // The button names of the same three colours.
  static const TColor SysBtnFace;
  static const TColor SysBtnShadow;
  static const TColor SysBtnHighlight;

  constexpr TColor() : value_(0) {}
  constexpr TColor(COLORREF value) : value_(value) {}  // NOLINT: a COLORREF is a TColor
  // Parts outside 0..255 are clamped.
  constexpr TColor(int r, int g, int b) : value_(RGB(Part(r), Part(g), Part(b))) {}
  // FromSysColor(): the system colour of a COLOR_* index.
  static constexpr TColor FromSysColor(int index) {
    return TColor(kSysColorFlag | (static_cast<COLORREF>(index) & 0xFF));
  }

  constexpr bool IsSysColor() const { return (value_ & kFlagMask) == kSysColorFlag; }
  constexpr bool IsSpecialColor() const { return value_ == kNone || value_ == kTransparent; }
  // Index(): the COLOR_* index of a system colour, -1 for any other.
  constexpr int Index() const { return IsSysColor() ? static_cast<int>(value_ & 0xFF) : -1; }

  // GetValue(): the COLORREF to draw with: a system colour's current value, the special values
  // as they are.
  COLORREF GetValue() const { return IsSysColor() ? GetSysColor(Index()) : value_; }
  operator COLORREF() const { return GetValue(); }  // NOLINT: drawn wherever a COLORREF is
  // GetStoredValue(): what the colour holds, without the look-up.
  constexpr COLORREF GetStoredValue() const { return value_; }
  void SetValue(COLORREF value) { value_ = value; }

  BYTE Red() const { return GetRValue(GetValue()); }
  BYTE Green() const { return GetGValue(GetValue()); }
  BYTE Blue() const { return GetBValue(GetValue()); }
  BYTE GetRed() const { return Red(); }
  BYTE GetGreen() const { return Green(); }
  BYTE GetBlue() const { return Blue(); }

  friend constexpr bool operator==(const TColor& a, const TColor& b) {
    return a.value_ == b.value_;
  }
  friend constexpr bool operator==(const TColor& a, COLORREF b) { return a.value_ == b; }

 private:
  static constexpr BYTE Part(int v) { return static_cast<BYTE>(std::clamp(v, 0, 255)); }
  static constexpr COLORREF kFlagMask = 0xFF000000;
  static constexpr COLORREF kSysColorFlag = 0x80000000;
  static constexpr COLORREF kNone = 0xFF000000;
  static constexpr COLORREF kTransparent = 0xFE000000;
  COLORREF value_;
};

inline constexpr TColor TColor::Black{0, 0, 0};
inline constexpr TColor TColor::LtGray{192, 192, 192};
inline constexpr TColor TColor::Gray{128, 128, 128};
inline constexpr TColor TColor::LtRed{255, 0, 0};
inline constexpr TColor TColor::LtGreen{0, 255, 0};
inline constexpr TColor TColor::LtYellow{255, 255, 0};
inline constexpr TColor TColor::LtBlue{0, 0, 255};
inline constexpr TColor TColor::LtMagenta{255, 0, 255};
inline constexpr TColor TColor::LtCyan{0, 255, 255};
inline constexpr TColor TColor::White{255, 255, 255};
inline constexpr TColor TColor::None{TColor::kNone};
inline constexpr TColor TColor::Transparent{TColor::kTransparent};

inline constexpr TColor TColor::SysScrollbar = TColor::FromSysColor(COLOR_SCROLLBAR);
inline constexpr TColor TColor::SysDesktop = TColor::FromSysColor(COLOR_DESKTOP);
inline constexpr TColor TColor::SysActiveCaption = TColor::FromSysColor(COLOR_ACTIVECAPTION);
inline constexpr TColor TColor::SysInactiveCaption = TColor::FromSysColor(COLOR_INACTIVECAPTION);
inline constexpr TColor TColor::SysMenu = TColor::FromSysColor(COLOR_MENU);
inline constexpr TColor TColor::SysWindow = TColor::FromSysColor(COLOR_WINDOW);
inline constexpr TColor TColor::SysWindowFrame = TColor::FromSysColor(COLOR_WINDOWFRAME);
inline constexpr TColor TColor::SysMenuText = TColor::FromSysColor(COLOR_MENUTEXT);
inline constexpr TColor TColor::SysWindowText = TColor::FromSysColor(COLOR_WINDOWTEXT);
inline constexpr TColor TColor::SysCaptionText = TColor::FromSysColor(COLOR_CAPTIONTEXT);
inline constexpr TColor TColor::SysActiveBorder = TColor::FromSysColor(COLOR_ACTIVEBORDER);
inline constexpr TColor TColor::SysInactiveBorder = TColor::FromSysColor(COLOR_INACTIVEBORDER);
inline constexpr TColor TColor::SysAppWorkspace = TColor::FromSysColor(COLOR_APPWORKSPACE);
inline constexpr TColor TColor::SysHighlight = TColor::FromSysColor(COLOR_HIGHLIGHT);
inline constexpr TColor TColor::SysHighlightText = TColor::FromSysColor(COLOR_HIGHLIGHTTEXT);
inline constexpr TColor TColor::Sys3dFace = TColor::FromSysColor(COLOR_3DFACE);
inline constexpr TColor TColor::Sys3dShadow = TColor::FromSysColor(COLOR_3DSHADOW);
inline constexpr TColor TColor::SysGrayText = TColor::FromSysColor(COLOR_GRAYTEXT);
inline constexpr TColor TColor::SysBtnText = TColor::FromSysColor(COLOR_BTNTEXT);
inline constexpr TColor TColor::SysInactiveCaptionText =
    TColor::FromSysColor(COLOR_INACTIVECAPTIONTEXT);
inline constexpr TColor TColor::Sys3dHilight = TColor::FromSysColor(COLOR_3DHILIGHT);
inline constexpr TColor TColor::Sys3dDkShadow = TColor::FromSysColor(COLOR_3DDKSHADOW);
inline constexpr TColor TColor::Sys3dLight = TColor::FromSysColor(COLOR_3DLIGHT);
inline constexpr TColor TColor::SysInfoText = TColor::FromSysColor(COLOR_INFOTEXT);
inline constexpr TColor TColor::SysInfoBk = TColor::FromSysColor(COLOR_INFOBK);
inline constexpr TColor TColor::SysHotLight = TColor::FromSysColor(COLOR_HOTLIGHT);
inline constexpr TColor TColor::SysGradientActiveCaption =
    TColor::FromSysColor(COLOR_GRADIENTACTIVECAPTION);
inline constexpr TColor TColor::SysGradientInactiveCaption =
    TColor::FromSysColor(COLOR_GRADIENTINACTIVECAPTION);
inline constexpr TColor TColor::SysMenuHilight = TColor::FromSysColor(COLOR_MENUHILIGHT);
inline constexpr TColor TColor::SysMenuBar = TColor::FromSysColor(COLOR_MENUBAR);
inline constexpr TColor TColor::SysBtnFace = TColor::FromSysColor(COLOR_BTNFACE);
inline constexpr TColor TColor::SysBtnShadow = TColor::FromSysColor(COLOR_BTNSHADOW);
inline constexpr TColor TColor::SysBtnHighlight = TColor::FromSysColor(COLOR_BTNHIGHLIGHT);

// TResId: a resource's name, either a number or a text. The text is copied, so a TResId made
// from a temporary string stays valid; the pointer it answers lives as long as the TResId.
class TResId {
 public:
  TResId() = default;
  TResId(int id) : id_(id) {}  // NOLINT: an id is a name
  // A pointer made with MAKEINTRESOURCEW stands for its number; null for id 0.
  TResId(LPCWSTR name) {  // NOLINT: a text is a name
    if (IS_INTRESOURCE(name)) {
      id_ = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    } else {
      isString_ = true;
      name_ = name;
    }
  }
  TResId(const std::u16string& name) : isString_(true), name_(name) {}  // NOLINT

  bool IsString() const { return isString_; }
  // GetInt(): the number; 0 for a text.
  int GetInt() const { return isString_ ? 0 : id_; }
  // GetString(): the text; empty for a number.
  const std::u16string& GetString() const { return name_; }
  // The name as the resource functions take it: MAKEINTRESOURCEW(id) or the text.
  operator LPCWSTR() const {  // NOLINT: passed wherever a resource name is
    return isString_ ? name_.c_str() : MAKEINTRESOURCEW(static_cast<uintptr_t>(id_));
  }

  friend bool operator==(const TResId& a, const TResId& b) {
    return a.isString_ == b.isString_ && (a.isString_ ? a.name_ == b.name_ : a.id_ == b.id_);
  }

 private:
  int id_ = 0;
  bool isString_ = false;
  std::u16string name_;
};
