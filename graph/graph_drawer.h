// GraphDrawer, the base of everything drawn inside a drawer's plot rectangle (plotters,
// annotations, queens, the queen controller), and Plotter, the drawer of one series of one
// plot-data source. The owning drawer hands each of them its intervals, its transforms and the
// plot rectangle's size, then calls Draw.
//
//   plotter.SetData(source, 0, /*owned=*/true);
//   plotter.ChainedDraw(dc, attributeDc, plotRect, clipRect);
#pragma once

#include <cfloat>

#include "graph/axis_transform.h"
#include "graph/graph_records.h"
#include "platform/gdi/gdi_types.h"
#include "platform/owl/geometry.h"

namespace MGraph1 {

class PlotData;

class GraphDrawer {
 public:
  GraphDrawer() = default;
  GraphDrawer(const GraphDrawer&) = delete;
  GraphDrawer& operator=(const GraphDrawer&) = delete;

  // Deletes the pixel transforms it owns; unit transforms always belong to someone else.
  virtual ~GraphDrawer();  // 0
  // Store the interval, then call its hook, even when nothing changed.
  virtual void SetDomain(double min, double max);       // 1
  virtual void SetAuxInterval(double min, double max);  // 2
  virtual void SetRange(double min, double max);        // 3
  // Called by the owner right after it stored the transform pointer.
  virtual void OnDomainPixelTransformSet() {}  // 4
  virtual void OnAuxPixelTransformSet() {}     // 5
  virtual void OnRangePixelTransformSet() {}   // 6
  virtual void OnDomainUnitTransformSet() {}   // 7
  virtual void OnAuxUnitTransformSet() {}      // 8
  virtual void OnRangeUnitTransformSet() {}    // 9
  // Draw(): dc gets the drawing, attributeDc answers the device metrics; both rectangles are
  // copies of the plot rectangle the callee may change. The base shows that a drawer lacks
  // its own.
  virtual void Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect);  // 10
  virtual void DrawOverlay(HDC /*dc*/, HDC /*attributeDc*/, const TRect& /*plotRect*/,
                           TRect& /*clipRect*/) {}  // 11
  virtual void OnDomainChanged() {}                 // 12
  virtual void OnAuxIntervalChanged() {}            // 13
  virtual void OnRangeChanged() {}                  // 14
  virtual void OnPixelSizeChanged() {}              // 18

  // ChainedDraw(): Draw, then the `next` chain, then DrawOverlay, so that the overlays of a
  // chain come after every member's drawing, innermost first. extra travels along the chain
  // and is not read.
  void ChainedDraw(HDC dc, HDC attributeDc, const TRect& plotRect, const TRect& extra);
  // SetPixelSize(): the plot rectangle's size after a layout, then OnPixelSizeChanged.
  void SetPixelSize(int width, int height);

  GraphDrawer* next = nullptr;
  double domainMin = -DBL_MAX;
  double domainMax = DBL_MAX;
  double auxMin = -DBL_MAX;
  double auxMax = DBL_MAX;
  double rangeMin = -DBL_MAX;
  double rangeMax = DBL_MAX;
  // The owner's transforms, shared: the owner keeps them and leaves the flags false.
  AxisTransform* domainPixelTransform = nullptr;
  AxisTransform* auxPixelTransform = nullptr;
  AxisTransform* rangePixelTransform = nullptr;
  bool ownsDomainPixelTransform = false;
  bool ownsAuxPixelTransform = false;
  bool ownsRangePixelTransform = false;
  AxisTransform* domainUnitTransform = nullptr;
  AxisTransform* auxUnitTransform = nullptr;
  AxisTransform* rangeUnitTransform = nullptr;
  // Kept with the pointers; the destructor leaves unit transforms alone whatever they say.
  bool ownsDomainUnitTransform = false;
  bool ownsAuxUnitTransform = false;
  bool ownsRangeUnitTransform = false;
  int pixelWidth = 0;
  int pixelHeight = 0;
  // Hidden drawers are neither drawn nor hit-tested by their owners.
  bool visible = true;
};

class Plotter : public GraphDrawer {
 public:
  Plotter() = default;
  // Deletes the source when it owns it.
  ~Plotter() override;

  // None of the four setters marks the plotter dirty.
  virtual void SetColour(COLORREF value) { colour = value; }          // 19
  virtual void SetFillColour(COLORREF value) { fillColour = value; }  // 20
  virtual void SetPenWidth(float value) { penWidth = value; }         // 21
  // SetPenStyle(): the style set before.
  virtual int SetPenStyle(int style);  // 22
  // SetData(): a different source replaces an owned one, which is deleted; the same pointer
  // survives. Then OnDataChanged.
  virtual void SetData(PlotData* source, int seriesIndex, bool owned);  // 23
  // GetHint(): false for a null record; otherwise "Dummy hint".
  virtual bool GetHint(HintInfo* hint);           // 24
  virtual void OnDataChanged() {}                 // 25
  virtual bool HasDataChanged() { return true; }  // 26
  virtual bool IsDirty() { return dirty; }        // 27

  // The series passed to the source; the system sets it with SetData before any drawing.
  int series = 0;
  COLORREF colour = RGB(255, 0, 0);
  COLORREF fillColour = RGB(255, 255, 0);
  // In device units; the scatter plotters' cross also reads it.
  float penWidth = 1.0f;
  int penStyle = 0;  // PS_SOLID
  // Set by construction and by the look's setters, cleared by each Draw.
  bool dirty = true;
  bool ownsData = false;
  PlotData* data = nullptr;
};

}  // namespace MGraph1
