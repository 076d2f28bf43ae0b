/*
 * Exercises the plain axis through its IAxis interface, then the factory that makes axes: ticks,
 * pixel transforms, refused arguments, copies, margins, drawing and texts. AxisOver prepares an
 * axis from units, interval and rectangle, which together decide its ticks and its pixel
 * transform. The interval is in shown units, where shown = (data + offset) * scale, while the
 * pixel transform starts from data, so the tests convert back before comparing pixels. Drawing is
 * checked on a recording DC, which keeps the calls, and on an image DC, which has real pixels.
 */
#include "host/axis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/qmk_string.h"
#include "host/axis_factory.h"
#include "host/framework/zeb_registry.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/gdi/print_dc.h"

namespace {

using Kymora::HostAxis;

ComPtr<IAxis> MakeAxis(int32_t style) {
  return ComPtr<IAxis>::Adopt(HostAxis::Make(kFreeStandingAxis, style));
}
// The cast is not checked: it holds for axes from HostAxis::Make, from Clone and from the
// factory's CreateAxis, and gives the tests the getters that IAxis lacks.
HostAxis* Host(const ComPtr<IAxis>& axis) { return static_cast<HostAxis*>(axis.Get()); }

// Takes minimum and maximum in reading order and swaps them, as the interface wants the maximum
// first. It checks nothing, so bad intervals reach the axis and are refused there.
HRESULT SetInterval(IAxis* axis, double min, double max) {
  const double maxMin[2] = {max, min};
  return axis->SetInterval(maxMin);
}

// An axis of a style with an interval, a rectangle and a unit transform.
ComPtr<IAxis> AxisOver(int32_t style, double min, double max, const RECT& rect,
                       AxisTransform unit = {}) {
  // The interval counts in the units set here: with the scale 1000, the interval [-1, 3] covers
  // the data from -0.001 to 0.003.
  ComPtr<IAxis> axis = MakeAxis(style);
  EXPECT_EQ(axis->SetUnits(&unit, nullptr), S_OK);
  EXPECT_EQ(SetInterval(axis.Get(), min, max), S_OK);
  EXPECT_EQ(axis->SetRect(&rect), S_OK);
  return axis;
}

AxisTransform PixelTransformOf(IAxis* axis) {
  AxisTransform transform;
  EXPECT_EQ(axis->GetPixelTransform(nullptr, &transform), S_OK);
  return transform;
}

// Asks for the number of ticks first, then fetches them into a buffer of that size and trims it to
// what was delivered. An axis without length gives an empty list, and the fetch with a count of 0
// still has to succeed.
std::vector<AxisTickEntry> TicksOf(IAxis* axis) {
  ComPtr<IAxisTicks> ticks = ComPtr<IAxis>(axis).As<IAxisTicks>();
  int32_t count = 0;
  EXPECT_EQ(ticks->GetTickCount(&count), S_OK);
  std::vector<AxisTickEntry> entries(static_cast<size_t>(count));
  int32_t got = 0;
  EXPECT_EQ(ticks->GetTicks(count, entries.data(), &got), S_OK);
  entries.resize(static_cast<size_t>(got));
  return entries;
}

// The position is the one passed to TextOutW. Which point of the text it marks depends on the
// alignment: the label test takes it as the middle on an x axis and as the top on a y axis.
struct DrawnText {
  int x;
  int y;
  std::u16string text;
};

// The texts a recording DC was given, in order.
std::vector<DrawnText> DrawnTexts(HDC dc) {
  std::vector<DrawnText> texts;
  // Other text calls are not collected; a label drawn by any call but TextOutW would be missing
  // from the count.
  for (const platform::GdiRecord& record : platform::RecordingOf(dc)->records) {
    if (record.call == platform::GdiCall::kTextOutW)
      texts.push_back({record.args[0], record.args[1], record.text});
  }
  return texts;
}

// The recording DC's fixed metrics for the axis font (8 points at 96 dpi: 11 pixels high).
constexpr int kTextHeight = 11;
// Integer division: 11 / 2 gives 5 pixels a character.
constexpr int kCharWidth = kTextHeight / 2;

const RECT kXRect{60, 300, 560, 360};
const RECT kYRect{0, 0, 60, 300};

// Each case runs on an x axis 500 pixels long and a y axis 300 pixels long. The plan of ticks, the
// entries given out through IAxisTicks and the texts drawn on the DC have to agree with one
// another.
TEST(HostAxis, TicksAreOneTwoFiveMultiplesAtTheTransformsPixelsWithLabelsApart) {
  struct Case {
    const char* name;
    double min;
    double max;
    AxisTransform unit;
  };
  const Case kCases[] = {
      {"tiny", 1e-12, 3e-12, {}},
      {"huge", -1e300, 1e300, {}},
      {"negative", -750, -720, {}},
      {"zero-crossing", -0.37, 1.2, {}},
      {"narrow around one", 1.0, 1.0 + 1e-9, {}},
      {"seconds shown as milliseconds", -1, 3, {1000.0, 0.0}},
      {"a unit offset", 10, 20, {1e-3, 5.0}},
  };
  for (const Case& c : kCases) {
    for (int32_t style : {kDomainAxisStyle, kRangeAxisStyle}) {
      SCOPED_TRACE(std::string(c.name) + (style == kDomainAxisStyle ? " x" : " y"));
      const bool horizontal = style == kDomainAxisStyle;
      ComPtr<IAxis> axis = AxisOver(style, c.min, c.max, horizontal ? kXRect : kYRect, c.unit);
      HDC dc = platform::CreateRecordingDC(800, 600);
      ASSERT_EQ(axis->Draw(dc, nullptr, kAxisDrawAll), S_OK);
      const Kymora::TickPlan& plan = Host(axis)->Ticks();
      ASSERT_GE(plan.marks.size(), 2u);
      // Dividing by the power of ten below the step leaves its leading digit: for 0.2 the
      // logarithm is about -0.7, its floor -1, and 0.2 / 0.1 = 2. The tolerance is there because
      // pow and the division round.
      const double mantissa = plan.step / std::pow(10.0, std::floor(std::log10(plan.step)));
      EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                  std::fabs(mantissa - 5) < 1e-9)
          << plan.step;
      const AxisTransform pixel = PixelTransformOf(axis.Get());
      const std::vector<AxisTickEntry> entries = TicksOf(axis.Get());
      ASSERT_EQ(entries.size(), plan.marks.size());
      for (size_t i = 0; i < plan.marks.size(); ++i) {
        const double v = plan.marks[i].value;
        EXPECT_NEAR(v / plan.step, std::round(v / plan.step), 1e-6) << v;
        // A tick at an end of the interval is a multiple of the step and may round to just outside
        // it, so a millionth of a step is allowed.
        EXPECT_GE(v, c.min - plan.step * 1e-6);
        EXPECT_LE(v, c.max + plan.step * 1e-6);
        // Undoes the unit transform. With the scale 0.001 and the offset 5, the tick 10 stands for
        // the data value 10 / 0.001 - 5 = 9995.
        const double data = v / c.unit.scale - c.unit.offset;
        // With the origin 0 the pixel is counted from the rectangle's edge, as the entries are.
        // They are whole pixels, hence the tolerance of one.
        EXPECT_NEAR(entries[i].offset, AxisPixel(pixel, data, 0), 1.0) << v;
        // Ticks are ordered by pixel, not by value. On a y axis the maximum is at the top, so
        // there the marks run from the highest value down.
        if (i > 0) {
          EXPECT_GT(entries[i].offset, entries[i - 1].offset);
        }
      }
      // Every tick has its label, and neighbouring labels do not overlap.
      std::vector<DrawnText> labels = DrawnTexts(dc);
      const std::u16string caption = Host(axis)->Caption();
      // The caption is drawn as text like the labels. Once it is taken out, exactly one text per
      // tick must remain.
      std::erase_if(labels, [&](const DrawnText& t) { return t.text == caption; });
      ASSERT_EQ(labels.size(), plan.marks.size());
      // Sorted by position, so the checks below compare true neighbours whatever the order of
      // drawing.
      std::sort(labels.begin(), labels.end(), [&](const DrawnText& a, const DrawnText& b) {
        return horizontal ? a.x < b.x : a.y < b.y;
      });
      for (size_t i = 1; i < labels.size(); ++i) {
        // Neighbours must read differently: on the interval that is 1e-9 wide, too few digits
        // would make every label "1".
        EXPECT_NE(labels[i].text, labels[i - 1].text);
        if (horizontal) {
          // An x label reaches half its width to either side, plus a pixel for rounding. Four
          // characters take 4 * 5 / 2 + 1 = 11 pixels each way, so two such labels must be at
          // least 22 pixels apart.
          const int rightOfPrevious =
              labels[i - 1].x + static_cast<int>(labels[i - 1].text.size()) * kCharWidth / 2 + 1;
          const int leftOfThis =
              labels[i].x - static_cast<int>(labels[i].text.size()) * kCharWidth / 2 - 1;
          EXPECT_LE(rightOfPrevious, leftOfThis) << platform::RecordingOf(dc)->Text();
        } else {
          EXPECT_LE(labels[i - 1].y + kTextHeight, labels[i].y);
        }
      }
      DeleteDC(dc);
    }
  }
}

// The fixed seed gives the same rectangles and intervals on every run, so a failure can be
// repeated.
TEST(HostAxis, PixelTransformsMapTheIntervalOntoTheRectangle) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int checked = 0;
  for (int round = 0; round < 300; ++round) {
    // Edges start anywhere from -500 to 499, and each side is 1 to 3000 pixels long, so no
    // rectangle is empty and many lie at negative coordinates.
    const int left = static_cast<int>(unit(random) * 1000) - 500;
    const int top = static_cast<int>(unit(random) * 1000) - 500;
    const RECT rect{left, top, left + 1 + static_cast<int>(unit(random) * 3000),
                    top + 1 + static_cast<int>(unit(random) * 3000)};
    // The exponent runs from -6 to 6. Span and minimum share this magnitude, with the minimum at
    // most 1000 and the span at least 0.5 times it, so the interval never becomes too narrow for
    // its own values.
    const double magnitude = std::pow(10.0, std::floor(unit(random) * 13) - 6);
    const double span = (0.5 + unit(random) * 500) * magnitude;
    const double min = (unit(random) * 2000 - 1000) * magnitude;
    const double max = min + span;
    const double scales[] = {1.0, 1000.0, 1e-3};
    const AxisTransform unitTransform{scales[round % 3], 0.0};
    for (int32_t style : {kDomainAxisStyle, kRangeAxisStyle}) {
      ComPtr<IAxis> axis = AxisOver(style, min, max, rect, unitTransform);
      const AxisTransform t = PixelTransformOf(axis.Get());
      const bool horizontal = style == kDomainAxisStyle;
      const int origin = horizontal ? rect.left : rect.top;
      // The pixel transform counts from the rectangle's left or top edge, so the edge is added to
      // get a position on the DC.
      auto position = [&](double data) { return (data + t.offset) * t.scale + origin; };
      auto dataOf = [&](double display) {
        return display / unitTransform.scale - unitTransform.offset;
      };
      // Minimum at the left edge (x) or the bottom one (y), maximum at the right or the top.
      EXPECT_NEAR(position(dataOf(min)), horizontal ? rect.left : rect.bottom, 1e-6);
      EXPECT_NEAR(position(dataOf(max)), horizontal ? rect.right : rect.top, 1e-6);
      // The error allowed on the way back is relative to the value or to the span, whichever is
      // larger. For a value near zero, a bound relative to the value alone would be too strict to
      // meet.
      const double dataSpan = std::fabs(dataOf(max) - dataOf(min));
      for (int i = 0; i < 5; ++i) {
        const double data = dataOf(min + unit(random) * span);
        const double back = AxisValue(t, position(data), origin);
        EXPECT_LE(std::fabs(back - data), 1e-9 * std::max(std::fabs(data), dataSpan))
            << data << " came back as " << back;
        ++checked;
      }
    }
  }
  // 300 rounds with two styles and five values each; the count proves that the loops really ran.
  EXPECT_EQ(checked, 3000);
}

TEST(HostAxis, RefusalsChangeNothing) {
  using Call = std::function<HRESULT(IAxis*)>;
  const double kNaN = NAN;
  struct Case {
    const char* name;
    Call call;
    HRESULT result;
  };
  // Null pointers give E_POINTER, bad values E_INVALIDARG. Both ends of [-DBL_MAX, DBL_MAX] are
  // finite, but their difference overflows to infinity, so that interval is refused as well.
  const Case kCases[] = {
      {"empty interval", [](IAxis* a) { return SetInterval(a, 2, 2); }, E_INVALIDARG},
      {"reversed interval", [](IAxis* a) { return SetInterval(a, 3, 2); }, E_INVALIDARG},
      {"NaN interval", [=](IAxis* a) { return SetInterval(a, kNaN, 2); }, E_INVALIDARG},
      {"infinite interval", [](IAxis* a) { return SetInterval(a, 0, INFINITY); }, E_INVALIDARG},
      {"interval wider than a double", [](IAxis* a) { return SetInterval(a, -DBL_MAX, DBL_MAX); },
       E_INVALIDARG},
      {"no interval", [](IAxis* a) { return a->SetInterval(nullptr); }, E_POINTER},
      {"unit scale 0",
       [](IAxis* a) {
         const AxisTransform t{0.0, 0.0};
         // The call carries a valid text along with a bad transform. The text must be dropped too,
         // which the check for "ms" below shows.
         return a->SetUnits(&t, QMK::String(u"lost").Rep());
       },
       E_INVALIDARG},
      {"unit scale NaN",
       [=](IAxis* a) {
         const AxisTransform t{kNaN, 0.0};
         return a->SetUnits(&t, nullptr);
       },
       E_INVALIDARG},
      {"unit scale infinite",
       [](IAxis* a) {
         const AxisTransform t{INFINITY, 0.0};
         return a->SetUnits(&t, nullptr);
       },
       E_INVALIDARG},
      {"unit offset NaN",
       [=](IAxis* a) {
         const AxisTransform t{1.0, kNaN};
         return a->SetUnits(&t, nullptr);
       },
       E_INVALIDARG},
      {"reversed extent",
       [](IAxis* a) {
         // The maximum comes first, so this asks for an extent from 1 down to -1. SetBounds below
         // has the same order: (-5, 5) is a maximum of -5 and a minimum of 5.
         const double maxMin[2] = {-1, 1};
         return a->SetAutoScaleExtent(maxMin);
       },
       E_INVALIDARG},
      {"NaN bound", [=](IAxis* a) { return a->SetBounds(kNaN, 0); }, E_INVALIDARG},
      {"reversed bounds", [](IAxis* a) { return a->SetBounds(-5, 5); }, E_INVALIDARG},
      {"negative span", [](IAxis* a) { return a->SetMinSpan(-1, 0); }, E_INVALIDARG},
      {"NaN span", [=](IAxis* a) { return a->SetMinSpan(kNaN, 0); }, E_INVALIDARG},
      {"reversed rectangle",
       [](IAxis* a) {
         const RECT r{10, 0, 5, 10};
         return a->SetRect(&r);
       },
       E_INVALIDARG},
      {"unknown margin mode",
       [](IAxis* a) {
         int32_t margin = 0;
         return a->MeasureMargin(7, nullptr, 0, &margin);
       },
       E_INVALIDARG},
      {"print margin without a DC",
       [](IAxis* a) {
         int32_t margin = 0;
         // Printing has to know its device. The screen mode, in contrast, works without a DC, as
         // the margin test shows.
         return a->MeasureMargin(kAxisMarginPrint, nullptr, 0, &margin);
       },
       E_INVALIDARG},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Every case gets a new axis on which each setting has a value of its own, so a refused call
    // that changed one of them would show and could not disturb the next case.
    const AxisTransform unit{1000.0, 0.5};
    ComPtr<IAxis> axis = AxisOver(kDomainAxisStyle, -1, 3, kXRect, unit);
    // A null transform leaves the one already set: the scale 1000 and the offset 0.5 are still
    // expected below.
    ASSERT_EQ(axis->SetUnits(nullptr, QMK::String(u"ms").Rep()), S_OK);
    const double extent[2] = {4, -4};
    ASSERT_EQ(axis->SetAutoScaleExtent(extent), S_OK);
    ASSERT_EQ(axis->SetBounds(9, -9), S_OK);
    ASSERT_EQ(axis->SetMinSpan(0.25, 0), S_OK);
    const AxisTransform pixelBefore = PixelTransformOf(axis.Get());
    const std::vector<AxisTickEntry> ticksBefore = TicksOf(axis.Get());

    EXPECT_EQ(c.call(axis.Get()), c.result);
    HostAxis* host = Host(axis);
    EXPECT_EQ(host->Min(), -1);
    EXPECT_EQ(host->Max(), 3);
    EXPECT_EQ(host->UnitTransform().scale, 1000.0);
    EXPECT_EQ(host->UnitTransform().offset, 0.5);
    EXPECT_EQ(host->UnitsText(), u"ms");
    EXPECT_EQ(host->AutoScaleExtent(), std::make_pair(-4.0, 4.0));
    EXPECT_EQ(host->Bounds(), std::make_pair(-9.0, 9.0));
    EXPECT_EQ(host->MinSpan(), std::make_pair(0.25, 0.0));
    RECT rect{};
    ComPtr<IAxisTicks> ticks = axis.As<IAxisTicks>();
    EXPECT_EQ(ticks->GetRect(&rect), S_OK);
    EXPECT_EQ(rect.left, kXRect.left);
    EXPECT_EQ(rect.right, kXRect.right);
    const AxisTransform pixelAfter = PixelTransformOf(axis.Get());
    // Compared exactly, without a tolerance: after a refusal the transform has to be the very same
    // numbers.
    EXPECT_EQ(pixelAfter.scale, pixelBefore.scale);
    EXPECT_EQ(pixelAfter.offset, pixelBefore.offset);
    EXPECT_EQ(TicksOf(axis.Get()).size(), ticksBefore.size());
  }
}

// Accepts every call and keeps no record. It serves as something to add to an axis and take off
// again, where only the number of observers matters.
class CountingObserver : public platform::ComObject<CountingObserver, IDragScaleObserver> {
 public:
  HRESULT OnBeginDrag(int32_t) override { return S_OK; }
  HRESULT OnEndDrag(int32_t) override { return S_OK; }
  HRESULT OnScalingChanged(int32_t, const void*, const AxisTransform*) override { return S_OK; }
  HRESULT OnAutoScale(int32_t) override { return S_OK; }
  HRESULT Reserved7() override { return S_OK; }
};

// The source gets a value for each setting that is compared, so a setting that Clone forgot would
// show up as a difference in the copy.
TEST(HostAxis, ClonesAreIndependentAndHaveNoObservers) {
  ComPtr<IAxis> axis = AxisOver(kRangeAxisStyle, -2, 2, kYRect, {0.001, 0.0});
  // Only the text is given here, so the scale 0.001 from AxisOver stays in force.
  axis->SetUnits(nullptr, QMK::String(u"mV").Rep());
  axis->SetTitle(QMK::String(u"Amplitude").Rep());
  axis->SetOption(VARIANT_TRUE);
  axis->SetFlags1(kAxisFlags1WholeNumbers);
  axis->SetFlags2(kAxisFlags2LabelsInside);
  ComPtr<IDragScaleObserver> observer =
      ComPtr<IDragScaleObserver>::Adopt(CountingObserver::Create());
  ASSERT_EQ(axis->AddObserver(observer.Get()), S_OK);

  ComPtr<IAxis> copy;
  ASSERT_EQ(axis->Clone(0, copy.Out()), S_OK);
  ASSERT_TRUE(copy);
  ASSERT_NE(copy.Get(), axis.Get());
  HostAxis* c = Host(copy);
  EXPECT_EQ(c->Style(), kRangeAxisStyle);
  EXPECT_EQ(c->Min(), -2);
  EXPECT_EQ(c->Max(), 2);
  EXPECT_EQ(c->UnitsText(), u"mV");
  EXPECT_EQ(c->Title(), u"Amplitude");
  EXPECT_TRUE(c->Option());
  EXPECT_EQ(c->ObserverCount(), 0u);
  EXPECT_EQ(Host(axis)->ObserverCount(), 1u);
  int32_t flags = 0;
  copy->GetFlags1(&flags);
  EXPECT_EQ(flags, kAxisFlags1WholeNumbers);
  copy->GetFlags2(&flags);
  EXPECT_EQ(flags, kAxisFlags2LabelsInside);
  // The scale depends on interval, units and rectangle, so this one comparison covers all three.
  // The shown span of 4 is 4000 in data, over 300 pixels: 0.075 in size, and negative because y
  // grows upwards.
  EXPECT_EQ(PixelTransformOf(copy.Get()).scale, PixelTransformOf(axis.Get()).scale);

  // Changing one leaves the other alone, both ways.
  ASSERT_EQ(SetInterval(axis.Get(), 5, 6), S_OK);
  axis->SetTitle(QMK::String(u"Other").Rep());
  EXPECT_EQ(c->Min(), -2);
  EXPECT_EQ(c->Title(), u"Amplitude");
  ASSERT_EQ(SetInterval(copy.Get(), 7, 8), S_OK);
  EXPECT_EQ(Host(axis)->Min(), 5);

  EXPECT_EQ(axis->RemoveObserver(observer.Get()), S_OK);
  EXPECT_EQ(axis->RemoveObserver(observer.Get()), S_FALSE);
  EXPECT_EQ(Host(axis)->ObserverCount(), 0u);
}

TEST(HostAxis, AVerticalAxisMeasuredBeforeItsLayoutLeavesRoomForItsLabels) {
  // Panes measure their margins when their window is made, before the axis has a length.
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ComPtr<IAxis> laidOut = AxisOver(kRangeAxisStyle, -1000, 1000, kYRect);
  // An empty rectangle gives the axis no length, hence no ticks whose labels it could measure.
  ComPtr<IAxis> unlaid = AxisOver(kRangeAxisStyle, -1000, 1000, RECT{0, 0, 0, 0});
  int32_t expected = 0;
  int32_t measured = 0;
  ASSERT_EQ(laidOut->MeasureMargin(kAxisMarginScreen, screen, 0, &expected), S_OK);
  ASSERT_EQ(unlaid->MeasureMargin(kAxisMarginScreen, screen, 0, &measured), S_OK);
  // At least as wide, not equal: without a length the final ticks are unknown, so the estimate may
  // be generous, but it must not cut the labels off.
  EXPECT_GE(measured, expected);
  EXPECT_EQ(PixelTransformOf(unlaid.Get()).scale, 0.0) << "the measure keeps the axis unlaid";
  DeleteDC(screen);
}

// Margins are in pixels of the device they are measured for, so the same axis needs far more of
// them at a printer's resolution.
TEST(HostAxis, APrinterGetsAWiderMarginThanTheScreen) {
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC printer = CreateDCW(u"Printer", u"Printer", nullptr, nullptr);
  ASSERT_NE(printer, nullptr);
  ASSERT_EQ(GetDeviceCaps(printer, LOGPIXELSY), 600);
  for (int32_t style : {kDomainAxisStyle, kRangeAxisStyle}) {
    SCOPED_TRACE(style);
    ComPtr<IAxis> axis = AxisOver(style, -1000, 1000, style == kDomainAxisStyle ? kXRect : kYRect);
    int32_t onScreen = 0;
    int32_t printed = 0;
    int32_t screenWithoutDc = 0;
    ASSERT_EQ(axis->MeasureMargin(kAxisMarginScreen, screen, 0, &onScreen), S_OK);
    // Without a DC the screen mode has to measure as it does on a display DC.
    ASSERT_EQ(axis->MeasureMargin(kAxisMarginScreen, nullptr, 0, &screenWithoutDc), S_OK);
    ASSERT_EQ(axis->MeasureMargin(kAxisMarginPrint, printer, 0, &printed), S_OK);
    EXPECT_GT(onScreen, 10);
    EXPECT_EQ(screenWithoutDc, onScreen);
    // 600 dots per inch against 96 is a factor of 6.25. Asking for more than 4 leaves room for
    // rounding and for parts that do not grow in proportion.
    EXPECT_GT(printed, 4 * onScreen);
    // A title takes its own line.
    axis->SetTitle(QMK::String(u"Time").Rep());
    int32_t titled = 0;
    ASSERT_EQ(axis->MeasureMargin(kAxisMarginScreen, screen, 0, &titled), S_OK);
    // The title is set after the first measurements, so onScreen is still the margin without it.
    EXPECT_GT(titled, onScreen);
    EXPECT_EQ(axis->MeasureMargin(kAxisMarginScreen, screen, 0, nullptr), E_POINTER);
  }
  DeleteDC(printer);
  DeleteDC(screen);
}

// Looks at the low byte only, which is red in a COLORREF; for black, white and grey that is
// enough. GetPixel outside the image gives CLR_INVALID, whose low byte is 0xFF, so such a pixel
// counts as light.
bool IsDark(COLORREF colour) { return (colour & 0xFF) < 128; }

// Compares what is really painted with the offsets that IAxisTicks gives out, so a rounding
// difference between the drawing and the interface would show as a tick on the wrong pixel.
TEST(HostAxis, InACairoImageTheTickPixelsSitAtTheTickOffsets) {
  HDC dc = platform::CreateImageDC(500, 460);
  ASSERT_NE(dc, nullptr);
  const RECT xRect{60, 400, 460, 460};
  const RECT yRect{0, 0, 60, 400};
  ComPtr<IAxis> x = AxisOver(kDomainAxisStyle, 0, 10, xRect);
  ComPtr<IAxis> y = AxisOver(kRangeAxisStyle, -5, 5, yRect);
  ASSERT_EQ(x->Draw(dc, nullptr, kAxisDrawAll), S_OK);
  // Drawn with the flags 0, unlike the x axis: the tick marks have to appear all the same.
  ASSERT_EQ(y->Draw(dc, nullptr, 0), S_OK);
  const std::vector<AxisTickEntry> xTicks = TicksOf(x.Get());
  const std::vector<AxisTickEntry> yTicks = TicksOf(y.Get());
  ASSERT_GE(xTicks.size(), 3u);
  ASSERT_GE(yTicks.size(), 3u);
  // Two pixels below the axis line each tick is drawn, and nothing halfway between ticks.
  for (size_t i = 0; i < xTicks.size(); ++i) {
    // Offsets count from the rectangle's edge, while GetPixel wants image coordinates, so the edge
    // at 60 is added.
    const int px = xRect.left + xTicks[i].offset;
    if (px >= 500) continue;
    EXPECT_TRUE(IsDark(GetPixel(dc, px, xRect.top + 2))) << "x tick at " << px;
    if (i + 1 < xTicks.size()) {
      const int between = xRect.left + (xTicks[i].offset + xTicks[i + 1].offset) / 2;
      EXPECT_FALSE(IsDark(GetPixel(dc, between, xRect.top + 2))) << "between at " << between;
    }
  }
  EXPECT_TRUE(IsDark(GetPixel(dc, 200, xRect.top)));  // the axis line
  for (size_t i = 0; i < yTicks.size(); ++i) {
    const int py = yRect.top + yTicks[i].offset;
    if (py >= 460) continue;
    // The ticks of a y axis lie to the left of its line, so the column three pixels in from the
    // right edge crosses the ticks but not the line.
    EXPECT_TRUE(IsDark(GetPixel(dc, yRect.right - 3, py))) << "y tick at " << py;
    if (i + 1 < yTicks.size()) {
      const int between = yRect.top + (yTicks[i].offset + yTicks[i + 1].offset) / 2;
      EXPECT_FALSE(IsDark(GetPixel(dc, yRect.right - 3, between))) << "between at " << between;
    }
  }
  DeleteDC(dc);
}

TEST(HostAxis, DrawLeavesTheDcAsItFoundIt) {
  HDC dc = platform::CreateRecordingDC(800, 600);
  // Alignment, background mode and colour get values that differ from a new DC's, so the
  // comparison after Draw cannot succeed merely because nothing was set.
  SetTextAlign(dc, TA_BASELINE);
  SetBkMode(dc, OPAQUE);
  SetTextColor(dc, 0x00123456);
  HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
  HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
  // Drops the set-up calls from the recording; the first line is then Draw's own.
  platform::ClearRecording(dc);
  ComPtr<IAxis> axis = AxisOver(kRangeAxisStyle, 0, 1, kYRect);
  axis->SetTitle(QMK::String(u"Amplitude").Rep());
  ASSERT_EQ(axis->Draw(dc, nullptr, kAxisDrawAll), S_OK);
  EXPECT_EQ(GetTextAlign(dc), TA_BASELINE);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetTextColor(dc), 0x00123456u);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  const std::vector<std::string> lines = platform::RecordedLines(dc);
  ASSERT_FALSE(lines.empty());
  // rfind with the position 0 tests for a prefix. SaveDC as the first call and RestoreDC as the
  // last mean that every change Draw makes to the DC lies between the two.
  EXPECT_EQ(lines.front().rfind("SaveDC", 0), 0u) << lines.front();
  EXPECT_EQ(lines.back().rfind("RestoreDC", 0), 0u) << lines.back();
  // The title reads upwards.
  EXPECT_NE(platform::RecordingOf(dc)->Text().find("esc 900"), std::string::npos);
  EXPECT_EQ(axis->Draw(nullptr, nullptr, 0), E_INVALIDARG);
  DeleteDC(dc);
}

TEST(HostAxis, FlagsKeepLabelsInsideAndTickWholeNumbers) {
  const RECT rect{0, 0, 400, 60};
  ComPtr<IAxis> axis = AxisOver(kDomainAxisStyle, 0, 10, rect);
  // Counts every text on a new recording DC. That equals the number of labels only while the axis
  // has no title and no units, so neither may be added to this test.
  auto labelCount = [&] {
    HDC dc = platform::CreateRecordingDC(800, 600);
    axis->Draw(dc, nullptr, kAxisDrawAll);
    const size_t n = DrawnTexts(dc).size();
    DeleteDC(dc);
    return n;
  };
  const size_t ticks = TicksOf(axis.Get()).size();
  EXPECT_EQ(labelCount(), ticks);
  // The labels at 0 and 10 would reach past the ends.
  ASSERT_EQ(axis->SetFlags2(kAxisFlags2LabelsInside | kAxisFlags2DrawnByDrawer), S_OK);
  // Only the two end labels go; the ticks themselves all stay, as the next check shows.
  EXPECT_EQ(labelCount(), ticks - 2);
  EXPECT_EQ(TicksOf(axis.Get()).size(), ticks);
  // The drawer never draws these axes into its back buffer.
  int32_t flags2 = 0;
  axis->GetFlags2(&flags2);
  // Both flags were passed to SetFlags2, but only the label flag may come back.
  EXPECT_EQ(flags2, kAxisFlags2LabelsInside);

  ComPtr<IAxis> counts = AxisOver(kRangeAxisStyle, 0, 3, RECT{0, 0, 60, 400});
  // Shows first that 400 pixels for 0 to 3 would give steps below one, so the flag has something
  // to change. With it the step is 1 and the ticks are 0, 1, 2 and 3.
  EXPECT_LT(Host(counts)->Ticks().step, 1.0);
  ASSERT_EQ(counts->SetFlags1(kAxisFlags1WholeNumbers), S_OK);
  EXPECT_EQ(Host(counts)->Ticks().step, 1.0);
  EXPECT_EQ(TicksOf(counts.Get()).size(), 4u);
}

TEST(HostAxis, GridSpacingWalksBackOverTheTicks) {
  ComPtr<IAxis> axis = AxisOver(kDomainAxisStyle, -0.37, 1.2, RECT{0, 0, 500, 40});
  // The spacing is given as the offset of the last tick and a negative distance to the one before
  // it.
  double first = 0;
  double step = 0;
  ASSERT_EQ(axis->GetGridSpacing(nullptr, &first, &step), S_OK);
  // This has to stop the test: with a step of zero or more the loop below would never end.
  ASSERT_LT(step, 0.0);
  const std::vector<AxisTickEntry> ticks = TicksOf(axis.Get());
  std::vector<int> walked;
  for (double offset = first; offset >= 0; offset += step)
    walked.push_back(static_cast<int>(offset));
  // The walk goes from the last tick to the first, so it is turned round to match the ascending
  // entries. Each offset is cut to a whole pixel, hence the tolerance of one.
  std::reverse(walked.begin(), walked.end());
  ASSERT_EQ(walked.size(), ticks.size());
  for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(walked[i], ticks[i].offset, 1);

  // Without room there are no ticks and no grid.
  ComPtr<IAxis> flat = AxisOver(kDomainAxisStyle, 0, 1, RECT{0, 0, 0, 40});
  // Both results still hold values from the axis above, so the zeros checked next were written by
  // this call.
  ASSERT_EQ(flat->GetGridSpacing(nullptr, &first, &step), S_OK);
  EXPECT_EQ(first, 0.0);
  EXPECT_EQ(step, 0.0);
  EXPECT_TRUE(TicksOf(flat.Get()).empty());
  ComPtr<IAxisTicks> ticksOf = flat.As<IAxisTicks>();
  // Starts at 5 so that the check for 0 shows the refused call clearing its result.
  int32_t count = 5;
  EXPECT_EQ(ticksOf->GetTicks(-1, nullptr, &count), E_INVALIDARG);
  EXPECT_EQ(count, 0);
  // Room for three entries without a buffer is a missing pointer, while the negative room above is
  // a bad value.
  EXPECT_EQ(ticksOf->GetTicks(3, nullptr, &count), E_POINTER);
}

TEST(HostAxis, UnitsComeBackAsTextsTheModuleCopies) {
  ComPtr<IAxis> axis = MakeAxis(kDomainAxisStyle);
  ASSERT_EQ(axis->SetUnits(nullptr, QMK::String(u"ms").Rep()), S_OK);
  // Filled with 7 so that the scale 1 and the offset 0 below must come from the axis: setting only
  // a text leaves the identity transform.
  AxisTransform transform{7, 7};
  IQMKString* text = nullptr;
  ASSERT_EQ(axis->GetUnits(&transform, &text), S_OK);
  EXPECT_EQ(transform.scale, 1.0);
  EXPECT_EQ(transform.offset, 0.0);
  ASSERT_NE(text, nullptr);
  // The text must not claim the native kind, because that decides what Attach does with it: a text
  // of another kind is copied.
  EXPECT_NE(text->GetKind(), kNativeStringKind);
  QMK::String copy;
  copy.Attach(text);  // takes the reference; a foreign text is copied and released
  EXPECT_EQ(copy.View(), u"ms");
  EXPECT_EQ(axis->GetUnits(nullptr, nullptr), E_POINTER);
  // Without a title the units stand alone as the caption; with one they follow it in brackets.
  EXPECT_EQ(Host(axis)->Caption(), u"ms");
  axis->SetTitle(QMK::String(u"Time").Rep());
  EXPECT_EQ(Host(axis)->Caption(), u"Time (ms)");
}

TEST(AxisFactoryClass, MakesAxesAndRegistersUnderItsTypeId) {
  ComPtr<Kymora::AxisFactoryClass> factory = Kymora::AxisFactoryClass::Make(0x01230009);
  ComPtr<IAxis> axis;
  ASSERT_EQ(factory->CreateAxis(0, kWindowAxis, kRangeAxisStyle, axis.Out()), S_OK);
  EXPECT_EQ(Host(axis)->CreationArgument(), kWindowAxis);
  EXPECT_FALSE(Host(axis)->IsHorizontal());
  // CreateAxis takes a control's style too and only uses it for the direction: the result is a
  // plain horizontal axis.
  ASSERT_EQ(factory->CreateAxis(0, kFreeStandingAxis, kDomainAxisControlStyle, axis.Out()), S_OK);
  EXPECT_TRUE(Host(axis)->IsHorizontal());
  EXPECT_EQ(factory->CreateAxis(0, 0, 0, nullptr), E_POINTER);
  axis.Reset();
  // Axis controls are children of a window (axis_control_test.cpp).
  EXPECT_EQ(factory->CreateAxisControl(nullptr, 0, -1, kRangeAxisControlStyle, 101, axis.Out()),
            E_INVALIDARG);
  EXPECT_FALSE(axis);
  BSTR name = nullptr;
  EXPECT_EQ(factory->GetName(&name), S_OK);
  EXPECT_EQ(std::u16string(name), Kymora::kAxisFactoryName);
  // The name is a BSTR that belongs to the caller, who has to free it.
  SysFreeString(name);

  ComPtr<IZEBObjectFactory> framework;
  ComPtr<IMsgIdService> ids;
  zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, framework.OutVoid());
  zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  ASSERT_EQ(Kymora::RegisterAxisFactory(framework.Get(), ids.Get()), S_OK);
  const uint32_t typeId = Kymora::AxisFactoryTypeId(ids.Get());
  // The type id is put together from two halves: the fixed class index in the low 16 bits and the
  // number the registry gave the class family in the high 16. It therefore has to be asked for at
  // run time.
  EXPECT_EQ(typeId & 0xFFFF, kAxisFactoryClassIndex);
  EXPECT_EQ(typeId >> 16, zeb::ClassNumberOf(kProgressClassFamily));
  ComPtr<IAxisFactory> found;
  ASSERT_EQ(framework->GetClassObject(typeId, IAxisFactory::kIid, found.OutVoid()), S_OK);
  ASSERT_TRUE(found);
  // Gives back the reference obtained through the registry before the registrations are dropped at
  // the end.
  found.Reset();
  EXPECT_EQ(Kymora::RegisterAxisFactory(nullptr, ids.Get()), E_POINTER);
  // The id service is needed to form the type id, so without it the registration fails with
  // E_FAIL, not with the E_POINTER of a missing framework.
  EXPECT_EQ(Kymora::RegisterAxisFactory(framework.Get(), nullptr), E_FAIL);
  // The registration outlives the local pointers; dropping it keeps later tests in the same
  // process from finding this factory.
  zeb::DropRegistrations();
}

}  // namespace
