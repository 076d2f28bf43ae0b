// The Discriminator's two graph panes in a plain parent window over an analysis document with
// known spikes, driven by synthetic mouse input: clicks, the threshold line, the lasso, the
// spike menu, the hover text, the axes following the data, the intervals kept in the
// document's settings and the pictures for print and copy. The host's axis factory is
// registered for the whole process, which is why this runs apart from views_test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/detection/spike_event.h"
#include "graph/axis_factory.h"
#include "graph/queen.h"
#include "graph/queen_controller.h"
#include "graph/scatter_plotter.h"
#include "graph/trace_plotter.h"
#include "host/axis_factory.h"
#include "host/framework/host_application.h"
#include "host/framework/host_colours.h"
#include "host/framework/host_settings.h"
#include "platform/gdi/display_surface.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/win32/input.h"
#include "platform/win32/timer.h"
#include "platform/win32/ui_script.h"
#include "platform/win32/window.h"
#include "sdk/si_prefix.h"
#include "tests/analysis/spike_doc_fixture.h"
#include "views/analysis_view.h"
#include "views/discriminator/discriminator_view.h"
#include "views/discriminator/scatter_plot.h"
#include "views/discriminator/spike_plot.h"
#include "views/unit_colour_palette.h"

namespace {

using Neuvane::ScatterPlot;
using Neuvane::SpikePlot;
using Pair = std::pair<double, double>;
using Lines = std::vector<std::string>;

constexpr double kTickSeconds = 5e-5;  // 20 kHz
// Spike k starts at tick 1000 + 2000k, so the eighth starts at 15000 and, stretched to 26 steps,
// ends at 15026, well inside the 20000 samples. Store() uses the same grid, which puts every
// stored event on a waveform that really exists in the recording.
constexpr int32_t kFirstTick = 1000;
constexpr int32_t kSpacing = 2000;
// It lies below the smallest spike height the tests use by default (0.4 mV in StoreEight, 0.5 mV
// in the recording), so no spike is lost until a test moves the line.
constexpr double kThreshold = 0.0003;  // V

// One record of 1 s on a channel shown in millivolts, samples in volts: eight biphasic spikes
// on a flat line, about 0.5 and 0.9 mV high in turn, each pair a little taller and wider than
// the one before.
Kymora::Recording KnownRecording() {
  Kymora::Recording recording({{"Electrode", "V", kSIPrefixMilli}});
  std::vector<float> samples(20000, 0.0f);
  // One spike in units of its peak: 1.0 at index 4, a trough of -0.5 at index 9, and 0 at both
  // ends so that it joins the flat line without a step.
  const float shape[] = {0.0f,  0.25f, 0.5f,  0.75f, 1.0f,  0.6f,  0.2f,   -0.2f,
                         -0.4f, -0.5f, -0.4f, -0.3f, -0.2f, -0.1f, -0.05f, 0.0f};
  const size_t last = std::size(shape) - 1;
  for (int k = 0; k < 8; ++k) {
    // k / 2 is an integer division, so the two spikes of a pair share one factor. Spikes 0 and 1
    // peak at 0.5 and 0.9 mV, spikes 6 and 7 at 0.59 and 1.062 mV. The low group therefore stays
    // below 0.6 mV and the high group at 0.9 mV or more, a gap the threshold tests rely on.
    const double peak = (k % 2 ? 0.0009 : 0.0005) * (1.0 + 0.06 * (k / 2));
    const double stretch = 1.0 + 0.25 * (k / 2);
    const size_t start = static_cast<size_t>(kFirstTick + kSpacing * k);
    // The index runs to the stretched length rounded down: 15 for the first pair, 18 (from 18.75)
    // for the second, 26 (from 26.25) for the last.
    for (size_t i = 0; i <= static_cast<size_t>(last * stretch); ++i) {
      // Maps the sample back to a place in the shape, for linear interpolation between its
      // neighbours. For k = 2 the stretch is 1.25, so i = 5 gives at = 4.0 and the sample is the
      // full peak.
      const double at = std::min(static_cast<double>(i) / stretch, static_cast<double>(last));
      // Held at last - 1 because shape[j + 1] is read below. At the very end at = 15 gives j = 14
      // and f = 1, which yields shape[15] and not a read past the array.
      const size_t j = std::min(static_cast<size_t>(at), last - 1);
      const double f = at - static_cast<double>(j);
      samples[start + i] = static_cast<float>(peak * (shape[j] * (1 - f) + shape[j + 1] * f));
    }
  }
  recording.AddRecord({kTickSeconds, 0.0}, {samples});
  return recording;
}

// Turns each UTF-16 unit into one char, so only ASCII text comes through unchanged. That is enough
// for the menu texts compared here.
std::string Utf8(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// A spike for the store: its width in ms, its height in volts, its unit and colour.
struct Spike {
  double widthMs;
  double height;
  // -1 is the unit of a spike that belongs to none, and goes together with the unassigned colour.
  int32_t unit = -1;
  uint32_t colour = Neuvane::kUnassignedColour;
};

// Counts the waveforms the plot asks for, by series.
class CountingSpikePlot : public SpikePlot {
 public:
  // Notes the series first and then passes the call on unchanged, so the plot draws as usual while
  // the test sees the order and number of requests.
  bool GetTraceEx(int series, int* count, double* firstX, double* stepX, const float** values,
                  const COLORREF** colours, COLORREF* colour, unsigned* flags) override {
    asked.push_back(series);
    return SpikePlot::GetTraceEx(series, count, firstX, stepX, values, colours, colour, flags);
  }
  std::vector<int> asked;
};

// Stands for the Discriminator in the document's view table: it refreshes the panes as the
// view does.
class PanesView : public Neuvane::DiscriminatorViewEx {
 public:
  // The count goes up before the refresh runs, and an empty refresh is allowed: the view then only
  // counts.
  void UpdateDisplay() override {
    ++updates;
    if (refresh) refresh();
  }
  std::function<void()> refresh;
  int updates = 0;
};

// Fixture for all tests here. SetUp() builds the document, the parent and both panes but creates
// no windows, so a test can store spikes or run an analysis before Show() makes the first paint.
// Positions such as SpikePoint() exist only after that paint.
class Panes : public neuvane_test::SpikeDocOverHost {
 protected:
  void SetUp() override {
    platform::ResetWindowingForTesting();
    SpikeDocOverHost::SetUp();
    // A function-level static, so the registration runs with the first test of the process and
    // later tests reuse its result. It is asserted in every SetUp(), so a failed registration
    // fails each test and not just the first.
    static const bool axes = [] {
      ComPtr<IZEBObjectFactory> factory;
      ComPtr<IMsgIdService> ids;
      zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
      zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
      // The application object answers the host colour service the graticule colour comes
      // from.
      return Kymora::RegisterAxisFactory(factory.Get(), ids.Get()) == S_OK &&
             zeb::RegisterApplicationObject() == S_OK;
    }();
    ASSERT_TRUE(axes);
    ASSERT_NE(MGraph1::AxisFactory(), nullptr);
    Open(KnownRecording());
    // The threshold is part of the scatter's y extent as well as the detector's input, so it has
    // to be in place before the panes first refresh.
    doc->RecordOf(0).threshold = kThreshold;
    // Needed by the tests that read pixels back or save window images. TearDown() puts the
    // recording mode back.
    platform::SetDisplayDrawing(platform::DisplayDrawing::kPixels);
    parent = std::make_unique<TWindow>(nullptr);
    parent->Attr.Style = WS_POPUP | WS_VISIBLE;
    parent->Attr.W = 640;
    parent->Attr.H = 320;
    // No delete appears in the fixture: Place() hands both panes to the parent, and they go when
    // the parent is reset. The raw pointers must not be used after that.
    scatter = new ScatterPlot;
    spikes = new CountingSpikePlot;
    Place(scatter, 0);
    Place(spikes, 320);
  }
  void TearDown() override {
    // A test may have put a PanesView from its own stack into this table. It is gone by the time
    // TearDown() runs, so the entry is emptied before anything could call it.
    doc->views[Neuvane::kDiscriminatorKind] = {};
    // The windows are destroyed while the document and the windowing layer still exist; both are
    // taken down further on.
    parent.reset();
    platform::ClearUiScript();
    platform::SetDisplayDrawing(platform::DisplayDrawing::kRecording);
    platform::ForgetWindowDrawing(nullptr);
    platform::ResetWindowingForTesting();
    SpikeDocOverHost::TearDown();
    zeb::ForgetKeptSettings();
    // Reading the preferences with a colour service switched the palette.
    Neuvane::UnitColourPalette::Current().Setup(false);
  }
  // A pane as the view's splitter would hold it: a child of the parent with the document.
  void Place(Neuvane::GraphCore* pane, int x) {
    // The order matters: parent, style and size are set while no window exists, and the document
    // is assigned before OnDocumentAttached() tells the pane about it.
    pane->SetParent(parent.get());
    // The overlapped bits (caption, frame, system menu) are removed because the pane is a child
    // inside the parent, not a window of its own.
    pane->Attr.Style = (pane->Attr.Style & ~WS_OVERLAPPEDWINDOW) | WS_CHILD | WS_VISIBLE;
    // Lets parent->Create() in Show() create the pane's window together with the parent's.
    pane->EnableAutoCreate();
    pane->Attr.X = x;
    pane->Attr.W = 320;
    pane->Attr.H = 320;
    pane->document = doc;
    pane->OnDocumentAttached();
  }
  void Show() {
    // A failed assertion here leaves only Show(). The calling test goes on, with the failure
    // recorded.
    ASSERT_TRUE(parent->Create());
    Update();
  }
  // Update(): what the view does after an analysis or a selection change, then a paint.
  void Update() {
    scatter->Refresh();
    // The number of trace plotters has to match the store before the refresh and the paint that
    // follow, since each spike is drawn by its own plotter.
    spikes->EnsurePlotters(nullptr, static_cast<int>(doc->spikeData->SpikeCount()));
    spikes->Refresh();
    // Messages queued by the refresh are handled first. The UpdateWindow() calls then paint at
    // once, so that the pixel map and the plot rectangles a test reads next belong to the current
    // data.
    platform::PumpMessages();
    UpdateWindow(ScatterHandle());
    UpdateWindow(spikes->GraphWindow()->GetHandle());
  }
  void Store(const std::vector<Spike>& stored) {
    // The new list replaces the old one, so an index in the list is also the spike's index in the
    // store. An empty list leaves the store without spikes.
    doc->spikeData->ClearSpikes();
    for (size_t k = 0; k < stored.size(); ++k) {
      Neuvane::SpikeEvent event;
      event.tick = kFirstTick + kSpacing * static_cast<int32_t>(k);
      event.height = stored[k].height;
      // The store keeps seconds: a width of 0.35 ms becomes 0.00035.
      event.width = stored[k].widthMs / 1000.0;
      event.unit = stored[k].unit;
      event.colour = stored[k].colour;
      doc->spikeData->AddSpike(0, event);
    }
  }
  // Eight spikes 0.1 ms apart in width, 0.4 and 0.8 mV high in turn: each lies more than 20
  // pixels from every other.
  void StoreEight() {
    std::vector<Spike> eight;
    // Spike k is 0.1(k + 1) ms wide: spike 0 has 0.1 ms and 0.4 mV, spike 5 has 0.6 ms and 0.8 mV,
    // spike 7 is the widest with 0.8 ms. Odd indices are the tall ones.
    for (int k = 0; k < 8; ++k) eight.push_back({0.1 + 0.1 * k, k % 2 ? 0.0008 : 0.0004});
    Store(eight);
  }
  void Analyse() { ASSERT_EQ(doc->OnAnalyzeMessage(), S_OK); }

  HWND ScatterHandle() const { return scatter->GraphWindow()->GetHandle(); }
  MGraph1::Graph2DDrawer& ScatterDrawer() const { return *scatter->GraphWindow(); }
  MGraph1::Graph2DDrawer& SpikeDrawer() const { return *spikes->GraphWindow(); }
  // The part of the graph window inside the axes. Mouse positions in the tests are built from its
  // corners, because they have to be in graph window coordinates.
  static TRect PlotOf(MGraph1::Graph2DDrawer& drawer) {
    TRect plot;
    drawer.GetPlotRect(plot, drawer.clientRect);
    return plot;
  }
  // Where spike i was drawn, in the scatter's graph window.
  POINT SpikePoint(int i) const {
    const TRect plot = PlotOf(ScatterDrawer());
    // A key is row * mapWidth + column, counted from the plot's top left corner. With a mapWidth
    // of 200, key 1005 is column 5 of row 5. The map is searched by value since it is keyed by
    // pixel, not by spike.
    for (const auto& [key, entry] : scatter->pixelMap) {
      if (entry.index != i) continue;
      return POINT{plot.left + static_cast<int>(key % scatter->mapWidth),
                   plot.top + static_cast<int>(key / scatter->mapWidth)};
    }
    // Not fatal: the test is marked as failed and continues with the point (0, 0), so later
    // failures in the same test may only follow from this one.
    ADD_FAILURE() << "spike " << i << " is not in the pixel map";
    return POINT{0, 0};
  }
  // The row of a height (volts) in the scatter's graph window.
  int RowOf(double height) const {
    // The transform counts from the plot's own edge; the plot's top is passed as the offset to get
    // a row of the window.
    return AxisPixel(*ScatterDrawer().RangePixelTransform(), height, PlotOf(ScatterDrawer()).top);
  }
  // Domain() and Range() read the intervals shown on x and y. The two Extent functions below read
  // what the data ask for. The tests compare the pairs to see whether an axis still follows its
  // data.
  static Pair Domain(MGraph1::Graph2DDrawer& drawer) {
    Pair p;
    drawer.GetDomain(p.first, p.second);
    return p;
  }
  static Pair Range(MGraph1::Graph2DDrawer& drawer) {
    Pair p;
    drawer.GetRange(p.first, p.second);
    return p;
  }
  static Pair DomainExtent(MGraph1::Graph2DDrawer& drawer) {
    Pair p;
    drawer.GetDomainAutoScaleExtent(p.first, p.second);
    return p;
  }
  static Pair RangeExtent(MGraph1::Graph2DDrawer& drawer) {
    Pair p;
    drawer.GetRangeAutoScaleExtent(p.first, p.second);
    return p;
  }
  void ClearSelection() {
    // INT32_MIN is the channel of an empty selection. Channel 0 is a real one, so 0 could not
    // serve.
    doc->selectedSpikeChannel = INT32_MIN;
    doc->selectedSpike = -1;
    doc->selectedUnit = -1;
  }
  // Click(): a press and release at p, apart in time from the one before: not a double click.
  void Click(POINT p) {
    platform::AdvanceClock(1000);
    platform::SimulateClick(ScatterHandle(), p);
    platform::PumpMessages();
  }
  // The first point is the press, and each later one a move. The release repeats the last point
  // and adds none, so a drag of n points makes a lasso of n points. The list must not be empty.
  void Drag(std::vector<POINT> points) {
    platform::AdvanceClock(1000);
    platform::SimulateMouseDown(ScatterHandle(), points.front());
    for (size_t i = 1; i < points.size(); ++i)
      platform::SimulateMouseMove(ScatterHandle(), points[i]);
    platform::SimulateMouseUp(ScatterHandle(), points.back());
    platform::PumpMessages();
  }
  // The spike menu as a right click at p shows it, choosing the item with the text choose.
  Lines RightClick(POINT p, const std::u16string& choose = {}) {
    // Filled by the script while the menu is up. It stays empty if no menu was shown, so comparing
    // it also proves that the menu appeared.
    Lines shown;
    // The script answers the popup menu in place of a user and is in force only until this
    // function returns.
    platform::ScopedUiScript script(platform::UiScript{
        {},
        [&](const platform::PopupMenuRequest& request) {
          // 0 means that nothing was chosen. It stays 0 with the default empty text, so the menu
          // closes without a command.
          UINT command = 0;
          for (const platform::PopupMenuItem& item : request.items) {
            // One string per entry: a separator becomes "-", and a disabled item gets " (off)"
            // added, so a single comparison covers text, order and state.
            shown.push_back(item.separator ? "-" : Utf8(item.text) + (item.grayed ? " (off)" : ""));
            // Separators are skipped before the comparison, as their text could equal an empty
            // choice.
            if (!item.separator && item.text == choose) command = item.id;
          }
          return platform::PopupMenuAnswer{command, {}, false};
        },
        {},
        {}});
    platform::AdvanceClock(1000);
    platform::SimulateClick(ScatterHandle(), p, platform::MouseButton::kRight);
    platform::PumpMessages();
    return shown;
  }

  std::unique_ptr<TWindow> parent;
  ScatterPlot* scatter = nullptr;  // children of the parent
  CountingSpikePlot* spikes = nullptr;
};

TEST_F(Panes, ClicksSelectTheSpikeWithin19PixelsAndClearAt20) {
  StoreEight();
  Show();
  // Taken once for all cases: the clicks change the selection but not the data or the axes, so the
  // spike stays at this pixel.
  const POINT at = SpikePoint(5);
  struct Case {
    const char* what;
    int dx, dy;
    int32_t selected;
  };
  const Case kCases[] = {
      {"on the spike", 0, 0, 5}, {"19 above", 0, -19, 5}, {"20 above", 0, -20, -1},
      {"19 below", 0, 19, 5},    {"20 below", 0, 20, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Starts each case from another selected spike. A result of 5 or -1 then shows that the click
    // did something, since without effect it would stay 2.
    doc->SetSelectedSpike(2, false);
    Click({at.x + c.dx, at.y + c.dy});
    platform::PumpMessages();
    EXPECT_EQ(doc->selectedSpike, c.selected);
    EXPECT_EQ(doc->selectedSpikeChannel, c.selected >= 0 ? 0 : INT32_MIN);
  }
  // Horizontally the same, right of spike 7, the widest.
  const POINT seven = SpikePoint(7);
  // The loop ended on a miss, but the start state is set explicitly, so that 7 can only come from
  // the next click.
  ClearSelection();
  Click({seven.x + 19, seven.y});
  EXPECT_EQ(doc->selectedSpike, 7);
  // No spike lies further right, so at 20 pixels nothing else can catch the click and the
  // selection is cleared.
  Click({seven.x + 20, seven.y});
  EXPECT_EQ(doc->selectedSpike, -1);
}

TEST_F(Panes, APressNearTheThresholdLineGrabsItAnyOtherTheLasso) {
  StoreEight();
  Show();
  // The row of the line as drawn. The cases are offsets from it: 0 and 1 pixel away grab the line,
  // 3 and more do not.
  const int row = RowOf(kThreshold);
  const int x = PlotOf(ScatterDrawer()).left + 30;
  struct Case {
    int dy;
    bool line;
  };
  for (const Case c : {Case{0, true}, Case{1, true}, Case{-1, true}, Case{3, false},
                       Case{-3, false}, Case{40, false}}) {
    SCOPED_TRACE(c.dy);
    // A drawn polygon first: every grab starts the lasso again at the press.
    scatter->Lasso().pointsX = {0.1, 0.2, 0.3};
    scatter->Lasso().pointsY = {0.0001, 0.0002, 0.0001};
    platform::AdvanceClock(1000);
    platform::SimulateMouseDown(ScatterHandle(), {x, row + c.dy});
    MGraph1::Queen* active = ScatterDrawer().queenController->active;
    // Both sides are cast to the common base, which the conditional needs for one type and which
    // makes this a comparison of addresses.
    EXPECT_EQ(active, c.line ? static_cast<MGraph1::Queen*>(&scatter->ThresholdLine())
                             : static_cast<MGraph1::Queen*>(&scatter->Lasso()));
    // Checked for both outcomes: even when the line is grabbed, the three old points are gone and
    // only the press is left.
    EXPECT_EQ(scatter->Lasso().pointsX.size(), 1u);
    platform::SimulateMouseUp(ScatterHandle(), {x, row + c.dy});
    platform::PumpMessages();
  }
}

TEST_F(Panes, ALassoOfThreePointsIsReadyAndClearsTheSelectionTwoAreNot) {
  StoreEight();
  Show();
  const TRect plot = PlotOf(ScatterDrawer());
  // Halfway between the two rows of spikes at 0.4 and 0.8 mV.
  const int y = RowOf(0.0006);
  doc->SetSelectedSpike(3, false);
  // A press and one move: two points, which enclose no area.
  Drag({{plot.left + 20, y}, {plot.left + 60, y + 10}});
  EXPECT_EQ(scatter->Lasso().pointsX.size(), 2u);
  EXPECT_FALSE(scatter->LassoValid());
  EXPECT_EQ(doc->selectedSpike, 3) << "two points change nothing";

  Drag({{plot.left + 20, y}, {plot.left + 60, y + 10}, {plot.left + 60, y - 20}});
  EXPECT_EQ(scatter->Lasso().pointsX.size(), 3u);
  EXPECT_TRUE(scatter->LassoValid());
  EXPECT_TRUE(scatter->LassoReady());
  EXPECT_EQ(doc->selectedSpike, -1);
  EXPECT_EQ(doc->selectedSpikeChannel, INT32_MIN);
  // In data units: widths in ms, heights in volts.
  EXPECT_GT(scatter->Lasso().pointsY[0], 0.0005);
  // The press was at the row of 0.6 mV. The value is about 0.0006 and not 0.6, although the axis
  // is labelled in millivolts.
  EXPECT_LT(scatter->Lasso().pointsY[0], 0.0007);
}

TEST_F(Panes, AClickThatFindsASpikeWhileALassoIsReadyClearsTheSelection) {
  StoreEight();
  Show();
  const POINT at = SpikePoint(5);
  // The mouse wanders over four pixels between press and release, all within 2 pixels: the
  // tiny polygon is a ready lasso, and the click does not select the spike under it.
  doc->SetSelectedSpike(2, false);
  Drag({at, {at.x + 1, at.y}, {at.x + 1, at.y + 1}, {at.x, at.y + 1}});
  EXPECT_TRUE(scatter->LassoReady());
  EXPECT_EQ(doc->selectedSpike, -1);

  // A click outside the plot leaves the lasso alone; finding a spike, it clears the selection.
  ScatterDrawer().SetRange(0.0, 0.81);  // spike 5 (0.8 mV) just below the plot's top
  // The new range only moves the spikes once it is painted. Without this paint the pixel map would
  // still give the old position for spike 5.
  UpdateWindow(ScatterHandle());
  const POINT top = SpikePoint(5);
  const TRect plot = PlotOf(ScatterDrawer());
  // Makes sure the next click can reach the spike: at most 9 pixels below the edge plus 3 above it
  // is 12, inside the 19 pixel reach.
  ASSERT_LT(top.y - plot.top, 10);
  doc->SetSelectedSpike(2, false);
  Click({top.x, plot.top - 3});
  EXPECT_EQ(doc->selectedSpike, -1);
  EXPECT_TRUE(scatter->LassoReady());
  // Without the polygon the same click selects.
  scatter->Lasso().pointsX.clear();
  scatter->Lasso().pointsY.clear();
  // Same point and same spike as before, so the ready lasso is the only thing that can have made
  // the difference.
  Click({top.x, plot.top - 3});
  EXPECT_EQ(doc->selectedSpike, 5);
}

TEST_F(Panes, ClearingTheSelectionShowsItInTheDiscriminator) {
  StoreEight();
  PanesView view;
  doc->views[Neuvane::kDiscriminatorKind] = {true, &view};
  doc->SetSelectedSpike(4, false);
  // Selecting spike 4 may already have refreshed the view, so the count is compared with this
  // value and not with 0.
  const int before = view.updates;
  scatter->ClearSpikeSelection();
  EXPECT_EQ(doc->selectedSpike, -1);
  EXPECT_EQ(doc->selectedUnit, -1);
  EXPECT_EQ(doc->selectedSpikeChannel, INT32_MIN);
  EXPECT_EQ(doc->selectedSpikePos, (TickPosition{0, 0}));
  EXPECT_EQ(view.updates, before + 1);
}

TEST_F(Panes, DraggingTheThresholdOnAnAnalysedChannelDetectsAgainAndKeepsTheIntervals) {
  // Marks the channel as analysed, which is what makes a dropped threshold run the detector again.
  // The next test shows the other case.
  Analyse();
  ASSERT_EQ(doc->spikeData->SpikeCount(), 8u);
  Show();
  const Pair x = Domain(ScatterDrawer());
  const Pair y = Range(ScatterDrawer());
  const Pair yExtent = RangeExtent(ScatterDrawer());
  EXPECT_EQ(y, yExtent) << "followed the data so far";
  const int column = PlotOf(ScatterDrawer()).left + 30;
  // The press is on the line itself and so grabs it and not the lasso. The last point decides the
  // new threshold.
  Drag({{column, RowOf(kThreshold)}, {column, RowOf(0.0006)}, {column, RowOf(0.0007)}});
  const double threshold = doc->RecordOf(0).threshold;
  // The drop is only as exact as a pixel row, so 0.02 mV of play is allowed. Any value in that
  // band lies between the low spikes (up to 0.59 mV) and the high ones (from 0.9 mV).
  EXPECT_NEAR(threshold, 0.0007, 0.00002);
  EXPECT_EQ(doc->spikeData->SpikeCount(), 4u) << "only the 0.9 mV spikes are left";
  Update();  // the view refreshes after the analysis
  EXPECT_EQ(Domain(ScatterDrawer()), x);
  EXPECT_EQ(Range(ScatterDrawer()), y);
  EXPECT_NE(RangeExtent(ScatterDrawer()), yExtent) << "the extent follows the new spikes";
  // A second refresh, because the first one could still have kept the intervals merely for the
  // time of the new analysis.
  Update();
  EXPECT_EQ(Range(ScatterDrawer()), y) << "and the intervals no longer do";
  EXPECT_DOUBLE_EQ(scatter->ThresholdLine().anchorY, threshold);
}

TEST_F(Panes, DroppingTheThresholdOnAChannelNotAnalysedStoresItOnly) {
  StoreEight();
  Show();
  // The precondition of this test: StoreEight() fills the store directly, without the analysis
  // that would mark the channel.
  ASSERT_FALSE(doc->IsChannelAnalyzed(0));
  const int column = PlotOf(ScatterDrawer()).left + 30;
  Drag({{column, RowOf(kThreshold)}, {column, RowOf(0.0006)}});
  EXPECT_NEAR(doc->RecordOf(0).threshold, 0.0006, 0.00002);
  EXPECT_EQ(doc->spikeData->SpikeCount(), 8u);
  // 0.4 mV is below the new threshold of 0.6 mV. That this spike is still there, with its height,
  // shows that the detector did not run.
  EXPECT_FLOAT_EQ(doc->spikeData->Heights()[0], 0.0004f);
  // The line stays where it was dropped, and the axes follow the data again.
  EXPECT_NEAR(scatter->ThresholdLine().anchorY, 0.0006, 0.00002);
  Update();
  // Unlike after a new detection, the y interval is equal to the extent again, so dragging the
  // line has not frozen the axis.
  EXPECT_EQ(Range(ScatterDrawer()), RangeExtent(ScatterDrawer()));
}

// Adds the eight stored spikes before the first paint and, where a test asks for them, two units.
// The tests call AddUnits() before Show() and Hover() after it, since Hover() needs painted
// positions.
class SpikeMenu : public Panes {
 protected:
  void SetUp() override {
    Panes::SetUp();
    StoreEight();
  }
  void AddUnits() {
    // The two triangles split the rectangle of 0 to 1 ms by 0 to 1 mV along its diagonal, this one
    // below it and the next one above. Widths are in ms and heights in volts, as in the lasso.
    first = doc->spikeData->AddContourUnit(0, {0.0, 1.0, 1.0}, {0.0, 0.0, 0.001});
    second = doc->spikeData->AddContourUnit(0, {0.0, 1.0, 0.0}, {0.0, 0.001, 0.001});
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // The store names the units itself, so the names are read back and the expected menu texts are
    // built from them.
    QMK::String name;
    doc->spikeData->GetUnitInfo(first, &name, nullptr, nullptr, nullptr);
    firstName = Utf8(std::u16string(name.View()));
    doc->spikeData->GetUnitInfo(second, &name, nullptr, nullptr, nullptr);
    secondName = Utf8(std::u16string(name.View()));
  }
  // Moves the mouse onto spike i, so that the pane knows the spike under it before a click, and
  // returns the point for that click.
  POINT Hover(int i) {
    const POINT p = SpikePoint(i);
    platform::SimulateMouseMove(ScatterHandle(), p);
    return p;
  }
  int32_t first = -1;
  int32_t second = -1;
  std::string firstName;
  std::string secondName;
};

TEST_F(SpikeMenu, ARightClickOverAnotherSpikeSelectsItAndNamesItInTheItems) {
  AddUnits();
  Show();
  // The selection must change from 2 to 6, which shows that the menu follows the mouse and not the
  // earlier selection.
  doc->SetSelectedSpike(2, false);
  const POINT p = Hover(6);
  EXPECT_TRUE(scatter->HoverValid());
  // The texts count spikes from 1 and the store from 0: spike 7 in the menu is index 6.
  EXPECT_EQ(RightClick(p), (Lines{"Assign spike 7 to unit...", "Exclude spike 7 from all units",
                                  "-", "Assign spike 7 to " + firstName,
                                  "Assign spike 7 to " + secondName, "-", "Clear Edits"}));
  EXPECT_EQ(doc->selectedSpike, 6);
}

TEST_F(SpikeMenu, WithoutASelectionTheItemsAreOffWithTheirPlainTexts) {
  AddUnits();
  Show();
  const TRect plot = PlotOf(ScatterDrawer());
  // The bottom left corner is away from all eight spikes. The check on the hover state below
  // confirms it.
  const POINT empty{plot.left + 5, plot.bottom - 5};
  platform::SimulateMouseMove(ScatterHandle(), empty);
  EXPECT_FALSE(scatter->HoverValid());
  EXPECT_EQ(RightClick(empty),
            (Lines{"Assign to unit... (off)", "Exclude from all units (off)", "-",
                   "Assign spike  to " + firstName + " (off)",
                   "Assign spike  to " + secondName + " (off)", "-", "Clear Edits"}));
  EXPECT_EQ(doc->selectedSpike, -1);
}

TEST_F(SpikeMenu, AChannelWithoutUnitsShowsNoUnitsDefined) {
  Show();
  const POINT p = Hover(1);
  EXPECT_EQ(RightClick(p), (Lines{"Assign spike 2 to unit...", "Exclude spike 2 from all units",
                                  "-", "No units defined (off)", "-", "Clear Edits"}));
}

TEST_F(SpikeMenu, AChosenItemEditsTheAssignmentWithItsCode) {
  AddUnits();
  Show();
  // Reads the list anew at each call, so every check sees the state after the latest menu choice.
  const auto assignments = [&] {
    std::vector<std::pair<int32_t, int32_t>> list;  // spike, unit
    for (const Neuvane::ManualAssignment& a : doc->spikeData->ManualAssignmentList())
      list.emplace_back(a.spikeIndex, a.unit);
    return list;
  };
  RightClick(Hover(6), u"Exclude spike 7 from all units");
  // Excluding a spike is kept as an assignment to unit -1. It is an entry of its own, not the
  // absence of one.
  EXPECT_EQ(assignments(), (std::vector<std::pair<int32_t, int32_t>>{{6, -1}}));
  RightClick(Hover(3),
             u"Assign spike 4 to " + std::u16string(secondName.begin(), secondName.end()));
  // The second edit is added after the first and leaves it alone, as they concern different
  // spikes.
  EXPECT_EQ(assignments(), (std::vector<std::pair<int32_t, int32_t>>{{6, -1}, {3, second}}));
  EXPECT_TRUE(doc->modified);
  RightClick(Hover(3), u"Clear Edits");
  // The menu was opened over spike 4, yet the entry for spike 7 is gone too: the command clears
  // the whole list.
  EXPECT_TRUE(assignments().empty());
}

TEST_F(SpikeMenu, ASelectionThatRefreshesThePanesKeepsTheMenuWhileItIsPrepared) {
  AddUnits();
  PanesView view;
  // The right click selects spike 6, the selection calls the view, and the view refreshes the
  // scatter while its menu is being filled. A menu rebuilt at that moment would show the plain
  // texts and lose the spike.
  view.refresh = [&] { Update(); };
  doc->views[Neuvane::kDiscriminatorKind] = {true, &view};
  Show();
  const POINT p = Hover(6);
  EXPECT_EQ(RightClick(p, u"Exclude spike 7 from all units"),
            (Lines{"Assign spike 7 to unit...", "Exclude spike 7 from all units", "-",
                   "Assign spike 7 to " + firstName, "Assign spike 7 to " + secondName, "-",
                   "Clear Edits"}));
  // Proves that the refresh really came in between. Without it the menu check above would mean
  // nothing.
  EXPECT_GT(view.updates, 0);
  // Fatal, because the next line reads element 0.
  ASSERT_EQ(doc->spikeData->ManualAssignmentList().size(), 1u);
  EXPECT_EQ(doc->spikeData->ManualAssignmentList()[0].spikeIndex, 6);
  // The menu is built again at the next refresh.
  Update();
  EXPECT_EQ(scatter->GraphWindow()->menu.items.front().text, u"Assign to unit...");
}

TEST_F(SpikeMenu, ARefreshForgetsTheSpikeUnderTheMouse) {
  Show();
  const POINT p = Hover(6);
  ASSERT_TRUE(scatter->HoverValid());
  EXPECT_EQ(scatter->HoverIndex(), 6);
  // A new analysis: index 6 is another spike now. A right click before the mouse moves again
  // must not select (and then assign) it.
  std::vector<Spike> others;
  // The order of widths and heights is reversed: index 6 was 0.7 ms and 0.4 mV and is now 0.3 ms
  // and 0.8 mV. A remembered index would point to a different spike.
  for (int k = 0; k < 8; ++k) others.push_back({0.9 - 0.1 * k, k % 2 ? 0.0004 : 0.0008});
  Store(others);
  Update();
  EXPECT_FALSE(scatter->HoverValid());
  // The same point as before, without a mouse move first, so only a spike remembered from before
  // the refresh could be selected.
  RightClick(p);
  EXPECT_EQ(doc->selectedSpike, -1);
}

TEST_F(Panes, TheHoverTextShowsTheSpikeUnderTheMouseInTheStrip) {
  Store({{0.35, 0.00052}, {0.8, 0.0009}});
  Show();
  const POINT p = SpikePoint(0);
  // Three pixels right and two up is still in reach of the spike. The text must give the spike's
  // own values and not those at the mouse position.
  platform::SimulateMouseMove(ScatterHandle(), {p.x + 3, p.y - 2});
  EXPECT_EQ(scatter->HintText(), u"Height = 0.52 mV, Width = 0.35 ms");
  // The strip draws it at (2, 2) in its 9-point font.
  HDC dc = platform::CreateRecordingDC(320, 20);
  TDC tdc(dc);
  TRect strip(0, 0, 320, 20);
  // Painted straight into a recording context, which keeps the drawing calls as text, so the exact
  // string and position can be looked for.
  scatter->Paint(tdc, true, strip);
  const Lines lines = platform::RecordedLines(dc);
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "TextOutW(2,2,\"Height = 0.52 mV, Width = 0.35 ms\")"),
      lines.end());
  DeleteDC(dc);
  // Over an empty spot the strip is empty again.
  const TRect plot = PlotOf(ScatterDrawer());
  // A corner without spikes in reach. The text has to go away and not keep the last spike's
  // values.
  platform::SimulateMouseMove(ScatterHandle(), {plot.left + 3, plot.bottom - 3});
  EXPECT_EQ(scatter->HintText(), u"");
  // The panes' click annotations draw nothing into the plots.
  for (MGraph1::Graph2DDrawer* drawer : {&ScatterDrawer(), &SpikeDrawer()}) {
    HDC annotations = platform::CreateRecordingDC(320, 300);
    const TRect plot = PlotOf(*drawer);
    drawer->DrawAnnotations(annotations, annotations, plot, plot);
    for (const std::string& line : platform::RecordedLines(annotations))
      EXPECT_EQ(line.find("forgot"), std::string::npos) << line;
    DeleteDC(annotations);
  }
  // The waveforms give no hover text.
  const TRect spikePlot = PlotOf(SpikeDrawer());
  platform::SimulateMouseMove(spikes->GraphWindow()->GetHandle(),
                              {spikePlot.left + 40, spikePlot.top + 40});
  EXPECT_EQ(spikes->HintText(), u"");
}

TEST_F(Panes, APaneShorterThanTheStripGivesItsGraphWindowNoHeight) {
  Show();
  // Below, at, just above and far above the strip's 20 pixels. Without the lower limit of 0 a
  // height of 15 would give the graph window -5.
  for (int height : {15, 20, 21, 200}) {
    SCOPED_TRACE(height);
    scatter->MoveWindow(0, 0, 320, height, true);
    spikes->MoveWindow(320, 0, 320, height, true);
    for (Neuvane::GraphCore* pane :
         {static_cast<Neuvane::GraphCore*>(scatter), static_cast<Neuvane::GraphCore*>(spikes)}) {
      // GraphWindow() is called on the concrete pane, and both results are cast to TWindow so that
      // the conditional has one type.
      TWindow* graph = pane == scatter ? static_cast<TWindow*>(scatter->GraphWindow())
                                       : static_cast<TWindow*>(spikes->GraphWindow());
      const TRect client = pane->GetClientRect();
      const TRect rect = graph->GetWindowRect();
      EXPECT_EQ(rect.Height(), std::max(client.Height() - 20, 0));
      EXPECT_EQ(rect.Width(), client.Width());
    }
  }
}

}  // namespace

namespace {

// Narrows both ends so that they are compared in the precision of the expected values in the
// table.
std::pair<float, float> Floats(const Pair& p) {
  return {static_cast<float>(p.first), static_cast<float>(p.second)};
}

TEST_F(Panes, TheScatterExtentsAreTwiceTheSpreadAndNeverEmptyOrInverted) {
  Show();
  struct Case {
    const char* what;
    std::vector<Spike> spikes;
    double threshold;
    std::pair<float, float> x, y;  // y in mV, as shown
  };
  // An extent is the middle of the values plus and minus their full spread. Widths 0.2 and 0.6
  // give 0.4 ± 0.4, so 0 to 0.8. On y the threshold counts as a value too: 0.3, 0.4 and 0.8 mV
  // give 0.55 ± 0.5, so 0.05 to 1.05. With no spread, a tenth of the value's size is used on each
  // side.
  const Case kCases[] = {
      {"equal widths w: (0.9w, 1.1w)",
       {{0.5, 0.0004}, {0.5, 0.0008}},
       0.0003,
       {0.45f, 0.55f},
       {0.05f, 1.05f}},
      {"spread on both axes", {{0.2, 0.0004}, {0.6, 0.0008}}, 0.0006, {-0.0f, 0.8f}, {0.2f, 1.0f}},
      {"all widths 0: the default extent's span",
       {{0.0, 0.0004}, {0.0, 0.0008}},
       0.0003,
       {-10.0f, 10.0f},
       {0.05f, 1.05f}},
      {"height and threshold equal below 0: a tenth of the value",
       {{0.5, -0.0005}},
       -0.0005,
       {0.45f, 0.55f},
       {-0.55f, -0.45f}},
      {"heights and threshold 0: the default extent's span",
       {{0.5, 0.0}, {0.5, 0.0}},
       0.0,
       {0.45f, 0.55f},
       {-1.0f, 1.0f}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Set before Update(), since the refresh takes the threshold into the y extent.
    doc->RecordOf(0).threshold = c.threshold;
    Store(c.spikes);
    Update();
    const auto x = Floats(DomainExtent(ScatterDrawer()));
    const auto y = Floats(RangeExtent(ScatterDrawer()));
    EXPECT_NEAR(x.first, c.x.first, 1e-6);
    EXPECT_NEAR(x.second, c.x.second, 1e-6);
    EXPECT_NEAR(y.first, c.y.first, 1e-6);
    EXPECT_NEAR(y.second, c.y.second, 1e-6);
    // Matters most for the negative heights: a tenth taken with its sign would swap the two ends.
    EXPECT_LT(x.first, x.second);
    EXPECT_LT(y.first, y.second);
    // The user moved nothing: the intervals show the extents.
    EXPECT_EQ(Domain(ScatterDrawer()), DomainExtent(ScatterDrawer()));
    EXPECT_EQ(Range(ScatterDrawer()), RangeExtent(ScatterDrawer()));
  }
  // Without spikes nothing moves.
  const Pair x = Domain(ScatterDrawer());
  const Pair y = RangeExtent(ScatterDrawer());
  // An empty store has no smallest or largest value to build an extent from, so the axes keep what
  // they had.
  Store({});
  Update();
  EXPECT_EQ(Domain(ScatterDrawer()), x);
  EXPECT_EQ(RangeExtent(ScatterDrawer()), y);
  EXPECT_EQ(ScatterDrawer().GetRangeUnits(), u"mV");
  EXPECT_DOUBLE_EQ(ScatterDrawer().rangeUnitScale, 1000.0);
}

TEST_F(Panes, AZoomedAxisNoLongerFollowsTheData) {
  Store({{0.5, 0.0004}, {0.5, 0.0008}});
  Show();
  // Stands for a zoom by the user. From here on x no longer equals its extent, and that is how it
  // stops following.
  ScatterDrawer().SetDomain(0.47, 0.5);
  Store({{0.2, 0.0004}, {0.6, 0.0008}});
  Update();
  // The new widths ask for 0 to 0.8, so an axis that still followed would have moved.
  EXPECT_EQ(Domain(ScatterDrawer()), Pair(0.47, 0.5));
  EXPECT_EQ(Range(ScatterDrawer()), RangeExtent(ScatterDrawer())) << "y was not touched";
}

TEST_F(Panes, TheSpikePlotShowsTheWindowAndOneAndATenthOfTheTallestSpike) {
  // The tallest spike comes first, so taking the last one by mistake would show: 2 mV times 1.1
  // gives the 2.2 expected below, while 1 mV would give 1.1.
  Store({{0.3, 0.002}, {0.4, 0.001}});
  Show();
  // Pretrigger 1 ms, total 4 ms; the first paint sets y.
  EXPECT_EQ(DomainExtent(SpikeDrawer()), Pair(-1.0, 3.0));
  EXPECT_EQ(Domain(SpikeDrawer()), Pair(-1.0, 3.0));
  const Pair y = RangeExtent(SpikeDrawer());
  EXPECT_NEAR(y.first, -2.2, 1e-6);
  EXPECT_NEAR(y.second, 2.2, 1e-6);
  EXPECT_EQ(Range(SpikeDrawer()), y);
  EXPECT_FALSE(spikes->FirstPaintPending());
  EXPECT_EQ(SpikeDrawer().GetRangeTitle(), u"Electrode") << "the host's channel title";
  EXPECT_EQ(SpikeDrawer().GetRangeUnits(), u"mV");
  EXPECT_EQ(SpikeDrawer().GetDomainUnits(), u"ms");
  EXPECT_DOUBLE_EQ(SpikeDrawer().domainUnitScale, 1000.0);
  // Another window follows on x.
  doc->RecordOf(0).pretriggerTime = 0.0005;
  // The window starts at minus the pretrigger time and lasts the total time: -0.5 ms to -0.5 + 2 =
  // 1.5 ms.
  doc->RecordOf(0).totalTime = 0.002;
  Update();
  EXPECT_EQ(Domain(SpikeDrawer()), Pair(-0.5, 1.5));
}

TEST_F(Panes, WithoutSpikesTheSpikePlotHasOnePlotterAndKeepsItsY) {
  Show();
  // The one plotter is series 0, the selected spike's, which exists whether or not anything is
  // selected.
  EXPECT_EQ(SpikeDrawer().GetPlotterCount(), 1);
  const Pair y = RangeExtent(SpikeDrawer());
  Update();
  EXPECT_EQ(RangeExtent(SpikeDrawer()), y);
  EXPECT_EQ(SpikeDrawer().GetPlotterCount(), 1);
}

TEST_F(Panes, OneTracePlotterPerSpikeAndTheSelectedOneLastAskedOnEveryRedraw) {
  Store({{0.3, 0.0005, 0, 0x00AA2200}, {0.4, 0.0009, 1, 0x000088CC}, {0.5, 0.0005}});
  doc->SetSelectedSpike(1, false);
  Show();
  MGraph1::Graph2DDrawer& drawer = SpikeDrawer();
  // One plotter for each of the three spikes and one more for the selected spike. Spike i is
  // series i + 1, and series 0 repeats the selected one.
  ASSERT_EQ(drawer.GetPlotterCount(), 4);
  std::vector<const MGraph1::Plotter*> plotters;
  for (int i = 0; i < 4; ++i) {
    plotters.push_back(drawer.GetPlotter(i));
    EXPECT_EQ(drawer.GetPlotter(i)->series, 3 - i) << "series 0, the selected spike, on top";
    EXPECT_NE(dynamic_cast<const MGraph1::YCPlotterEx*>(drawer.GetPlotter(i)), nullptr);
  }
  // Index 3 is series 0, which is drawn with a thicker pen than the spikes themselves.
  EXPECT_FLOAT_EQ(drawer.GetPlotter(3)->penWidth, 2.0f);
  EXPECT_FLOAT_EQ(drawer.GetPlotter(0)->penWidth, 1.0f);
  // Asking again for the same number must keep the existing plotter objects. The loop compares
  // their addresses.
  spikes->EnsurePlotters(nullptr, 3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(drawer.GetPlotter(i), plotters[static_cast<size_t>(i)]);

  // Every redraw asks for every waveform, nothing kept in the pane.
  for (int round = 0; round < 2; ++round) {
    spikes->asked.clear();
    Update();
    // Plotters are drawn from index 0 up, so the series come in falling order and 0 comes last,
    // over the others.
    EXPECT_EQ(spikes->asked, (std::vector<int>{3, 2, 1, 0})) << round;
  }
  // The selected spike twice: its own colour as series 2, black as series 0.
  int count = 0;
  double firstX = 0, stepX = 0;
  const float* values = nullptr;
  const COLORREF* colours = nullptr;
  // Colour and flags start at 1, so a 0 found later must have been written by the call.
  COLORREF colour = 1;
  unsigned flags = 1;
  ASSERT_TRUE(spikes->GetTraceEx(2, &count, &firstX, &stepX, &values, &colours, &colour, &flags));
  // Copied at once, because the next call sets the pointer again and may reuse the memory behind
  // it.
  const std::vector<float> own(values, values + count);
  EXPECT_EQ(colour, 0x000088CCu);
  EXPECT_EQ(count, 80);  // 4 ms at 20 kHz
  EXPECT_DOUBLE_EQ(firstX, -0.001);
  EXPECT_DOUBLE_EQ(stepX, kTickSeconds);
  ASSERT_TRUE(spikes->GetTraceEx(0, &count, &firstX, &stepX, &values, &colours, &colour, &flags));
  EXPECT_EQ(std::vector<float>(values, values + count), own);
  EXPECT_EQ(colour, 0u);
  EXPECT_EQ(colours, nullptr);
  EXPECT_EQ(flags, 0u);
  // A spike that is not stored, and a selection of another channel, give empty traces.
  ASSERT_TRUE(spikes->GetTraceEx(4, &count, &firstX, &stepX, &values, &colours, &colour, &flags));
  EXPECT_EQ(count, 0);
  // The index still names an existing spike, but on another channel than the one shown. The call
  // succeeds with no samples and does not fail.
  doc->selectedSpikeChannel = 1;
  ASSERT_TRUE(spikes->GetTraceEx(0, &count, &firstX, &stepX, &values, &colours, &colour, &flags));
  EXPECT_EQ(count, 0);
}

TEST_F(Panes, IntervalsAreKeptInTheSettingsYInTheBaseUnitAndShownAgain) {
  Store({{0.5, 0.0004}, {0.6, 0.0008}});
  // Before set-up a change is not written back.
  ScatterDrawer().SetRange(3.0, 4.0);
  SpikeDrawer().SetDomain(5.0, 6.0);
  // A default object to compare with, so the test does not repeat the default numbers.
  const Neuvane::AnalysisSettings defaults;
  EXPECT_EQ(doc->settings->scatterHeightMax, defaults.scatterHeightMax);
  EXPECT_EQ(doc->settings->waveformTimeMax, defaults.waveformTimeMax);
  Show();
  EXPECT_TRUE(scatter->PersistsIntervals());
  ScatterDrawer().SetDomain(0.1, 0.9);
  // Both y axes are set in the millivolts they show and kept in volts: -0.5 to 2.0 becomes -0.0005
  // to 0.002. The x intervals are kept in ms as they are.
  ScatterDrawer().SetRange(-0.5, 2.0);
  SpikeDrawer().SetDomain(-0.5, 2.5);
  SpikeDrawer().SetRange(-0.5, 2.0);
  // A reference and not a copy, so it shows the settings as the four calls above left them.
  const Neuvane::AnalysisSettings& s = *doc->settings;
  EXPECT_EQ(Pair(s.scatterWidthMin, s.scatterWidthMax), Pair(0.1, 0.9));
  EXPECT_DOUBLE_EQ(s.scatterHeightMin, -0.0005);
  EXPECT_DOUBLE_EQ(s.scatterHeightMax, 0.002);
  EXPECT_EQ(Pair(s.waveformTimeMin, s.waveformTimeMax), Pair(-0.5, 2.5));
  EXPECT_DOUBLE_EQ(s.waveformAmplitudeMin, -0.0005);
  EXPECT_DOUBLE_EQ(s.waveformAmplitudeMax, 0.002);

  // Opened again (as from a saved document): the same intervals, whatever the data.
  doc->settings->displayRangesStored = true;
  // Destroys both panes with the parent. Only the document and its settings live on, and the new
  // panes can have the intervals from nowhere else.
  parent.reset();
  parent = std::make_unique<TWindow>(nullptr);
  parent->Attr.Style = WS_POPUP | WS_VISIBLE;
  parent->Attr.W = 640;
  parent->Attr.H = 320;
  scatter = new ScatterPlot;
  spikes = new CountingSpikePlot;
  Place(scatter, 0);
  Place(spikes, 320);
  Show();
  for (const Pair& range : {Range(ScatterDrawer()), Range(SpikeDrawer())}) {
    // The y values went from mV to volts and back, so a rounding error is allowed. The x values
    // below were never scaled and must match exactly.
    EXPECT_NEAR(range.first, -0.5, 1e-12);
    EXPECT_NEAR(range.second, 2.0, 1e-12);
  }
  EXPECT_EQ(Domain(ScatterDrawer()), Pair(0.1, 0.9));
  EXPECT_EQ(Domain(SpikeDrawer()), Pair(-0.5, 2.5));
  // With the stored flag new data moves only the extents.
  Store({{0.2, 0.0003}, {0.3, 0.0009}});
  const Pair scatterExtent = DomainExtent(ScatterDrawer());
  Update();
  // Shows that the new data did arrive, so the unchanged intervals in the next lines are a
  // decision and not a missed refresh.
  EXPECT_NE(DomainExtent(ScatterDrawer()), scatterExtent);
  EXPECT_EQ(Domain(ScatterDrawer()), Pair(0.1, 0.9));
  EXPECT_NEAR(Range(ScatterDrawer()).second, 2.0, 1e-12);
  // 1.1 times the taller new spike: 0.9 mV gives 0.99.
  EXPECT_NEAR(RangeExtent(SpikeDrawer()).second, 0.99, 1e-6);
  EXPECT_NEAR(Range(SpikeDrawer()).second, 2.0, 1e-12);
}

// The pictures for print and copy: the graphs alone, the spikes in their units' colours.
class Pictures : public Panes {
 protected:
  void SetUp() override {
    Panes::SetUp();
    // Uses the real detector and not Store(), so the waveforms and the colours come from the
    // analysis as they do in the program.
    Analyse();
    ASSERT_EQ(doc->spikeData->SpikeCount(), 8u);
    // A unit round each of the two heights the detector measured.
    const double low = doc->spikeData->HeightMin();
    const double high = doc->spikeData->HeightMax();
    ASSERT_LT(low * 1.2, high);
    // The border between the two units. With heights from 0.5 to 1.062 mV it is about 0.78 mV,
    // above the tallest low spike (0.59) and below the smallest high one (0.9).
    const double middle = (low + high) / 2;
    // A box from 0 to 1 ms wide. The factors 0.8 and 1.2 move the outer edges away from the
    // extreme spikes, so none lies on a contour.
    doc->AddContourUnit({0.0, 1.0, 1.0, 0.0}, {low * 0.8, low * 0.8, middle, middle});
    doc->AddContourUnit({0.0, 1.0, 1.0, 0.0}, {middle, middle, high * 1.2, high * 1.2});
    ASSERT_EQ(doc->spikeData->Units().size(), 2u);
    for (const auto& unit : doc->spikeData->Units()) colours.insert(unit->colour);
    // Compares the colours the spikes have with those of the units. A spike left unassigned would
    // add a third colour and stop the test here.
    std::set<uint32_t> used(doc->spikeData->Colours().begin(), doc->spikeData->Colours().end());
    ASSERT_EQ(used, colours) << "every spike sorted into a unit";
    Show();
  }
  static std::vector<COLORREF> PixelsOf(HDC dc, int w, int h) {
    std::vector<COLORREF> pixels;
    // Row by row from the top, so two pictures of the same size can be compared as plain vectors.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels.push_back(GetPixel(dc, x, y));
    return pixels;
  }
  size_t Count(const std::vector<COLORREF>& pixels, COLORREF colour) const {
    return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), colour));
  }
  std::set<uint32_t> colours;
};

TEST_F(Pictures, TheScatterInUnitColoursWithoutSelectionQueensOrMarker) {
  // Each call draws into a new image, so nothing of an earlier picture can remain in it. A file is
  // written only when a path is given.
  const auto render = [&](const char* path) {
    HDC dc = platform::CreateImageDC(400, 300);
    scatter->RenderToDC(dc, nullptr, TRect(0, 0, 400, 300));
    std::vector<COLORREF> pixels = PixelsOf(dc, 400, 300);
    if (path) platform::SaveDCAsPng(dc, path);
    DeleteDC(dc);
    return pixels;
  };
  const std::vector<COLORREF> plain = render(nullptr);
  // Each unit has several spikes, so its colour must cover more than a few stray pixels.
  for (uint32_t colour : colours) EXPECT_GT(Count(plain, colour), 20u) << colour;
  // A selected spike, a hover marker and a drawn lasso are not part of the picture.
  const POINT at = SpikePoint(3);
  doc->SetSelectedSpike(3, false);
  platform::SimulateMouseMove(ScatterHandle(), at);
  scatter->Lasso().pointsX = {0.1, 0.4, 0.4};
  scatter->Lasso().pointsY = {0.0004, 0.0004, 0.0008};
  Update();
  // Compared pixel by pixel with the picture taken before the selection, the marker and the lasso
  // were there.
  EXPECT_EQ(render("/tmp/discriminator_scatter.png"), plain);
  platform::SaveWindowImageAsPng(ScatterHandle(), "/tmp/discriminator_scatter_screen.png");
  // The screen's lookups are the screen's still: the picture's own layout did not replace them.
  ClearSelection();
  // The screen's position of spike 3 must still work although a picture of another size was drawn
  // in between. The press also starts the lasso again with one point, so the polygon set above no
  // longer keeps the click from selecting.
  Click(at);
  EXPECT_EQ(doc->selectedSpike, 3);
}

TEST_F(Pictures, TheWaveformOverlayWithTheSelectedSpikeOnTop) {
  doc->SetSelectedSpike(1, false);
  // Draws the waveforms again with spike 1 selected before the picture is taken.
  Update();
  HDC dc = platform::CreateImageDC(400, 300);
  spikes->RenderToDC(dc, nullptr, TRect(0, 0, 400, 300));
  const std::vector<COLORREF> pixels = PixelsOf(dc, 400, 300);
  platform::SaveDCAsPng(dc, "/tmp/discriminator_waveforms.png");
  DeleteDC(dc);
  // Both units' colours must still be visible: the black trace covers one spike, not the whole
  // overlay.
  for (uint32_t colour : colours) EXPECT_GT(Count(pixels, colour), 20u) << colour;
  EXPECT_GT(Count(pixels, RGB(0, 0, 0)), 100u) << "the selected spike, black and thick";
  platform::SaveWindowImageAsPng(spikes->GraphWindow()->GetHandle(),
                                 "/tmp/discriminator_waveforms_screen.png");
}

}  // namespace

namespace {

TEST_F(Panes, TheHostsGraticulePreferencesReachBothDrawers) {
  using namespace FixedMessageId;
  // Starts from the host's defaults, whatever an earlier test in this process has set. TearDown()
  // does the same afterwards.
  zeb::ForgetKeptSettings();
  Show();
  // Run for both drawers each time, since each pane applies the preferences to its own.
  const auto expect = [&](COLORREF colour, int style, bool shown) {
    for (MGraph1::Graph2DDrawer* drawer : {&ScatterDrawer(), &SpikeDrawer()}) {
      const MGraph1::GraphDisplayInfo info = drawer->GetDisplayInfo();
      EXPECT_EQ(info.value1, 1);
      EXPECT_EQ(info.value2, 175);
      EXPECT_EQ(info.graticuleColour, colour);
      EXPECT_EQ(info.graticuleStyle, style);
      EXPECT_EQ(info.showGraticule, shown);
    }
  };
  SCOPED_TRACE("the host's defaults: silver dotted lines, shown");
  expect(zeb::HostColourTable()[7], 0, true);
  // The preference holds an index into the host's colour table and not a colour; the drawer gets
  // the table's entry.
  zeb::SetDisplayPreference(kDisplayGraticuleColour, zeb::MakeInt32Value(12));
  zeb::SetDisplayPreference(kDisplayGraticuleDots, zeb::MakeInt32Value(1));
  zeb::SetDisplayPreference(kDisplayGraticuleShown, zeb::MakeInt32Value(0));
  scatter->ApplyDisplayPreferences();
  spikes->ApplyDisplayPreferences();
  SCOPED_TRACE("blue dots, hidden");
  expect(zeb::HostColourTable()[12], 1, false);
  // Without a document nothing is read.
  scatter->document = nullptr;
  spikes->document = nullptr;
  // A value different from the one in use. If a pane without a document still read it, the style
  // would change from 1 to 0 and the last check would fail.
  zeb::SetDisplayPreference(kDisplayGraticuleDots, zeb::MakeInt32Value(0));
  scatter->ApplyDisplayPreferences();
  spikes->ApplyDisplayPreferences();
  expect(zeb::HostColourTable()[12], 1, false);
}

}  // namespace
