// The drag-scale senders and the graph windows in a process without a host axis factory: what
// the senders send, the observer's IUnknown, and graph windows that have no controls, no axes
// and still lay out, paint and route the mouse. With the host's controls: tests/graph/windows.
#include "graph/drag_scale.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "graph/graph_messages.h"
#include "graph/graph_window.h"
#include "platform/win32/input.h"
#include "platform/win32/ui_script.h"
#include "platform/win32/window.h"

namespace {

using Lines = std::vector<std::string>;

class DragLog : public MessSys::MessageReceiver {
 public:
  bool OnMessage(const MessSys::Message* message) override {
    if (const auto* m = dynamic_cast<const MGraph1::MsgBeginDrag*>(message))
      lines.push_back("begin " + std::to_string(m->reserved) + " " + std::to_string(m->axisId));
    if (const auto* m = dynamic_cast<const MGraph1::MsgEndDrag*>(message))
      lines.push_back("end " + std::to_string(m->reserved) + " " + std::to_string(m->axisId));
    if (const auto* m = dynamic_cast<const MGraph1::MsgScalingChanged*>(message)) {
      lines.push_back("scaling " + std::to_string(m->axisId) + " pixel " +
                      std::to_string(m->pixelTransform->scale) + " unit " +
                      std::to_string(m->unitTransform->scale));
    }
    if (const auto* m = dynamic_cast<const MGraph1::MsgAutoScale*>(message))
      lines.push_back("auto " + std::to_string(m->axisId));
    return true;
  }
  Lines lines;
};

// GraphDragScale itself, with the one operation it leaves open.
class BareDragScale : public MGraph1::GraphDragScale {
 public:
  HRESULT OnScalingChanged(int32_t, const void*, const AxisTransform*) override { return S_OK; }
};

TEST(GraphDragScale, WhatTheBareSenderSends) {
  BareDragScale bare;
  DragLog log;
  bare.AddReceiver(&log);
  EXPECT_EQ(bare.OnBeginDrag(100), S_OK);
  EXPECT_EQ(bare.OnEndDrag(101), S_OK);
  EXPECT_EQ(bare.OnAutoScale(100), S_OK);
  EXPECT_EQ(bare.Reserved7(), S_OK);
  EXPECT_EQ(log.lines, (Lines{"begin 0 100", "end 0 101"})) << "auto-scaling sends nothing";
  double interval[2] = {7, 7};
  bare.GetInterval(interval);
  EXPECT_EQ(interval[0], 0.0);
  EXPECT_EQ(interval[1], 1.0);
  EXPECT_FALSE(bare.HasScaleControl());
  EXPECT_EQ(bare.GetAxis(), nullptr);
}

TEST(GraphDragScaleWindow, TheObserversIUnknownAndAWindowWithoutControl) {
  std::unique_ptr<MGraph1::GraphDragScaleWindow> window(
      MGraph1::MakeDragScaleWindow(nullptr, kDomainAxisControlStyle, 100, 0, -1));
  EXPECT_TRUE(window->IsFlagSet(wfAutoCreate));
  EXPECT_EQ(window->Attr.Style & (WS_CLIPCHILDREN | WS_CLIPSIBLINGS),
            WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
  IDragScaleObserver* observer = window.get();
  struct Case {
    const char* name;
    IID iid;
    bool answers;
  };
  const Case kCases[] = {
      {"IUnknown", IUnknown::kIid, true},
      {"IDragScaleObserver", IDragScaleObserver::kIid, true},
      {"IAxis", IAxis::kIid, false},
      {"IClassFactory", IClassFactory::kIid, false},
  };
  for (const Case& c : kCases) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(observer->QueryInterface(c.iid, &out), c.answers ? S_OK : E_NOINTERFACE) << c.name;
    EXPECT_EQ(out, c.answers ? static_cast<void*>(observer) : nullptr) << c.name;
  }
  EXPECT_EQ(observer->AddRef(), 1u);
  EXPECT_EQ(observer->Release(), 1u);
  EXPECT_EQ(observer->Release(), 1u) << "never deleted";
  EXPECT_EQ(observer->Reserved7(), S_OK);

  // No factory in this process: created without a control or a handle, and no crash.
  EXPECT_TRUE(window->Create());
  EXPECT_EQ(window->GetHandle(), nullptr);
  EXPECT_EQ(window->GetAxis(), nullptr);
  EXPECT_TRUE(window->HasScaleControl());
  double interval[2] = {0, 0};
  window->GetInterval(interval);
  EXPECT_EQ(interval[0], -DBL_MAX) << "the untouched pair";
  EXPECT_EQ(interval[1], DBL_MAX);
  double min = 0, max = 0;
  EXPECT_FALSE(window->ReadInterval(min, max));
  // The callbacks still send, with the unit transform {1, 0} without a control.
  DragLog log;
  window->AddReceiver(&log);
  const AxisTransform pixel{4.0, 0.0};
  EXPECT_EQ(observer->OnScalingChanged(100, nullptr, &pixel), S_OK);
  EXPECT_EQ(observer->OnAutoScale(100), S_OK);
  EXPECT_EQ(observer->OnBeginDrag(100), S_OK);
  EXPECT_EQ(log.lines,
            (Lines{"scaling 100 pixel 4.000000 unit 1.000000", "auto 100", "begin 0 100"}));
  window->RemoveReceiver(&log);
}

// A parent for graph windows, 300 x 200.
class GraphWindowsWithoutControls : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetWindowingForTesting();
    parent = std::make_unique<TWindow>(nullptr);
    parent->Attr.Style = WS_POPUP | WS_VISIBLE;
    parent->Attr.W = 300;
    parent->Attr.H = 200;
  }
  void TearDown() override {
    parent.reset();
    platform::ClearUiScript();
    platform::ResetWindowingForTesting();
  }
  std::unique_ptr<TWindow> parent;
};

TEST_F(GraphWindowsWithoutControls, NoHandlesNoAxesNoCrash) {
  auto* graph = new MGraph1::HistogramWindow(parent.get(), nullptr, 7);
  graph->Attr.W = 100;
  graph->Attr.H = 80;
  ASSERT_TRUE(parent->Create());
  ASSERT_TRUE(graph->GetHandle());
  EXPECT_EQ(graph->GetCaption(), std::u16string(u"histogram"));
  EXPECT_EQ(graph->Tag(), 7);
  EXPECT_TRUE(platform::StyleOf(graph->GetHandle()) & WS_CLIPCHILDREN);
  EXPECT_EQ(graph->DomainControl()->GetHandle(), nullptr);
  EXPECT_EQ(graph->RangeControl()->GetAxis(), nullptr);
  EXPECT_FALSE(graph->domainAxis);
  EXPECT_FALSE(graph->rangeAxis);
  EXPECT_TRUE(graph->HasBeenShown());
  EXPECT_TRUE(graph->DomainAxisReportsChanges());
  // Without controls the drawer applies its intervals itself.
  graph->SetDomain(2, 3);
  double min = 0, max = 0;
  graph->GetDomain(min, max);
  EXPECT_EQ(min, 2);
  // A 100 x 80 window gives the drawer {5, 5, 95, 75}.
  EXPECT_EQ(graph->clientRect, TRect(5, 5, 95, 75));
  // 8 x 8 would be −2 wide inside: the rectangle stays.
  graph->MoveWindow(0, 0, 8, 8, true);
  EXPECT_EQ(graph->clientRect, TRect(5, 5, 95, 75));
  graph->MoveWindow(0, 0, 60, 40, true);
  EXPECT_EQ(graph->clientRect, TRect(5, 5, 55, 35));
  UpdateWindow(graph->GetHandle());
  // Drag messages for a missing control are answered as handled, without effect.
  const MGraph1::MsgEndDrag end(MGraph1::DomainAxisId);
  const MGraph1::MsgAutoScale autoScale(MGraph1::RangeAxisId);
  const MGraph1::MsgEndDrag other(102);
  EXPECT_TRUE(graph->OnMessage(&end));
  EXPECT_TRUE(graph->OnMessage(&autoScale));
  EXPECT_FALSE(graph->OnMessage(&other));

  // A right click with the menu disabled opens none.
  platform::ClearUiRecords();
  graph->menu.AddItem(1, u"Item", nullptr, true);
  platform::SimulateClick(graph->GetHandle(), {20, 20}, platform::MouseButton::kRight);
  EXPECT_TRUE(platform::UiRecords().empty());
}

TEST_F(GraphWindowsWithoutControls, TheScatterWindow) {
  auto* graph = new MGraph1::Graph2DWindow(parent.get(), nullptr, 0);
  ASSERT_TRUE(parent->Create());
  EXPECT_EQ(graph->GetCaption(), std::u16string(u"XYC Spike Scatter Plot"));
  // The drawer's own relayouts keep its rectangle: they do not go through the window's insets.
  graph->MoveWindow(0, 0, 200, 150, true);
  const TRect before = graph->clientRect;
  graph->UpdateAxisMargins(nullptr, kAxisMarginScreen, kAxisMarginScreen, false);
  graph->UpdateAxisMargins(nullptr, kAxisMarginScreen, kAxisMarginScreen, false);
  EXPECT_EQ(graph->clientRect, before);
  EXPECT_EQ(before, TRect(5, 5, 195, 145));
}

}  // namespace
