/*
 * Remembers which data point was drawn at which pixel, so that a mouse position can be traced back
 * to a point. A drawing pass opens the map with BeginPixelMap, writes entries and closes it with
 * EndPixelMap; the entries stay for later lookups. GetHint searches through FindNearestPixel,
 * which probes single pixels with GetPixel.
 */
#include "graph/xyc_plot_data.h"

#include <algorithm>
#include <climits>

namespace MGraph1 {
namespace {

constexpr size_t kInitialBuckets = 8;
constexpr int kHintRadius = 20;

}  // namespace

XYCPlotDataBase::XYCPlotDataBase() : pixelMap(kInitialBuckets) {}

XYCPlotDataBase::~XYCPlotDataBase() { pixelMap.clear(); }

bool XYCPlotDataBase::GetHint(int, HintInfo* hint, const TRect&) {
  if (!hint) return false;
  // Reset before the search: on a miss the hint says so, while its index and data values stay as
  // they were.
  hint->hit = false;
  hintStale = false;
  PixelMapEntry entry;
  if (!FindNearestPixel(hint->xInPlot, hint->yInPlot, kHintRadius, entry)) return false;
  hint->index = entry.index;
  hint->hit = true;
  hint->dataX = entry.x;
  hint->dataY = entry.y;
  return true;
}

bool XYCPlotDataBase::BeginPixelMap(int width, int height, uint64_t* cookie) {
  if (width < 1 || height < 1 || mapping) return false;
  // Keys depend on the width, so old entries would be misread under a new one: key 205 is pixel
  // (5, 2) at width 100 but (5, 4) at width 50.
  if (width != mapWidth || height != mapHeight || mapOffsetX != 0 || mapOffsetY != 0) {
    ClearPixelMap();
    mapWidth = width;
    mapHeight = height;
    mapOffsetX = 0;
    mapOffsetY = 0;
  }
  if (cookie) *cookie = 0;
  mapping = true;
  return true;
}

void XYCPlotDataBase::ClearPixelMap() {
  // A fresh map gives the memory of a large one back.
  std::unordered_map<int64_t, PixelMapEntry>(kInitialBuckets).swap(pixelMap);
}

bool XYCPlotDataBase::FindNearestPixel(int x, int y, int radius, PixelMapEntry& out) {
  if (pixelMap.empty()) return false;
  // In 64 bits: positions and radius come from the mouse and may lie anywhere.
  const int64_t cx = int64_t{x} - mapOffsetX;
  const int64_t cy = int64_t{y} - mapOffsetY;
  const int64_t r = radius;
  const int64_t r2 = r * r;
  const int64_t columnBegin = std::max<int64_t>(0, cx - r);
  const int64_t columnEnd = std::min<int64_t>(mapWidth, cx + r);
  const int64_t rowBegin = std::max<int64_t>(0, cy - r);
  const int64_t rowEnd = std::min<int64_t>(mapHeight, cy + r);
  int64_t best = INT_MAX;
  bool found = false;
  for (int64_t row = rowBegin; row < rowEnd; ++row) {
    for (int64_t column = columnBegin; column < columnEnd; ++column) {
      const int64_t d2 = (row - cy) * (row - cy) + (column - cx) * (column - cx);
      // With radius 20, offsets (12, 16) give 400 and are rejected, while (12, 15) give 369 and
      // pass. Testing the distance first saves the hash lookup for pixels that cannot win.
      if (d2 >= r2 || d2 >= best) continue;
      if (GetPixel(static_cast<int>(column), static_cast<int>(row), out)) {
        best = d2;
        found = true;
      }
    }
  }
  return found;
}

bool XYCPlotDataBase::GetPixel(int px, int py, PixelMapEntry& out) {
  if (!Inside(px, py)) return false;
  const auto it = pixelMap.find(Key(px, py));
  if (it == pixelMap.end()) return false;
  out = it->second;
  return true;
}

void XYCPlotDataBase::SetPixel(int px, int py, double x, double y, int index, COLORREF colour,
                               int pass) {
  if (!Inside(px, py)) return;
  pixelMap[Key(px, py)] = PixelMapEntry{-1, x, y, index, pass, colour};
}

void XYCPlotDataBase::SetPixelEntry(int px, int py, const PixelMapEntry& entry) {
  if (!Inside(px, py)) return;
  pixelMap[Key(px, py)] = entry;
}

void XYCPlotDataBase::AddPixelEntry(int px, int py, const PixelMapEntry& entry) {
  if (!Inside(px, py)) return;
  // Unlike the assignment in SetPixelEntry, try_emplace leaves an existing entry untouched.
  pixelMap.try_emplace(Key(px, py), entry);
}

}  // namespace MGraph1
