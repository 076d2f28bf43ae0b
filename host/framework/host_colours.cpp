/*
 * Keeps sixteen colours in one constant table and answers it whole, as a view, or one entry at a
 * time. Nothing here changes at run time, so calls need no lock and no order.
 */
#include "host/framework/host_colours.h"

#include <array>

namespace zeb {
namespace {

constexpr std::array<COLORREF, 16> kHostColours = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

}  // namespace

std::span<const COLORREF> HostColourTable() { return kHostColours; }

HRESULT AnswerHostColour(uint32_t index, COLORREF* colour) {
  if (!colour) return E_POINTER;
  // Indexes 0 to 15 are answered; 16 and above fail and leave *colour unwritten.
  if (index >= kHostColours.size()) return E_INVALIDARG;
  *colour = kHostColours[index];
  return S_OK;
}

}  // namespace zeb
