// UnitColourPalette: the process-wide colour table from which units and the display
// preferences take their colours. Three configurations, chosen by the screen's colour depth
// and a mode: the start-up one (table B, 37 colours, new units cycling through 18 of them in
// order B) and table A with 20 colours, or 12 on a display of 8 bits per pixel or less.
//
//   COLORREF c = UnitColourPalette::Current().UnitColour(unitId);   // a new unit's colour
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "platform/gdi/gdi_types.h"
#include "sdk/host_colours.h"

namespace Neuvane {

class UnitColourPalette {
 public:
  // Current(): the one record, set up with mode false by a static initialiser before any
  // window exists.
  static UnitColourPalette& Current();

  // Setup(): the configuration for the screen's colour depth (asked of a screen DC each time)
  // and the mode; nothing when set up already with that mode. At 8 bits per pixel or less the
  // mode kept is always true, so asking for false sets up again.
  void Setup(bool mode);
  // SetupAtDepth(): Setup for a screen of that many bits per pixel.
  void SetupAtDepth(bool mode, int bitsPerPixel);

  // ColourForIndex(): entry (i mod total) of the table, the remainder of i's sign taken as a
  // 16-bit unsigned number, so that every i lands inside the table. Unit descriptors and
  // legacy settings take their colour so.
  COLORREF ColourForIndex(int32_t i) const;
  // ColourIndexOf(): the entry ColourForIndex(i) answers.
  int32_t ColourIndexOf(int32_t i) const;
  // UnitColour(): the colour the spike store gives a new unit: the menu entry that the order
  // table names for (unitId mod menu count). A negative id from a damaged stream wraps round
  // rather than reading before the order table.
  COLORREF UnitColour(int32_t unitId) const;
  // HostColour(): after Setup(service is null), the service's colour for the index; without a
  // service (or when it has no such colour) entry unitOffset + (index mod unitCount).
  COLORREF HostColour(IHostColourService* service, uint16_t index);

  uint16_t TotalCount() const { return Config().totalCount; }
  uint16_t UnitOffset() const { return Config().unitOffset; }
  uint16_t UnitCount() const { return Config().unitCount; }
  // The colours a unit's colour menu offers: MenuCount() entries from MenuStart().
  uint16_t MenuStart() const { return Config().menuStart; }
  uint16_t MenuCount() const { return Config().menuCount; }
  std::span<const COLORREF> Colours() const { return Config().colours; }
  bool Initialised() const { return initialised_.load(); }
  bool Mode() const { return mode_.load(); }

  // One configuration of the table.
  struct Configuration {
    std::span<const COLORREF> colours;
    std::span<const uint16_t> order;
    uint16_t totalCount;
    uint16_t unitOffset;
    uint16_t unitCount;
    uint16_t menuStart;
    uint16_t menuCount;
    bool modeKept;
  };

 private:
  UnitColourPalette();
  const Configuration& Config() const { return *configuration_.load(); }

  // The start-up configuration until Setup chose one; atomic so that a reader never sees
  // half a switch.
  std::atomic<const Configuration*> configuration_;
  std::atomic<bool> initialised_{false};
  std::atomic<bool> mode_{false};
};

}  // namespace Neuvane
