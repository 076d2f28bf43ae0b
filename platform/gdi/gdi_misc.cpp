// MulDiv and GetWindowDC: the GDI calls that need neither a device nor an object of their own.
#include <cstdint>
#include <limits>

#include "platform/gdi/gdi.h"
#include "platform/win32/window.h"

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // Both fit in 64 bits: |a * b| <= 2^62, and half of |c| added to it stays below 2^63.
  const int64_t product = int64_t{a} * b;
  const int64_t divisor = c;
  const uint64_t magnitude = product < 0 ? uint64_t(-product) : uint64_t(product);
  const uint64_t divisorMagnitude = divisor < 0 ? uint64_t(-divisor) : uint64_t(divisor);
  const uint64_t rounded = (magnitude + divisorMagnitude / 2) / divisorMagnitude;
  const bool negative = (product < 0) != (divisor < 0);
  if (rounded > uint64_t{std::numeric_limits<int>::max()} + (negative ? 1 : 0)) return -1;
  return negative ? static_cast<int>(-static_cast<int64_t>(rounded)) : static_cast<int>(rounded);
}

HDC GetWindowDC(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  if (!dc || !hwnd) return dc;
  // Window coordinates: the window's top-left corner is the origin, and what lies on the
  // frame falls outside the client area's pixels.
  RECT window{};
  POINT client{0, 0};
  if (GetWindowRect(hwnd, &window) && ClientToScreen(hwnd, &client) &&
      (client.x != window.left || client.y != window.top))
    SetViewportOrgEx(dc, window.left - client.x, window.top - client.y, nullptr);
  return dc;
}
