/*
 * Draws the waveforms of the current channel's spikes by serving as the data source of one trace
 * plotter per series. Refresh fits the axes, marks the data changed and invalidates; when the
 * plotters ask for data, GetTraceEx fetches the waveform from the document. Refresh does not
 * adjust the number of plotters, so EnsurePlotters has to be called when the spike count changes.
 * Mouse and scale messages arrive in OnMessage, and RenderToDC draws from the same source into
 * another device context.
 */
#include "views/discriminator/spike_plot.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

#include "analysis/spike_doc.h"
#include "foundation/numeric_text.h"
#include "graph/graph_messages.h"
#include "graph/trace_plotter.h"

namespace Neuvane {
namespace {

constexpr COLORREF kTraceColour = 0x000000FF;
// Waveform times are seconds, shown in milliseconds.
constexpr double kMilliseconds = 1000.0;

}  // namespace

const GraphCore::IntervalFields SpikePlot::kIntervalFields{
    &AnalysisSettings::waveformTimeMin, &AnalysisSettings::waveformTimeMax,
    &AnalysisSettings::waveformAmplitudeMin, &AnalysisSettings::waveformAmplitudeMax};

DEFINE_RESPONSE_TABLE1(SpikePlot, TWindow)
EV_WM_SIZE, EV_WM_PAINT, EV_WM_ERASEBKGND, END_RESPONSE_TABLE;

SpikePlot::SpikePlot() : GraphCore(u"Spike Plot") {
  Attr.Style |= WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  Attr.ExStyle |= WS_EX_CLIENTEDGE;
  snapHintToSample = true;
  graphWindow_ = new MGraph1::Graph2DWindow(this, nullptr, 1);
  MGraph1::Graph2DDrawer& drawer = *graphWindow_;
  drawer.AddAnnotation(static_cast<MGraph1::ClickAnnotation*>(this), false);
  MessSys::MessageReceiver* receiver = this;
  drawer.AddMouseReceiver(receiver);
  drawer.AddScaleReceiver(receiver);
}

SpikePlot::~SpikePlot() {
  // The drawer's plotters read this pane's waveforms and its senders call it: it goes first.
  if (graphWindow_) {
    MessSys::MessageReceiver* receiver = this;
    graphWindow_->RemoveMouseReceiver(receiver);
    graphWindow_->RemoveScaleReceiver(receiver);
    delete graphWindow_;
    graphWindow_ = nullptr;
  }
}

int SpikePlot::SpikeCount() const {
  if (!document || !document->spikeData) return 0;
  // Capped one below INT_MAX because EnsurePlotters computes n + 1 as an int.
  return static_cast<int>(std::min<size_t>(document->spikeData->SpikeCount(), INT_MAX - 1));
}

void SpikePlot::SetupWindow() {
  TWindow::SetupWindow();
  if (!graphWindow_) return;
  MGraph1::Graph2DDrawer& drawer = *graphWindow_;
  EnsurePlotters(&drawer, SpikeCount());
  drawer.SetDomainUnitScale(kMilliseconds);
  RestoreIntervals(drawer, kIntervalFields, kDefaultX, kDefaultY);
  // Until here OnMessage passes false to PersistInterval; the flag turns true only once the stored
  // intervals have been restored into the drawer.
  persistIntervals_ = true;
  drawer.SetDomainUnits(u"ms");
  drawer.SetDomainTitle(u"Time");
  drawer.SetDomainAxisOption(true);
  drawer.SetRangeAxisOption(true);
  drawer.SetDomainAxisFlag200(true);
  drawer.SetRangeAxisFlag200(true);
  ApplyDisplayPreferences();
}

void SpikePlot::EnsurePlotters(MGraph1::Graph2DDrawer* drawer, int n) {
  if (!drawer) drawer = graphWindow_;
  if (!drawer) return;
  n = std::clamp(n, 0, INT_MAX - 1);
  if (drawer->GetPlotterCount() == n + 1) return;
  drawer->ClearPlotters();
  MGraph1::YCPlotDataEx* waveforms = this;
  try {
    // Counting down adds the selected spike's series 0 last: with n = 2 the order is 2, 1, 0.
    for (int k = n; k >= 0; --k) {
      auto plotter = std::make_unique<MGraph1::YCPlotterEx>();
      plotter->SetColour(kTraceColour);
      if (k == 0) plotter->SetPenWidth(2.0f);
      plotter->SetData(waveforms, k, false);
      // The plotter is released only when the drawer accepts it; otherwise the unique_ptr deletes
      // it at the end of the pass.
      if (drawer->AddPlotter(plotter.get(), true)) plotter.release();
    }
  } catch (const std::bad_alloc&) {
    // An empty plot rather than a part of the spikes.
    drawer->ClearPlotters();
  }
}

bool SpikePlot::GetTraceEx(int series, int* count, double* firstX, double* stepX,
                           const float** values, const COLORREF** colours, COLORREF* colour,
                           unsigned* flags) {
  *count = 0;
  *firstX = 0.0;
  *stepX = 0.0;
  *values = nullptr;
  *colours = nullptr;
  *flags = 0;
  if (document) {
    SpikeWaveform waveform;
    document->GetSpikeWaveform(series, waveform);
    *count = waveform.count;
    *firstX = waveform.firstTime;
    *stepX = waveform.interval;
    *values = waveform.samples;
    *colour = waveform.colour;
  }
  // Answering a fetch clears the changed flag, even for an empty trace, which is why RenderToDC
  // has to save and restore it.
  ClearDataChanged();
  return true;
}

void SpikePlot::UpdateAxes(bool force) {
  if (!graphWindow_) return;
  MGraph1::Graph2DDrawer& drawer = *graphWindow_;
  if (!document || !document->settings) return;
  const int32_t channel = document->CurrentChannel();
  drawer.SetRangeTitle(std::u16string(document->GetChannelTitle(channel).View()));
  const double s = ShowChannelUnits(drawer);

  constexpr Tolerance kTolerance{1e-8, 1e-30};
  const DetectionSettingsRecord& record = document->RecordOf(channel);
  // Seconds become milliseconds with the trigger at 0: a pretrigger of 0.0005 s in a window of
  // 0.002 s gives an extent of -0.5 to 1.5 ms.
  const double pre = record.pretriggerTime * kMilliseconds;
  FollowExtent(drawer, Axis::kDomain, {-pre, record.totalTime * kMilliseconds - pre}, kTolerance,
               true);
  // Without spikes the y extent stays as it is. A nonzero count also guarantees that
  // document->spikeData exists for the next line.
  if (SpikeCount() == 0) return;
  const double h = document->spikeData->HeightMax();
  if (!(h > 0.0)) return;
  // The factor s scales heights to the channel's shown unit: with h = 0.2 and s = 1000 the extent
  // is -220 to 220.
  FollowExtent(drawer, Axis::kRange, {-1.1 * h * s, 1.1 * h * s}, kTolerance, true, force);
}

void SpikePlot::Refresh() {
  if (!graphWindow_) return;
  UpdateAxes(false);
  SetDataChanged(true);
  // Refresh may run before the windows are created; then only the axes and the changed flag are
  // updated.
  if (graphWindow_->GetHandle()) graphWindow_->TWindow::Invalidate(true);
  if (GetHandle()) Invalidate(true);
}

bool SpikePlot::OnMessage(const MessSys::Message* message) {
  // A hover message ends here even when it carries no hints; other messages go on to
  // PersistInterval.
  if (const auto* hover = dynamic_cast<const MGraph1::MouseTrackHintMsg*>(message)) {
    if (hover->hints) ShowHoverText(*hover->hints, hintText_);
    return true;
  }
  return graphWindow_ &&
         PersistInterval(message, *graphWindow_, persistIntervals_, kIntervalFields);
}

void SpikePlot::Paint(TDC& dc, bool, TRect& rect) { DrawTitleStrip(dc, rect, hintText_); }

void SpikePlot::EvPaint() {
  // The first paint forces the y extent once; later calls from Refresh pass false.
  if (firstPaintPending_) {
    UpdateAxes(true);
    firstPaintPending_ = false;
  }
  PaintTitleStrip();
}

void SpikePlot::EvSize(uint type, const TSize& size) {
  TWindow::EvSize(type, size);
  LayoutGraphWindow(graphWindow_, size.cx, size.cy);
}

void SpikePlot::RenderToDC(HDC dc, HDC attributeDc, const TRect& r) {
  if (!graphWindow_) return;
  // The print plotters fetch too: the screen keeps its own pending redraw.
  const bool dataChanged = this->dataChanged;
  const bool redrawPending = this->redrawPending;
  const bool hintStale = this->hintStale;
  const int count = SpikeCount();
  // The callback fills the drawer it is handed with plotters that read this pane, using the count
  // taken before rendering began.
  RenderGraph(*graphWindow_, dc, attributeDc, r, true,
              [this, count](MGraph1::Graph2DDrawer& drawer) { EnsurePlotters(&drawer, count); });
  this->dataChanged = dataChanged;
  this->redrawPending = redrawPending;
  this->hintStale = hintStale;
}

}  // namespace Neuvane
