// Pixels of a cairo image DC for the plotters' tests, and a reader of golden PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace graph_test {

// An image's pixels as COLORREF, rows top-down.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> colours;
  COLORREF At(int x, int y) const { return colours[static_cast<size_t>(y) * width + x]; }
};

inline Pixels ReadPixels(HDC dc, int width, int height) {
  Pixels p{width, height, {}};
  p.colours.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.colours.push_back(GetPixel(dc, x, y));
  return p;
}

// ReadPng(): the pixels of a PNG file (through cairo); empty when it cannot be read.
Pixels ReadPng(const std::string& path);

// The folder of the golden pictures, from the build.
inline std::string GoldenPath(const std::string& name) {
  return std::string(NEUVANE_GRAPH_GOLDEN_DIR) + "/" + name;
}

}  // namespace graph_test
