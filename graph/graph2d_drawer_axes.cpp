// The axis model of Graph2DDrawer: intervals, extents, bounds, spans, texts and options, and
// how they reach the host's axis objects.
#include <cmath>

#include "foundation/qmk_string.h"
#include "graph/graph2d_drawer.h"
#include "graph/graph_messages.h"

namespace MGraph1 {
namespace {

// The axis's IAxis, asked for again before the later slots are used.
ComPtr<IAxis> FullAxis(const ComPtr<IAxis>& axis) { return axis.As<IAxis>(); }

// The length is passed with the pointer, so the text's end does not depend on a terminator. The
// result is a temporary: where callers write TextOf(...).Rep(), the string lives until that whole
// call has returned.
QMK::String TextOf(const std::u16string& text) {
  return QMK::String(text.c_str(), static_cast<unsigned>(text.size()));
}

// Tests only that both ends are finite. Their order is not checked, so 5 to 2 passes just as 2 to
// 5 does.
bool FiniteEnds(double min, double max) { return std::isfinite(min) && std::isfinite(max); }

}  // namespace

void Graph2DDrawer::SetDomain(double min, double max) { SetInterval(Side::kDomain, min, max); }
void Graph2DDrawer::SetRange(double min, double max) { SetInterval(Side::kRange, min, max); }

// Asks for a new interval. During a drag the request is dropped. Otherwise the axis, if there is
// one, is told first, and the model is written here only when there is no axis or reportsChanges
// is off. With reportsChanges on, the model is left to a call of ApplyDomain or ApplyRange from
// outside this method.
void Graph2DDrawer::SetInterval(Side side, double min, double max) {
  AxisModel& model = Model(side);
  // A NaN or infinite end would reach every plotter's pixel arithmetic; it changes nothing.
  if (model.dragCount > 0 || !FiniteEnds(min, max)) return;
  const ComPtr<IAxis>& axis = Axis(side);
  if (axis) {
    // The maximum comes first: an interval from 2 to 10 is passed as {10, 2}. SetExtent packs its
    // array in the same order.
    const double maxMin[2] = {max, min};
    axis->SetInterval(maxMin);
  }
  if (!axis || !model.reportsChanges) Apply(side, min, max);
}

void Graph2DDrawer::ApplyDomain(double min, double max) { Apply(Side::kDomain, min, max); }
void Graph2DDrawer::ApplyRange(double min, double max) { Apply(Side::kRange, min, max); }

// Makes an interval the current one, even during a drag, which only SetInterval checks. The model
// is written before the hooks and the message, so a receiver that calls GetDomain or GetRange
// already reads the new ends. Nothing compares them with the old ones, so applying an equal
// interval still repaints and sends.
void Graph2DDrawer::Apply(Side side, double min, double max) {
  if (!FiniteEnds(min, max)) return;
  AxisModel& model = Model(side);
  model.min = min;
  model.max = max;
  if (side == Side::kDomain) {
    OnDomainApplied();
    SetInnerDomain(min, max);
  } else {
    OnRangeApplied();
    SetInnerRange(min, max);
  }
  // Paint copies its back buffer again unless something is dirty or changed, so a repaint request
  // by itself would bring back the picture of the old interval.
  MarkPlottersDirty();
  Invalidate();
  if (side == Side::kDomain) {
    const MsgGraph2DDrawerOnDomainChanged message(WindowId());
    scaleSender_.Send(&message);
  } else {
    const MsgGraph2DDrawerOnRangeChanged message(WindowId());
    scaleSender_.Send(&message);
  }
}

// This and the getters below answer from the model, not from the axis, so they also work without
// one.
void Graph2DDrawer::GetDomain(double& min, double& max) const {
  min = domain_.min;
  max = domain_.max;
}
void Graph2DDrawer::GetRange(double& min, double& max) const {
  min = range_.min;
  max = range_.max;
}
void Graph2DDrawer::GetDomainAutoScaleExtent(double& min, double& max) const {
  min = domain_.extentMin;
  max = domain_.extentMax;
}
void Graph2DDrawer::GetRangeAutoScaleExtent(double& min, double& max) const {
  min = range_.extentMin;
  max = range_.extentMax;
}
void Graph2DDrawer::GetDomainBounds(double& min, double& max) const {
  min = domain_.boundsMin;
  max = domain_.boundsMax;
}
void Graph2DDrawer::GetRangeBounds(double& min, double& max) const {
  min = range_.boundsMin;
  max = range_.boundsMax;
}
std::u16string Graph2DDrawer::GetDomainUnits() const { return domain_.units; }
std::u16string Graph2DDrawer::GetRangeUnits() const { return range_.units; }
std::u16string Graph2DDrawer::GetDomainTitle() const { return domain_.title; }
std::u16string Graph2DDrawer::GetRangeTitle() const { return range_.title; }

void Graph2DDrawer::SetDomainAutoScaleExtent(double min, double max) {
  SetExtent(Side::kDomain, min, max);
}
void Graph2DDrawer::SetRangeAutoScaleExtent(double min, double max) {
  SetExtent(Side::kRange, min, max);
}

// The model is written before the axis is looked for. Values set while there is no axis are
// therefore kept, and Resynchronise hands them over once both axes are there.
void Graph2DDrawer::SetExtent(Side side, double min, double max) {
  AxisModel& model = Model(side);
  model.extentMin = min;
  model.extentMax = max;
  if (ComPtr<IAxis> axis = FullAxis(Axis(side))) {
    const double maxMin[2] = {max, min};
    axis->SetAutoScaleExtent(maxMin);
  }
}

void Graph2DDrawer::SetDomainBounds(double min, double max) { SetBounds(Side::kDomain, min, max); }
void Graph2DDrawer::SetRangeBounds(double min, double max) { SetBounds(Side::kRange, min, max); }

void Graph2DDrawer::SetBounds(Side side, double min, double max) {
  AxisModel& model = Model(side);
  model.boundsMin = min;
  model.boundsMax = max;
  // The axis takes the upper bound first, here as two arguments and not as an array.
  if (ComPtr<IAxis> axis = FullAxis(Axis(side))) axis->SetBounds(max, min);
}

void Graph2DDrawer::SetDomainUnits(const std::u16string& units) { SetUnits(Side::kDomain, units); }
void Graph2DDrawer::SetRangeUnits(const std::u16string& units) { SetUnits(Side::kRange, units); }

void Graph2DDrawer::SetUnits(Side side, const std::u16string& units) {
  AxisModel& model = Model(side);
  // Resynchronise passes the model's own string back in. There is then nothing to copy and only
  // the axis needs telling.
  if (&units != &model.units) model.units = units;
  // Sends the text with no transform; SetUnitScale makes the opposite call, a transform with no
  // text.
  if (const ComPtr<IAxis>& axis = Axis(side)) axis->SetUnits(nullptr, TextOf(model.units).Rep());
}

void Graph2DDrawer::SetDomainTitle(const std::u16string& title) { SetTitle(Side::kDomain, title); }
void Graph2DDrawer::SetRangeTitle(const std::u16string& title) { SetTitle(Side::kRange, title); }

void Graph2DDrawer::SetTitle(Side side, const std::u16string& title) {
  AxisModel& model = Model(side);
  if (&title != &model.title) model.title = title;
  if (const ComPtr<IAxis>& axis = Axis(side)) axis->SetTitle(TextOf(model.title).Rep());
}

void Graph2DDrawer::SetDomainAxisOption(bool option) { SetOption(Side::kDomain, option); }
void Graph2DDrawer::SetRangeAxisOption(bool option) { SetOption(Side::kRange, option); }

// Unlike units and titles, the option is recorded only when there is an axis to take it, and
// neither SetAxes nor Resynchronise sends it again. It has to be set after the axes.
void Graph2DDrawer::SetOption(Side side, bool option) {
  const ComPtr<IAxis>& axis = Axis(side);
  if (!axis) return;
  axis->SetOption(option ? VARIANT_TRUE : VARIANT_FALSE);
  (side == Side::kDomain ? domainAxisOption : rangeAxisOption) = option;
}

void Graph2DDrawer::SetDomainAxisFlag200(bool) { AddFlag200(Side::kDomain); }
void Graph2DDrawer::SetRangeAxisFlag200(bool) { AddFlag200(Side::kRange); }

void Graph2DDrawer::AddFlag200(Side side) {
  ComPtr<IAxis> axis = FullAxis(Axis(side));
  int32_t flags = 0;
  // The flags are read first and the new one is added to them, so the others survive. If the read
  // fails nothing is written, because writing from the initial 0 would clear them.
  if (axis && SUCCEEDED(axis->GetFlags2(&flags))) axis->SetFlags2(flags | kAxisFlags2LabelsInside);
}

void Graph2DDrawer::SetDomainUnitScale(double scale) { SetUnitScale(Side::kDomain, scale); }
void Graph2DDrawer::SetRangeUnitScale(double scale) { SetUnitScale(Side::kRange, scale); }

// Keeps the scale in three places: the plain member, from which SetAxes sets up new axes, the
// drawer's own transform if it exists, and the axis. A scale of 1000 becomes the transform {1000,
// 0}, which replaces whatever second value the own transform had.
void Graph2DDrawer::SetUnitScale(Side side, double scale) {
  (side == Side::kDomain ? domainUnitScale : rangeUnitScale) = scale;
  const AxisTransform transform{scale, 0.0};
  std::unique_ptr<AxisTransform>& own =
      side == Side::kDomain ? domainUnitTransform : rangeUnitTransform;
  if (own) *own = transform;
  if (const ComPtr<IAxis>& axis = Axis(side)) axis->SetUnits(&transform, nullptr);
}

// Reaches the axis only, and is not remembered for a later axis. SetDomainUnitTransform is the
// other half, changing the drawer's own transform and leaving the axis alone; SetUnitScale writes
// both.
void Graph2DDrawer::SetDomainAxisUnitTransform(const AxisTransform& transform) {
  if (domainAxis) domainAxis->SetUnits(&transform, nullptr);
}
void Graph2DDrawer::SetRangeAxisUnitTransform(const AxisTransform& transform) {
  if (rangeAxis) rangeAxis->SetUnits(&transform, nullptr);
}

// The values are written into the existing object and the pointer stays the same, so code that
// holds the pointer sees the change. Without an object only the repaint request remains.
void Graph2DDrawer::SetDomainUnitTransform(const AxisTransform& transform) {
  if (domainUnitTransform) *domainUnitTransform = transform;
  Invalidate();
}
void Graph2DDrawer::SetRangeUnitTransform(const AxisTransform& transform) {
  if (rangeUnitTransform) *rangeUnitTransform = transform;
  Invalidate();
}
void Graph2DDrawer::SetDomainPixelTransform(const AxisTransform& transform) {
  if (domainPixelTransform_) *domainPixelTransform_ = transform;
  Invalidate();
}
void Graph2DDrawer::SetRangePixelTransform(const AxisTransform& transform) {
  if (rangePixelTransform_) *rangePixelTransform_ = transform;
  Invalidate();
}

void Graph2DDrawer::SetMinDomainSpan(double span) { SetMinSpan(Side::kDomain, span); }
void Graph2DDrawer::SetMinRangeSpan(double span) { SetMinSpan(Side::kRange, span); }

// Sets the smallest allowed span and widens bounds and interval that are shorter. With bounds 0 to
// 10 and a span of 5, an interval 2 to 3 becomes 2 to 7. An interval 8 to 9 would end at 13, past
// the bound, so it restarts at the lower bound and becomes 0 to 5.
void Graph2DDrawer::SetMinSpan(Side side, double span) {
  AxisModel& model = Model(side);
  model.minSpan = span;
  // Before the first show the span is only stored in minSpan; the axis gets it from a call made
  // after that, such as the ones in Resynchronise.
  if (firstShowDone) {
    model.axisMinSpanEnabled = true;
    model.axisMinSpan = span;
    model.axisMinSpanSecond = 0.0;
    if (ComPtr<IAxis> axis = FullAxis(Axis(side))) axis->SetMinSpan(span, 0.0);
  }
  const double boundsMin = model.boundsMin;
  const double boundsMax = model.boundsMax;
  // The lower bound stays and the upper one moves: bounds 0 to 3 with a span of 5 become 0 to 5.
  // The absolute value measures reversed bounds by their length too.
  if (span > std::fabs(boundsMax - boundsMin)) SetBounds(side, boundsMin, boundsMin + span);
  const double min = model.min;
  const double max = model.max;
  if (span > std::fabs(max - min)) {
    // Against the bound as it was before the widening above.
    const double start = min + span > boundsMax ? boundsMin : min;
    // SetDomain and SetRange refuse changes during a drag, so the interval may stay short then
    // although the bounds have already been widened.
    if (side == Side::kDomain) {
      SetDomain(start, start + span);
    } else {
      SetRange(start, start + span);
    }
  }
}

// Note the order of the modes, range before domain. The domain axis lies below the plot and gives
// the bottom margin, the range axis lies beside it and gives the left one. Layout runs even if
// neither could be measured.
void Graph2DDrawer::UpdateAxisMargins(HDC dc, int rangeMode, int domainMode, bool repaint) {
  // A failed or negative answer keeps the margin as it was.
  int32_t margin = 0;
  if (domainAxis && SUCCEEDED(domainAxis->MeasureMargin(domainMode, dc, 0, &margin)) && margin >= 0)
    bottomMargin_ = margin;
  // Cleared so that the domain axis's answer cannot be taken for the range axis's.
  margin = 0;
  if (rangeAxis && SUCCEEDED(rangeAxis->MeasureMargin(rangeMode, dc, 0, &margin)) && margin >= 0)
    leftMargin_ = margin;
  Layout(clientRect, repaint);
}

// Divides the client rectangle between plot and axes and fetches the pixel transforms that go with
// it. A rectangle without area returns before anything changes, so the previous layout stays in
// force.
void Graph2DDrawer::Layout(const TRect& client, bool) {
  if (client.Width() < 1 || client.Height() < 1) return;
  backBufferDirty_ = true;
  TRect plot;
  GetPlotRect(plot, client);
  AxisTransform scratch;
  if (domainAxis) {
    // The strip below the plot, as wide as the plot. With a client of 0, 0, 400, 300 and a plot of
    // 50, 0, 400, 270 this is 50, 270, 400, 300, and the range axis gets 0, 0, 50, 270.
    const RECT rect{plot.left, plot.bottom, plot.right, client.bottom};
    domainAxis->SetRect(&rect);
    // Asked for after SetRect, so that it belongs to the new rectangle. The result code is not
    // tested; the starting values 1 and 0 keep the transform defined if the call writes nothing.
    AxisTransform transform{1.0, 0.0};
    domainAxis->GetPixelTransform(&scratch, &transform);
    SetDomainPixelTransform(transform);
  }
  if (rangeAxis) {
    const RECT rect{client.left, plot.top, plot.left, plot.bottom};
    rangeAxis->SetRect(&rect);
    AxisTransform transform{1.0, 0.0};
    rangeAxis->GetPixelTransform(&scratch, &transform);
    SetRangePixelTransform(transform);
  }
  SetInnerPixelSize(plot.Width(), plot.Height());
}

// Replaces both axes; either may be null. The report flags must be in place before Resynchronise,
// because its closing SetDomain and SetRange use them to decide who writes the model.
void Graph2DDrawer::SetAxes(IAxis* domain, IAxis* range, bool domainReports, bool rangeReports) {
  domain_.reportsChanges = domainReports;
  range_.reportsChanges = rangeReports;
  domainAxis = ComPtr<IAxis>(domain);
  rangeAxis = ComPtr<IAxis>(range);
  for (Side side : {Side::kDomain, Side::kRange}) {
    const double scale = side == Side::kDomain ? domainUnitScale : rangeUnitScale;
    const AxisTransform transform{scale, 0.0};
    std::unique_ptr<AxisTransform>& own =
        side == Side::kDomain ? domainUnitTransform : rangeUnitTransform;
    // Returns the own transform to the plain unit scale, discarding values given through
    // SetDomainUnitTransform or SetRangeUnitTransform.
    if (own) *own = transform;
    if (const ComPtr<IAxis>& axis = Axis(side)) axis->SetUnits(&transform, nullptr);
  }
  Resynchronise();
}

// Brings new axes up to the state of the model. Texts, bounds, extents and spans are sent only
// when both axes exist. The intervals come last, after SetMinDomainSpan and SetMinRangeSpan, which
// may still widen bounds and intervals.
void Graph2DDrawer::Resynchronise() {
  if (domainAxis && rangeAxis) {
    SetDomainUnits(domain_.units);
    SetRangeUnits(range_.units);
    SetDomainTitle(domain_.title);
    SetRangeTitle(range_.title);
    if (ComPtr<IAxis> axis = FullAxis(domainAxis))
      axis->SetBounds(domain_.boundsMax, domain_.boundsMin);
    SetRangeBounds(range_.boundsMin, range_.boundsMax);
    SetDomainAutoScaleExtent(domain_.extentMin, domain_.extentMax);
    SetRangeAutoScaleExtent(range_.extentMin, range_.extentMax);
    for (Side side : {Side::kDomain, Side::kRange}) {
      const AxisModel& model = Model(side);
      // SetMinSpan sets this mark when it runs after the first show; without it there is no
      // recorded axis span to repeat.
      if (!model.axisMinSpanEnabled) continue;
      if (ComPtr<IAxis> axis = FullAxis(Axis(side)))
        axis->SetMinSpan(model.axisMinSpan, model.axisMinSpanSecond);
    }
    SetMinDomainSpan(domain_.minSpan);
    SetMinRangeSpan(range_.minSpan);
  }
  // Done without axes as well: SetInterval then goes directly to Apply, which repaints and sends
  // the change messages.
  SetDomain(domain_.min, domain_.max);
  SetRange(range_.min, range_.max);
}

void Graph2DDrawer::BeginDomainDrag() { BeginDrag(Side::kDomain); }
void Graph2DDrawer::BeginRangeDrag() { BeginDrag(Side::kRange); }
void Graph2DDrawer::EndDomainDrag() { EndDrag(Side::kDomain); }
void Graph2DDrawer::EndRangeDrag() { EndDrag(Side::kRange); }

// Clones the axis as it stands before the drag, for DrawContent to draw the grid from. If cloning
// fails the snapshot stays empty and the grid follows the live axis. Begins nest: two need two
// ends before SetInterval accepts changes again, and the second replaces the snapshot.
void Graph2DDrawer::BeginDrag(Side side) {
  AxisModel& model = Model(side);
  model.snapshot.Reset();
  if (ComPtr<IAxis> axis = FullAxis(Axis(side))) {
    ComPtr<IAxis> copy;
    if (SUCCEEDED(axis->Clone(0, copy.Out()))) model.snapshot = std::move(copy);
  }
  ++model.dragCount;
}

// The snapshot is not released here. DrawContent ignores it once the count is 0, and the next
// BeginDrag resets it.
void Graph2DDrawer::EndDrag(Side side) {
  AxisModel& model = Model(side);
  // An end without its begin leaves the count at 0, not below.
  if (model.dragCount > 0) --model.dragCount;
}

}  // namespace MGraph1
