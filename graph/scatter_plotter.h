// The scatter plotters: XYCPlotter draws one series of an XYCPlotData source as markers at
// (x, y) points, optionally joined by lines, and records every visible point in the source's
// pixel map, which hover and click lookups read. A marker whose pixel already holds one of the
// same colour from the same pass is skipped, so a dense scatter costs as many markers as it
// has distinct pixels. The source's flags (XYCPlotData::kMarkers, ...) choose shapes, lines,
// a legend and the error box.
//
//   MGraph1::XYCPlotter plotter;
//   plotter.SetData(&spikes, 0, false);
//   plotter.Draw(dc, attributeDc, plotRect, clipRect);
#pragma once

#include "graph/graph_drawer.h"
#include "graph/xyc_plot_data.h"

namespace MGraph1 {

// ScatterDrawContext: one fetched series, as DrawPoints draws it.
struct ScatterDrawContext {
  TRect plotRect;
  TRect clipRect;
  int count = 0;
  const float* y = nullptr;
  const float* x = nullptr;
  double domainMin = 0.0;
  double domainMax = 0.0;
  double rangeMax = 0.0;
  double rangeMin = 0.0;
  // The plotter's colour, or the source's one colour when it gives no array.
  COLORREF colour = 0;
  const COLORREF* colours = nullptr;  // null: one colour
  int colourStride = 0;
  // The source, when its map was begun; null otherwise.
  XYCPlotDataBase* pixelMap = nullptr;
  int firstIndex = 0;
  bool markers = false;
  bool lines = false;
  int markerHalfWidth = 2;
  int markerHalfHeight = 2;
  unsigned flags = 0;
};

class XYCPlotterBase : public Plotter {
 public:
  // The interval hooks copy a proper interval that differs into the source and mark its data
  // changed.
  void OnDomainChanged() override;  // 12
  void OnRangeChanged() override;   // 14
  void OnDataChanged() override;    // 25
  // HasDataChanged(): without a source, or while it waits to be redrawn.
  bool HasDataChanged() override;  // 26
  bool IsDirty() override;         // 27
  // GetData(): the source as a scatter source, or null.
  virtual XYCPlotDataBase* GetData();  // 28
  // DrawPoints(): the markers, lines, legend and error box of one fetched series.
  virtual void DrawPoints(HDC dc, ScatterDrawContext& context);  // 30

  // Marker half-width and half-height in typographic points.
  double markerWidth = 2.0;
  double markerHeight = 2.0;

 protected:
  // DrawMarker(): the shape the first set shape bit names at (x, y), the cross without one.
  // Filled shapes are regions filled with a brush of the colour; the others use the pen.
  void DrawMarker(HDC dc, int x, int y, int hw, int hh, COLORREF colour, unsigned flags) const;
  // DrawLegend(): a row per shape bit (the cross without one), from (left + 1, top).
  void DrawLegend(HDC dc, const ScatterDrawContext& context, XYCPlotDataBase& source);
  // DrawErrorBox(): the open rectangle around the source's error box centre, when it has one
  // that fits the plot.
  void DrawErrorBox(HDC dc, const ScatterDrawContext& context, XYCPlotDataBase& source);
};

// XYCPlotterDrawCore: what the drawing takes from one kind of source: the fetch of a series
// into typed arrays. The system instantiates it for float points, COLORREF colours and
// XYCPlotData only.
template <typename Coordinate, typename Colour, typename Data>
class XYCPlotterDrawCore {
 public:
  struct Series {
    int count = 0;
    int firstIndex = 0;
    const Coordinate* x = nullptr;
    const Coordinate* y = nullptr;
    const Colour* colours = nullptr;
    Colour colour = 0;
    unsigned flags = 0;
  };
  static bool Fetch(Data& data, int series, Series& out) {
    return data.GetPoints(series, &out.count, &out.firstIndex, &out.x, &out.y, &out.colours,
                          &out.colour, &out.flags);
  }
};

class XYCPlotter : public XYCPlotterDrawCore<float, COLORREF, XYCPlotData>, public XYCPlotterBase {
 public:
  // Draw(): fetches the series (a changed source empties the map first), maps it at the plot's
  // size and draws its points; then the plotter is clean.
  void Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) override;  // 10
  // GetData(): the source as an XYCPlotData, or null.
  XYCPlotData* GetData() override;  // 29
};

}  // namespace MGraph1
