/*
 * Loads a PNG file through cairo and turns its 32-bit pixels into COLORREF values, row by row from
 * the top.
 */
#include "tests/graph/image_pixels.h"

#include <cairo.h>

namespace graph_test {

Pixels ReadPng(const std::string& path) {
  Pixels p;
  // On failure cairo still returns a surface, with the error in its status, so destroying it is
  // right on both paths.
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(surface);
    p.width = cairo_image_surface_get_width(surface);
    p.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < p.height; ++y) {
      // Rows lie stride bytes apart, which may exceed width * 4.
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < p.width; ++x) {
        const uint32_t argb = row[x];  // opaque pictures: no premultiplication to undo
        p.colours.push_back(RGB(static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8),
                                static_cast<BYTE>(argb)));
      }
    }
  }
  cairo_surface_destroy(surface);
  return p;
}

}  // namespace graph_test
