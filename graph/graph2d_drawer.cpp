// Graph2DDrawer's construction, the lists of drawers inside it, the queens, the senders and
// the debugging trigger.
#include "graph/graph2d_drawer.h"

#include <algorithm>
#include <cstdlib>

#include "graph/annotation.h"
#include "graph/axis_factory.h"
#include "graph/graph_messages.h"
#include "graph/queen.h"
#include "platform/gdi/gdi.h"
#include "platform/owl/window.h"
#include "platform/win32/message_box.h"

#ifndef NEUVANE_GRAPH_DEBUG_TRIGGER
#error "the build sets the debugging trigger's seven characters (NEUVANE_GRAPH_DEBUG_TRIGGER)"
#endif

namespace MGraph1 {
namespace {

constexpr char kDebugTrigger[] = NEUVANE_GRAPH_DEBUG_TRIGGER;
// sizeof counts the terminator, so seven characters give 8. The length must agree with the seven
// that OnChar keeps, or the comparison there could not match.
static_assert(sizeof(kDebugTrigger) == 8, "the debugging trigger has seven characters");

// DeleteEntries(): deletes the owned drawers of a list and empties it.
void DeleteEntries(std::vector<DrawerEntry>& entries) {
  // The list is emptied before the first delete, so a destructor that reaches back to it finds no
  // half-deleted entries.
  std::vector<DrawerEntry> taken;
  taken.swap(entries);
  for (const DrawerEntry& entry : taken)
    if (entry.owned) delete entry.drawer;
}

bool RemoveEntry(std::vector<DrawerEntry>& entries, GraphDrawer* drawer) {
  const auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const DrawerEntry& e) { return e.drawer == drawer; });
  if (!drawer || it == entries.end()) return false;
  // Copied because erase invalidates the iterator; the drawer is deleted only after its entry has
  // left the list.
  const DrawerEntry entry = *it;
  entries.erase(it);
  if (entry.owned) delete entry.drawer;
  return true;
}

}  // namespace

Graph2DDrawer::Graph2DDrawer() { Construct(kFreeStandingAxis); }

Graph2DDrawer::Graph2DDrawer(TWindow* owner) {
  ownerWindow = owner;
  Construct(kWindowAxis);
}

// Runs inside the constructors, so virtual calls made from here, such as GetPlotRect in HandOver,
// reach this class's versions even when a derived drawer is being built.
void Graph2DDrawer::Construct(int creationArgument) {
  graticule_ = std::make_unique<GraphGraticule>(GraphDisplayInfo{}, nullptr, nullptr);
  // Auto-scaling of y starts symmetric about 0, of x at [0, 1].
  range_.extentMin = -1.0;
  // The four transforms must exist before HandOver below, which stores their raw pointers in the
  // queen controller.
  domainPixelTransform_ = std::make_unique<AxisTransform>();
  rangePixelTransform_ = std::make_unique<AxisTransform>();
  domainUnitTransform = std::make_unique<AxisTransform>();
  rangeUnitTransform = std::make_unique<AxisTransform>();
  queenController = std::make_unique<QueenController>();
  queenController->labelPointSize = queenLabelPointSize_;
  // Queens the controller already holds get the label size one by one; setting it on the
  // controller alone is not relied on to reach them.
  for (Queen* queen : queenController->zOrder) queen->labelPointSize = queenLabelPointSize_;
  HandOver(*queenController);
  ComPtr<IAxis> x;
  ComPtr<IAxis> y;
  if (IAxisFactory* factory = AxisFactory()) {
    // A refused axis becomes null, and the drawer is built without it.
    if (FAILED(factory->CreateAxis(0, creationArgument, kDomainAxisStyle, x.Out()))) x.Reset();
    if (FAILED(factory->CreateAxis(0, creationArgument, kRangeAxisStyle, y.Out()))) y.Reset();
  }
  // Neither axis reports changes itself at first, so SetDomain and SetRange apply an interval
  // directly until SetAxes is called with other flags.
  SetAxes(x.Get(), y.Get(), false, false);
}

// Plotters, annotations and queens hold raw pointers to the shared transforms. They are deleted in
// the body, while the transforms, being members, last until it has finished.
Graph2DDrawer::~Graph2DDrawer() {
  ClearPlotters();
  DeleteEntries(annotations_);
  DeleteBackBuffer();
  // The controller deletes the queens it owns; the axes, snapshots and transforms go with
  // their holders.
  queenController.reset();
}

// Brings a drawer level with its new host before it is listed. Intervals and pixel size are passed
// as values and must be sent again on each change, while the transforms are shared by pointer, so
// a change to a record is seen by every drawer that points to it.
void Graph2DDrawer::HandOver(GraphDrawer& drawer) {
  drawer.SetDomain(domain_.min, domain_.max);
  drawer.SetRange(range_.min, range_.max);
  // The drawer's transforms are shared: whatever the newcomer owned before goes.
  if (drawer.ownsDomainPixelTransform && drawer.domainPixelTransform != DomainPixelTransform())
    delete drawer.domainPixelTransform;
  // The pointer comparison covers a drawer handed over a second time: its transform may already be
  // the shared one, which must not be deleted here.
  if (drawer.ownsRangePixelTransform && drawer.rangePixelTransform != RangePixelTransform())
    delete drawer.rangePixelTransform;
  drawer.domainPixelTransform = DomainPixelTransform();
  drawer.ownsDomainPixelTransform = false;
  // Each hook runs after both the pointer and the ownership flag are set, so an override finds the
  // new state complete.
  drawer.OnDomainPixelTransformSet();
  drawer.rangePixelTransform = RangePixelTransform();
  drawer.ownsRangePixelTransform = false;
  drawer.OnRangePixelTransformSet();
  drawer.domainUnitTransform = domainUnitTransform.get();
  drawer.ownsDomainUnitTransform = false;
  drawer.OnDomainUnitTransformSet();
  drawer.rangeUnitTransform = rangeUnitTransform.get();
  drawer.ownsRangeUnitTransform = false;
  drawer.OnRangeUnitTransformSet();
  TRect plot;
  // Uses the client rectangle as it stands now; later size changes reach the drawer through
  // SetInnerPixelSize.
  GetPlotRect(plot, clientRect);
  drawer.SetPixelSize(std::abs(plot.Width()), std::abs(plot.Height()));
}

void Graph2DDrawer::Invalidate() {
  if (ownerWindow && ownerWindow->GetHandle()) ownerWindow->Invalidate(true);
}

int Graph2DDrawer::WindowId() const { return ownerWindow ? ownerWindow->Attr.Id : 0; }

// With both margins at 60, a client of (0, 0, 400, 300) gives a plot of (60, 0, 400, 240). The
// bottom margin is widened to 64 bits before it is negated, so the negation cannot overflow.
void Graph2DDrawer::GetPlotRect(TRect& out, const TRect& client) const {
  using platform::owl::AddSaturated;
  out = TRect(AddSaturated(client.left, leftMargin_), client.top, client.right,
              AddSaturated(client.bottom, -int64_t{bottomMargin_}));
  // When the margins leave no room, the left and bottom edges, where the axes meet, stay put and
  // the opposite edges move. A client 50 wide gives left 60 and right 50, so right becomes 61; one
  // 40 high gives bottom −20, so top becomes −21. The plot may then reach outside the client.
  if (out.right < AddSaturated(out.left, 1)) out.right = AddSaturated(out.left, 1);
  if (out.top > AddSaturated(out.bottom, -1)) out.top = AddSaturated(out.bottom, -1);
}

void Graph2DDrawer::GetClipRect(TRect& out, const TRect& client) const { out = client; }

void Graph2DDrawer::SetDisplayInfo(const GraphDisplayInfo& info) {
  displayInfo_ = info;
  // The graticule draws from its own copy, so both copies must change together; GetDisplayInfo
  // answers from the drawer's.
  graticule_->displayInfo = info;
  // The graticule lives in the back buffer.
  backBufferDirty_ = true;
}

GraphDisplayInfo Graph2DDrawer::GetDisplayInfo() const { return displayInfo_; }

void Graph2DDrawer::SetGraticule(std::unique_ptr<GraphGraticule> graticule) {
  if (!graticule) return;
  // The previous graticule is deleted here, so a pointer obtained earlier from Graticule() no
  // longer holds. The newcomer keeps the look it arrives with; displayInfo_ is not passed to it.
  graticule_ = std::move(graticule);
  backBufferDirty_ = true;
}

void Graph2DDrawer::OnChar(char ch) {
  typed_ += ch;
  // A sliding window: after nine characters the first two are gone and seven remain. It is not
  // cleared after a match, so the next character simply pushes out the oldest.
  if (typed_.size() > 7) typed_.erase(0, typed_.size() - 7);
  if (typed_ != kDebugTrigger) return;
  MessageBoxW(ownerWindow ? ownerWindow->GetHandle() : nullptr, u"Secret Message caught",
              u"You typed the secret message for debugging", MB_ICONEXCLAMATION);
}

void Graph2DDrawer::AddMouseReceiver(MessSys::MessageReceiver* receiver) {
  mouseSender_.AddReceiver(receiver);
}
void Graph2DDrawer::RemoveMouseReceiver(MessSys::MessageReceiver* receiver) {
  mouseSender_.RemoveReceiver(receiver);
}
// Queen messages are sent by the controller itself, so these receivers are kept there and end with
// it.
void Graph2DDrawer::AddQueenReceiver(MessSys::MessageReceiver* receiver) {
  queenController->AddReceiver(receiver);
}
void Graph2DDrawer::RemoveQueenReceiver(MessSys::MessageReceiver* receiver) {
  queenController->RemoveReceiver(receiver);
}
void Graph2DDrawer::AddRedrawReceiver(MessSys::MessageReceiver* receiver) {
  redrawSender_.AddReceiver(receiver);
}
void Graph2DDrawer::RemoveRedrawReceiver(MessSys::MessageReceiver* receiver) {
  redrawSender_.RemoveReceiver(receiver);
}
void Graph2DDrawer::AddScaleReceiver(MessSys::MessageReceiver* receiver) {
  scaleSender_.AddReceiver(receiver);
}
void Graph2DDrawer::RemoveScaleReceiver(MessSys::MessageReceiver* receiver) {
  scaleSender_.RemoveReceiver(receiver);
}

bool Graph2DDrawer::AddPlotter(Plotter* plotter, bool owned) {
  if (!plotter) return false;
  // Done before the plotter joins the list, so no walk over the list meets one without intervals
  // or transforms. With owned false the caller keeps the plotter alive until it is removed or the
  // drawer is gone.
  HandOver(*plotter);
  plotters.push_back(DrawerEntry{plotter, owned});
  backBufferDirty_ = true;
  return true;
}

// The plotter is found by address alone. After true, an owned plotter has been deleted and the
// caller's pointer must not be used again.
bool Graph2DDrawer::RemovePlotter(GraphDrawer* plotter) {
  if (!RemoveEntry(plotters, plotter)) return false;
  backBufferDirty_ = true;
  return true;
}

bool Graph2DDrawer::ClearPlotters() {
  if (plotters.empty()) return false;
  DeleteEntries(plotters);
  backBufferDirty_ = true;
  return true;
}

int Graph2DDrawer::GetPlotterCount() const { return static_cast<int>(plotters.size()); }

const Plotter* Graph2DDrawer::GetPlotter(int index) const {
  if (index < 0 || index >= GetPlotterCount()) return nullptr;
  // The list stores GraphDrawer pointers and is public, so an entry need not be a Plotter. Null
  // therefore means either an index out of range or an entry of another kind.
  return dynamic_cast<const Plotter*>(plotters[static_cast<size_t>(index)].drawer);
}

Plotter* Graph2DDrawer::GetPlotter(int index) {
  if (index < 0 || index >= GetPlotterCount()) return nullptr;
  return dynamic_cast<Plotter*>(plotters[static_cast<size_t>(index)].drawer);
}

bool Graph2DDrawer::AddAnnotation(GraphDrawer* annotation, bool owned) {
  if (!annotation) return false;
  HandOver(*annotation);
  // Annotations are painted over the back buffer, not into it, so the buffer stays valid; the same
  // holds when they are removed.
  annotations_.push_back(DrawerEntry{annotation, owned});
  return true;
}

bool Graph2DDrawer::RemoveAnnotation(GraphDrawer* annotation) {
  return RemoveEntry(annotations_, annotation);
}

bool Graph2DDrawer::ClearAnnotations() {
  if (annotations_.empty()) return false;
  DeleteEntries(annotations_);
  return true;
}

int Graph2DDrawer::GetAnnotationCount() const { return static_cast<int>(annotations_.size()); }

const GraphDrawer* Graph2DDrawer::GetAnnotation(int index) const {
  if (index < 0 || index >= GetAnnotationCount()) return nullptr;
  return annotations_[static_cast<size_t>(index)].drawer;
}

GraphDrawer* Graph2DDrawer::GetAnnotation(int index) {
  if (index < 0 || index >= GetAnnotationCount()) return nullptr;
  return annotations_[static_cast<size_t>(index)].drawer;
}

bool Graph2DDrawer::AddQueen(Queen* queen, int tag) {
  return queenController->AddQueen(queen, tag != 0);
}

// A queen can be known in three places: the list with its ownership, the stacking order and the
// active pointer. All three let go of it before the delete, so none is left pointing at a dead
// queen.
bool Graph2DDrawer::RemoveQueen(Queen* queen) {
  QueenController& c = *queenController;
  const auto it = std::find_if(c.queens.begin(), c.queens.end(),
                               [&](const auto& entry) { return entry.first == queen; });
  if (!queen || it == c.queens.end()) return false;
  // Read before erase, which invalidates the iterator.
  const bool owned = it->second;
  c.queens.erase(it);
  c.zOrder.erase(std::remove(c.zOrder.begin(), c.zOrder.end(), queen), c.zOrder.end());
  if (c.active == queen) c.active = nullptr;
  if (owned) delete queen;
  return true;
}

bool Graph2DDrawer::ResetQueens() {
  QueenController& c = *queenController;
  if (c.queens.empty()) return false;
  std::vector<std::pair<Queen*, bool>> taken;
  // As in DeleteEntries, the controller is already empty when the first queen is deleted.
  taken.swap(c.queens);
  c.zOrder.clear();
  c.active = nullptr;
  for (const auto& [queen, owned] : taken)
    if (owned) delete queen;
  return true;
}

void Graph2DDrawer::UpdateQueenFonts(HDC dc) {
  for (const auto& entry : queenController->queens) entry.first->UpdateFont(dc);
}

// Drawers keep the interval as values, so each change has to walk them all. The controller comes
// before its queens, and the null test covers the time when there is no controller.
void Graph2DDrawer::SetInnerDomain(double min, double max) {
  for (const DrawerEntry& entry : plotters) entry.drawer->SetDomain(min, max);
  for (const DrawerEntry& entry : annotations_) entry.drawer->SetDomain(min, max);
  if (!queenController) return;
  queenController->SetDomain(min, max);
  for (Queen* queen : queenController->zOrder) queen->SetDomain(min, max);
}

void Graph2DDrawer::SetInnerRange(double min, double max) {
  for (const DrawerEntry& entry : plotters) entry.drawer->SetRange(min, max);
  for (const DrawerEntry& entry : annotations_) entry.drawer->SetRange(min, max);
  if (!queenController) return;
  queenController->SetRange(min, max);
  for (Queen* queen : queenController->zOrder) queen->SetRange(min, max);
}

// Entries that are not Plotters come back null from GetPlotter and are skipped. The mark makes the
// next Paint rebuild the back buffer.
void Graph2DDrawer::MarkPlottersDirty() {
  for (int i = 0; i < GetPlotterCount(); ++i)
    if (Plotter* plotter = GetPlotter(i)) plotter->dirty = true;
}

// The same walk as for the intervals; the size is that of the plot rectangle, as in HandOver, not
// of the whole client area.
void Graph2DDrawer::SetInnerPixelSize(int width, int height) {
  for (const DrawerEntry& entry : plotters) entry.drawer->SetPixelSize(width, height);
  for (const DrawerEntry& entry : annotations_) entry.drawer->SetPixelSize(width, height);
  if (!queenController) return;
  queenController->SetPixelSize(width, height);
  for (Queen* queen : queenController->zOrder) queen->SetPixelSize(width, height);
}

}  // namespace MGraph1
