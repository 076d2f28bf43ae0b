/*
 * Works the Discriminator's view with mouse input and checks after each drawing that a unit came
 * of it. The constructor finds the view by comparing view counts around the open command, then
 * shows and sizes it. For each drawing, Place() reads the plot area and scales from the axis
 * controls, PixelOf() turns values into pixels, and the presses go to the graph window. The state
 * of the Add Unit button tells whether something was selected, and a higher UnitCount() tells
 * whether the press made a unit. Pump() runs between input and check, so that posted work is done
 * before state is read.
 */
#include "host/cli/discriminator_input.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "host/axis_control.h"
#include "host/calc_engine.h"
#include "host/cli/command_line.h"
#include "host/framework/host_documents.h"
#include "host/framework/zeb_registry.h"
#include "platform/win32/input.h"
#include "platform/win32/timer.h"

namespace kymora_cli {
namespace {

// The Discriminator's texts and controls, as the module documents them.
constexpr char16_t kScatterPlotTitle[] = u"Scatter Plot";
constexpr int kAddUnitButton = 1001;
constexpr char kUnitSelectorFunction[] = "UnitSelector";
// A press this close to the threshold line (in pixels, either side) takes the line.
constexpr int kThresholdGrab = 2;
// Apart in time, so that no two presses make a double click.
constexpr DWORD kPause = 1000;

void Pump() {
  MSG msg{};
  // Bounded: a view that keeps posting must not hang the host.
  for (int i = 0; i < 100000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
    DispatchMessageW(&msg);
}

// Descendants(): every window below parent that test accepts, in the window layer's order.
std::vector<HWND> Descendants(HWND parent, const std::function<bool(HWND)>& test) {
  // The callback captures nothing, so the test and the results travel through its one LPARAM. The
  // struct may live on the stack because the enumeration ends before this function returns.
  struct Search {
    const std::function<bool(HWND)>* test;
    std::vector<HWND> found;
  } search{&test, {}};
  EnumChildWindows(
      parent,
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if ((*s->test)(hwnd)) s->found.push_back(hwnd);
        // TRUE keeps the enumeration going, so a match does not end the search.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Cuts the text at 63 characters, which does no harm to a comparison with a short title: a cut
// text is still too long to equal it.
std::u16string TextOf(HWND hwnd) {
  char16_t text[64] = {};
  GetWindowTextW(hwnd, text, 64);
  return text;
}

std::string PointText(const ContourPoint& p) {
  return Kymora::FormatNumber(p.widthMs) + ":" + Kymora::FormatNumber(p.height);
}

}  // namespace

// Splits at commas and each piece at its single colon. The loop also runs when from equals the
// size, so an empty text or a trailing comma gives an empty pair and is refused rather than
// ignored.
std::vector<ContourPoint> ParseContour(const std::string& text) {
  std::vector<ContourPoint> points;
  size_t from = 0;
  while (from <= text.size()) {
    const size_t comma = std::min(text.find(',', from), text.size());
    const std::string pair = text.substr(from, comma - from);
    const size_t colon = pair.find(':');
    if (colon == std::string::npos || pair.find(':', colon + 1) != std::string::npos)
      throw UsageError("--contour: \"" + pair + "\" in \"" + text + "\" is not of the form W:H");
    points.push_back({ParseDouble("--contour", pair.substr(0, colon)),
                      ParseDouble("--contour", pair.substr(colon + 1))});
    // After the last pair comma is the text's size, so this steps past the end and stops the loop.
    // For "1:2,3:4" from goes 0, 4, 8 against a size of 7.
    from = comma + 1;
  }
  if (points.size() < 3)
    throw UsageError("--contour: \"" + text + "\" has fewer than three points");
  return points;
}

DiscriminatorInput::DiscriminatorInput(AnalysisSession& session, int channel, double threshold)
    : session_(session), channel_(channel), threshold_(threshold) {
  const std::vector<IUnknown*> documents = session_.Document().ModuleDocuments();
  // Views may already be open on these documents, so only a count that rises across the command
  // tells which document got the new one.
  std::vector<size_t> before;
  for (IUnknown* document : documents) before.push_back(zeb::OpenViewCount(document));
  session_.OpenDiscriminator();
  for (size_t i = 0; i < documents.size() && !document_; ++i)
    if (zeb::OpenViewCount(documents[i]) > before[i]) document_ = documents[i];
  const std::vector<HWND> frames =
      document_ ? zeb::ViewFrames(document_) : std::vector<HWND>{};
  view_ = frames.empty() ? nullptr : GetWindow(frames.back(), GW_CHILD);
  if (!view_) throw std::runtime_error("the Discriminator command opened no view");
  // Shown and sized, as a person's screen would have it: the mouse finds only what is shown.
  RECT outer{}, client{};
  // What the borders take is added to the wanted client size. A view 820 wide outside and 800
  // inside is made 1620 wide, which leaves 1600 for the client area.
  GetWindowRect(view_, &outer);
  GetClientRect(view_, &client);
  const int w = kWidth + (outer.right - outer.left) - client.right;
  const int h = kHeight + (outer.bottom - outer.top) - client.bottom;
  ShowWindow(frames.back(), SW_SHOWNORMAL);
  MoveWindow(frames.back(), 0, 0, w + 16, h + 40, TRUE);
  MoveWindow(view_, 0, 0, w, h, TRUE);
  Pump();
  // Paints the view and its children at once, at the new size, before their axes are asked for
  // scales.
  RedrawWindow(view_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
}

DiscriminatorInput::~DiscriminatorInput() {
  if (document_) zeb::CloseViews(document_);
  Pump();
}

// Looked up afresh for each drawing, so the scales are those on show at that moment. A horizontal
// axis gives the plot's left and right, a vertical one its top and bottom; together they bound the
// area where points can lie.
DiscriminatorInput::Placement DiscriminatorInput::Place() const {
  const std::vector<HWND> panes =
      Descendants(view_, [](HWND hwnd) { return TextOf(hwnd) == kScatterPlotTitle; });
  Placement place;
  bool haveX = false;
  bool haveY = false;
  for (HWND pane : panes) {
    for (HWND axisWindow : Descendants(pane, [](HWND hwnd) {
           return Kymora::HostAxisControl::FromWindow(hwnd) != nullptr;
         })) {
      Kymora::HostAxisControl& axis = *Kymora::HostAxisControl::FromWindow(axisWindow);
      RECT rect{};
      AxisTransform transform;
      // An axis that cannot tell its place or scale is passed over; if no other fills its
      // direction, the check at the end throws.
      if (FAILED(axis.GetRect(&rect)) || FAILED(axis.GetPixelTransform(nullptr, &transform)))
        continue;
      place.graph = GetParent(axisWindow);
      if (axis.Axis().IsHorizontal()) {
        place.x = transform;
        place.plot.left = rect.left;
        place.plot.right = rect.right;
        haveX = true;
      } else {
        place.y = transform;
        place.plot.top = rect.top;
        place.plot.bottom = rect.bottom;
        haveY = true;
      }
    }
  }
  if (!haveX || !haveY || !place.graph)
    throw std::runtime_error("the Discriminator shows no scatter plot with axes");
  return place;
}

// The plot's left and top edges are the origins handed to the axis conversion; DrawContour() must
// use the same ones when it turns pixels back into values.
POINT DiscriminatorInput::PixelOf(const Placement& place, double widthMs, double height) {
  return POINT{AxisPixel(place.x, widthMs, place.plot.left),
               AxisPixel(place.y, height, place.plot.top)};
}

// Right and bottom are exclusive, as in any RECT: with left 40 and right 1590, pixel 1589 is
// inside and 1590 is not.
bool DiscriminatorInput::Inside(const Placement& place, POINT p) {
  return p.x >= place.plot.left && p.x < place.plot.right && p.y >= place.plot.top &&
         p.y < place.plot.bottom;
}

// Counts the calculations whose function takes the unit selector. An index need not hold a
// calculation, so that is asked before its function is. Callers only compare the count before and
// after a press.
int DiscriminatorInput::UnitCount() const {
  const Kymora::CalcEngine& engine = session_.Document().Engine();
  int count = 0;
  for (int calc = 0; calc < engine.CalculationCount(); ++calc)
    if (engine.IsCalculation(calc) && engine.Function(calc).Takes(kUnitSelectorFunction)) ++count;
  return count;
}

// Clicks the middle of the button; a client rectangle starts at 0, so half its right and bottom is
// the centre. Callers first make sure that the button is enabled.
void DiscriminatorInput::PressAddUnit() {
  const HWND button = GetDlgItem(view_, kAddUnitButton);
  RECT r{};
  GetClientRect(button, &r);
  platform::AdvanceClock(kPause);
  platform::SimulateClick(button, POINT{r.right / 2, r.bottom / 2});
  Pump();
}

// Converts and checks all points before the first press, so a refused contour leaves no half-drawn
// lasso behind.
void DiscriminatorInput::DrawContour(const std::vector<ContourPoint>& points,
                                     const std::string& text) {
  const Placement place = Place();
  std::vector<POINT> pixels;
  for (const ContourPoint& p : points) {
    const POINT pixel = PixelOf(place, p.widthMs, p.height);
    if (!Inside(place, pixel)) {
      // The range for the message comes from the outermost pixels inside the plot, hence the - 1
      // at the exclusive edges. Pixel rows grow downwards, so the lowest height is read at the
      // bottom.
      const double x0 = AxisValue(place.x, place.plot.left, place.plot.left);
      const double x1 = AxisValue(place.x, place.plot.right - 1, place.plot.left);
      const double y0 = AxisValue(place.y, place.plot.bottom - 1, place.plot.top);
      const double y1 = AxisValue(place.y, place.plot.top, place.plot.top);
      throw UsageError("--contour: the point " + PointText(p) +
                       " lies outside the scatter plot, which shows widths " +
                       Kymora::FormatNumber(x0) + " to " + Kymora::FormatNumber(x1) +
                       " ms and heights " + Kymora::FormatNumber(y0) + " to " +
                       Kymora::FormatNumber(y1));
    }
    pixels.push_back(pixel);
  }
  // The polygon is the same from any corner on: start where the press takes the lasso.
  const int line = AxisPixel(place.y, threshold_, place.plot.top);
  // With the line at pixel 500, a point at 502 is passed over and one at 503 can start the lasso.
  const auto start = std::find_if(pixels.begin(), pixels.end(), [line](POINT p) {
    return std::abs(p.y - line) > kThresholdGrab;
  });
  if (start == pixels.end())
    throw UsageError("--contour: every point of \"" + text + "\" lies on the threshold line");
  // Rotating keeps the order round the polygon: A B C D started at C becomes C D A B.
  std::rotate(pixels.begin(), start, pixels.end());

  // Taken before the press because the document may already hold units; only a rise proves that
  // this one was made.
  const int before = UnitCount();
  platform::AdvanceClock(kPause);
  platform::SimulateMouseDown(place.graph, pixels.front());
  for (size_t i = 1; i < pixels.size(); ++i) platform::SimulateMouseMove(place.graph, pixels[i]);
  platform::SimulateMouseUp(place.graph, pixels.back());
  Pump();
  if (!IsWindowEnabled(GetDlgItem(view_, kAddUnitButton)))
    throw std::runtime_error("--contour " + text +
                             ": the lasso has fewer than three points on the screen");
  PressAddUnit();
  if (UnitCount() <= before)
    throw std::runtime_error("--contour " + text + ": Add Unit made no unit");
}

// Reads the channel's spikes again to find the numbered one, then clicks where its width and
// height put it in the plot.
void DiscriminatorInput::TakeTemplate(int spike) {
  std::vector<ContourPoint> spikes;
  session_.ReadSpikes(channel_, [&](const Kymora::DetectedSpike& s) {
    // Widths come in seconds and the plot's scale is in ms: 0.0004 s becomes 0.4. A spike without
    // a width or height is placed at 0.
    spikes.push_back({s.event.width.value_or(0.0) * 1000.0, s.event.height.value_or(0.0)});
  });
  // The test for less than 1 comes first, since a negative number cast to size_t would turn into a
  // huge one.
  if (spike < 1 || static_cast<size_t>(spike) > spikes.size()) {
    throw UsageError("--template: no spike " + std::to_string(spike) + " (the analysis found " +
                     std::to_string(spikes.size()) + ")");
  }
  const Placement place = Place();
  const ContourPoint& at = spikes[static_cast<size_t>(spike) - 1];
  POINT pixel = PixelOf(place, at.widthMs, at.height);
  // On the threshold line a press would take the line: a little off, away from it.
  const int line = AxisPixel(place.y, threshold_, place.plot.top);
  // With the line at pixel 500, a spike at 501 is clicked at 503 and one at 499 or 500 at 497,
  // just beyond the grab range.
  if (std::abs(pixel.y - line) <= kThresholdGrab)
    pixel.y = pixel.y <= line ? line - kThresholdGrab - 1 : line + kThresholdGrab + 1;
  // Tested after the shift, which may itself have moved the pixel out of the plot.
  if (!Inside(place, pixel))
    throw std::runtime_error("--template: spike " + std::to_string(spike) +
                             " lies outside the scatter plot");
  const int before = UnitCount();
  platform::AdvanceClock(kPause);
  platform::SimulateClick(place.graph, pixel);
  Pump();
  if (!IsWindowEnabled(GetDlgItem(view_, kAddUnitButton)))
    throw std::runtime_error("--template " + std::to_string(spike) + ": the click selected no spike");
  PressAddUnit();
  if (UnitCount() <= before)
    throw std::runtime_error("--template " + std::to_string(spike) + ": Add Unit made no unit");
}

void MakeUnits(AnalysisSession& session, int channel, double threshold,
               const std::vector<UnitDrawing>& drawings) {
  // Without drawings the Discriminator is not opened at all.
  if (drawings.empty()) return;
  DiscriminatorInput input(session, channel, threshold);
  for (const UnitDrawing& drawing : drawings) {
    // Checked between drawings, so a unit that has been started is finished first. An exception
    // here or in a drawing closes the view through the destructor and leaves the earlier units in
    // the document.
    CheckInterrupt();
    if (drawing.contour)
      input.DrawContour(drawing.points, drawing.text);
    else
      input.TakeTemplate(drawing.spike);
  }
}

}  // namespace kymora_cli
