// The records the graph library shares with the views: the graticule's appearance
// (GraphDisplayInfo, built from the host's display preferences) and one hover hint (HintInfo,
// collected by the drawer and filled by plot-data sources and annotations).
#pragma once

#include <string>

#include "platform/owl/geometry.h"

namespace MGraph1 {

// GraphDisplayInfo: how the graticule looks.
class GraphDisplayInfo {
 public:
  virtual ~GraphDisplayInfo() = default;

  // Two values carried along for the views and not interpreted by the library.
  int value1 = 1;
  int value2 = 175;
  COLORREF graticuleColour = 0x00FFAFAF;  // RGB(175, 175, 255)
  int graticuleStyle = 0;                 // 0: dotted lines; otherwise dots at tick crossings
  bool showGraticule = true;
};

// HintInfo: one hover hint. The drawer fills the mouse position, the two rectangles and the
// text; sources and annotations fill the rest when they are asked.
struct HintInfo {
  int x = 0;  // the mouse, client pixels
  int y = 0;
  int xInPlot = 0;  // the mouse minus the plot rectangle's left and top
  int yInPlot = 0;
  TRect plotRect;
  TRect clipRect;
  double dataX = 0.0;  // the point found
  double dataY = 0.0;
  double mouseX = 0.0;  // the mouse in data units
  double mouseY = 0.0;
  std::u16string text;
  int index = 0;  // the item found, such as a scatter point's index
  bool hit = false;
};

}  // namespace MGraph1
