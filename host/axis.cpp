/*
 * Keeps the settings of one axis and turns them into tick positions, a pixel transform, a margin
 * and a drawing. Setters check their input before they store it. Those that change what the ticks
 * depend on (units, interval, rectangle, flags 1) also drop the cached plan, which TicksFor()
 * builds again when it is next needed. Drawing places the ticks anew for its device and leaves
 * that plan behind, so the grid spacing and tick queries that follow agree with what was drawn.
 * Allocation failures are caught in the interface methods and become E_OUTOFMEMORY.
 */
#include "host/axis.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "host/strings/host_string.h"
#include "platform/gdi/gdi.h"

namespace Kymora {
namespace {

constexpr int kScreenDpi = 96;
constexpr int kFontPoints = 8;
constexpr LPCWSTR kFontFace = u"MS Shell Dlg 2";
constexpr COLORREF kAxisColour = 0x00000000;

// The comparison also rejects NaN, and the last test rejects a width that overflows: 1e308 and
// -1e308 are both finite, but their difference is not. PixelTransform() divides by this width, so
// it has to be finite and above 0.
bool FiniteInterval(double max, double min) {
  return std::isfinite(max) && std::isfinite(min) && min < max && std::isfinite(max - min);
}

// A null DC, or a device that reports no resolution, counts as 96 dpi, so that the sizes derived
// from the result never become 0.
int DpiOf(HDC dc) {
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : kScreenDpi;
}

int ScreenDpi() {
  // An information context is enough for reading device data and measuring text; nothing can be
  // drawn on it.
  HDC screen = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
  const int dpi = DpiOf(screen);
  if (screen) DeleteDC(screen);
  return dpi;
}

// The length an axis without a layout is measured at, in screen pixels.
constexpr int kUnlaidAxisLength = 300;
// The label a vertical screen axis always has room for.
constexpr char16_t kScreenLabelRoom[] = u"00000";

AxisMetrics MetricsAt(int dpi) {
  AxisMetrics metrics;
  metrics.dpi = dpi;
  // The sizes are given for 96 dpi and scaled: a tick of 4 pixels becomes 8 at 192 dpi and 25 at
  // 600. The lower limit of 1 keeps ticks and gaps from vanishing at very low resolutions. The
  // text height stays 0 until the caller has measured it with the font selected.
  metrics.tickLength = std::max(1, MulDiv(4, dpi, kScreenDpi));
  metrics.gap = std::max(1, MulDiv(2, dpi, kScreenDpi));
  metrics.labelGap = std::max(1, MulDiv(6, dpi, kScreenDpi));
  return metrics;
}

// The axis font for a resolution, selected into one or two DCs for a scope; the DCs get their
// previous fonts back and the font is deleted at the end.
class AxisFont {
 public:
  // The negative height asks for a character height, not a cell height: 8 points at 96 dpi give
  // MulDiv(8, 96, 72) = 11 pixels. The escapement is in tenths of a degree.
  AxisFont(int dpi, int escapement, HDC first, HDC second = nullptr)
      : font_(CreateFontW(-MulDiv(kFontPoints, dpi, 72), 0, escapement, escapement, FW_NORMAL, 0, 0,
                          0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, kFontFace)) {
    Select(first, 0);
    // Selecting twice into one DC would record this font itself as the previous one, and the
    // destructor would then put back the font it is about to delete.
    if (second != first) Select(second, 1);
  }
  ~AxisFont() {
    // The old fonts go back first because GDI does not delete a font that is still selected into a
    // DC. Slots that were never filled are skipped.
    for (int i = 1; i >= 0; --i) {
      if (dcs_[i] && previous_[i]) SelectObject(dcs_[i], previous_[i]);
    }
    if (font_) DeleteObject(font_);
  }
  AxisFont(const AxisFont&) = delete;
  AxisFont& operator=(const AxisFont&) = delete;

 private:
  void Select(HDC dc, int i) {
    if (!dc || !font_) return;
    dcs_[i] = dc;
    previous_[i] = SelectObject(dc, font_);
  }

  HFONT font_;
  HDC dcs_[2] = {nullptr, nullptr};
  HGDIOBJ previous_[2] = {nullptr, nullptr};
};

int TextHeightOf(HDC dc) {
  TEXTMETRICW metrics{};
  return GetTextMetricsW(dc, &metrics) ? metrics.tmHeight : 0;
}

SIZE TextSizeOf(HDC dc, const std::u16string& text) {
  SIZE size{0, 0};
  if (!text.empty()) GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

void TextAt(HDC dc, int x, int y, const std::u16string& text) {
  if (!text.empty()) TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// The pixel of a tick: the rectangle's edge plus the tick's offset, as IAxisTicks hands it
// out and the graticule adds it.
int PixelAt(int origin, int offset) {
  return PixelFromPosition(static_cast<double>(origin) + offset);
}

}  // namespace

IAxis* HostAxis::Make(int32_t creationArgument, int32_t style) {
  return Create(creationArgument, style);
}

HostAxis::~HostAxis() {
  for (IDragScaleObserver* observer : observers_) observer->Release();
}

HRESULT HostAxis::SetUnits(const AxisTransform* transform, IQMKString* text) {
  // A null transform or a null text leaves that part as it is. The scale must not be 0 because
  // PixelTransform() and TicksFor() divide by it.
  if (transform && (!std::isfinite(transform->scale) || transform->scale == 0.0 ||
                    !std::isfinite(transform->offset)))
    return E_INVALIDARG;
  try {
    // Taken before the transform is stored, because this is the step that can run out of memory; a
    // failure leaves both parts unchanged.
    if (text) units_ = TextOf(text);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (transform) unitTransform_ = *transform;
  Invalidate();
  return S_OK;
}

HRESULT HostAxis::GetUnits(AxisTransform* transform, IQMKString** text) {
  if (!transform) return E_POINTER;
  // The text is optional. It is made before the transform is written, so a failed call leaves the
  // caller's transform untouched.
  if (text) {
    try {
      *text = MakeString(units_);
    } catch (const std::bad_alloc&) {
      *text = nullptr;
      return E_OUTOFMEMORY;
    }
  }
  *transform = unitTransform_;
  return S_OK;
}

// The pair comes with the maximum first, as in GetInterval() and SetAutoScaleExtent().
HRESULT HostAxis::SetInterval(const double maxMin[2]) {
  if (!maxMin) return E_POINTER;
  if (!FiniteInterval(maxMin[0], maxMin[1])) return E_INVALIDARG;
  max_ = maxMin[0];
  min_ = maxMin[1];
  Invalidate();
  return S_OK;
}

HRESULT HostAxis::GetInterval(double maxMin[2]) {
  if (!maxMin) return E_POINTER;
  maxMin[0] = max_;
  maxMin[1] = min_;
  return S_OK;
}

HRESULT HostAxis::SetRect(const RECT* rect) {
  if (!rect) return E_POINTER;
  // An empty rectangle is accepted; Length() is then 0, a case that MeasureMargin() handles for
  // vertical axes.
  if (rect->right < rect->left || rect->bottom < rect->top) return E_INVALIDARG;
  rect_ = *rect;
  Invalidate();
  return S_OK;
}

int HostAxis::Length() const {
  // Subtracted in 64 bits, since the difference of two 32-bit edges can overflow.
  const int64_t length =
      IsHorizontal() ? int64_t{rect_.right} - rect_.left : int64_t{rect_.bottom} - rect_.top;
  return static_cast<int>(std::clamp<int64_t>(length, 0, INT32_MAX));
}

// The result is applied as (data + offset) * scale. With s = 1000, o = 0, the interval [0, 500]
// and 250 pixels, perUnit is 0.5. A horizontal axis then gets {500, 0}, so data 0.1 (display 100)
// lands on pixel 50. A vertical one gets {-500, -0.5}, so the same value lands on pixel 200 from
// the top.
AxisTransform HostAxis::PixelTransform() const {
  const double s = unitTransform_.scale;
  const double o = unitTransform_.offset;
  const double perUnit = Length() / (max_ - min_);
  if (IsHorizontal()) return AxisTransform{s * perUnit, o - min_ / s};
  return AxisTransform{-s * perUnit, o - max_ / s};
}

HRESULT HostAxis::GetPixelTransform(void*, AxisTransform* inOut) {
  if (!inOut) return E_POINTER;
  *inOut = PixelTransform();
  return S_OK;
}

const TickPlan& HostAxis::TicksFor(HDC dc, const AxisMetrics& metrics) {
  // The cache compares the resolution only, not the DC or the text height. A caller that moves to
  // another device of the same resolution has to call Invalidate() first. The returned reference
  // holds until the plan is dropped or replaced.
  if (plan_ && planDpi_ == metrics.dpi) return *plan_;
  TickRequest request;
  request.min = min_;
  request.max = max_;
  request.length = Length();
  request.wholeNumbers = (flags1_ & kAxisFlags1WholeNumbers) != 0;
  const AxisTransform pixel = PixelTransform();
  const AxisTransform unit = unitTransform_;
  // A display value's data value, then its pixel under the pixel transform.
  request.positionOf = [pixel, unit](double display) {
    return (display / unit.scale - unit.offset + pixel.offset) * pixel.scale;
  };
  const int textHeight = metrics.textHeight;
  // Labels along x compete for width, which has to be measured on dc with the axis font already
  // selected. Labels along y compete for height, which is the same for each of them.
  if (IsHorizontal()) {
    request.extentOf = [dc](std::u16string_view label) {
      return static_cast<int>(TextSizeOf(dc, std::u16string(label)).cx);
    };
  } else {
    request.extentOf = [textHeight](std::u16string_view) { return textHeight; };
  }
  request.labelGap = metrics.labelGap;
  plan_ = PickTicks(request);
  planDpi_ = metrics.dpi;
  return *plan_;
}

const TickPlan& HostAxis::Ticks() {
  // A plan that exists is returned whatever resolution it was made for, so after Draw() these are
  // the ticks of the device drawn on. Only without one are ticks placed for the screen.
  if (plan_) return *plan_;
  const int dpi = ScreenDpi();
  HDC screen = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
  AxisMetrics metrics = MetricsAt(dpi);
  {
    // The inner scope puts the DC's old font back before the DC itself is deleted below.
    AxisFont font(dpi, 0, screen);
    metrics.textHeight = screen ? TextHeightOf(screen) : 0;
    TicksFor(screen, metrics);
  }
  if (screen) DeleteDC(screen);
  return *plan_;
}

std::u16string HostAxis::Caption() const {
  if (title_.empty()) return units_;
  if (units_.empty()) return title_;
  return title_ + u" (" + units_ + u")";
}

// Adds up the same distances that DrawTo() uses, so the two have to change together. For a
// horizontal axis at 96 dpi with a text height of 13 and a caption, this is 4 + 2 + 13 + 2 + 15 =
// 36 pixels, where 15 is the caption's height and its gap. A vertical axis has its widest label in
// place of the first 13.
HRESULT HostAxis::MeasureMargin(int32_t mode, HDC dc, int32_t, int32_t* out) {
  if (!out) return E_POINTER;
  if (mode != kAxisMarginPrint && mode != kAxisMarginScreen) return E_INVALIDARG;
  if (mode == kAxisMarginPrint && !dc) return E_INVALIDARG;
  HDC screen = nullptr;
  if (!dc) {
    screen = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (!screen) return E_FAIL;
    dc = screen;
  }
  // In screen mode the resolution is the screen's even when the caller passes a DC; that DC then
  // serves only to measure text.
  const int dpi = mode == kAxisMarginPrint ? DpiOf(dc) : ScreenDpi();
  AxisMetrics metrics = MetricsAt(dpi);
  int64_t margin = 0;
  try {
    AxisFont font(dpi, 0, dc);
    metrics.textHeight = TextHeightOf(dc);
    const int titleSpace = Caption().empty() ? 0 : metrics.textHeight + metrics.gap;
    if (IsHorizontal()) {
      margin =
          int64_t{metrics.tickLength} + metrics.gap + metrics.textHeight + metrics.gap + titleSpace;
    } else {
      // The labels' widths depend on the ticks, placed here for this resolution. An axis
      // measured before its first layout has no length, where no tick fits: its labels are
      // those of a usual height, so that the first layout leaves room for them.
      const RECT laidOut = rect_;
      // Length() of a vertical axis is its height, so moving the bottom edge is enough to give it
      // one: 300 pixels at 96 dpi, 1875 at 600.
      if (Length() == 0) rect_.bottom = rect_.top + MulDiv(kUnlaidAxisLength, dpi, kScreenDpi);
      // Plans are dropped on both sides of the measurement: here so that labels are measured with
      // this DC's font, and below so that ticks placed for the assumed height are not used for the
      // real rectangle.
      Invalidate();
      int widest = 0;
      for (const AxisTickMark& mark : TicksFor(dc, metrics).marks)
        widest = std::max<int>(widest, TextSizeOf(dc, mark.label).cx);
      rect_ = laidOut;
      Invalidate();
      // On screen the range follows the data after this measure (a histogram's counts grow
      // from 0..1): room for labels of five characters, such as "-0.25" or "12000".
      if (mode == kAxisMarginScreen)
        widest = std::max<int>(widest, TextSizeOf(dc, std::u16string(kScreenLabelRoom)).cx);
      margin = int64_t{metrics.tickLength} + metrics.gap + widest + metrics.gap + titleSpace;
    }
  } catch (const std::bad_alloc&) {
    if (screen) DeleteDC(screen);
    return E_OUTOFMEMORY;
  }
  if (screen) DeleteDC(screen);
  *out = static_cast<int32_t>(std::min<int64_t>(margin, INT32_MAX));
  return S_OK;
}

// The grid starts at the last tick and steps back towards the edge: ticks at 0, 50, 100 and 150
// give first 150 and step -50. A single tick at 80 gives step -81, so the next line would fall at
// -1, outside the rectangle.
HRESULT HostAxis::GetGridSpacing(void*, double* first, double* step) {
  if (!first || !step) return E_POINTER;
  *first = 0.0;
  *step = 0.0;
  try {
    const TickPlan& plan = Ticks();
    if (plan.marks.size() >= 2) {
      *first = plan.marks.back().position;
      *step = -plan.spacing;
    } else if (plan.marks.size() == 1) {
      // One tick: a step longer than its offset draws just that line.
      *first = plan.marks.back().position;
      *step = -(std::fabs(*first) + 1.0);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// The ticks do not depend on the title, so the plan is kept.
HRESULT HostAxis::SetTitle(IQMKString* title) {
  try {
    title_ = TextOf(title);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT HostAxis::SetOption(VARIANT_BOOL option) {
  option_ = option != VARIANT_FALSE;
  return S_OK;
}

HRESULT HostAxis::Draw(HDC dc, HDC attributeDc, int32_t) {
  if (!dc) return E_INVALIDARG;
  // Text is measured on the attribute DC when there is one, and drawn on dc.
  HDC measure = attributeDc ? attributeDc : dc;
  const int savedDc = SaveDC(dc);
  if (savedDc == 0) return E_FAIL;
  const int savedMeasure = measure != dc ? SaveDC(measure) : 0;
  // Width 0 gives a line one pixel wide whatever the DC's mapping.
  HPEN pen = CreatePen(PS_SOLID, 0, kAxisColour);
  HRESULT result = S_OK;
  try {
    AxisMetrics metrics = MetricsAt(DpiOf(measure));
    AxisFont font(metrics.dpi, 0, dc, measure);
    metrics.textHeight = TextHeightOf(measure);
    if (pen) SelectObject(dc, pen);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kAxisColour);
    // Placed again on the DC drawn on: another device measures its labels differently. The
    // graticule drawn next reads these ticks.
    Invalidate();
    DrawTo(dc, measure, metrics);
  } catch (const std::bad_alloc&) {
    result = E_OUTOFMEMORY;
  }
  // Restoring the DC also takes the pen out of it, which has to happen before the pen can be
  // deleted.
  RestoreDC(dc, savedDc);
  if (savedMeasure) RestoreDC(measure, savedMeasure);
  if (pen) DeleteObject(pen);
  return result;
}

// The font must already be selected into both DCs and metrics.textHeight measured. The axis line
// runs along the side next to the plot: the top edge of a horizontal axis, the right edge of a
// vertical one.
void HostAxis::DrawTo(HDC dc, HDC measure, const AxisMetrics& metrics) {
  const TickPlan& plan = TicksFor(measure, metrics);
  const bool labelsInside = (flags2_ & kAxisFlags2LabelsInside) != 0;
  const RECT r = rect_;
  const std::u16string caption = Caption();
  if (IsHorizontal()) {
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right, r.top);
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    const int labelTop = r.top + metrics.tickLength + metrics.gap;
    for (const AxisTickMark& mark : plan.marks) {
      const int x = PixelAt(r.left, mark.offset);
      MoveToEx(dc, x, r.top, nullptr);
      LineTo(dc, x, r.top + metrics.tickLength);
      const int width = TextSizeOf(measure, mark.label).cx;
      // The halves are split so that they add up to the full width: a label 31 pixels wide reaches
      // 15 to the left and 16 to the right. At x = 10 with the left edge at 0 it would start at -5
      // and is left out, after its tick has been drawn.
      if (labelsInside &&
          (int64_t{x} - width / 2 < r.left || int64_t{x} + (width + 1) / 2 > r.right))
        continue;
      TextAt(dc, x, labelTop, mark.label);
    }
    TextAt(dc, static_cast<int>((int64_t{r.left} + r.right) / 2),
           labelTop + metrics.textHeight + metrics.gap, caption);
    return;
  }
  // The right edge of a RECT is exclusive, so the last column inside it is one less.
  const int lineX = r.right - 1;
  MoveToEx(dc, lineX, r.top, nullptr);
  LineTo(dc, lineX, r.bottom);
  SetTextAlign(dc, TA_RIGHT | TA_TOP);
  const int labelRight = lineX - metrics.tickLength - metrics.gap;
  for (const AxisTickMark& mark : plan.marks) {
    const int y = PixelAt(r.top, mark.offset);
    MoveToEx(dc, lineX - metrics.tickLength, y, nullptr);
    LineTo(dc, lineX, y);
    // Centres the label on its tick, because TA_TOP makes y the upper edge of the text.
    const int top = y - metrics.textHeight / 2;
    if (labelsInside && (top < r.top || int64_t{top} + metrics.textHeight > r.bottom)) continue;
    TextAt(dc, labelRight, top, mark.label);
  }
  if (!caption.empty()) {
    // The title reads upwards along the axis' left edge.
    AxisFont rotated(metrics.dpi, 900, dc);
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    TextAt(dc, r.left + metrics.gap, static_cast<int>((int64_t{r.top} + r.bottom) / 2), caption);
  }
}

HRESULT HostAxis::SetAutoScaleExtent(const double maxMin[2]) {
  if (!maxMin) return E_POINTER;
  if (!FiniteInterval(maxMin[0], maxMin[1])) return E_INVALIDARG;
  extentMax_ = maxMin[0];
  extentMin_ = maxMin[1];
  return S_OK;
}

HRESULT AddDragScaleObserver(std::vector<IDragScaleObserver*>& observers,
                             IDragScaleObserver* observer) {
  if (!observer) return E_POINTER;
  try {
    // Added to the list before the reference is taken, so a failed allocation leaves no reference
    // behind. An observer added twice is listed twice, holds two references and needs two
    // removals.
    observers.push_back(observer);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  observer->AddRef();
  return S_OK;
}

HRESULT RemoveDragScaleObserver(std::vector<IDragScaleObserver*>& observers,
                                IDragScaleObserver* observer) {
  const auto found = std::find(observers.begin(), observers.end(), observer);
  if (found == observers.end()) return S_FALSE;
  // Taken off the list before its reference is given up, since Release() may destroy the observer.
  observers.erase(found);
  observer->Release();
  return S_OK;
}

HRESULT HostAxis::AddObserver(IDragScaleObserver* observer) {
  return AddDragScaleObserver(observers_, observer);
}

HRESULT HostAxis::RemoveObserver(IDragScaleObserver* observer) {
  return RemoveDragScaleObserver(observers_, observer);
}

HRESULT HostAxis::SetBounds(double max, double min) {
  // Bounds may reach ±DBL_MAX: their width need not be finite.
  if (!std::isfinite(max) || !std::isfinite(min) || !(min < max)) return E_INVALIDARG;
  boundsMax_ = max;
  boundsMin_ = min;
  return S_OK;
}

HRESULT HostAxis::SetMinSpan(double span, double second) {
  if (!std::isfinite(span) || span < 0.0 || !std::isfinite(second)) return E_INVALIDARG;
  minSpan_ = span;
  minSpanSecond_ = second;
  return S_OK;
}

HRESULT HostAxis::SetFlags1(int32_t flags) {
  flags1_ = flags;
  // TicksFor() reads the whole-number bit, so the ticks have to be placed again. The flags 2 are
  // read only while drawing and need no such step.
  Invalidate();
  return S_OK;
}

HRESULT HostAxis::GetFlags1(int32_t* out) {
  if (!out) return E_POINTER;
  *out = flags1_;
  return S_OK;
}

HRESULT HostAxis::GetFlags2(int32_t* out) {
  if (!out) return E_POINTER;
  *out = flags2_;
  return S_OK;
}

HRESULT HostAxis::SetFlags2(int32_t flags) {
  flags2_ = flags & ~kAxisFlags2DrawnByDrawer;
  return S_OK;
}

HRESULT HostAxis::Clone(int32_t, IAxis** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    // The settings are copied member by member, past the setters and their checks, so a new
    // setting has to be added here as well. The tick plan is not copied; the clone places its own
    // when first asked.
    IAxis* copy = Make(creationArgument_, style_);
    auto* axis = static_cast<HostAxis*>(copy);
    axis->min_ = min_;
    axis->max_ = max_;
    axis->boundsMin_ = boundsMin_;
    axis->boundsMax_ = boundsMax_;
    axis->extentMin_ = extentMin_;
    axis->extentMax_ = extentMax_;
    axis->minSpan_ = minSpan_;
    axis->minSpanSecond_ = minSpanSecond_;
    axis->flags1_ = flags1_;
    axis->flags2_ = flags2_;
    axis->option_ = option_;
    axis->title_ = title_;
    axis->units_ = units_;
    axis->unitTransform_ = unitTransform_;
    axis->rect_ = rect_;
    *out = copy;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT HostAxis::GetTickCount(int32_t* out) {
  if (!out) return E_POINTER;
  try {
    *out = static_cast<int32_t>(Ticks().marks.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Writes at most capacity entries and reports how many it wrote, which may be fewer than
// GetTickCount() answers. A capacity of 0 is valid with null entries and gives a count of 0.
HRESULT HostAxis::GetTicks(int32_t capacity, AxisTickEntry* entries, int32_t* count) {
  if (!count) return E_POINTER;
  *count = 0;
  if (capacity < 0) return E_INVALIDARG;
  if (capacity > 0 && !entries) return E_POINTER;
  try {
    const std::vector<AxisTickMark>& marks = Ticks().marks;
    const size_t n = std::min(marks.size(), static_cast<size_t>(capacity));
    for (size_t i = 0; i < n; ++i) entries[i] = AxisTickEntry{marks[i].offset, 0};
    *count = static_cast<int32_t>(n);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT HostAxis::GetRect(RECT* out) {
  if (!out) return E_POINTER;
  *out = rect_;
  return S_OK;
}

}  // namespace Kymora
