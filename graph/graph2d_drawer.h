// Graph2DDrawer: the plotting engine of the graph library, plotting data against a domain (x,
// below the plot) and a range (y, left of it) of the host's axis objects. It holds the plotters,
// the annotations, the queen controller with its draggable markers, the graticule and a back
// buffer of the plot content; it paints through the buffer on screen or directly for printing
// and copies, turns the mouse into hover hints, queen drags and clicks, and tells its
// subscribers through three senders. The axis model (intervals, extents, bounds, spans,
// transforms, margins, drags) is in graph2d_drawer_axes.cpp, painting in graph2d_drawer_paint.cpp
// and the mouse in graph2d_drawer_mouse.cpp.
//
//   MGraph1::Graph2DDrawer drawer;           // free-standing: axes from the host's factory
//   drawer.AddPlotter(&plotter, false);
//   drawer.SetDomain(-1, 3);
//   drawer.PaintDirect(dc, dc, TRect(0, 0, 400, 300));
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "graph/axis_transform.h"
#include "graph/graph_base.h"
#include "graph/graph_drawer.h"
#include "graph/graph_records.h"
#include "graph/graticule.h"
#include "graph/message_system.h"
#include "graph/queen_controller.h"
#include "platform/owl/geometry.h"
#include "sdk/axis.h"

class TWindow;

namespace MGraph1 {

class Queen;

// A drawer placed inside the drawer, and whether the drawer deletes it.
struct DrawerEntry {
  GraphDrawer* drawer = nullptr;
  bool owned = false;
};

class Graph2DDrawer : public GraphBase, public MessSys::MessageReceiver {
 public:
  // The free-standing drawer of print and copy renderers: its axes are made with creation
  // argument −1.
  Graph2DDrawer();
  // The drawer of a graph window, which owns it: its axes are made with creation argument 0.
  explicit Graph2DDrawer(TWindow* owner);
  ~Graph2DDrawer() override;  // 0

  // Layout(): the axis rectangles and pixel transforms for a client rectangle at least one
  // pixel wide and high; marks the back buffer for rebuilding. The drawers inside get the plot
  // rectangle's size.
  void Layout(const TRect& client, bool repaint) override;  // 1
  // Paint(): on screen: the plot content through the back buffer (rebuilt when its size
  // changed or a plotter is dirty), then the queens and the annotations over it.
  virtual void Paint(HDC dc, bool erase, const TRect& rect);  // 3
  // PaintDirect(): for printing and copies: laid out in rect and drawn straight into dc, the
  // axes before and after the content.
  virtual void PaintDirect(HDC dc, HDC attributeDc, const TRect& rect);  // 4
  // DrawPlotters(): every visible plotter in list order, each with its chain and overlay.
  virtual void DrawPlotters(HDC dc, HDC attributeDc, const TRect& plotRect,
                            const TRect& clipRect);  // 5
  // DrawAnnotations(): every annotation, visible or not (they check it themselves).
  virtual void DrawAnnotations(HDC dc, HDC attributeDc, const TRect& plotRect,
                               const TRect& clipRect);  // 6
  // DrawContent(): what the back buffer holds: the axes when the drawer draws them, the
  // graticule, the frame and the plotters.
  virtual void DrawContent(HDC dc, HDC attributeDc, bool erase, const TRect& rect);  // 7
  // OnChar(): a debugging trigger: the last seven characters typed against the build's text.
  virtual void OnChar(char ch);  // 8
  // SetDisplayInfo(): the graticule's look, for the drawer and its graticule; the back buffer
  // is drawn again.
  virtual void SetDisplayInfo(const GraphDisplayInfo& info);  // 9
  virtual GraphDisplayInfo GetDisplayInfo() const;            // 10
  // Invalidate(): the whole owner window with background erase, when it has a window.
  virtual void Invalidate();  // 11
  // SetDomain(): hands the interval to the x axis and applies it, unless the axis reports
  // changes itself (then the graph window applies what it reports). Ignored while the x axis
  // is dragged, and for an end that is not finite.
  virtual void SetDomain(double min, double max);                         // 12
  virtual void SetRange(double min, double max);                          // 13
  virtual void GetDomain(double& min, double& max) const;                 // 14
  virtual void GetRange(double& min, double& max) const;                  // 15
  virtual void GetDomainAutoScaleExtent(double& min, double& max) const;  // 16
  virtual void GetRangeAutoScaleExtent(double& min, double& max) const;   // 17
  virtual void GetDomainBounds(double& min, double& max) const;           // 18
  virtual void GetRangeBounds(double& min, double& max) const;            // 19
  virtual std::u16string GetDomainUnits() const;                          // 20
  virtual std::u16string GetRangeUnits() const;                           // 21
  virtual std::u16string GetDomainTitle() const;                          // 22
  virtual std::u16string GetRangeTitle() const;                           // 23
  // Set*AxisOption(): hands the option to the axis and keeps it; nothing without an axis.
  virtual void SetDomainAxisOption(bool option);  // 24
  virtual void SetRangeAxisOption(bool option);   // 25
  // SetMinDomainSpan(): the narrowest x interval; widens the bounds and the interval to it.
  virtual void SetMinDomainSpan(double span);  // 26
  virtual void SetMinRangeSpan(double span);   // 27
  // OnMouseLeave(): MouseLeaveMsg on the mouse sender.
  virtual void OnMouseLeave();  // 28
  // GetPlotRect(): the client rectangle less the left and bottom margins, at least one pixel
  // wide and high. GetClipRect(): the client rectangle.
  virtual void GetPlotRect(TRect& out, const TRect& client) const;       // 29
  virtual void GetClipRect(TRect& out, const TRect& client) const;       // 30
  virtual void AddMouseReceiver(MessSys::MessageReceiver* receiver);     // 31
  virtual void RemoveMouseReceiver(MessSys::MessageReceiver* receiver);  // 32
  // OnMouseMove(): the hover pass at client (x, y): every annotation looks for its item; when
  // one changed they are drawn again (in place when all of them invert, otherwise by a
  // repaint) and the hints go out on the mouse sender. Whether anything changed.
  virtual bool OnMouseMove(int x, int y);                           // 33
  virtual void GetHints(int x, int y, std::list<HintInfo>& hints);  // 34
  // The queen controller's sender: MessageQueenControllerTrackBegin and ...TrackEnd.
  virtual void AddQueenReceiver(MessSys::MessageReceiver* receiver);      // 35
  virtual void RemoveQueenReceiver(MessSys::MessageReceiver* receiver);   // 36
  virtual void AddRedrawReceiver(MessSys::MessageReceiver* receiver);     // 37
  virtual void RemoveRedrawReceiver(MessSys::MessageReceiver* receiver);  // 38
  // The scale sender tells its receivers when an interval was applied.
  virtual void AddScaleReceiver(MessSys::MessageReceiver* receiver);     // 39
  virtual void RemoveScaleReceiver(MessSys::MessageReceiver* receiver);  // 40
  // CollectHints(): the hint text of every annotation that has one, only while someone listens
  // on the mouse sender.
  virtual void CollectHints(int x, int y, std::list<HintInfo>& hints);  // 41
  // Set*AxisUnitTransform(): the unit transform handed to the axis alone.
  virtual void SetDomainAxisUnitTransform(const AxisTransform& transform);  // 42
  virtual void SetRangeAxisUnitTransform(const AxisTransform& transform);   // 43
  // The drawer's own transforms take a copy of the record; then Invalidate.
  virtual void SetRangeUnitTransform(const AxisTransform& transform);    // 44
  virtual void SetDomainUnitTransform(const AxisTransform& transform);   // 45
  virtual void SetDomainPixelTransform(const AxisTransform& transform);  // 46
  virtual void SetRangePixelTransform(const AxisTransform& transform);   // 47
  // AddPlotter(): the plotter gets the intervals, the shared transforms and the plot size and
  // joins the list; the back buffer is drawn again. False for null.
  virtual bool AddPlotter(Plotter* plotter, bool owned);  // 48
  // RemovePlotter(): takes it out of the list (deleting it when owned); false when absent.
  virtual bool RemovePlotter(GraphDrawer* plotter);  // 49
  // ClearPlotters(): empties the list, deleting the owned ones; false when it was empty.
  virtual bool ClearPlotters();                        // 50
  virtual int GetPlotterCount() const;                 // 51
  virtual const Plotter* GetPlotter(int index) const;  // 52
  virtual Plotter* GetPlotter(int index);              // 53
  // OnClick(): offered to the annotations from the last to the first until one takes it.
  virtual void OnClick(unsigned keys, const TPoint& down, const TPoint& up);  // 54
  // AddAnnotation(): the same hand-over as AddPlotter; the back buffer stays.
  virtual bool AddAnnotation(GraphDrawer* annotation, bool owned);  // 55
  virtual bool RemoveAnnotation(GraphDrawer* annotation);           // 56
  virtual bool ClearAnnotations();                                  // 57
  virtual int GetAnnotationCount() const;                           // 58
  virtual const GraphDrawer* GetAnnotation(int index) const;        // 59
  virtual GraphDrawer* GetAnnotation(int index);                    // 60
  // Hooks called when an interval was applied, before the drawers inside get it.
  virtual void OnDomainApplied() {}  // 61
  virtual void OnRangeApplied() {}   // 62
  // AddQueen(): the queen joins the controller on top of its stack; a tag other than 0 makes
  // the controller delete it. False for null.
  virtual bool AddQueen(Queen* queen, int tag);  // 63
  // RemoveQueen(): out of the controller (deleted when owned); false when absent.
  virtual bool RemoveQueen(Queen* queen);  // 64
  // ResetQueens(): every queen out of the controller; false when there was none.
  virtual bool ResetQueens();  // 65
  // UpdateQueenFonts(): every queen's label font made again for dc (printing passes the
  // printer DC).
  virtual void UpdateQueenFonts(HDC dc);  // 66

  // The mouse in client coordinates, from the graph window: presses, moves and releases with
  // the queen drag, hover and click between them.
  void HandleMouseDown(unsigned keys, const TPoint& point);
  void HandleMouseMove(const TPoint& point);
  void HandleMouseUp(unsigned keys, const TPoint& point);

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
  // SetGraticule(): replaces the graticule (the graph windows make one over their controls'
  // axes); null is ignored.
  void SetGraticule(std::unique_ptr<GraphGraticule> graticule);
  GraphGraticule* Graticule() const { return graticule_.get(); }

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
  // The back buffer's bitmap (null before the first paint).
  HBITMAP BackBuffer() const { return backBuffer_; }
  MessSys::MessageSender& MouseSender() { return mouseSender_; }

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
  // Hovering over a queen changes the cursor (the scatter plot turns it on).
  bool queenCursorEnabled = false;
  // Drawn in list order.
  std::vector<DrawerEntry> plotters;
  std::unique_ptr<QueenController> queenController;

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

  // The drawers placed inside, in the order the library walks them: each plotter, each
  // annotation, the queen controller, each queen of its stack.
  void SetInnerDomain(double min, double max);
  void SetInnerRange(double min, double max);
  void MarkPlottersDirty();
  void SetInnerPixelSize(int width, int height);
  // HandOver(): a drawer joining the drawer gets its intervals, transforms and plot size.
  void HandOver(GraphDrawer& drawer);
  // Both axes answer IAxis and say (flags 2, bit 0x8000) that the drawer draws them.
  bool DrawsAxesItself() const;
  // DrawQueens(): the controller with its chain and overlay, straight onto dc.
  void DrawQueens(HDC dc, HDC attributeDc, const TRect& plotRect, const TRect& clipRect);
  void DeleteBackBuffer();

  AxisModel domain_;
  AxisModel range_;
  std::unique_ptr<AxisTransform> domainPixelTransform_;
  std::unique_ptr<AxisTransform> rangePixelTransform_;
  int leftMargin_ = 60;
  int bottomMargin_ = 60;
  int queenLabelPointSize_ = 8;
  std::unique_ptr<GraphGraticule> graticule_;
  GraphDisplayInfo displayInfo_;
  TPoint pressPoint_;
  // A release closer than this to the press, in squared pixels, is a click.
  int clickRadiusSquared_ = 4;
  bool pressPending_ = false;
  std::vector<DrawerEntry> annotations_;
  MessSys::MessageSender redrawSender_;
  MessSys::MessageSender mouseSender_;
  MessSys::MessageSender scaleSender_;
  HBITMAP backBuffer_ = nullptr;
  int backBufferWidth_ = 0;
  int backBufferHeight_ = 0;
  bool backBufferDirty_ = true;
  std::string typed_;
};

}  // namespace MGraph1
