// The Discriminator view (views/discriminator/discriminator_view.h) as the host opens it over an
// analysed recording, with the host's axes, worked by synthetic input: its layout, the status
// line, the enabling of its buttons, the channel and unit combos, Add Unit from a lasso and from
// a selected spike, Delete and Edit under a script, copy and the display preferences. The
// host's axis factory is registered for the whole process, which is why this runs apart from
// views_test.
#include "views/discriminator/discriminator_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/locale_info.h"
#include "graph/axis_factory.h"
#include "graph/queen.h"
#include "host/axis_factory.h"
#include "host/framework/host_application.h"
#include "host/framework/host_documents.h"
#include "host/framework/host_settings.h"
#include "host/texts/host_strings.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/gdi/metafile.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/controls.h"
#include "platform/win32/input.h"
#include "platform/win32/locale_info.h"
#include "platform/win32/message_box.h"
#include "platform/win32/timer.h"
#include "platform/win32/ui_script.h"
#include "sdk/si_prefix.h"
#include "tests/analysis/spike_doc_fixture.h"
#include "tests/foundation/child_process.h"
#include "tests/views/discriminator_view_class.h"
#include "views/discriminator/edit_unit_dialog.h"
#include "views/discriminator/scatter_plot.h"
#include "views/discriminator/spike_plot.h"
#include "views/unit_colour_palette.h"

namespace {

using Neuvane::DiscriminatorViewEx;
using View = DiscriminatorViewEx;

// At this rate the 2000 ticks between spike starts in SpikeTrain are 0.1 s, and its minimum of
// 20000 ticks is 1 s.
constexpr double kTickSeconds = 5e-5;  // 20 kHz
// Lies under the smallest peak SpikeTrain makes (0.0005 V), so that each generated spike crosses
// it. Lowering a peak below this value would break the spike count that Train checks.
constexpr double kThreshold = 0.0003;  // V

// One record on channel 1 (at least 1 s), shown in millivolts with samples in volts, with count
// biphasic spikes 0.1 s apart, peaks of about 0.5 and 0.9 mV in turn, each pair of four a
// little taller and wider than the one before; channel 2 is flat.
Kymora::Recording SpikeTrain(int count) {
  Kymora::Recording recording({{"Electrode", "V", kSIPrefixMilli}, {"Other", "V", kSIPrefixNone}});
  // The last spike starts at tick 2000 * count - 1000, which leaves 2000 ticks after it, far more
  // than the 27 samples of the widest one. 40 spikes give 81000 ticks; 0 or 1 give the minimum of
  // 20000.
  const size_t ticks = std::max<size_t>(20000, 2000 * static_cast<size_t>(count) + 1000);
  std::vector<float> samples(ticks, 0.0f);
  const float shape[] = {0.0f,  0.25f, 0.5f,  0.75f, 1.0f,  0.6f,  0.2f,   -0.2f,
                         -0.4f, -0.5f, -0.4f, -0.3f, -0.2f, -0.1f, -0.05f, 0.0f};
  const size_t last = std::size(shape) - 1;
  for (int k = 0; k < count; ++k) {
    // k % 2 picks small or tall, and k / 2 % 4 raises the height by 6 % a pair, starting again
    // after eight spikes. Spike 6 is small at factor 1.18, 0.59 mV; spike 7 is tall at the same
    // factor, 1.062 mV; spike 8 is back at 0.5 mV.
    const double peak = (k % 2 ? 0.0009 : 0.0005) * (1.0 + 0.06 * (k / 2 % 4));
    // The stretch runs 1, 1.25, 1.5, 1.75. The top of the shape is at index 4, and 4 times each of
    // these is a whole number (4, 5, 6, 7), so a sample falls exactly on the peak and its height
    // is not cut by the interpolation. Other stretch values could lose that.
    const double stretch = 1.0 + 0.25 * (k / 2 % 4);
    const size_t start = static_cast<size_t>(1000 + 2000 * k);
    // The end is included: at stretch 1.75, 15 * 1.75 is 26.25, so i runs from 0 to 26.
    for (size_t i = 0; i <= static_cast<size_t>(last * stretch); ++i) {
      const double at = std::min(static_cast<double>(i) / stretch, static_cast<double>(last));
      // j stops at 14 so that shape[j + 1] stays within the 16 values; the end of the shape is
      // then reached with f = 1. For stretch 1.25 and i = 6, at is 4.8, j is 4 and f is 0.8, which
      // gives 1.0 * 0.2 + 0.6 * 0.8 = 0.68 of the peak.
      const size_t j = std::min(static_cast<size_t>(at), last - 1);
      const double f = at - static_cast<double>(j);
      samples[start + i] = static_cast<float>(peak * (shape[j] * (1 - f) + shape[j + 1] * f));
    }
  }
  recording.AddRecord({kTickSeconds, 0.0}, {samples, std::vector<float>(ticks, 0.0f)});
  return recording;
}

// Whether (x, y) lies inside the polygon, by the crossings of a ray to its right.
bool Inside(const std::vector<double>& xs, const std::vector<double>& ys, double x, double y) {
  bool inside = false;
  const size_t n = std::min(xs.size(), ys.size());
  // j trails i and starts at the last corner, so the closing edge is counted too; with no corners
  // the loop does not run and the answer is false. An edge counts only if its ends lie on
  // different sides of y, which also keeps the division from a zero divisor. For the rectangle
  // (0,0), (10,0), (10,5), (0,5) and the point (2,1), only the edge at x = 10 is to the right: one
  // crossing, inside.
  for (size_t i = 0, j = n - 1; i < n; j = i++)
    if ((ys[i] > y) != (ys[j] > y) && x < (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]) + xs[i])
      inside = !inside;
  return inside;
}

// Each test starts with a document of 40 analysed spikes and no view. The test opens the view
// itself, after any further call of Train, because Train opens another recording; a test that goes
// on to a new recording closes the views first and then calls OpenView again, which sets the view
// pointer anew.
class DiscriminatorOverHost : public neuvane_test::SpikeDocOverHost {
 protected:
  void SetUp() override {
    platform::ResetWindowingForTesting();
    SpikeDocOverHost::SetUp();
    // Runs once for the process, since the registrations outlast a single test. The application
    // object is registered only if the axis factory gave S_OK. A failure is remembered as well:
    // the assertion below then stops SetUp in each later test.
    static const bool registered = [] {
      ComPtr<IZEBObjectFactory> factory;
      ComPtr<IMsgIdService> ids;
      zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
      zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
      return Kymora::RegisterAxisFactory(factory.Get(), ids.Get()) == S_OK &&
             zeb::RegisterApplicationObject() == S_OK;
    }();
    ASSERT_TRUE(registered);
    neuvane_test::RegisterDiscriminatorViewClass();
    zeb::ForgetKeptSettings();
    platform::ResetClipboard();
    // The records belong to the process, not to the fixture. The copy test expects exactly one
    // message box without clearing the records itself, so it relies on this.
    platform::ClearMessageBoxRecords();
    platform::ClearUiRecords();
    // Must stay last: the helper's own assertions end only the helper, and SetUp would otherwise
    // go on with a document that is not analysed. GoogleTest skips the test body after a fatal
    // failure here.
    Train(40);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp stopped early, so there may be no document yet.
    // The views are closed while the document still exists, before the base fixture takes its own
    // state down.
    if (document) zeb::CloseViews(document.Get());
    view = nullptr;
    platform::ClearUiScript();
    // Covers a test that ends between making the clipboard busy and releasing it; the next test
    // would otherwise inherit the busy state.
    platform::SetClipboardBusy(false);
    platform::ResetClipboard();
    platform::ResetWindowingForTesting();
    SpikeDocOverHost::TearDown();
    zeb::ForgetKeptSettings();
    Neuvane::UnitColourPalette::Current().Setup(false);
  }

  // Train(): a recording of count spikes, analysed on channel 1.
  void Train(int count, bool analyse = true) {
    Open(SpikeTrain(count));
    // Set before the analysis, which has to find the spikes with it. When analyse is false the
    // threshold is in place but no analysis is run, which is the state the status line calls not
    // analyzed.
    doc->RecordOf(0).threshold = kThreshold;
    if (analyse) {
      ASSERT_EQ(doc->OnAnalyzeMessage(), S_OK);
      // One spike found for each one generated. Tests refer to spikes by the index k of
      // SpikeTrain, so a missed or doubled spike would shift the sizes they count on.
      ASSERT_EQ(doc->spikeData->SpikeCount(), static_cast<size_t>(count));
    }
  }
  // OpenView(): through the host; its client area becomes width x height.
  void OpenView(int width = 800, int height = 500) {
    ASSERT_EQ(zeb::OpenView(document.Get(), neuvane_test::DiscriminatorViewTypeId()), S_OK);
    const std::vector<HWND> frames = zeb::ViewFrames(document.Get());
    ASSERT_FALSE(frames.empty());
    // Takes the last frame listed and the window library's object behind its first child. The cast
    // gives null if that child is some other class, which the next assertion reports.
    view = dynamic_cast<View*>(GetWindowPtr(GetWindow(frames.back(), GW_CHILD)));
    ASSERT_NE(view, nullptr);
    // Shown, so that the mouse finds it.
    ShowWindow(frames.back(), SW_SHOWNORMAL);
    // The frame is made 100 pixels larger each way, to leave room for its own borders and caption
    // round the view.
    MoveWindow(frames.back(), 0, 0, width + 100, height + 100, TRUE);
    RECT window{}, client{};
    GetWindowRect(view->GetHandle(), &window);
    GetClientRect(view->GetHandle(), &client);
    // MoveWindow takes the outer size, so the difference between window and client is added. With
    // a window 804 wide and a client area 800 wide, a wanted width of 800 becomes 804. The layout
    // test compares exact pixels and depends on this.
    view->MoveWindow(0, 0, width + (window.right - window.left) - client.right,
                     height + (window.bottom - window.top) - client.bottom, true);
    platform::PumpMessages();
  }
  TRect PlaceIn(HWND child, HWND parent) const {
    // GetWindowRect answers in screen coordinates; mapping both corners from the screen (the null
    // window) gives the child's place in the parent's client area, borders included.
    RECT r{};
    GetWindowRect(child, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, parent, corners, 2);
    return TRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  }
  std::u16string Status() const { return view->StatusText()->GetText(); }
  bool Enabled(TWindow* control) const { return IsWindowEnabled(control->GetHandle()) != 0; }

  HWND ScatterHandle() const { return view->Scatter()->GraphWindow()->GetHandle(); }
  // In the client coordinates of the graph window, the same ones in which the mouse helpers send
  // their points to ScatterHandle().
  TRect ScatterPlotRect() const {
    MGraph1::Graph2DDrawer& drawer = *view->Scatter()->GraphWindow();
    TRect plot;
    drawer.GetPlotRect(plot, drawer.clientRect);
    return plot;
  }
  // Where spike i was drawn in the scatter's graph window. Every eighth spike is the same:
  // only the last of equals (32 to 39) is drawn on top.
  POINT SpikePoint(int i) {
    // Carries out a pending paint first, because the places are read from the pixel map that
    // belongs to what was drawn.
    UpdateWindow(ScatterHandle());
    const ScatterPlot& scatter = *view->Scatter();
    const TRect plot = ScatterPlotRect();
    // A key is row * mapWidth + column, counted from the plot's top left corner. With a mapWidth
    // of 300, key 905 is column 5, row 3.
    for (const auto& [key, entry] : scatter.pixelMap)
      if (entry.index == i)
        return POINT{plot.left + static_cast<int>(key % scatter.mapWidth),
                     plot.top + static_cast<int>(key / scatter.mapWidth)};
    // This failure does not stop the test; the caller goes on with the point (0, 0), and later
    // failures may only be consequences of it.
    ADD_FAILURE() << "spike " << i << " is not drawn";
    return POINT{0, 0};
  }
  void Click(HWND window, POINT p) {
    // One second between clicks is longer than the usual double-click time, so two clicks in a row
    // at one place do not turn into a double click.
    platform::AdvanceClock(1000);
    platform::SimulateClick(window, p);
    platform::PumpMessages();
  }
  void ClickCentre(TWindow* control) {
    const TRect r = control->GetClientRect();
    Click(control->GetHandle(), {r.Width() / 2, r.Height() / 2});
  }
  void Drag(const std::vector<POINT>& points) {
    platform::AdvanceClock(1000);
    // The first point is the press, the others are moves, and the release repeats the last point.
    // The list must not be empty.
    platform::SimulateMouseDown(ScatterHandle(), points.front());
    for (size_t i = 1; i < points.size(); ++i)
      platform::SimulateMouseMove(ScatterHandle(), points[i]);
    platform::SimulateMouseUp(ScatterHandle(), points.back());
    platform::PumpMessages();
  }
  // A lasso of n corners (2 or more) inside the plot, well away from the threshold line.
  void DrawLasso(int corners) {
    const TRect plot = ScatterPlotRect();
    // The corners go round the upper half of the plot: 2 make a line along the top, 3 a triangle,
    // 4 the whole half. More than 4 would run past the end of the list.
    const std::vector<POINT> all = {{plot.left + 5, plot.top + 5},
                                    {plot.right - 5, plot.top + 5},
                                    {plot.right - 5, (plot.top + plot.bottom) / 2},
                                    {plot.left + 5, (plot.top + plot.bottom) / 2}};
    Drag(std::vector<POINT>(all.begin(), all.begin() + corners));
  }
  // AddUnitsBySize(): Unit 1 round the small spikes, Unit 2 round the tall ones.
  void AddUnitsBySize() {
    // Needs at least one spike, as the smallest and largest heights are dereferenced. In terms of
    // the generated peaks, the middle is (0.5 + 1.062) / 2 = 0.781 mV, in the gap between the
    // tallest small spike (0.59) and the lowest tall one (0.9).
    const auto heights = doc->spikeData->Heights();
    const double middle = (*std::min_element(heights.begin(), heights.end()) +
                           *std::max_element(heights.begin(), heights.end())) / 2;
    // Both contours are rectangles over the same widths, 0 to 10, so the height alone decides the
    // unit. The order matters: the status line test expects the small spikes in Unit 1 and the
    // tall ones in Unit 2.
    doc->AddContourUnit({0, 10, 10, 0}, {0.0, 0.0, middle, middle});
    doc->AddContourUnit({0, 10, 10, 0}, {middle, middle, 1.0, 1.0});
  }
  // Asks for channel index 0 whatever the current channel is, so a test can look at the units of
  // the first channel while the view shows the other.
  std::vector<int32_t> UnitIds() {
    std::vector<QMK::String> names;
    std::vector<int32_t> ids;
    doc->spikeData->GetUnitsForChannel(0, names, ids, false);
    return ids;
  }

  // Borrowed, set by OpenView and null before it. It points to a destroyed window once the views
  // are closed, so it must not be used until the next OpenView.
  View* view = nullptr;
  using ScatterPlot = Neuvane::ScatterPlot;
};

TEST_F(DiscriminatorOverHost, TheToolStripTheSplitterAndTheStatusLineAreLaidOut) {
  OpenView(800, 500);
  EXPECT_EQ(view->GetCaption(), std::u16string(u"Neuvane DiscriminatorViewEx"));
  EXPECT_EQ(view->GetStyle() & 0x06010000u, 0x06010000u);
  EXPECT_EQ(doc->views[Neuvane::kDiscriminatorKind].view, view);
  EXPECT_TRUE(doc->views[Neuvane::kDiscriminatorKind].registered);
  // The window library's own class name.
  char16_t name[64] = {};
  GetClassNameW(view->GetHandle(), name, 64);
  EXPECT_EQ(std::u16string(name), std::u16string(TWindow(nullptr).GetClassName()));

  struct Control {
    int id;
    TWindow* window;
    int x, width;
    const char16_t* caption;
    DWORD style;  // every bit that must be set
  };
  // The places run from left to right: 6 + 150 ends at 156 and the next control starts 6 further
  // on at 162. The gap is 6 everywhere but before the unit combo, where it is 12 (162 + 75 = 237,
  // then 249).
  const Control kControls[] = {
      {1000, view->ChannelCombo(), 6, 150, nullptr, 0x50230003},
      {1001, view->AddButton(), 162, 75, u"Add Unit", 0x50010300},
      {1002, view->UnitCombo(), 249, 75, nullptr, 0x50030003},
      {1003, view->EditButton(), 330, 75, u"Edit...", 0x50010300},
      {1004, view->DeleteButton(), 411, 75, u"Delete...", 0x50010300},
  };
  LOGFONTW font{};
  for (const Control& c : kControls) {
    SCOPED_TRACE(c.id);
    ASSERT_NE(c.window->GetHandle(), nullptr);
    EXPECT_EQ(GetDlgCtrlID(c.window->GetHandle()), c.id);
    const TRect place = PlaceIn(c.window->GetHandle(), view->GetHandle());
    EXPECT_EQ(place.TopLeft(), TPoint(c.x, 3));
    EXPECT_EQ(place.Width(), c.width);
    // A combo box sizes its own field (the height given includes its list).
    if (c.caption) {
      // Only the buttons have a caption in the table; the null of a combo must not reach the
      // string constructor.
      EXPECT_EQ(c.window->GetWindowText(), std::u16string(c.caption));
    }
    EXPECT_EQ(c.window->GetStyle() & c.style, c.style);
    ASSERT_EQ(GetObjectW(c.window->GetWindowFont(), sizeof font, &font), sizeof font);
    EXPECT_EQ(std::u16string(font.lfFaceName), u"Tahoma");
    // A positive height is the height of the character cell; a negative one would mean the
    // characters alone, and the text would come out at another size.
    EXPECT_EQ(font.lfHeight, 13);
  }
  // Exactly these bits besides the owner drawing the glyph button takes for itself.
  EXPECT_EQ(view->DeleteButton()->GetStyle() & ~(WS_DISABLED | BS_TYPEMASK), 0x50010300u);

  EXPECT_EQ(PlaceIn(view->StatusBar()->GetHandle(), view->GetHandle()), TRect(0, 480, 800, 500));
  EXPECT_TRUE(view->StatusText()->GetWideAsPossible());
  ASSERT_NE(view->Splitter()->GetHandle(), nullptr);
  EXPECT_EQ(view->Splitter()->GetWindowText(), u"Spliter");
  // The splitter fills what is left between the tool strip, 29 high, and the status bar, which
  // takes the last 20 of 500: 480 - 29 gives the height of 451 that the panes have below.
  EXPECT_EQ(PlaceIn(view->Splitter()->GetHandle(), view->GetHandle()), TRect(0, 29, 800, 480));
  EXPECT_EQ(view->Splitter()->GetSplitterWidth(), 10);
  EXPECT_EQ(view->Splitter()->LeftPane(), view->Scatter());
  EXPECT_EQ(view->Splitter()->RightPane(), view->Spikes());
  const HWND splitter = view->Splitter()->GetHandle();
  // The bar of 10 is taken off before halving: (800 - 10) / 2 = 395 for each pane, so the right
  // one starts at 405.
  EXPECT_EQ(PlaceIn(view->Scatter()->GetHandle(), splitter), TRect(0, 0, 395, 451));
  EXPECT_EQ(PlaceIn(view->Spikes()->GetHandle(), splitter), TRect(405, 0, 800, 451));
  EXPECT_EQ(view->Scatter()->GetWindowText(), u"Scatter Plot");
  EXPECT_FALSE(Enabled(view->AddButton())) << "nothing selected, no lasso";
  EXPECT_FALSE(Enabled(view->EditButton())) << "no units";

  // The host's view object and its class as the host lists them.
  BSTR title = nullptr;
  ASSERT_EQ(view->HostView()->GetTitle(&title), S_OK);
  EXPECT_EQ(std::u16string(title, SysStringLen(title)), u"Neuvane DiscriminatorViewEx");
  // The strings handed out by the host's interfaces belong to the caller, who frees them.
  SysFreeString(title);
  BSTR className = nullptr, displayName = nullptr;
  view->ViewClass()->GetClassName(&className);
  view->ViewClass()->GetName(&displayName);
  EXPECT_EQ(std::u16string(className, SysStringLen(className)), u"Neuvane Discriminator View");
  EXPECT_EQ(std::u16string(displayName, SysStringLen(displayName)), u"Neuvanee Discriminator View");
  SysFreeString(className);
  SysFreeString(displayName);
}

TEST_F(DiscriminatorOverHost, TheStatusLineCountsSpikesAndUnitsAndNamesTheSelectedSpike) {
  // Not analysed, no units.
  Train(40, false);
  OpenView();
  EXPECT_EQ(Status(), u"Not analyzed. No units defined.");
  EXPECT_FALSE(Enabled(view->AddButton())) << "no spike and no lasso";
  zeb::CloseViews(document.Get());

  // Analysed: 40 spikes, two units, spike 7 (index 6, a small one) in Unit 1.
  Train(40);
  OpenView();
  AddUnitsBySize();
  // Index 6 is even, so a small spike, and index 5 below is odd, a tall one. The status line
  // numbers spikes from 1, hence Spike 7 and Spike 6.
  ASSERT_EQ(doc->spikeData->UnitIds()[6], UnitIds()[0]);
  ASSERT_TRUE(doc->SetSelectedSpike(6, false));
  EXPECT_EQ(Status(), u"40 spikes. 2 units defined. Spike 7 selected. Unit 1");
  ASSERT_TRUE(doc->SetSelectedSpike(5, false));
  EXPECT_EQ(Status(), u"40 spikes. 2 units defined. Spike 6 selected. Unit 2");
  view->Scatter()->ClearSpikeSelection();
  EXPECT_EQ(Status(), u"40 spikes. 2 units defined.");
  zeb::CloseViews(document.Get());

  // One spike in one unit, excluded from all units.
  Train(1);
  OpenView();
  // The contour reaches up to 0.01 V, about ten times the tallest generated peak, so it takes in
  // the only spike.
  doc->AddContourUnit({0, 10, 10, 0}, {0.0, 0.0, 0.01, 0.01});
  ASSERT_TRUE(doc->SetSelectedSpike(0, false));
  doc->EditSpikeAssignment(4);
  ASSERT_TRUE(doc->SetSelectedSpike(0, false));
  // Checks the singular forms as well, and that the exclusion stands where the unit's name would
  // be.
  EXPECT_EQ(Status(), u"1 spike. 1 unit defined. Spike 1 selected. Spike excluded from all units.");
  zeb::CloseViews(document.Get());

  // Analysed, nothing found.
  Train(0);
  OpenView();
  // The record is 1 s of flat signal. An analysis that finds nothing must read differently from no
  // analysis at all, which the first part of this test covers.
  EXPECT_EQ(Status(), u"No spikes. No units defined.");
}

TEST_F(DiscriminatorOverHost, AddUnitNeedsASelectedSpikeOrAReadyLassoAndNoSampling) {
  OpenView();
  struct Case {
    const char* name;
    bool selected;
    int lasso;  // corners drawn; 0 for none
    bool sampling;
    bool add;
  };
  // The rule behind the table: Add Unit is enabled when there is no sampling and there is either a
  // selected spike or a lasso of at least 3 points. A lasso that is too short does not take away
  // what a selected spike allows.
  const Case kCases[] = {
      {"nothing", false, 0, false, false},
      {"a selected spike", true, 0, false, true},
      {"a lasso of 2 points", false, 2, false, false},
      {"a lasso of 3 points", false, 3, false, true},
      {"a selected spike and 2 points", true, 2, false, true},
      {"a selected spike and 3 points", true, 3, false, true},
      {"a selected spike while sampling", true, 0, true, false},
      {"a lasso of 3 points while sampling", false, 3, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Empties the lasso left by the case before; otherwise a case without one would still find it
    // ready.
    view->Scatter()->Lasso().pointsX.clear();
    view->Scatter()->Lasso().pointsY.clear();
    doc->SetSelectedSpike(2, false);
    // Drawn before the selection is settled, so that whatever the drag does to the selection, the
    // case has the last word.
    if (c.lasso) DrawLasso(c.lasso);
    EXPECT_EQ(view->Scatter()->LassoReady(), c.lasso == 3);
    if (c.selected)
      doc->SetSelectedSpike(3, false);
    else
      view->Scatter()->ClearSpikeSelection();
    doc->sampling = c.sampling;
    // sampling is a plain field, and writing it tells the view nothing; the buttons follow only
    // when they are updated by hand.
    view->UpdateUnitButtons();
    EXPECT_EQ(Enabled(view->AddButton()), c.add);
    doc->sampling = false;
  }

  // Edit and Delete: with units, and not while sampling.
  EXPECT_FALSE(Enabled(view->EditButton()));
  EXPECT_FALSE(Enabled(view->DeleteButton()));
  // Here no update is called: the view must hear of the new unit from the document.
  doc->AddContourUnit({0, 10, 10, 0}, {0.0, 0.0, 0.01, 0.01});
  EXPECT_TRUE(Enabled(view->EditButton()));
  EXPECT_TRUE(Enabled(view->DeleteButton()));
  doc->sampling = true;
  view->UpdateUnitButtons();
  EXPECT_FALSE(Enabled(view->EditButton()));
  EXPECT_FALSE(Enabled(view->DeleteButton()));
  doc->sampling = false;
}

TEST_F(DiscriminatorOverHost, TheCombosShowTheChannelsAndTheCurrentChannelsUnits) {
  OpenView();
  TComboBox& channels = *view->ChannelCombo();
  ASSERT_EQ(channels.GetCount(), 2);
  EXPECT_EQ(QMK::String(channels.GetString(0).c_str()), doc->GetChannelTitle(0));
  EXPECT_EQ(QMK::String(channels.GetString(1).c_str()), doc->GetChannelTitle(1));
  EXPECT_EQ(channels.GetSelIndex(), 0);
  EXPECT_TRUE(Enabled(&channels));

  // No units: "No Units", disabled, no unit selected.
  TComboBox& units = *view->UnitCombo();
  // A selected unit that does not exist, so that the -1 expected below can only have come from
  // filling the combo.
  doc->dataPadUnit = 5;
  view->FillUnitCombo();
  // The placeholder is a row of the combo but not a unit: one item here, while UnitCount is 0.
  ASSERT_EQ(units.GetCount(), 1);
  EXPECT_EQ(units.GetString(0), u"No Units");
  EXPECT_EQ(units.GetSelIndex(), 0);
  EXPECT_FALSE(Enabled(&units));
  EXPECT_EQ(doc->dataPadUnit, -1);
  EXPECT_EQ(view->UnitCount(), 0);

  AddUnitsBySize();
  const std::vector<int32_t> ids = UnitIds();
  ASSERT_EQ(units.GetCount(), 2);
  EXPECT_TRUE(Enabled(&units));
  // Each row carries its unit's id as item data; the selection is turned into a unit by that id
  // and not by the row number.
  EXPECT_EQ(units.GetItemData(1), ids[1]);
  EXPECT_EQ(units.GetSelIndex(), 1) << "the unit made last is the selected one";
  EXPECT_EQ(view->EditButton()->GetTooltip(), QMK::String((u"Edit " + units.GetString(1)).c_str()));
  EXPECT_EQ(view->DeleteButton()->GetTooltip(),
            QMK::String((u"Delete " + units.GetString(1)).c_str()));
  // The user picks the other unit: it becomes the document's.
  ASSERT_TRUE(platform::ChooseListItem(units.GetHandle(), 0));
  EXPECT_EQ(doc->dataPadUnit, ids[0]);
  // An unknown selected unit selects the first.
  doc->dataPadUnit = 99;
  // dataPadUnit was written directly, so the combo has to be filled again before it can notice and
  // correct it.
  view->FillUnitCombo();
  EXPECT_EQ(units.GetSelIndex(), 0);
  EXPECT_EQ(doc->dataPadUnit, ids[0]);

  // Choosing a channel analyses it: the store then holds its spikes (channel 2 is flat), and
  // those of channel 1 again when it is chosen back.
  doc->settings->currentChannel = 1;
  // Index 1 is channel 2. It is analysed beforehand, and the first channel is then selected again,
  // so the user's choice below starts from 40 spikes in the store and a channel already marked as
  // analysed.
  ASSERT_EQ(doc->OnAnalyzeMessage(), S_OK);
  doc->SelectChannel(0);
  ASSERT_TRUE(doc->IsChannelAnalyzed(1));
  ASSERT_EQ(doc->spikeData->SpikeCount(), 40u);
  ASSERT_TRUE(platform::ChooseListItem(channels.GetHandle(), 1));
  EXPECT_EQ(doc->CurrentChannel(), 1);
  EXPECT_EQ(doc->spikeData->SpikeCount(), 0u);
  EXPECT_EQ(channels.GetSelIndex(), 1);
  EXPECT_EQ(units.GetString(0), u"No Units");
  EXPECT_EQ(Status(), u"No spikes. No units defined.");
  // The store is emptied by hand, so the 40 spikes below must come from choosing the channel and
  // cannot be left over.
  doc->spikeData->ClearSpikes();
  ASSERT_TRUE(platform::ChooseListItem(channels.GetHandle(), 0));
  EXPECT_EQ(doc->spikeData->SpikeCount(), 40u);
  EXPECT_EQ(units.GetCount(), 2);

  // While the document analyses during sampling, the channel cannot be changed.
  doc->onlineActive = true;
  // onlineActive is a plain field too; filling the combo is what looks at it again.
  view->FillChannelCombo();
  EXPECT_FALSE(Enabled(&channels));
  doc->onlineActive = false;
}

TEST_F(DiscriminatorOverHost, AddUnitMakesAContourOfTheLassoThenATemplateOfTheSelectedSpike) {
  OpenView();
  DrawLasso(4);
  ASSERT_TRUE(view->Scatter()->LassoReady());
  ASSERT_TRUE(Enabled(view->AddButton()));
  // Copied before the click, because Add Unit empties the lasso and the corners are compared with
  // the unit's contour afterwards.
  const std::vector<double> xs = view->Scatter()->Lasso().pointsX;
  const std::vector<double> ys = view->Scatter()->Lasso().pointsY;
  ClickCentre(view->AddButton());

  const std::vector<int32_t> ids = UnitIds();
  ASSERT_EQ(ids.size(), 1u);
  QMK::String name;
  int32_t type = 0;
  ASSERT_TRUE(doc->spikeData->GetUnitInfo(ids[0], &name, nullptr, nullptr, &type));
  EXPECT_EQ(type, 2) << "a contour unit";
  const Neuvane::SpikeUnit* unit = doc->spikeData->FindUnit(ids[0]);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->contourX, xs);
  EXPECT_EQ(unit->contourY, ys);
  size_t inside = 0;
  for (size_t k = 0; k < doc->spikeData->SpikeCount(); ++k) {
    // Works out independently which spikes the contour holds, with widths as x and heights as y,
    // and compares spike by spike: one inside must have the unit and one outside must not.
    const bool in = Inside(xs, ys, doc->spikeData->Widths()[k], doc->spikeData->Heights()[k]);
    inside += in;
    EXPECT_EQ(doc->spikeData->UnitIds()[k] == ids[0], in) << "spike " << k;
  }
  // Keeps the loop above from passing on nothing: a lasso round no spike, or round all of them,
  // would not show that the contour separates them.
  EXPECT_GT(inside, 0u);
  EXPECT_LT(inside, doc->spikeData->SpikeCount());
  EXPECT_TRUE(view->Scatter()->Lasso().pointsX.empty());
  EXPECT_TRUE(view->Scatter()->Lasso().pointsY.empty());
  EXPECT_EQ(view->UnitCombo()->GetString(view->UnitCombo()->GetSelIndex()),
            std::u16string(name.View()));

  // The lasso is gone: a click on a spike and Add Unit make a template of it.
  Click(ScatterHandle(), SpikePoint(35));
  // Spike 35 is among the last eight, the ones drawn on top, so a click can reach it. It is a tall
  // one, 0.9 * 1.06 = 0.954 mV.
  ASSERT_EQ(doc->selectedSpike, 35);
  ASSERT_TRUE(Enabled(view->AddButton()));
  ClickCentre(view->AddButton());
  ASSERT_EQ(UnitIds().size(), 2u);
  ASSERT_TRUE(doc->spikeData->GetUnitInfo(UnitIds()[1], nullptr, nullptr, nullptr, &type));
  EXPECT_EQ(type, 1) << "a template unit";
  EXPECT_EQ(doc->selectedSpike, -1) << "the selection goes with it";
  EXPECT_FALSE(Enabled(view->AddButton()));
}

TEST_F(DiscriminatorOverHost, DeleteAsksAndEmptiesTheLassoEitherWay) {
  OpenView();
  doc->AddContourUnit({0, 10, 10, 0}, {0.0, 0.0, 0.01, 0.01});
  ASSERT_EQ(UnitIds(), std::vector<int32_t>{0});
  // A Delete command on a channel without units deletes nothing: "No Units" carries no
  // unit, and its item data would name unit 0.
  doc->SelectChannel(1);
  ASSERT_EQ(view->UnitCombo()->GetString(0), u"No Units");
  {
    // The script would agree to a deletion if asked, so the unit's survival cannot be put down to
    // a refusal.
    platform::UiScript yes;
    yes.messageBox = [](const platform::MessageBoxRequest&) { return IDOK; };
    platform::ScopedUiScript scoped(yes);
    // Sent straight to the view, because a click could not get through a disabled button; this
    // tests the command handler and not the button.
    SendMessageW(view->GetHandle(), WM_COMMAND, View::kDeleteButton, 0);
  }
  doc->SelectChannel(0);
  ASSERT_EQ(UnitIds(), std::vector<int32_t>{0});

  // Kept now, since after the deletion the combo shows the placeholder instead of the name.
  const std::u16string name = view->UnitCombo()->GetString(0);
  // Cancel comes first and must leave the unit in place, as the OK pass needs it to delete.
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    platform::ClearMessageBoxRecords();
    // Drawn anew in each pass: the pass before has emptied the lasso, and the check below needs
    // one to be emptied.
    DrawLasso(3);
    ASSERT_FALSE(view->Scatter()->Lasso().pointsX.empty());
    platform::UiScript script;
    script.messageBox = [answer](const platform::MessageBoxRequest&) { return answer; };
    platform::ScopedUiScript scoped(script);
    ClickCentre(view->DeleteButton());
    const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Are you sure you want to delete " + name + u"?");
    EXPECT_EQ(boxes[0].caption, u"Neuvane");
    EXPECT_EQ(boxes[0].type, 0x31u);
    EXPECT_EQ(boxes[0].owner, view->GetHandle());
    EXPECT_TRUE(view->Scatter()->Lasso().pointsX.empty());
    EXPECT_TRUE(view->Scatter()->Lasso().pointsY.empty());
    EXPECT_EQ(UnitIds().size(), answer == IDOK ? 0u : 1u);
  }
  EXPECT_EQ(view->UnitCombo()->GetString(0), u"No Units");
  EXPECT_FALSE(Enabled(view->DeleteButton()));
}

TEST_F(DiscriminatorOverHost, EditGivesTheDialogTheUnitAndMarksOnlyAChange) {
  // The host strings and the locale values are set for the whole process, so a child process keeps
  // them away from the other tests. The en-US values are put in place before
  // LocaleInfo::Instance() is called; the test reads and types tolerances with a decimal point.
  EXPECT_IN_CHILD_PROCESS({
    kymora::RegisterHostStrings();
    platform::SetLocaleValuesForTesting(*platform::FindLocaleValues("en-US"));
    LocaleInfo::Instance();
    OpenView();
    view->Scatter()->Lasso().pointsX.clear();
    Click(ScatterHandle(), SpikePoint(36));
    view->CmAddUnit();  // a template unit of spike 37
    const int32_t id = UnitIds().at(0);
    doc->spikeData->UpdateUnit(id, QMK::String(u"Unit 1"), RGB(1, 2, 3), 0.0005);
    view->FillUnitCombo();
    struct Case {
      // The cases work on the same unit in turn, and each expects what the earlier ones left: the
      // colour chosen in the second is still expected in the third and fourth. They cannot be
      // reordered on their own.
      const char* name;
      std::function<void(HWND)> person;
      bool modified;
      COLORREF colour;
      double tolerance;
    };
    const Case kCases[] = {
        {"nothing changed", [](HWND d) { SendDlgItemMessageW(d, IDOK, BM_CLICK, 0, 0); }, false,
         RGB(1, 2, 3), 0.0005},
        {"only the colour",
         [](HWND d) {
           // A script within the dialog's script: the menu opens while the space key is handled,
           // so its answer must be in place before the key is pressed. Answer 703 is expected to
           // give the palette's colour at index 3.
           platform::UiScript menu;
           menu.popupMenu = [](const platform::PopupMenuRequest&) {
             return platform::PopupMenuAnswer{703, {}, false};
           };
           platform::ScopedUiScript scoped(menu);
           SetFocus(GetDlgItem(d, DialogId::kUnitColourButton));
           platform::SimulateKeyPress(VK_SPACE);
           SendDlgItemMessageW(d, IDOK, BM_CLICK, 0, 0);
         },
         true, Neuvane::UnitColourPalette::Current().Colours()[3], 0.0005},
        {"cancelled", [](HWND d) { SendDlgItemMessageW(d, IDCANCEL, BM_CLICK, 0, 0); }, false,
         Neuvane::UnitColourPalette::Current().Colours()[3], 0.0005},
        {"the tolerance", [](HWND d) { SetDlgItemTextW(d, DialogId::kToleranceEdit, u"0.7");
                                       SendDlgItemMessageW(d, IDOK, BM_CLICK, 0, 0); },
         true, Neuvane::UnitColourPalette::Current().Colours()[3], 0.0007},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      // Making and updating the unit, or an earlier case, may have set the flag; it is cleared so
      // that it speaks for this case alone.
      doc->modified = false;
      // An analysis put back: every OK analyses the channel again, a change or not.
      doc->spikeData->ClearSpikes();
      std::u16string shown;
      platform::UiScript script;
      // Called while the click on Edit is still being handled. The tolerance is read before the
      // person acts, so shown holds what the dialog opened with.
      script.dialog = [&](const platform::DialogRequest& request) {
        char16_t text[32] = {};
        GetDlgItemTextW(request.dialog, DialogId::kToleranceEdit, text, 32);
        shown = text;
        c.person(request.dialog);
      };
      {
        platform::ScopedUiScript scoped(script);
        ClickCentre(view->EditButton());
      }
      // The same in all four cases, because only the last one changes the tolerance, and it does
      // so after the text was read. The 0.7 typed there is stored as 0.0007 V.
      EXPECT_EQ(shown, u"0.5") << "0.0005 V in millivolts";
      EXPECT_EQ(doc->modified, c.modified);
      uint32_t colour = 0;
      double tolerance = 0;
      ASSERT_TRUE(doc->spikeData->GetUnitInfo(id, nullptr, &colour, &tolerance, nullptr));
      EXPECT_EQ(colour, c.colour);
      EXPECT_DOUBLE_EQ(tolerance, c.tolerance);
      // The store was emptied before the dialog opened, so spikes in it now show that an analysis
      // was run: after each OK, and not after Cancel.
      EXPECT_EQ(doc->spikeData->SpikeCount() > 0, std::string(c.name) != "cancelled");
      if (std::string(c.name) == "cancelled") {
        // Cancel leaves the store empty; the analysis is run here so that the next case starts
        // from an analysed channel like the others.
        ASSERT_EQ(doc->OnAnalyzeMessage(), S_OK);
      }
    }
  });
}

TEST_F(DiscriminatorOverHost, CopyPutsTwoPicturesThePlotsStackedAndNoText) {
  OpenView(600, 400);
  ComPtr<IMessageHandler> handler = ComPtr<IUnknown>(view->HostView()).As<IMessageHandler>();
  ComPtr<IMessage> copy = zeb::CreateMessage(0x80010008, 0, 0, nullptr);
  EXPECT_EQ(handler->HandleMessage(copy.Get()), 1) << "handled";
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));

  // The scatter plot's axis titles in the top half, the spike plot's in the bottom half.
  const HDC dc = platform::CreateRecordingDC(600, 400);
  // Drawn into a recording device context, so that the text output can be read back as lines and
  // the place of each title compared with the middle, at about row 200.
  view->RenderToDC(dc, nullptr, TRect(0, 0, 600, 401));
  const std::vector<std::string> lines = platform::RecordedLines(dc);
  DeleteDC(dc);
  // Finds the first text output whose string begins with the given words and returns its y, the
  // number after the first comma within the brackets. A line such as TextOut(120, 180, "Width")
  // would give 180.
  auto rowOf = [&](const std::string& text) {
    for (const std::string& line : lines)
      if (line.find("\"" + text) != std::string::npos && line.find("TextOut") != std::string::npos) {
        const size_t open = line.find('(');
        const size_t comma = line.find(',', open);
        return std::stoi(line.substr(comma + 1));
      }
    ADD_FAILURE() << text << " not drawn";
    // -1 would satisfy the comparisons that ask for a smaller row, but the failure recorded just
    // above already fails the test.
    return -1;
  };
  EXPECT_LT(rowOf("Width"), 200);
  EXPECT_GT(rowOf("Time"), 200);
  EXPECT_LT(rowOf("Time"), 400);

  // A busy clipboard: the message, nothing placed.
  platform::ResetClipboard();
  platform::SetClipboardBusy(true);
  // The message counts as handled even when nothing could be copied; the user learns of it from
  // the message box.
  EXPECT_EQ(handler->HandleMessage(copy.Get()), 1);
  platform::SetClipboardBusy(false);
  EXPECT_EQ(CountClipboardFormats(), 0);
  const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
  // Exactly one for the whole test, so this also shows that the successful copy above put up no
  // box.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Unable to copy to clipboard at present");
  EXPECT_EQ(boxes[0].caption, u"Error");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
}

TEST_F(DiscriminatorOverHost, TheHostsDisplayPreferencesReachBothPlots) {
  OpenView();
  // The starting value differs from the one set below, so the 1 found later is a real change. The
  // view is already open when the preferences change, so they must reach plots that exist and not
  // just be read when a plot is made.
  EXPECT_EQ(view->Scatter()->GraphWindow()->GetDisplayInfo().graticuleStyle, 0);
  EXPECT_GE(
      zeb::SetDisplayPreference(FixedMessageId::kDisplayGraticuleDots, zeb::MakeInt32Value(1)), 1u);
  zeb::SetDisplayPreference(FixedMessageId::kDisplayGraticuleShown, zeb::MakeInt32Value(0));
  for (MGraph1::Graph2DDrawer* drawer :
       {view->Scatter()->GetDrawer(), view->Spikes()->GetDrawer()}) {
    EXPECT_EQ(drawer->GetDisplayInfo().graticuleStyle, 1);
    EXPECT_FALSE(drawer->GetDisplayInfo().showGraticule);
  }
}

}  // namespace
