/*
 * Holds the colour tables and picks which of them the process uses. Setup selects one of three
 * constant configurations by screen depth and mode and publishes it through an atomic pointer, and
 * the lookups reduce any index to that configuration's ranges. HostColour also runs Setup, so
 * asking for a host colour can switch the palette for every later lookup.
 */
#include "views/unit_colour_palette.h"

#include <array>

#include "platform/gdi/gdi.h"
#include "platform/win32/window.h"

namespace Neuvane {
namespace {

// Table A: strong colours that a palette display shows undithered.
constexpr std::array<COLORREF, 20> kTableA = {
    0x0000FF, 0xFF0000, 0x008000, 0xFF00FF, 0x800000, 0x000080, 0x008080,
    0x800080, 0x808000, 0x000000, 0x00FF00, 0xFFFF00, 0x0080FF, 0x8000FF,
    0xFF0080, 0x004080, 0xC08000, 0x00A0E0, 0xFF8000, 0xC08080,
};
constexpr std::array<uint16_t, 20> kIdentityOrder = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                     10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// Table B: entries 0-17 are the unit colours, 18-36 the display preferences'.
constexpr std::array<COLORREF, 37> kTableB = {
    0x0000D5, 0x0058EA, 0x0080AA, 0x00BFA8, 0x00AA55, 0x006A0E, 0x208000, 0x6AAA00,
    0xAAAA00, 0xEA9300, 0xFF4000, 0x950013, 0xD5006A, 0xBF00A8, 0x9F00D5, 0x5800EA,
    0x6A6A6A, 0x000000, 0xFF55EA, 0xDA6AFF, 0xAF80FF, 0x6A6AFF, 0x6AA3FF, 0x55D5FF,
    0x6AFFED, 0x55FFAA, 0x2BFF45, 0x70FF40, 0xBFFF55, 0xFFFF40, 0xFFC86A, 0xFF8F6A,
    0xFF6A7D, 0xFF6AB5, 0xB5B5B5, 0x8A8A8A, 0x555555,
};
// Neighbouring unit ids take far-apart hues of the first 18 colours.
constexpr std::array<uint16_t, 18> kOrderB = {0, 10, 5, 14, 11, 7, 2,  12, 6,
                                              1, 9,  4, 15, 13, 8, 16, 3,  17};

using Configuration = UnitColourPalette::Configuration;

// After the two tables come total count, unit offset and count, menu start and count, and the mode
// kept. The 12 here limits lookups to the first 12 entries of table A.
constexpr Configuration kPaletteDisplay{kTableA, kIdentityOrder, 12, 0, 12, 0, 12, true};
constexpr Configuration kTableAColours{kTableA, kIdentityOrder, 20, 0, 20, 0, 20, true};
constexpr Configuration kStartUp{kTableB, kOrderB, 37, 18, 19, 0, 18, false};

// The remainder of value's sign, taken as a 16-bit unsigned number, modulo count.
uint16_t WrapIndex(int32_t value, uint16_t count) {
  // A negative index stays in range but does not count back from the end: -1 of 37 becomes 65535,
  // and 65535 % 37 is 8, not 36. count must not be 0.
  return static_cast<uint16_t>(static_cast<uint16_t>(value % count) % count);
}

// The screen's colour depth; a screen without a DC counts as a true-colour one.
int ScreenBitsPerPixel() {
  HDC screen = GetDC(nullptr);
  if (!screen) return 32;
  const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(nullptr, screen);
  return bits > 0 ? bits : 32;
}

// Set up once the library is loaded, before any window exists.
[[maybe_unused]] const bool kSetUpAtStart = [] {
  // Current() builds the palette on first use, so an initialiser in another source file may call
  // it earlier than this one.
  UnitColourPalette::Current().Setup(false);
  return true;
}();

}  // namespace

UnitColourPalette::UnitColourPalette() : configuration_(&kStartUp) {}

UnitColourPalette& UnitColourPalette::Current() {
  static UnitColourPalette palette;
  return palette;
}

void UnitColourPalette::Setup(bool mode) {
  if (initialised_.load() && mode_.load() == mode) return;
  SetupAtDepth(mode, ScreenBitsPerPixel());
}

void UnitColourPalette::SetupAtDepth(bool mode, int bitsPerPixel) {
  const Configuration* chosen = bitsPerPixel <= 8 ? &kPaletteDisplay
                                : mode            ? &kTableAColours
                                                  : &kStartUp;
  // The configuration is stored before the initialised flag, so a thread that sees the flag set
  // also finds a chosen configuration.
  configuration_.store(chosen);
  mode_.store(chosen->modeKept);
  initialised_.store(true);
}

int32_t UnitColourPalette::ColourIndexOf(int32_t i) const {
  return WrapIndex(i, Config().totalCount);
}

COLORREF UnitColourPalette::ColourForIndex(int32_t i) const {
  // One reference serves the whole lookup, so the count and the table match even if Setup switches
  // meanwhile.
  const Configuration& config = Config();
  return config.colours[WrapIndex(i, config.totalCount)];
}

COLORREF UnitColourPalette::UnitColour(int32_t unitId) const {
  const Configuration& config = Config();
  int32_t slot = unitId % config.menuCount;
  // The remainder of a negative id is negative, so the count is added: at start-up -1 becomes slot
  // 17. Id 1 takes order entry 10 and so colour 10, and id 19 gets the same colour again.
  if (slot < 0) slot += config.menuCount;
  const uint16_t entry = config.order[config.menuStart + static_cast<uint16_t>(slot)];
  return config.colours[config.menuStart + entry % config.menuCount];
}

COLORREF UnitColourPalette::HostColour(IHostColourService* service, uint16_t index) {
  // No service asks for table A, a service for the start-up table, unless the screen depth forces
  // the 12 colours.
  Setup(service == nullptr);
  if (service) {
    COLORREF colour = 0;
    if (SUCCEEDED(service->GetColour(index, &colour))) return colour;
  }
  const Configuration& config = Config();
  // With the start-up table, index 20 gives 18 + 20 % 19 = entry 19.
  return config.colours[config.unitOffset + index % config.unitCount];
}

}  // namespace Neuvane
