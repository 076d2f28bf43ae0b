#include "views/unit_colour_palette.h"

#include <array>
#include <atomic>
#include <cassert>

namespace Neuvane {
namespace {

// Every unit colour, in one place. The first 18 true colours run once round the hue circle,
// so that the order table, which jumps across it, gives neighbouring units far-apart hues;
// the rest are darker and softer companions. All are readable on white and none is the grey
// of unassigned spikes.
constexpr std::array<COLORREF, 37> kTrueColours = {
    RGB(220, 20, 60),   RGB(230, 80, 0),    RGB(230, 140, 0),   RGB(190, 150, 0),
    RGB(150, 160, 0),   RGB(90, 160, 0),    RGB(20, 150, 40),   RGB(0, 150, 110),
    RGB(0, 150, 160),   RGB(0, 130, 200),   RGB(0, 80, 220),    RGB(60, 40, 200),
    RGB(110, 30, 200),  RGB(160, 30, 190),  RGB(200, 0, 160),   RGB(220, 0, 110),
    RGB(150, 75, 0),    RGB(0, 0, 128),     RGB(128, 0, 0),     RGB(128, 128, 0),
    RGB(0, 100, 0),     RGB(0, 128, 128),   RGB(75, 0, 130),    RGB(139, 0, 139),
    RGB(255, 99, 71),   RGB(210, 105, 30),  RGB(107, 142, 35),  RGB(46, 139, 87),
    RGB(70, 130, 180),  RGB(100, 149, 237), RGB(147, 112, 219), RGB(199, 21, 133),
    RGB(184, 134, 11),  RGB(160, 82, 45),   RGB(95, 158, 160),  RGB(85, 107, 47),
    RGB(72, 61, 139),
};
constexpr std::array<uint16_t, 37> kTrueOrder = {
    0,  10, 5,  14, 11, 7,  2,  12, 6,  1,  9,  4,  15, 13, 8,  16, 3,  17, 18,
    19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
};

// Colours of the static system palette, so that a palette display shows them undithered.
constexpr std::array<COLORREF, 12> kPaletteColours = {
    RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(0, 128, 0), RGB(255, 0, 255),
    RGB(128, 0, 0),   RGB(0, 0, 128),   RGB(0, 128, 128), RGB(128, 128, 0),
    RGB(128, 0, 128), RGB(0, 0, 0),     RGB(0, 255, 0), RGB(0, 255, 255),
};
constexpr std::array<uint16_t, 12> kPaletteOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

constexpr UnitColourPalette kTrueColourPalette{kTrueColours, kTrueOrder, 37, 18, 0};
constexpr UnitColourPalette kPalettePalette{kPaletteColours, kPaletteOrder, 12, 12, 0};

std::atomic<const UnitColourPalette*> current{&kTrueColourPalette};

// Modulo that never goes negative.
int32_t Wrap(int32_t value, int32_t modulus) {
  const int32_t r = value % modulus;
  return r < 0 ? r + modulus : r;
}

}  // namespace

const UnitColourPalette& UnitColourPalette::ForDisplayDepth(int bitsPerPixel) {
  return bitsPerPixel <= 8 ? kPalettePalette : kTrueColourPalette;
}

const UnitColourPalette& UnitColourPalette::Current() { return *current.load(); }

void UnitColourPalette::SelectForDisplayDepth(int bitsPerPixel) {
  current.store(&ForDisplayDepth(bitsPerPixel));
}

COLORREF UnitColourPalette::UnitColour(int32_t unitId) const {
  assert(unitCount > 0 && baseIndex + unitCount <= order.size() &&
         baseIndex + unitCount <= colours.size() && "palette tables too short");
  const int32_t slot = baseIndex + Wrap(unitId, unitCount);
  return colours[baseIndex + order[static_cast<size_t>(slot)] % unitCount];
}

int32_t UnitColourPalette::ColourIndexOf(int32_t unitId) const {
  assert(totalCount > 0 && totalCount <= colours.size() && "palette without colours");
  return Wrap(unitId, totalCount);
}

}  // namespace Neuvane
