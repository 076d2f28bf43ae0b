// GraphGraticule: the grid behind a plot, dotted lines (or dots where they would cross) at the
// ticks of the two axes. Axes that list their ticks (IAxisTicks) give the tick grid; others give
// a spacing grid from their grid spacing. The two-dimensional drawer owns one and draws it into
// its back buffer, after the axes and before the frame and the plotters.
//
//   MGraph1::GraphGraticule grid(info, domainAxis, rangeAxis);
//   grid.rectangle = plotRect;
//   grid.Draw(dc, dc, nullptr);
#pragma once

#include <vector>

#include "graph/graph_records.h"
#include "platform/com/unknown.h"
#include "platform/owl/geometry.h"
#include "sdk/axis.h"

namespace MGraph1 {

class GraphGraticule {
 public:
  // The info is copied, the axes (each may be null) referenced.
  GraphGraticule(const GraphDisplayInfo& info, IAxis* domain, IAxis* range);
  virtual ~GraphGraticule() = default;
  GraphGraticule(const GraphGraticule&) = delete;
  GraphGraticule& operator=(const GraphGraticule&) = delete;

  // Draw(): the grid inside rectangle; nothing when clip (null: none) misses it.
  virtual void Draw(HDC dc, HDC attributeDc, const TRect* clip);

  // SetAxes(): references the new axes and releases the old ones.
  void SetAxes(IAxis* domain, IAxis* range);

  // The plot rectangle, set by the drawer before each draw.
  TRect rectangle;
  ComPtr<IAxis> domainAxis;
  ComPtr<IAxis> rangeAxis;
  GraphDisplayInfo displayInfo;

 private:
  void DrawSpacingGrid(HDC dc, const TRect* clip);
  // DrawLines(): the lines at the columns and rows across the rectangle, or in the dots style
  // a dot at each crossing.
  void DrawLines(HDC dc, const std::vector<int>& columns, const std::vector<int>& rows);
  void DrawTickGrid(HDC dc, const TRect* clip, const AxisTickEntry* xs, int xCount,
                    const AxisTickEntry* ys, int yCount);
};

}  // namespace MGraph1
