/*
 * Plots the document's spikes as width against height and turns mouse actions on the plot into
 * changes of the document. The pane is at once the data source, the click handler and the message
 * receiver of its graph window: GetPoints hands out the document's own arrays, while clicks, lasso
 * strokes, threshold drags and menu choices go back to the document. Refresh() then brings the
 * threshold line, menu and axes up to date, in that order. Three flags link these steps: whether
 * the hover index still names a spike, whether the lasso counts, and whether the user has just
 * moved the threshold. The constructor wires the drawer to objects the pane owns, so the
 * destructor must delete the graph window before them.
 */
#include "views/discriminator/scatter_plot.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "analysis/spike_doc.h"
#include "foundation/format_stream.h"
#include "foundation/locale_info.h"
#include "foundation/numeric_text.h"
#include "foundation/resource_string.h"
#include "graph/graph_messages.h"
#include "graph/queen.h"
#include "graph/queen_controller.h"
#include "graph/queen_messages.h"
#include "graph/scatter_plotter.h"
#include "platform/com/library.h"
#include "resources/module_strings.h"
#include "views/discriminator/discriminator_view.h"

namespace Neuvane {
namespace {

constexpr int kAssignDialogItem = 3;
constexpr int kExcludeItem = 4;
constexpr int kClearEditsItem = 5;
constexpr int kNoUnitsItem = 6;
// A unit's item number is 7 plus its id, so unit 0 is item 7 and unit 2 is item 9. The fixed items
// must stay below 7 to keep the two kinds apart.
constexpr int kFirstUnitItem = 7;
// Stored as the selected spike's channel when nothing is selected; GetPoints then finds no match
// with the current channel and gives no selected point.
constexpr int32_t kNoSelection = INT32_MIN;
// A press within 10 pixels of a queen grabs it; the lasso answers every press at 2.
constexpr double kMaxHitDistance = 100.0;
constexpr COLORREF kSpikeColour = 0x000000FF;
constexpr COLORREF kLassoAnchorColour = 0x00808080;

// A text of the module's own string table.
std::u16string ModuleText(unsigned id) {
  QMK::String text;
  // Looks up the module by the address of this function, so the strings come from the library that
  // holds this code even when a host program loaded it.
  const HMODULE module =
      platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&ModuleText));
  LoadResourceString(&text, module, id, true);
  return std::u16string(text.View());
}

std::u16string Number(int64_t n) {
  // The digits and sign are plain ASCII, so widening them one by one gives valid UTF-16.
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// The pixel map and change flags of a source, kept across a print plotter's drawing: the
// screen's lookups and its pending redraw stay the screen's.
struct SourceState {
  // Copies the map rather than moving it, so the source stays usable while the print plotter
  // draws.
  explicit SourceState(MGraph1::XYCPlotDataBase& source)
      : pixelMap(source.pixelMap),
        mapWidth(source.mapWidth),
        mapHeight(source.mapHeight),
        mapOffsetX(source.mapOffsetX),
        mapOffsetY(source.mapOffsetY),
        dataChanged(source.dataChanged),
        redrawPending(source.redrawPending),
        hintStale(source.hintStale) {}
  // Moves the saved map back, so a SourceState can restore only once.
  void Restore(MGraph1::XYCPlotDataBase& source) {
    source.pixelMap = std::move(pixelMap);
    source.mapWidth = mapWidth;
    source.mapHeight = mapHeight;
    source.mapOffsetX = mapOffsetX;
    source.mapOffsetY = mapOffsetY;
    source.dataChanged = dataChanged;
    source.redrawPending = redrawPending;
    source.hintStale = hintStale;
  }
  std::unordered_map<int64_t, MGraph1::PixelMapEntry> pixelMap;
  int mapWidth;
  int mapHeight;
  int mapOffsetX;
  int mapOffsetY;
  bool dataChanged;
  bool redrawPending;
  bool hintStale;
};

}  // namespace

const GraphCore::IntervalFields ScatterPlot::kIntervalFields{
    &AnalysisSettings::scatterWidthMin, &AnalysisSettings::scatterWidthMax,
    &AnalysisSettings::scatterHeightMin, &AnalysisSettings::scatterHeightMax};

bool SelectedSpikeData::GetPoints(int series, int* count, int* firstIndex, const float** x,
                                  const float** y, const COLORREF** colours, COLORREF* colour,
                                  unsigned* flags) {
  // The selected-spike plotter asks for series 1, which the pane answers from the same arrays as
  // series 0. Being a source of its own, this object keeps its own change flag.
  owner_->GetPoints(series, count, firstIndex, x, y, colours, colour, flags);
  return true;
}

DEFINE_RESPONSE_TABLE1(ScatterPlot, TWindow)
EV_WM_SIZE, EV_WM_PAINT, EV_WM_ERASEBKGND, END_RESPONSE_TABLE;

ScatterPlot::ScatterPlot() : GraphCore(u"Scatter Plot") {
  Attr.Style |= WS_VISIBLE | WS_CLIPCHILDREN;
  Attr.ExStyle |= WS_EX_CLIENTEDGE;
  // The pane has several base classes; naming the base once here ensures that the same receiver
  // pointer is registered here and removed in the destructor.
  MGraph1::XYCPlotData* points = this;
  MessSys::MessageReceiver* receiver = this;

  graphWindow_ = new MGraph1::Graph2DWindow(this, nullptr, 0);
  // There is no document yet, so this first menu holds the disabled "no units" item; Refresh()
  // builds it again.
  BuildContextMenu();
  MGraph1::Graph2DDrawer& drawer = *graphWindow_;

  allSpikes_ = std::make_unique<MGraph1::XYCPlotter>();
  allSpikes_->markerWidth = allSpikes_->markerHeight = 2.0;
  allSpikes_->SetColour(kSpikeColour);
  allSpikes_->SetData(points, 0, false);
  // False leaves the plotter with the pane's unique_ptr. The hover annotation below, created with
  // a bare new, is passed with true and goes to the drawer.
  drawer.AddPlotter(allSpikes_.get(), false);

  selectedData_ = std::make_unique<SelectedSpikeData>(this);
  selectedSpike_ = std::make_unique<MGraph1::XYCPlotter>();
  // Larger and with a thicker pen than the 2.0 markers of all spikes, so the selected spike stands
  // out from the point it covers.
  selectedSpike_->markerWidth = selectedSpike_->markerHeight = 3.0;
  selectedSpike_->SetColour(0);
  selectedSpike_->SetPenWidth(2.0f);
  selectedSpike_->SetData(selectedData_.get(), 1, false);
  drawer.AddPlotter(selectedSpike_.get(), false);

  auto* hover = new MGraph1::BasicAnnotation;
  hover->SetSource(points, 0, false);
  drawer.AddAnnotation(hover, true);
  drawer.AddAnnotation(static_cast<MGraph1::ClickAnnotation*>(this), false);

  drawer.AddQueenReceiver(receiver);
  drawer.AddMouseReceiver(receiver);

  thresholdLine_ = std::make_unique<MGraph1::QueenLineH>();
  thresholdLine_->queenId = kThresholdQueen;
  thresholdLine_->anchorX = thresholdLine_->positionX = 0.0;
  thresholdLine_->anchorY = thresholdLine_->positionY = 0.0;
  thresholdLine_->AddReceiver(receiver);
  thresholdLine_->visible = true;

  lasso_ = std::make_unique<MGraph1::QueenFreeHand>();
  lasso_->colour = 0;
  lasso_->anchorColour = kLassoAnchorColour;
  lasso_->AddReceiver(receiver);
  lasso_->visible = true;
  lasso_->enabled = true;

  // The lasso goes on top: it takes every press the line does not.
  drawer.AddQueen(thresholdLine_.get(), 0);
  drawer.AddQueen(lasso_.get(), 0);
  drawer.queenController->maxHitDistance = kMaxHitDistance;
  drawer.queenCursorEnabled = true;
}

ScatterPlot::~ScatterPlot() {
  // The graph window's drawer points at this pane's plotters, queens, data and receiver: it
  // goes first.
  if (graphWindow_) {
    MessSys::MessageReceiver* receiver = this;
    graphWindow_->RemoveQueenReceiver(receiver);
    graphWindow_->RemoveMouseReceiver(receiver);
    graphWindow_->RemoveScaleReceiver(receiver);
    delete graphWindow_;
    // Cleared because Refresh(), UpdateAxes(), BuildContextMenu() and other methods take a null
    // graph window as the sign to do nothing.
    graphWindow_ = nullptr;
  }
  MessSys::MessageReceiver* receiver = this;
  thresholdLine_->RemoveReceiver(receiver);
  lasso_->RemoveReceiver(receiver);
}

// Three points are the least that can enclose an area, so two give false. The flag is needed
// besides the count, because selecting a spike clears the flag here without touching the point
// lists.
bool ScatterPlot::LassoReady() const {
  return lassoValid_ && std::min(lasso_->pointsX.size(), lasso_->pointsY.size()) > 2;
}

// Gives the current channel's threshold in the base unit, as UpdateAxes() scales it for display; 0
// without a document or settings.
double ScatterPlot::StoredThreshold() {
  if (!document || !document->settings) return 0.0;
  return document->RecordOf(document->CurrentChannel()).threshold;
}

void ScatterPlot::SetupWindow() {
  TWindow::SetupWindow();
  if (!graphWindow_) return;
  MGraph1::Graph2DDrawer& drawer = *graphWindow_;
  RestoreIntervals(drawer, kIntervalFields, kDefaultX, kDefaultY);
  // Switched on only after the stored intervals are in the drawer, so that restoring them cannot
  // write them back to the settings.
  persistIntervals_ = true;
  drawer.SetDomainUnits(u"ms");
  drawer.SetDomainTitle(u"Width");
  drawer.SetRangeTitle(u"Height");
  drawer.SetDomainAxisOption(true);
  drawer.SetRangeAxisOption(true);
  drawer.SetDomainAxisFlag200(true);
  drawer.SetRangeAxisFlag200(true);
  drawer.AddScaleReceiver(static_cast<MessSys::MessageReceiver*>(this));
  // Ends in Refresh(), which gives the pane its first data; without a document it does nothing and
  // the restored intervals remain.
  ApplyDisplayPreferences();
}

void ScatterPlot::Refresh() {
  if (!graphWindow_) return;
  // The spikes may be others now: a hover index from before would name another spike.
  hoverValid_ = false;
  const double threshold = StoredThreshold();
  // During a drag the line belongs to the mouse; resetting it to the stored threshold would pull
  // it away from the user.
  if (!thresholdLine_->tracking) {
    thresholdLine_->anchorX = thresholdLine_->positionX = 0.0;
    thresholdLine_->anchorY = thresholdLine_->positionY = threshold;
  }
  BuildContextMenu();
  // Comes after the threshold line is placed, since the height extent includes the line's
  // position.
  UpdateAxes();
  // The two plotters read from separate sources, so each source has to be marked.
  MGraph1::XYCPlotData::SetDataChanged(true);
  selectedData_->SetDataChanged(true);
  if (graphWindow_->GetHandle()) graphWindow_->TWindow::Invalidate(false);
  if (GetHandle()) Invalidate(true);
}

void ScatterPlot::UpdateAxes() {
  if (!graphWindow_) return;
  MGraph1::Graph2DDrawer& drawer = *graphWindow_;
  // Taken and cleared before the early return below, so that a drag affects one update only and
  // cannot hold back a later, unrelated one.
  const bool moved = thresholdMoved_;
  thresholdMoved_ = false;
  const double s = ShowChannelUnits(drawer);
  if (!document || !document->spikeData || document->spikeData->SpikeCount() == 0) return;
  const SpikeData& data = *document->spikeData.Get();
  const double t = thresholdLine_->anchorY;
  // The threshold takes part in the maximum and minimum so that the line lies inside the extent
  // even when no spike is near it. Spike heights and threshold are both in the base unit and are
  // scaled together.
  const float hmax = static_cast<float>(std::max<double>(data.HeightMax(), t) * s);
  const float hmin = static_cast<float>(std::min<double>(data.HeightMin(), t) * s);
  const double wmax = data.WidthMax();
  const double wmin = data.WidthMin();
  // Twice the spread around its centre; without a spread a tenth of the value, and without
  // that the default extent's span: an extent is never empty or inverted.
  const auto span = [](double spread, double value, const Extent& fallback) {
    double result = spread;
    if (!(result > 0.0)) result = std::fabs(value) * 0.1;
    if (!(result > 0.0) || !std::isfinite(result)) result = fallback.max - fallback.min;
    return result;
  };
  // Widths from 0.2 to 0.6 have a spread of 0.4 and a centre of 0.4, which gives an extent of 0 to
  // 0.8. A single width of 0.5 has no spread, so a tenth of it, 0.05, is used: 0.45 to 0.55.
  const double wspan = span(wmax - wmin, wmax, kDefaultX);
  const double hspan = span(static_cast<double>(hmax) - hmin, hmax, kDefaultY);
  const double wc = (wmin + wmax) * 0.5;
  const double hc = (static_cast<double>(hmin) + hmax) * 0.5;
  const auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
  // A relative 1e-6 is several times the float rounding step of about 1.2e-7, so ends rounded to
  // float still count as equal.
  constexpr Tolerance kTolerance{1e-6, 1e-12};
  // After a threshold drag the last argument is false: the extent is updated, but the visible
  // interval stays where the user was working.
  FollowExtent(drawer, Axis::kDomain, {single(wc - wspan), single(wc + wspan)}, kTolerance, !moved);
  FollowExtent(drawer, Axis::kRange, {single(hc - hspan), single(hc + hspan)}, kTolerance, !moved);
}

void ScatterPlot::BuildContextMenu() {
  // While the menu is being prepared its items are being walked: a selection that refreshes
  // the pane must not replace them (the units did not change).
  if (!graphWindow_ || preparingMenu_) return;
  MGraph1::GraphMenu& menu = graphWindow_->menu;
  MessSys::MessageReceiver* receiver = this;
  menu.items.clear();
  menu.AddItem(kAssignDialogItem, ModuleText(StringId::kAssignToUnit), receiver, true);
  menu.AddItem(kExcludeItem, ModuleText(StringId::kExcludeFromAllUnits), receiver, true);
  menu.AddSeparator();
  std::vector<QMK::String> names;
  std::vector<int32_t> ids;
  if (document && document->spikeData)
    document->spikeData->GetUnitsForChannel(document->CurrentChannel(), names, ids, false);
  // Names and ids are parallel lists; the shorter one sets the limit, so neither is read past its
  // end.
  const size_t count = std::min(names.size(), ids.size());
  bool any = false;
  for (size_t i = 0; i < count; ++i) {
    // An id whose item number would pass the int range has no item.
    if (ids[i] < 0 || ids[i] > INT_MAX - kFirstUnitItem) continue;
    menu.AddItem(kFirstUnitItem + ids[i], std::u16string(names[i].View()), receiver, true);
    any = true;
  }
  // Added disabled, as a notice in place of the unit items.
  if (!any) menu.AddItem(kNoUnitsItem, ModuleText(StringId::kNoUnitsDefined), receiver, false);
  menu.AddSeparator();
  menu.AddItem(kClearEditsItem, ModuleText(StringId::kClearEdits), receiver, true);
  graphWindow_->menuEnabled = true;
}

// The outputs start as an empty series, so a missing document or selection yields zero points
// instead of stale pointers. The pointers handed out lead into the document's spike data and hold
// only as long as its arrays stay unchanged, which is why Refresh() marks the data changed.
bool ScatterPlot::GetPoints(int series, int* count, int* firstIndex, const float** x,
                            const float** y, const COLORREF** colours, COLORREF* colour,
                            unsigned* flags) {
  *count = 0;
  *firstIndex = 0;
  *x = nullptr;
  *y = nullptr;
  *colours = nullptr;
  *colour = 0;
  *flags = kMarkers;
  if (document && document->spikeData) {
    const SpikeData& data = *document->spikeData.Get();
    const size_t n = std::min(data.Heights().size(), data.Widths().size());
    if (series == 0) {
      if (n > 0) {
        *count = static_cast<int>(std::min<size_t>(n, INT_MAX));
        *x = data.Widths().data();
        *y = data.Heights().data();
        // Colours are passed only when there is one for each point; a shorter array would be read
        // past its end.
        if (data.Colours().size() >= n) *colours = data.Colours().data();
      }
    } else {
      const int32_t i = document->selectedSpike;
      // The index counts within one channel's spikes, so it means nothing while another channel is
      // shown. For spike 5 the count is 1 and both pointers start at element 5.
      if (document->selectedSpikeChannel == document->CurrentChannel() && i >= 0 &&
          static_cast<size_t>(i) < n) {
        *count = 1;
        *x = data.Widths().data() + i;
        *y = data.Heights().data() + i;
      }
    }
  }
  MGraph1::XYCPlotData::ClearDataChanged();
  return true;
}

bool ScatterPlot::GetHint(int series, MGraph1::HintInfo* hint, const TRect& plotRect) {
  if (series != 0 || !hint) return true;
  // The base class finds the spike under the mouse and fills in the hint; the rest of this method
  // only replaces its text.
  if (!MGraph1::XYCPlotDataBase::GetHint(series, hint, plotRect)) {
    // No spike: an empty text at the mouse, so that the strip empties and no marker shows.
    hint->text.clear();
    hint->hit = false;
    hint->dataX = hint->mouseX;
    hint->dataY = hint->mouseY;
    hoverValid_ = false;
    return true;
  }
  const MGraph1::Graph2DDrawer* drawer = graphWindow_;
  const double scale = drawer ? drawer->rangeUnitScale : 1.0;
  QMK::OFormatStringStream text(QMK::String(ModuleText(StringId::kHoverSpikeSize).c_str()));
  text.ArgStream().imbue(LocaleInfo::Instance().InstalledLocale());
  // The arguments must follow the order of the format text: height, height unit, list separator,
  // width, width unit. Only the height is scaled, as the widths are plotted as stored.
  text.ArgStream() << scale * hint->dataY;
  text.NextArg();
  text.Arg(drawer ? drawer->GetRangeUnits() : std::u16string());
  const char16_t* separator = LocaleInfo::Instance().ListSeparator();
  text.Arg(separator ? separator : u"");
  text.ArgStream() << hint->dataX;
  text.NextArg();
  text.Arg(drawer ? drawer->GetDomainUnits() : std::u16string());
  hint->text = std::u16string(text.str().View());
  hoverValid_ = true;
  // Kept for PrepareMenuItem(), which selects this spike when the context menu opens over it.
  hoverIndex_ = hint->index;
  return true;
}

bool ScatterPlot::OnClick(int id, const TRect& plotRect, unsigned, const TPoint&,
                          const TPoint& up) {
  if (id != 0) return true;
  // The pixel map is looked up relative to the plot area, so the plot's corner is subtracted: a
  // release at x = 130 with the plot starting at 50 gives 80.
  const int px = up.x - plotRect.left;
  const int py = up.y - plotRect.top;
  hintStale = false;
  MGraph1::PixelMapEntry entry;
  const bool found = FindNearestPixel(px, py, 20, entry);
  // With a lasso ready, a click on a spike clears the spike selection instead of selecting, and
  // the lasso keeps its flag. Otherwise the click selects the spike and the lasso no longer
  // counts.
  if (found && !LassoReady() && document) {
    document->SelectSpike(entry.index, lasso_->pointsX, lasso_->pointsY);
    lassoValid_ = false;
  } else {
    ClearSpikeSelection();
  }
  return true;
}

// Resets all the selection fields together, so that no reader finds a spike index with an outdated
// channel or unit. The view's UpdateDisplay() refreshes both plots, so this pane's Refresh() runs
// before the method returns.
void ScatterPlot::ClearSpikeSelection() {
  if (!document) return;
  document->selectedSpikeChannel = kNoSelection;
  document->selectedSpikePos = TickPosition{0, 0};
  document->selectedSpike = -1;
  document->selectedUnit = -1;
  // Gives null when the document has no open view of this type; the selection is then cleared
  // without a display to update.
  if (auto* view = dynamic_cast<DiscriminatorViewEx*>(document->views[kDiscriminatorKind].view)) {
    view->UpdateDisplay();
    view->UpdateUnitButtons();
  }
}

void ScatterPlot::OnThresholdDropped(double threshold) {
  if (!document) return;
  // Set before the call because SetThreshold() can refresh this pane while it runs, and
  // UpdateAxes() must find the flag then. On failure it is withdrawn, or the next ordinary refresh
  // would wrongly keep its interval.
  thresholdMoved_ = true;
  if (!document->SetThreshold(threshold)) thresholdMoved_ = false;
}

void ScatterPlot::OnLassoEnded() {
  if (std::min(lasso_->pointsX.size(), lasso_->pointsY.size()) <= 2) return;
  // Must precede the clearing below, which updates the view's buttons: Add Unit depends on the
  // lasso being ready.
  lassoValid_ = true;
  ClearSpikeSelection();
}

// The pointer leads into the menu's own list and is void once BuildContextMenu() clears that list.
MGraph1::GraphMenuItem* ScatterPlot::MenuItem(int id) {
  if (!graphWindow_) return nullptr;
  for (MGraph1::GraphMenuItem& item : graphWindow_->menu.items)
    if (item.id == id) return &item;
  return nullptr;
}

void ScatterPlot::PrepareMenuItem(int itemId, MGraph1::GraphMenuItemState* state) {
  if (!document || !state) return;
  // Selecting a spike can refresh the pane, and the refresh would rebuild the menu whose items are
  // being walked; the flag makes BuildContextMenu() return at once.
  preparingMenu_ = true;
  // A right click over a spike selects it first.
  if (hoverValid_ && hoverIndex_ != document->selectedSpike) {
    document->SelectSpike(hoverIndex_, lasso_->pointsX, lasso_->pointsY);
    lassoValid_ = false;
  }
  preparingMenu_ = false;
  int32_t index = -1;
  QMK::String unitName;
  bool excluded = false;
  const bool selected = document->GetSelectedSpike(index, unitName, excluded);
  // Spikes are numbered from 1 for the user, so index 4 reads as 5. The sum is made in 64 bits so
  // that the largest index cannot overflow.
  const std::u16string number = selected ? Number(int64_t{index} + 1) : std::u16string();
  MGraph1::GraphMenuItem* item = MenuItem(itemId);
  if (itemId >= kFirstUnitItem) {
    state->enabled = selected;
    // For item 9 and spike index 4 the text becomes "Assign spike 5 to " and the name of unit 2,
    // since 9 - 7 = 2. If the unit is not found, the text ends after the number.
    std::u16string text = u"Assign spike " + number;
    std::vector<QMK::String> names;
    std::vector<int32_t> ids;
    if (document->spikeData)
      document->spikeData->GetUnitsForChannel(document->CurrentChannel(), names, ids, false);
    for (size_t i = 0; i < std::min(names.size(), ids.size()); ++i)
      if (int64_t{ids[i]} + kFirstUnitItem == itemId)
        text += u" to " + std::u16string(names[i].View());
    if (item) item->text = text;
  } else if (itemId == kAssignDialogItem) {
    state->enabled = selected;
    if (item)
      item->text = selected ? u"Assign spike " + number + u" to unit..."
                            : ModuleText(StringId::kAssignToUnit);
  } else if (itemId == kExcludeItem) {
    state->enabled = selected;
    if (item)
      item->text = selected ? u"Exclude spike " + number + u" from all units"
                            : ModuleText(StringId::kExcludeFromAllUnits);
  }
}

bool ScatterPlot::OnMessage(const MessSys::Message* message) {
  if (const auto* hover = dynamic_cast<const MGraph1::MouseTrackHintMsg*>(message)) {
    if (hover->hints) ShowHoverText(*hover->hints, hintText_);
    return true;
  }
  if (const auto* end = dynamic_cast<const MGraph1::MessageQueenTrackEnd*>(message)) {
    // Both the line and the lasso report to this receiver, so the queen's id tells which drag has
    // ended.
    if (end->queenId == kThresholdQueen) OnThresholdDropped(end->anchorY);
    if (end->queenId == kLassoQueen) OnLassoEnded();
    return false;
  }
  if (const auto* pre = dynamic_cast<const MGraph1::PreDisplayMenuMessage*>(message)) {
    PrepareMenuItem(pre->itemId, pre->state);
    return false;
  }
  if (const auto* chosen = dynamic_cast<const MGraph1::OnMenuItemMessage*>(message)) {
    // The item number is passed on unchanged, so the numbering at the top must agree with what the
    // document expects.
    if (document) document->EditSpikeAssignment(chosen->itemId);
    return true;
  }
  if (graphWindow_ && PersistInterval(message, *graphWindow_, persistIntervals_, kIntervalFields))
    return true;
  return false;
}

void ScatterPlot::Paint(TDC& dc, bool, TRect& rect) { DrawTitleStrip(dc, rect, hintText_); }

void ScatterPlot::EvPaint() { PaintTitleStrip(); }

void ScatterPlot::EvSize(uint type, const TSize& size) {
  TWindow::EvSize(type, size);
  // Runs after the base class has handled the new size; the graph window gets all the room below
  // the strip.
  LayoutGraphWindow(graphWindow_, size.cx, size.cy);
}

void ScatterPlot::RenderToDC(HDC dc, HDC attributeDc, const TRect& r) {
  if (!graphWindow_) return;
  MGraph1::XYCPlotData* points = this;
  SourceState screen(*points);
  // Only series 0 is drawn, so the selected-spike marker, the threshold line and the lasso do not
  // appear in prints and copies. The plotter is handed over with true and belongs to the temporary
  // drawer.
  RenderGraph(*graphWindow_, dc, attributeDc, r, false, [points](MGraph1::Graph2DDrawer& drawer) {
    auto* plotter = new MGraph1::XYCPlotter;
    plotter->markerWidth = plotter->markerHeight = 2.0;
    plotter->SetColour(kSpikeColour);
    plotter->SetData(points, 0, false);
    drawer.AddPlotter(plotter, true);
  });
  // Has to wait until RenderGraph() has returned, because drawing reads the shared source and
  // alters its map and flags.
  screen.Restore(*points);
}

}  // namespace Neuvane
