// The host's axis control alone: its window, what it reports to its observers for each gesture
// and each change, the limits it keeps while dragged, and how it goes.
#include "host/axis_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "host/axis_factory.h"
#include "platform/gdi/display_surface.h"
#include "platform/gdi/gdi.h"
#include "tests/platform/window_test_support.h"

namespace {

using Lines = std::vector<std::string>;

// The default stream format keeps six significant digits, so 10.0 prints as "10" and rounding
// noise in the last bits of a double does not reach the expected log lines.
std::string Num(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// Writes every call into a log shared with the test; may remove another observer or itself
// from the control while it is called.
class ObserverLog : public platform::ComObject<ObserverLog, IDragScaleObserver> {
 public:
  static ComPtr<ObserverLog> Make(std::string name, Lines& log) {
    return ComPtr<ObserverLog>::Adopt(static_cast<ObserverLog*>(Create(std::move(name), log)));
  }
  HRESULT OnBeginDrag(int32_t id) override { return Write("begin " + std::to_string(id)); }
  HRESULT OnEndDrag(int32_t id) override { return Write("end " + std::to_string(id)); }
  // The transform maps a value to a pixel of the axis as (value + offset) * scale, and the line
  // records it as "scale,offset".
  HRESULT OnScalingChanged(int32_t id, const void* reserved, const AxisTransform* pixel) override {
    EXPECT_EQ(reserved, nullptr);
    return Write("scaling " + std::to_string(id) + " " + Num(pixel->scale) + "," +
                 Num(pixel->offset));
  }
  HRESULT OnAutoScale(int32_t id) override { return Write("autoscale " + std::to_string(id)); }
  HRESULT Reserved7() override { return S_OK; }

  // Both are plain pointers that hold no reference, so the test must keep the axis and the other
  // observer alive until the next call. Unless both are set, nothing is removed.
  IAxis* removeFrom = nullptr;
  IDragScaleObserver* toRemove = nullptr;

 private:
  friend class platform::ComObject<ObserverLog, IDragScaleObserver>;
  ObserverLog(std::string name, Lines& log) : name_(std::move(name)), log_(log) {}
  // The line is logged before the removal, so the log shows this observer's call even when the
  // call takes the observer itself off.
  HRESULT Write(const std::string& line) {
    log_.push_back(name_ + " " + line);
    // The exchange clears toRemove before RemoveObserver runs, so the removal is asked for once
    // however many calls follow.
    if (removeFrom && toRemove) removeFrom->RemoveObserver(std::exchange(toRemove, nullptr));
    return S_OK;
  }
  std::string name_;
  // A reference to the test's own log: observers that share it show the order of calls among them,
  // and it has to outlive them all.
  Lines& log_;
};

// An unchecked cast, valid only for an axis that HostAxisControl made. A clone of a control is a
// plain axis and must not be passed here.
Kymora::HostAxisControl* Control(const ComPtr<IAxis>& axis) {
  return static_cast<Kymora::HostAxisControl*>(axis.Get());
}

// GetInterval fills the array with the maximum first; the pair comes back as minimum, maximum.
std::pair<double, double> Interval(const ComPtr<IAxis>& axis) {
  double maxMin[2] = {0, 0};
  axis->GetInterval(maxMin);
  return {maxMin[1], maxMin[0]};
}

// A parent window 400 x 300 with an x control under a plot from 20 to 120 (100 pixels, the
// interval [0, 10]) and a y control left of it from row 10 to 90 (80 pixels, [0, 1]).
class AxisControl : public window_testing::WindowTest {
 protected:
  // The observer is added last, after the rectangles and intervals are set, so each test begins
  // with an empty log.
  void SetUp() override {
    WindowTest::SetUp();
    parent = Create(WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300});
    ASSERT_EQ(Kymora::HostAxisControl::Make(parent, 0, -1, kDomainAxisControlStyle, 100, x.Out()),
              S_OK);
    ASSERT_EQ(Kymora::HostAxisControl::Make(parent, 0, -1, kRangeAxisControlStyle, 101, y.Out()),
              S_OK);
    const RECT xRect{20, 90, 120, 130};
    const RECT yRect{0, 10, 20, 90};
    x->SetRect(&xRect);
    y->SetRect(&yRect);
    // Intervals are passed maximum first: {10, 0} is [0, 10].
    const double xInterval[2] = {10, 0};
    const double yInterval[2] = {1, 0};
    x->SetInterval(xInterval);
    y->SetInterval(yInterval);
    observer = ObserverLog::Make("a", log);
    x->AddObserver(observer.Get());
    y->AddObserver(observer.Get());
  }
  // Without these resets the controls would live until the fixture is destroyed, which is after
  // the base class's TearDown.
  void TearDown() override {
    x.Reset();
    y.Reset();
    WindowTest::TearDown();
  }
  HWND Window(const ComPtr<IAxis>& axis) const { return Control(axis)->Window(); }

  HWND parent = nullptr;
  ComPtr<IAxis> x, y;
  Lines log;
  ComPtr<ObserverLog> observer;
};

TEST_F(AxisControl, AChildWindowOnItsRectangleThatPaintsItsAxis) {
  ComPtr<IOleWindow> ole = x.As<IOleWindow>();
  ASSERT_TRUE(ole);
  HWND window = nullptr;
  EXPECT_EQ(ole->GetWindow(&window), S_OK);
  EXPECT_EQ(window, Window(x));
  EXPECT_EQ(GetParent(window), parent);
  EXPECT_EQ(GetDlgCtrlID(window), 100);
  EXPECT_TRUE(platform::StyleOf(window) & WS_CHILD);
  RECT r{};
  GetWindowRect(window, &r);
  // GetWindowRect answers in screen coordinates; mapping both corners from the null window to the
  // parent gives the rectangle that SetRect was passed.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r, (RECT{20, 90, 120, 130}));
  // It paints its axis: white, then the axis drawn where its rectangle puts it.
  platform::ClearWindowRecording(window);
  // UpdateWindow paints at once instead of waiting for a message loop, so the recording cleared
  // just before holds this one paint.
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  const Lines painted = platform::WindowRecordedLines(window);
  ASSERT_GE(painted.size(), 3u);
  // The fill is in the window's own coordinates, 100 x 40. The origin then moves by (-20,-90), so
  // the axis can draw in the parent's coordinates: the parent's point (120,90) falls on (100,0) of
  // the window.
  EXPECT_EQ(painted[0], "FillRect((0,0,100,40),brush BS_SOLID RGB(255,255,255))");
  EXPECT_EQ(painted[1], "SetViewportOrgEx(-20,-90)");
  EXPECT_NE(std::find(painted.begin(), painted.end(), "LineTo(120,90)"), painted.end())
      << "the axis line along the plot";
  // The ticks and the rectangle are the plain axis's.
  ComPtr<IAxisTicks> ticks = x.As<IAxisTicks>();
  int32_t count = 0;
  EXPECT_EQ(ticks->GetTickCount(&count), S_OK);
  EXPECT_GT(count, 1);
  RECT rect{};
  ticks->GetRect(&rect);
  EXPECT_EQ(rect, (RECT{20, 90, 120, 130}));
  // A copy is a plain axis, without window and observers.
  ComPtr<IAxis> copy;
  ASSERT_EQ(x->Clone(0, copy.Out()), S_OK);
  EXPECT_FALSE(copy.As<IOleWindow>());
  EXPECT_EQ(Interval(copy), std::make_pair(0.0, 10.0));
  // A control needs a parent.
  ComPtr<IAxis> orphan;
  EXPECT_EQ(Kymora::HostAxisControl::Make(nullptr, 0, -1, 110035, 100, orphan.Out()), E_INVALIDARG);
}

TEST_F(AxisControl, ScalingIsReportedAtOnce) {
  const double interval[2] = {20, 10};
  EXPECT_EQ(x->SetInterval(interval), S_OK);
  // 100 pixels for 10 units, from 10.
  EXPECT_EQ(log, (Lines{"a scaling 100 10,-10"}));
  log.clear();
  const double bad[2] = {1, 1};
  EXPECT_EQ(x->SetInterval(bad), E_INVALIDARG);
  // The same transform again, or no transform and no text at all, is accepted without a report.
  const AxisTransform same{1.0, 0.0};
  x->SetUnits(&same, nullptr);
  x->SetUnits(nullptr, nullptr);
  EXPECT_TRUE(log.empty()) << "nothing changed";
  // The interval stays [10, 20] in shown units, which is now 0.01 to 0.02 in data. 100 pixels over
  // 0.01 give the scale 10000, and the offset -0.01 puts the left end at pixel 0.
  const AxisTransform ms{1000.0, 0.0};
  x->SetUnits(&ms, nullptr);
  EXPECT_EQ(log, (Lines{"a scaling 100 10000,-0.01"}));
}

// A pixel is a tenth of a unit here. The press at 50 holds the value 5; at 60 the interval has
// moved down by 1, and at 30, 20 pixels left of the press, it has moved up by 2.
TEST_F(AxisControl, ALeftDragScrolls) {
  platform::SimulateMouseDown(Window(x), {50, 5});
  EXPECT_EQ(GetCapture(), Window(x));
  platform::SimulateMouseMove(Window(x), {60, 5});
  EXPECT_EQ(Interval(x), std::make_pair(-1.0, 9.0)) << "the value under the mouse follows it";
  platform::SimulateMouseMove(Window(x), {30, 5});
  EXPECT_EQ(Interval(x), std::make_pair(2.0, 12.0));
  platform::SimulateMouseUp(Window(x), {30, 5});
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(log, (Lines{"a begin 100", "a scaling 100 10,1", "a scaling 100 10,-2", "a end 100"}));

  // y grows upwards: dragging down by 8 of 80 pixels shows a tenth more above.
  log.clear();
  platform::AdvanceClock(1000);
  platform::SimulateMouseDown(Window(y), {10, 40});
  platform::SimulateMouseMove(Window(y), {10, 48});
  platform::SimulateMouseUp(Window(y), {10, 48});
  const auto [min, max] = Interval(y);
  EXPECT_NEAR(min, 0.1, 1e-12);
  EXPECT_NEAR(max, 1.1, 1e-12);
  // One move gives one scaling report between begin and end. The interval is compared with a
  // tolerance because 0.1 has no exact double.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log.front(), "a begin 101");
}

TEST_F(AxisControl, ARightDragStretchesAboutThePressPoint) {
  struct Case {
    const char* name;
    double minSpan;
    int dx;
    double min, max;
  };
  // The press at pixel 25 lies a quarter of the way along, so a quarter of the new span goes below
  // 2.5. With the span halved to 5 the minimum is 2.5 - 1.25 = 1.25; doubled to 20 it is 2.5 - 5 =
  // -2.5; held at 8 it is 2.5 - 2 = 0.5.
  const Case kCases[] = {
      // The value 2.5 under the press point stays there.
      {"100 pixels right: half the span", 0, 100, 1.25, 6.25},
      {"100 pixels left: twice the span", 0, -100, -2.5, 17.5},
      {"no narrower than the minimum span", 8, 100, 0.5, 8.5},
  };
  for (const Case& c : kCases) {
    const double interval[2] = {10, 0};
    x->SetInterval(interval);
    x->SetMinSpan(c.minSpan, 0);
    // SetInterval reports even when the interval is the same as before, so the log is emptied
    // after the set-up and before the drag.
    log.clear();
    // Every case presses the same spot of the same window. Moving the clock on by a second keeps
    // the press from pairing with the previous one as a double click.
    platform::AdvanceClock(1000);
    platform::SimulateMouseDown(Window(x), {25, 5}, platform::MouseButton::kRight);
    platform::SimulateMouseMove(Window(x), {25 + c.dx, 5});
    platform::SimulateMouseUp(Window(x), {25 + c.dx, 5}, platform::MouseButton::kRight);
    const auto [min, max] = Interval(x);
    EXPECT_NEAR(min, c.min, 1e-9) << c.name;
    EXPECT_NEAR(max, c.max, 1e-9) << c.name;
    EXPECT_EQ(log.front(), "a begin 100") << c.name;
    EXPECT_EQ(log.back(), "a end 100") << c.name;
  }
}

TEST_F(AxisControl, DragsStayInsideTheBounds) {
  // The maximum comes first here too: the bounds are [-1, 12]. A scroll that would pass one of
  // them stops there and keeps its span of 10.
  x->SetBounds(12, -1);
  platform::SimulateMouseDown(Window(x), {50, 5});
  platform::SimulateMouseMove(Window(x), {90, 5});  // would show [−4, 6]
  EXPECT_EQ(Interval(x), std::make_pair(-1.0, 9.0));
  platform::SimulateMouseMove(Window(x), {0, 5});  // would show [5, 15]
  EXPECT_EQ(Interval(x), std::make_pair(2.0, 12.0));
  platform::SimulateMouseUp(Window(x), {0, 5});
  // Stretched wider than the bounds: the bounds.
  platform::AdvanceClock(1000);
  platform::SimulateMouseDown(Window(x), {50, 5}, platform::MouseButton::kRight);
  platform::SimulateMouseMove(Window(x), {-250, 5});
  EXPECT_EQ(Interval(x), std::make_pair(-1.0, 12.0));
  platform::SimulateMouseUp(Window(x), {-250, 5}, platform::MouseButton::kRight);
}

// The second press comes without any clock advance and counts as a double click: it reports
// autoscale and begins no drag. The control only asks; the interval stays as it was until someone
// sets it.
TEST_F(AxisControl, ADoubleClickAsksForAutoScalingAndALostCaptureEndsTheDrag) {
  platform::SimulateMouseDown(Window(x), {50, 5});
  platform::SimulateMouseUp(Window(x), {50, 5});
  platform::SimulateMouseDown(Window(x), {50, 5});
  platform::SimulateMouseUp(Window(x), {50, 5});
  EXPECT_EQ(log, (Lines{"a begin 100", "a end 100", "a autoscale 100"}));
  EXPECT_EQ(Interval(x), std::make_pair(0.0, 10.0));

  log.clear();
  platform::AdvanceClock(1000);
  platform::SimulateMouseDown(Window(x), {50, 5});
  // Giving the capture to another window ends the drag without a button release, and the observer
  // still gets its end call.
  SetCapture(parent);
  EXPECT_EQ(log, (Lines{"a begin 100", "a end 100"}));
  EXPECT_FALSE(Control(x)->Dragging());
  // The parent holds the capture the test gave it, so the test gives it up again.
  ReleaseCapture();
}

TEST_F(AxisControl, ObserversAreCalledFromACopyAndNeverOnceRemoved) {
  ComPtr<ObserverLog> b = ObserverLog::Make("b", log);
  ComPtr<ObserverLog> c = ObserverLog::Make("c", log);
  x->AddObserver(b.Get());
  x->AddObserver(c.Get());
  // a takes b off while it is called: b is not called in the same round, c still is.
  observer->removeFrom = x.Get();
  observer->toRemove = b.Get();
  const double interval[2] = {5, 0};
  x->SetInterval(interval);
  EXPECT_EQ(log, (Lines{"a scaling 100 20,0", "c scaling 100 20,0"}));
  log.clear();
  // The first removal finds the observer; the second finds nothing and says so with S_FALSE, which
  // is still a success code.
  EXPECT_EQ(x->RemoveObserver(c.Get()), S_OK);
  EXPECT_EQ(x->RemoveObserver(c.Get()), S_FALSE);
  x->SetInterval(interval);
  EXPECT_EQ(log, (Lines{"a scaling 100 20,0"}));
  // Only a is left: a took b off during the first round, and c was removed just above.
  EXPECT_EQ(Control(x)->ObserverCount(), 1u);
}

TEST_F(AxisControl, TheWindowGoesWithTheLastReferenceOrWithItsParent) {
  // The last reference: the window goes.
  const HWND first = Window(x);
  x.Reset();
  EXPECT_FALSE(IsWindow(first));
  // The parent first: the control stays, without a window, and still answers.
  const HWND second = Window(y);
  // Destroying a window destroys its children, so the control loses its window while y still holds
  // the object.
  DestroyWindow(parent);
  EXPECT_FALSE(IsWindow(second));
  // A value other than null beforehand shows that the failing GetWindow clears its result.
  HWND window = reinterpret_cast<HWND>(1);
  EXPECT_EQ(y.As<IOleWindow>()->GetWindow(&window), E_FAIL);
  EXPECT_EQ(window, nullptr);
  const RECT rect{0, 0, 10, 10};
  EXPECT_EQ(y->SetRect(&rect), S_OK);
  const double interval[2] = {3, 2};
  // Cleared after SetRect, so the single line counted below is the report of SetInterval, which
  // works without a window.
  log.clear();
  EXPECT_EQ(y->SetInterval(interval), S_OK);
  EXPECT_EQ(log.size(), 1u);
  y.Reset();
}

TEST_F(AxisControl, TheFactoryMakesThem) {
  ComPtr<Kymora::AxisFactoryClass> factory = Kymora::AxisFactoryClass::Make(0x01230009);
  ComPtr<IAxis> control;
  ASSERT_EQ(factory->CreateAxisControl(parent, 0, -1, kRangeAxisControlStyle, 101, control.Out()),
            S_OK);
  EXPECT_TRUE(control.As<IOleWindow>());
  // The range style makes a vertical axis, and the id is the one given to the factory.
  EXPECT_FALSE(Control(control)->Axis().IsHorizontal());
  EXPECT_EQ(Control(control)->Id(), 101);
}

}  // namespace
