#include "graph/annotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graph/plot_data.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_recording.h"
#include "tests/graph/image_pixels.h"

namespace {

using Lines = std::vector<std::string>;
using MGraph1::BasicAnnotation;
using MGraph1::BinAnnotation;
using MGraph1::HintInfo;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A source with one item the test places: it answers every query with it (or answers without
// writing a point, as the default sources do outside their interval).
class OneItem : public MGraph1::PlotDataBase {
 public:
  bool GetHint(int series, HintInfo* hint, const TRect&) override {
    ++queries;
    lastSeries = series;
    lastMouseX = hint->mouseX;
    hintStale = false;
    if (!answers) return false;
    if (!writesPoint) return true;
    hint->dataX = x;
    hint->dataY = y;
    hint->hit = hit;
    hint->text = text;
    return true;
  }
  double x = 5;
  double y = 5;
  bool hit = true;
  std::u16string text = u"item";
  bool answers = true;
  bool writesPoint = true;
  int queries = 0;
  int lastSeries = 0;
  double lastMouseX = 0;
};

// The plot (10, 20, 110, 120): x maps to column 10 + 10 x, y to row 120 − 10 y (y = 10 on the
// top row, y = 0 just below the plot).
struct Fixture {
  Fixture() {
    hover.domainPixelTransform = &xt;
    hover.rangePixelTransform = &yt;
    hover.SetSource(&item, 7, false);
  }
  ~Fixture() { DeleteDC(dc); }
  Lines Draw(BasicAnnotation& a) {
    platform::ClearRecording(dc);
    TRect plot = kPlot, clip = kPlot;
    a.Draw(dc, dc, plot, clip);
    return platform::RecordedLines(dc);
  }
  Lines Draw() { return Draw(hover); }
  // The mouse at the pixel of data (x, y).
  bool MoveTo(double x, double y) {
    return hover.OnMouseMove(10 + static_cast<int>(10 * x), 120 - static_cast<int>(10 * y), kPlot,
                             kPlot);
  }
  static constexpr TRect kPlot{10, 20, 110, 120};
  MGraph1::AxisTransform xt{10.0, 0.0};
  MGraph1::AxisTransform yt{-10.0, -10.0};
  HDC dc = platform::CreateRecordingDC(200, 200);
  OneItem item;
  BasicAnnotation hover;
};

Lines Marker(std::initializer_list<const char*> strokes) {
  Lines out{"SetROP2(R2_COPYPEN)"};
  for (const char* s : strokes) out.push_back(s);
  out.push_back("SetROP2(R2_COPYPEN)");
  return out;
}

TEST(BasicAnnotation, MarkersAndTheirAbsence) {
  struct Case {
    const char* name;
    double x, y;
    bool hit;
    Lines strokes;
  };
  const Case kCases[] = {
      {"inside: a cross of half size 3", 5, 5, true,
       Marker({"MoveToEx(60,67)", "LineTo(60,74)", "MoveToEx(57,70)", "LineTo(64,70)"})},
      {"above the plot: a caret on the top edge at the item's x", 5, 12, true,
       Marker({"MoveToEx(57,23)", "LineTo(60,20)", "LineTo(64,24)"})},
      {"on the top row: a cross", 5, 10, true,
       Marker({"MoveToEx(60,17)", "LineTo(60,24)", "MoveToEx(57,20)", "LineTo(64,20)"})},
      {"below the plot (the bottom edge itself): a caret on the bottom edge", 5, 0, true,
       Marker({"MoveToEx(57,115)", "LineTo(60,118)", "LineTo(64,114)"})},
      {"on the last column: a cross", 9.95, 5, true,
       Marker({"MoveToEx(109,67)", "LineTo(109,74)", "MoveToEx(106,70)", "LineTo(113,70)"})},
      {"on the right edge: nothing", 10, 5, true, {}},
      {"left of the plot: nothing", -0.5, 5, true, {}},
      {"found but no hit (the mouse outside every bin): nothing", 5, 5, false, {}},
  };
  for (const Case& c : kCases) {
    Fixture f;
    f.item.x = c.x;
    f.item.y = c.y;
    f.item.hit = c.hit;
    EXPECT_TRUE(f.MoveTo(2, 2)) << c.name;
    EXPECT_EQ(f.hover.pointX, c.x) << c.name;
    EXPECT_EQ(f.hover.pointY, c.y) << c.name;
    std::u16string text;
    EXPECT_TRUE(f.hover.GetHintText(text)) << c.name;
    EXPECT_EQ(text, u"item") << c.name;
    EXPECT_EQ(f.Draw(), c.strokes) << c.name;
  }
}

TEST(BasicAnnotation, AskingTheSource) {
  Fixture f;
  // The mouse in data units and the series reach the source.
  f.MoveTo(3, 4);
  EXPECT_EQ(f.item.lastSeries, 7);
  EXPECT_DOUBLE_EQ(f.item.lastMouseX, 3.0);

  struct Case {
    const char* name;
    bool answers, writesPoint;
    double x;
  };
  const Case kNoPoint[] = {
      {"the source finds nothing", false, true, 5},
      {"it answers without placing a point (outside its interval)", true, false, 5},
      {"it places a point that is not a number", true, true, kNaN},
  };
  for (const Case& c : kNoPoint) {
    Fixture g;
    g.item.answers = c.answers;
    g.item.writesPoint = c.writesPoint;
    g.item.x = c.x;
    EXPECT_FALSE(g.MoveTo(3, 4)) << c.name;
    std::u16string text = u"untouched";
    EXPECT_FALSE(g.hover.GetHintText(text)) << c.name;
    EXPECT_EQ(text, u"untouched") << c.name;
    EXPECT_EQ(g.Draw(), Lines{}) << c.name;
  }

  // Without transforms or a source: no point, nothing asked.
  Fixture h;
  h.hover.rangePixelTransform = nullptr;
  EXPECT_FALSE(h.MoveTo(3, 4));
  EXPECT_EQ(h.item.queries, 0);
  h.hover.rangePixelTransform = &h.yt;
  h.hover.SetSource(nullptr, 0, false);
  EXPECT_FALSE(h.MoveTo(3, 4));

  // SetPointAt asks at the data position and answers true whatever it finds.
  Fixture p;
  p.item.answers = false;
  EXPECT_TRUE(p.hover.SetPointAt(6.5, 1, Fixture::kPlot));
  EXPECT_DOUBLE_EQ(p.item.lastMouseX, 6.5);
  EXPECT_FALSE(p.hover.hasPoint);
}

TEST(BasicAnnotation, AHiddenOrStylelessAnnotationDrawsNothing) {
  Fixture f;
  f.MoveTo(5, 5);
  f.hover.visible = false;
  EXPECT_EQ(f.Draw(), Lines{});
  f.hover.visible = true;
  f.hover.markerStyle = 2;
  EXPECT_EQ(f.Draw(), Lines{});
}

// A background with structure, so that an inverted pixel left behind shows.
void PaintBackground(HDC dc) {
  for (int y = 0; y < 140; y += 10) {
    for (int x = 0; x < 140; x += 10) {
      HBRUSH brush = CreateSolidBrush(RGB(x, y, (x + y) % 256));
      const RECT cell{x, y, x + 10, y + 10};
      FillRect(dc, &cell, brush);
      DeleteObject(brush);
    }
  }
}

graph_test::Pixels Pixels(HDC dc) { return graph_test::ReadPixels(dc, 140, 140); }

TEST(BasicAnnotation, AnInvertingMarkerMovesAndGoesWithoutAStaleCross) {
  Fixture f;
  f.hover.ropMode = R2_NOT;
  EXPECT_TRUE(f.hover.IsInverting());
  HDC image = platform::CreateImageDC(140, 140);
  PaintBackground(image);
  const graph_test::Pixels original = Pixels(image);
  const auto draw = [&](BasicAnnotation& a, HDC dc) {
    TRect plot = Fixture::kPlot, clip = Fixture::kPlot;
    a.Draw(dc, dc, plot, clip);
  };

  // What the marker on the second item looks like drawn alone.
  HDC alone = platform::CreateImageDC(140, 140);
  PaintBackground(alone);
  Fixture single;
  single.hover.ropMode = R2_NOT;
  single.item.x = 7.3;
  single.item.y = 2.1;
  single.MoveTo(7, 2);
  draw(single.hover, alone);
  const graph_test::Pixels second = Pixels(alone);
  ASSERT_NE(second.colours, original.colours);

  f.item.x = 3.2;
  f.item.y = 6.4;
  ASSERT_TRUE(f.MoveTo(3, 6));
  draw(f.hover, image);
  EXPECT_NE(Pixels(image).colours, original.colours);
  f.item.x = 7.3;
  f.item.y = 2.1;
  ASSERT_TRUE(f.MoveTo(7, 2));
  draw(f.hover, image);
  EXPECT_EQ(Pixels(image).colours, second.colours) << "the first cross was removed";

  // Losing the point still asks for a draw, which removes the marker.
  f.item.answers = false;
  EXPECT_TRUE(f.MoveTo(1, 1));
  draw(f.hover, image);
  EXPECT_EQ(Pixels(image).colours, original.colours);
  EXPECT_FALSE(f.hover.markerDrawn);
  EXPECT_FALSE(f.MoveTo(1, 1)) << "nothing left on the screen";

  // Losing only the hit (the mouse between bins) removes it too.
  f.item.answers = true;
  f.MoveTo(7, 2);
  draw(f.hover, image);
  f.item.hit = false;
  EXPECT_TRUE(f.MoveTo(7, 2));
  draw(f.hover, image);
  EXPECT_EQ(Pixels(image).colours, original.colours);

  // After a repaint the marker is forgotten and drawn anew, not removed.
  f.item.hit = true;
  f.MoveTo(7, 2);
  draw(f.hover, image);
  f.hover.ResetMarker();
  PaintBackground(image);
  draw(f.hover, image);
  EXPECT_EQ(Pixels(image).colours, second.colours);
  DeleteDC(alone);
  DeleteDC(image);
}

// Bins one unit wide from origin with the test's values; a hint is the bin under the mouse,
// placed at its centre.
class Bins : public MGraph1::PlotDataBase {
 public:
  bool GetHint(int, HintInfo* hint, const TRect&) override {
    hintStale = false;
    const double bin = std::floor(hint->mouseX - origin);
    if (bin < 0 || bin >= static_cast<double>(values.size())) return true;  // out of range
    hint->dataX = origin + bin + 0.5;
    hint->dataY = values[static_cast<size_t>(bin)];
    hint->hit = true;
    hint->text = u"bin " + std::u16string(1, static_cast<char16_t>(u'0' + bin));
    return true;
  }
  double origin = 0;
  std::vector<float> values = {1, 2, 3, 4, 5, 6, 7, 8};
};

class HintLog : public MessSys::MessageReceiver {
 public:
  bool OnMessage(const MessSys::Message* message) override {
    const auto* m = dynamic_cast<const MGraph1::HintTextChangedMsg*>(message);
    if (!m) return false;
    lines.push_back(std::to_string(m->seriesId) + " " +
                    std::string(m->text->begin(), m->text->end()));
    return true;
  }
  std::vector<std::string> lines;
};

TEST(BinAnnotation, TellsWhenTheBinUnderARestingMouseMoved) {
  Fixture f;
  Bins bins;
  BinAnnotation hover;
  hover.domainPixelTransform = &f.xt;
  hover.rangePixelTransform = &f.yt;
  hover.SetSource(&bins, 3, false);
  HintLog log;
  hover.AddReceiver(&log);
  const auto draw = [&] {
    TRect plot = Fixture::kPlot, clip = Fixture::kPlot;
    hover.Draw(f.dc, f.dc, plot, clip);
  };
  ASSERT_TRUE(hover.OnMouseMove(10 + 32, 60, Fixture::kPlot, Fixture::kPlot));  // x = 3.2
  EXPECT_DOUBLE_EQ(hover.pointX, 3.5);
  draw();
  EXPECT_TRUE(log.lines.empty()) << "nothing stale";

  struct Step {
    const char* name;
    double origin;
    float value;  // of the bin the marker rests on
    std::vector<std::string> messages;
  };
  const Step kSteps[] = {
      {"the data changed but the bin did not", 0, 4, {}},
      {"its value changed", 0, 9, {"3 bin 3"}},
      {"the bins moved under the mouse", 0.25, 9, {"3 bin 3"}},
      {"the bin moved out from under the held point: no point, no message", 4, 9, {}},
  };
  for (const Step& s : kSteps) {
    log.lines.clear();
    bins.origin = s.origin;
    bins.values[3] = s.value;
    bins.hintStale = true;
    draw();
    EXPECT_EQ(log.lines, s.messages) << s.name;
    EXPECT_FALSE(bins.hintStale) << s.name;
  }
  // The last step left no point, so no marker is drawn.
  EXPECT_FALSE(hover.hasPoint);
  hover.RemoveReceiver(&log);
}

// A click annotation hands the click to its owner with its id.
class ClickLog : public MGraph1::ClickAnnotation {
 public:
  bool OnClick(int id, const TRect&, unsigned keys, const TPoint& down, const TPoint& up) override {
    calls.push_back(std::to_string(id) + " " + std::to_string(keys) + " " + std::to_string(down.x) +
                    "," + std::to_string(up.y));
    return true;
  }
  std::vector<std::string> calls;
};

TEST(ClickAnnotation, HandsClicksToItsOwnerAndIgnoresTheMouse) {
  ClickLog click;
  click.clickId = 42;
  EXPECT_TRUE(click.HandleClick(Fixture::kPlot, 1, TPoint(5, 6), TPoint(7, 8)));
  EXPECT_EQ(click.calls, std::vector<std::string>{"42 1 5,8"});
  EXPECT_FALSE(click.OnMouseMove(5, 5, Fixture::kPlot, Fixture::kPlot));
  EXPECT_FALSE(click.SetPointAt(1, 1, Fixture::kPlot));
  std::u16string text;
  EXPECT_FALSE(click.GetHintText(text));
  EXPECT_FALSE(click.IsInverting());
}

}  // namespace
