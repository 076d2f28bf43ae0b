// Graph2DDrawer: the plotting engine of the graph library, plotting data against a domain (x,
// below the plot) and a range (y, left of it). This part holds its axis model: the intervals
// of both axes with their extents, bounds and minimum spans, the pixel and unit transforms,
// the margins, texts and options of the host's axis objects, how the drawer drives those axes,
// and the snapshots taken while the user drags an axis control.
//
//   MGraph1::Graph2DDrawer drawer;           // free-standing: axes from the host's factory
//   drawer.SetDomainUnitScale(1000);         // seconds shown as milliseconds
//   drawer.SetDomain(-1, 3);
//   drawer.Layout(TRect(0, 0, 400, 300), false);
#pragma once

#include <memory>
#include <string>

#include "graph/axis_transform.h"
#include "graph/graph_base.h"
#include "graph/message_system.h"
#include "platform/owl/geometry.h"
#include "sdk/axis.h"

class TWindow;

namespace MGraph1 {

class Graph2DDrawer : public GraphBase, public MessSys::MessageReceiver {
 public:
  // The free-standing drawer of print and copy renderers: its axes are made with creation
  // argument −1.
  Graph2DDrawer();
  // The drawer of a graph window, which owns it: its axes are made with creation argument 0.
  explicit Graph2DDrawer(TWindow* owner);
  ~Graph2DDrawer() override;

  // Layout(): the axis rectangles and pixel transforms for a client rectangle at least one
  // pixel wide and high; marks the back buffer for rebuilding. The plot rectangle's drawers
  // get its size.
  void Layout(const TRect& client, bool repaint) override;

  // Invalidate(): the whole owner window with background erase, when it has a window.
  virtual void Invalidate();
  // SetDomain(): hands the interval to the x axis and applies it, unless the axis reports
  // changes itself (then the graph window applies what it reports). Ignored while the x axis
  // is dragged, and for an end that is not finite.
  virtual void SetDomain(double min, double max);
  virtual void SetRange(double min, double max);
  virtual void GetDomain(double& min, double& max) const;
  virtual void GetRange(double& min, double& max) const;
  virtual void GetDomainAutoScaleExtent(double& min, double& max) const;
  virtual void GetRangeAutoScaleExtent(double& min, double& max) const;
  virtual void GetDomainBounds(double& min, double& max) const;
  virtual void GetRangeBounds(double& min, double& max) const;
  virtual std::u16string GetDomainUnits() const;
  virtual std::u16string GetRangeUnits() const;
  virtual std::u16string GetDomainTitle() const;
  virtual std::u16string GetRangeTitle() const;
  // Set*AxisOption(): hands the option to the axis and keeps it; nothing without an axis.
  virtual void SetDomainAxisOption(bool option);
  virtual void SetRangeAxisOption(bool option);
  // SetMinDomainSpan(): the narrowest x interval; widens the bounds and the interval to it.
  virtual void SetMinDomainSpan(double span);
  virtual void SetMinRangeSpan(double span);
  // GetPlotRect(): the client rectangle less the left and bottom margins, at least one pixel
  // wide and high. GetClipRect(): the client rectangle.
  virtual void GetPlotRect(TRect& out, const TRect& client) const;
  virtual void GetClipRect(TRect& out, const TRect& client) const;
  virtual void AddMouseReceiver(MessSys::MessageReceiver* receiver);
  virtual void RemoveMouseReceiver(MessSys::MessageReceiver* receiver);
  virtual void AddRedrawReceiver(MessSys::MessageReceiver* receiver);
  virtual void RemoveRedrawReceiver(MessSys::MessageReceiver* receiver);
  // The scale sender tells its receivers when an interval was applied.
  virtual void AddScaleReceiver(MessSys::MessageReceiver* receiver);
  virtual void RemoveScaleReceiver(MessSys::MessageReceiver* receiver);
  // The drawer's own transforms take a copy of the record; then Invalidate.
  virtual void SetRangeUnitTransform(const AxisTransform& transform);
  virtual void SetDomainUnitTransform(const AxisTransform& transform);
  virtual void SetDomainPixelTransform(const AxisTransform& transform);
  virtual void SetRangePixelTransform(const AxisTransform& transform);
  // Hooks called when an interval was applied, before the drawers inside get it.
  virtual void OnDomainApplied() {}
  virtual void OnRangeApplied() {}

  // ApplyDomain(): the interval becomes the current domain at once: the drawers inside get it,
  // the plotters are marked dirty, the window is invalidated and the scale sender tells it.
  // The graph windows call it with what their axis controls report.
  void ApplyDomain(double min, double max);
  void ApplyRange(double min, double max);

  // The extents auto-scaling applies and the limits of scrolling and zooming; the axis gets
  // each pair too.
  void SetDomainAutoScaleExtent(double min, double max);
  void SetRangeAutoScaleExtent(double min, double max);
  void SetDomainBounds(double min, double max);
  void SetRangeBounds(double min, double max);
  void SetDomainUnits(const std::u16string& units);
  void SetRangeUnits(const std::u16string& units);
  void SetDomainTitle(const std::u16string& title);
  void SetRangeTitle(const std::u16string& title);
  // Set*AxisFlag200(): adds bit 0x200 to the axis's flags 2 (the argument is not read).
  void SetDomainAxisFlag200(bool ignored);
  void SetRangeAxisFlag200(bool ignored);
  // Set*UnitScale(): the factor from data values to displayed units, as the unit transform
  // {s, 0} of the drawer and of its axis.
  void SetDomainUnitScale(double scale);
  void SetRangeUnitScale(double scale);
  // UpdateAxisMargins(): the margins the axes measure on dc (modes 6 on screen, 5 when
  // printing or copying), then Layout of clientRect.
  void UpdateAxisMargins(HDC dc, int rangeMode, int domainMode, bool repaint);
  // SetAxes(): new axes (null: none), whether each reports interval changes itself, and the
  // drawer's texts, bounds, extents, spans and intervals handed to them again.
  void SetAxes(IAxis* domain, IAxis* range, bool domainReports, bool rangeReports);
  // Drags of the axis controls: begin takes a copy of the axis and raises the drag count,
  // end lowers it.
  void BeginDomainDrag();
  void BeginRangeDrag();
  void EndDomainDrag();
  void EndRangeDrag();

  // The id messages carry: the owner window's Attr.Id, 0 without one.
  int WindowId() const;
  int GetLeftMargin() const { return leftMargin_; }
  int GetBottomMargin() const { return bottomMargin_; }
  int GetDomainDragCount() const { return domain_.dragCount; }
  int GetRangeDragCount() const { return range_.dragCount; }
  // The copies taken when the drags began (null: none).
  IAxis* GetDomainDragSnapshot() const { return domain_.snapshot.Get(); }
  IAxis* GetRangeDragSnapshot() const { return range_.snapshot.Get(); }
  bool DomainAxisReportsChanges() const { return domain_.reportsChanges; }
  bool RangeAxisReportsChanges() const { return range_.reportsChanges; }
  double GetMinDomainSpan() const { return domain_.minSpan; }
  double GetMinRangeSpan() const { return range_.minSpan; }
  // The data-to-pixel transforms, shared with every drawer placed inside.
  AxisTransform* DomainPixelTransform() const { return domainPixelTransform_.get(); }
  AxisTransform* RangePixelTransform() const { return rangePixelTransform_.get(); }
  bool IsBackBufferDirty() const { return backBufferDirty_; }

  // The host's axis objects.
  ComPtr<IAxis> domainAxis;
  ComPtr<IAxis> rangeAxis;
  // The data-to-display transforms, shared with every drawer placed inside.
  std::unique_ptr<AxisTransform> domainUnitTransform;
  std::unique_ptr<AxisTransform> rangeUnitTransform;
  double domainUnitScale = 1.0;
  double rangeUnitScale = 1.0;
  // What Set*AxisOption last gave an existing axis.
  bool domainAxisOption = false;
  bool rangeAxisOption = false;

 private:
  // What the drawer keeps of one axis.
  struct AxisModel {
    bool reportsChanges = false;
    double min = 0.0;
    double max = 1.0;
    double extentMin = 0.0;
    double extentMax = 1.0;
    double boundsMin = -1.0;
    double boundsMax = 1.0;
    double minSpan = 0.0;
    // What was last handed to the axis's SetMinSpan.
    bool axisMinSpanEnabled = false;
    double axisMinSpan = 1.0;
    double axisMinSpanSecond = 0.0;
    std::u16string units = u"Units";
    std::u16string title;
    int dragCount = 0;
    ComPtr<IAxis> snapshot;
  };
  enum class Side { kDomain, kRange };

  void Construct(int creationArgument);
  AxisModel& Model(Side side) { return side == Side::kDomain ? domain_ : range_; }
  ComPtr<IAxis>& Axis(Side side) { return side == Side::kDomain ? domainAxis : rangeAxis; }
  void SetInterval(Side side, double min, double max);
  void Apply(Side side, double min, double max);
  void SetMinSpan(Side side, double span);
  void SetExtent(Side side, double min, double max);
  void SetBounds(Side side, double min, double max);
  void SetUnits(Side side, const std::u16string& units);
  void SetTitle(Side side, const std::u16string& title);
  void SetOption(Side side, bool option);
  void AddFlag200(Side side);
  void SetUnitScale(Side side, double scale);
  void BeginDrag(Side side);
  void EndDrag(Side side);
  void Resynchronise();

  // The drawers placed inside (plotters, annotations, the queen controller, its queens), in
  // the order the library walks them; the two-dimensional drawer's plotters and markers join
  // here.
  void SetInnerDomain(double min, double max);
  void SetInnerRange(double min, double max);
  void MarkPlottersDirty();
  void SetInnerPixelSize(int width, int height);

  AxisModel domain_;
  AxisModel range_;
  std::unique_ptr<AxisTransform> domainPixelTransform_;
  std::unique_ptr<AxisTransform> rangePixelTransform_;
  int leftMargin_ = 60;
  int bottomMargin_ = 60;
  MessSys::MessageSender redrawSender_;
  MessSys::MessageSender mouseSender_;
  MessSys::MessageSender scaleSender_;
  bool backBufferDirty_ = true;
};

}  // namespace MGraph1
