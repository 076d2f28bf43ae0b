// The scatter sources: XYCPlotDataBase with its pixel occupancy map (the last point drawn at
// each pixel, filled by the scatter plotter while it draws, read by hover and click lookups),
// the legend and error-box fields the scatter plotter reads and writes, and XYCPlotData, the
// source of parallel float arrays that views derive from.
//
//   uint64_t cookie;
//   if (source.BeginPixelMap(width, height, &cookie)) { ...SetPixel...; source.EndPixelMap(); }
//   source.FindNearestPixel(x, y, 20, entry);
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "graph/plot_data.h"

namespace MGraph1 {

// PixelMapEntry: the point drawn last at one pixel.
struct PixelMapEntry {
  int link = -1;   // always -1
  double x = 0.0;  // the point in data units
  double y = 0.0;
  int index = 0;  // the point's index plus its series' first index
  int pass = 0;   // the draw pass that wrote it
  COLORREF colour = 0;
};

class XYCPlotDataBase : public PlotDataBase {
 public:
  XYCPlotDataBase();
  ~XYCPlotDataBase() override;

  // GetHint(): the point drawn nearest the mouse within 20 pixels; the text is the source's
  // to write.
  bool GetHint(int series, HintInfo* hint, const TRect& plotRect) override;

  // BeginPixelMap(): starts a mapping of width x height pixels; false for an empty size or
  // while mapping. A new size (or an offset) clears the map; the same size keeps its entries.
  virtual bool BeginPixelMap(int width, int height, uint64_t* cookie);  // 5
  virtual void EndPixelMap() { mapping = false; }                       // 6
  virtual void ClearPixelMap();                                         // 7
  // FindNearestPixel(): the entry nearest (x, y) with d² < radius²; on a tie the first in
  // row-major order from the top left.
  virtual bool FindNearestPixel(int x, int y, int radius, PixelMapEntry& out);  // 8
  // The four accessors ignore positions outside the mapped area.
  virtual bool GetPixel(int px, int py, PixelMapEntry& out);  // 9
  // SetPixel(), SetPixelEntry() replace an entry; AddPixelEntry() keeps one already there.
  virtual void SetPixel(int px, int py, double x, double y, int index, COLORREF colour,
                        int pass);                                         // 10
  virtual void SetPixelEntry(int px, int py, const PixelMapEntry& entry);  // 11
  virtual void AddPixelEntry(int px, int py, const PixelMapEntry& entry);  // 12

  // The row of this source in the scatter legend, and the legend's extent drawn so far.
  int legendRow = -1;
  int legendLeft = 2147483647;
  int legendRight = -2147483647;
  int legendTop = 2147483647;
  int legendBottom = -2147483647;
  int legendRowHeight = -2147483647;
  // The error box's centre in data units (2147483647.0: none), size in marker sizes, colour.
  double errorBoxX = 2147483647.0;
  double errorBoxY = 2147483647.0;
  int errorBoxScale = 0;
  COLORREF errorBoxColour = 0;
  // Points were only appended: the plotter keeps the map. Nothing in the system sets it.
  bool pointsAppended = false;
  bool mapping = false;
  // Keyed by px + py × mapWidth, relative to the plot rectangle's top-left corner. The key is
  // 64 bits wide so that no size of map makes it overflow.
  std::unordered_map<int64_t, PixelMapEntry> pixelMap;
  // The legend text, UTF-16 like every text the module shows (wchar_t is 32 bits here).
  std::u16string seriesLabel;
  int mapWidth = -1;
  int mapHeight = -1;
  // Subtracted from the positions FindNearestPixel is given.
  int mapOffsetX = 0;
  int mapOffsetY = 0;

 private:
  bool Inside(int px, int py) const {
    return px >= 0 && px < mapWidth && py >= 0 && py < mapHeight;
  }
  int64_t Key(int px, int py) const { return px + int64_t{py} * mapWidth; }
};

// XYCPlotDataCore: the layer between the map and the typed points; the system instantiates it
// for float coordinates and COLORREF colours only.
template <typename Coordinate, typename Colour>
class XYCPlotDataCore : public XYCPlotDataBase {};

// XYCPlotData: the points of each series as parallel float arrays.
class XYCPlotData : public XYCPlotDataCore<float, COLORREF> {
 public:
  // Flags GetPoints answers: which markers, lines and legend the scatter plotter draws.
  static constexpr unsigned kMarkers = 0x1;
  static constexpr unsigned kLines = 0x2;
  static constexpr unsigned kLegend = 0x4;
  static constexpr unsigned kFilledUpTriangle = 0x8;
  static constexpr unsigned kFilledSquare = 0x10;
  static constexpr unsigned kFilledDiamond = 0x20;
  static constexpr unsigned kFilledDownTriangle = 0x40;
  static constexpr unsigned kOpenUpTriangle = 0x80;
  static constexpr unsigned kOpenSquare = 0x100;
  static constexpr unsigned kOpenDiamond = 0x200;
  static constexpr unsigned kOpenDownTriangle = 0x400;
  static constexpr unsigned kNoPixelMap = 0x1000;

  // GetPoints(): the count points of one series; firstIndex is added to each point's index in
  // the map. colours null means one colour, given in colour.
  virtual bool GetPoints(int series, int* count, int* firstIndex, const float** x, const float** y,
                         const COLORREF** colours, COLORREF* colour,
                         unsigned* flags) = 0;  // 13
  virtual bool HasSeries(int) { return true; }  // 14
};

}  // namespace MGraph1
