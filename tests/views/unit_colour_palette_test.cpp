#include "views/unit_colour_palette.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

using Neuvane::UnitColourPalette;

// The palette is the process's: every test starts from the start-up configuration.
class Palette : public ::testing::Test {
 protected:
  void SetUp() override { palette.SetupAtDepth(false, 32); }
  void TearDown() override { palette.SetupAtDepth(false, 32); }

  UnitColourPalette& palette = UnitColourPalette::Current();
};

// A host colour service answering from a table of its own, and counting its questions.
class FakeColourService final : public IHostColourService {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetColour(uint32_t index, COLORREF* colour) override {
    asked.push_back(index);
    if (index >= 4) return E_INVALIDARG;
    *colour = 0x010101 * (index + 1);
    return S_OK;
  }
  std::vector<uint32_t> asked;
};

TEST_F(Palette, ConfigurationsByDepthAndMode) {
  struct Case {
    int bits;
    bool mode;
    uint16_t total, unitOffset, unitCount, menuCount;
    bool modeKept;
    COLORREF first, last;
  };
  const Case kCases[] = {
      {32, false, 37, 18, 19, 18, false, 0x0000D5, 0x555555},
      {24, false, 37, 18, 19, 18, false, 0x0000D5, 0x555555},
      {32, true, 20, 0, 20, 20, true, 0x0000FF, 0xC08080},
      // A palette display has 12 entries in every mode, and always keeps mode true.
      {8, false, 12, 0, 12, 12, true, 0x0000FF, 0xFFFF00},
      {8, true, 12, 0, 12, 12, true, 0x0000FF, 0xFFFF00},
      {4, false, 12, 0, 12, 12, true, 0x0000FF, 0xFFFF00},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.mode ? " true" : " false"));
    palette.SetupAtDepth(c.mode, c.bits);
    EXPECT_TRUE(palette.Initialised());
    EXPECT_EQ(palette.TotalCount(), c.total);
    EXPECT_EQ(palette.UnitOffset(), c.unitOffset);
    EXPECT_EQ(palette.UnitCount(), c.unitCount);
    EXPECT_EQ(palette.MenuStart(), 0);
    EXPECT_EQ(palette.MenuCount(), c.menuCount);
    EXPECT_EQ(palette.Mode(), c.modeKept);
    EXPECT_EQ(palette.ColourForIndex(0), c.first);
    EXPECT_EQ(palette.ColourForIndex(c.total - 1), c.last);
  }
}

TEST_F(Palette, StartUpUnitColoursFollowOrderB) {
  struct Case {
    int32_t unit;
    COLORREF colour;
  };
  const Case kCases[] = {
      {0, 0x0000D5},   // entry 0
      {1, 0xFF4000},   // order B maps 1 to 10
      {2, 0x006A0E},   // to 5
      {17, 0x000000},  // to 17
      {18, 0x0000D5},  // as unit 0
      {19, 0xFF4000},  // as unit 1
  };
  for (const Case& c : kCases) EXPECT_EQ(palette.UnitColour(c.unit), c.colour) << c.unit;
  // Units take the 18 unit colours only, each once per round.
  std::set<COLORREF> taken;
  for (int32_t unit = 0; unit < 18; ++unit) taken.insert(palette.UnitColour(unit));
  EXPECT_EQ(taken, std::set<COLORREF>(palette.Colours().begin(), palette.Colours().begin() + 18));
}

TEST_F(Palette, IdsFromDamagedStreamsStayInsideTheTable) {
  for (const int bits : {32, 8}) {
    palette.SetupAtDepth(false, bits);
    const std::set<COLORREF> colours(palette.Colours().begin(),
                                     palette.Colours().begin() + palette.TotalCount());
    for (const int32_t id : {-1, -2, -18, -37, INT_MIN, INT_MAX}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, id " + std::to_string(id));
      EXPECT_TRUE(colours.count(palette.UnitColour(id)));
      const int32_t index = palette.ColourIndexOf(id);
      EXPECT_GE(index, 0);
      EXPECT_LT(index, palette.TotalCount());
      EXPECT_EQ(palette.ColourForIndex(id), palette.Colours()[static_cast<size_t>(index)]);
    }
    // A unit id wraps round the menu; an index's remainder is read as a 16-bit number.
    EXPECT_EQ(palette.UnitColour(-1), palette.UnitColour(palette.MenuCount() - 1));
    EXPECT_EQ(palette.ColourIndexOf(-1), 0xFFFF % palette.TotalCount());
  }
}

TEST_F(Palette, HostColourWithoutAServiceSwitchesEveryoneToTableA) {
  EXPECT_EQ(palette.HostColour(nullptr, 0), 0x0000FFu);
  EXPECT_EQ(palette.TotalCount(), 20);
  EXPECT_TRUE(palette.Mode());
  // What is taken afterwards follows the switch.
  EXPECT_EQ(palette.ColourForIndex(25), 0x000080u);  // table A entry 5
  EXPECT_EQ(palette.UnitColour(1), 0xFF0000u);
  EXPECT_EQ(palette.HostColour(nullptr, 21), 0xFF0000u);  // entry 21 mod 20
}

TEST_F(Palette, HostColourWithAServiceKeepsTheStartUpConfiguration) {
  FakeColourService service;
  EXPECT_EQ(palette.HostColour(&service, 2), 0x030303u);
  EXPECT_EQ(service.asked, std::vector<uint32_t>{2});
  EXPECT_EQ(palette.TotalCount(), 37);
  EXPECT_FALSE(palette.Mode());
  EXPECT_EQ(palette.UnitColour(1), 0xFF4000u);
  // A colour the service does not have comes from the display-preference entries.
  EXPECT_EQ(palette.HostColour(&service, 20), palette.Colours()[18 + 20 % 19]);

  // After a switch to table A, a service brings the start-up configuration back.
  palette.HostColour(nullptr, 0);
  palette.HostColour(&service, 0);
  EXPECT_EQ(palette.TotalCount(), 37);
}

TEST_F(Palette, SetupDoesNothingForTheModeItKeeps) {
  // Set up at a palette depth, the kept mode is true: asking for true changes nothing, even
  // where the screen is deeper.
  palette.SetupAtDepth(false, 8);
  palette.Setup(true);
  EXPECT_EQ(palette.TotalCount(), 12);
  // Asking for false sets up again, at the screen's real depth (32 bits here).
  palette.Setup(false);
  EXPECT_EQ(palette.TotalCount(), 37);
}

}  // namespace
