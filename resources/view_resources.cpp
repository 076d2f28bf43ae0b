/*
 * Turns character drawings into packed 4-bit bitmaps and registers them, with two small menus, as
 * resources of a module. RegisterViewResources is the entry point: it passes the menus through
 * RegisterMenu, then fetches each button bitmap from ToolBarBitmap and registers the bytes.
 * ToolBarBitmap picks a drawing by id, and PackedDib encodes it, with IndexOf mapping characters
 * to places in the shared palette. The drawings and palette are constexpr and nothing else is kept
 * between calls, so the code can run while the program's other static objects are still unmade.
 */
#include "resources/view_resources.h"

#include <array>
#include <cstring>
#include <string_view>

#include "platform/win32/menu.h"
#include "resources/module_strings.h"

namespace {

// The 16 colours of the bitmaps, 0x00RRGGBB, in the Windows order.
constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The palette index of a picture character: '.' the button face (light grey), 'k' black,
// 'g' dark grey, 'w' white, 'b' blue, 'n' navy, 'r' red.
uint8_t IndexOf(char c) {
  // The numbers are positions in kPalette, so reordering the palette means changing them here too.
  // Any character without a case, not only '.', becomes index 7, so a mistyped letter shows as
  // button face.
  switch (c) {
    case 'k':
      return 0;
    case 'g':
      return 8;
    case 'w':
      return 15;
    case 'b':
      return 12;
    case 'n':
      return 4;
    case 'r':
      return 9;
    default:
      return 7;
  }
}

using Picture = std::array<std::string_view, 20>;

constexpr Picture kNarrowBins = {
    "....................", "....................", "....................",
    "..........b.........", "..........b.........", "........b.b.........",
    "........b.b.b.......", "......b.b.b.b.......", "......b.b.b.b.......",
    "......b.b.b.b.b.....", "....b.b.b.b.b.b.....", "....b.b.b.b.b.b.....",
    "....b.b.b.b.b.b.b...", "..b.b.b.b.b.b.b.b...", "..b.b.b.b.b.b.b.b...",
    "..b.b.b.b.b.b.b.b.b.", "..b.b.b.b.b.b.b.b.b.", "kkkkkkkkkkkkkkkkkkkk",
    "....................", "....................",
};

constexpr Picture kWideBins = {
    "....................", "....................", "....................",
    "........kkkkk.......", "........kbbbk.......", "........kbbbk.......",
    "........kbbbkkkkk...", "........kbbbkbbbk...", "...kkkkkkbbbkbbbk...",
    "...kbbbkkbbbkbbbk...", "...kbbbkkbbbkbbbk...", "...kbbbkkbbbkbbbk...",
    "...kbbbkkbbbkbbbkkkk", "...kbbbkkbbbkbbbkbbk", "...kbbbkkbbbkbbbkbbk",
    "...kbbbkkbbbkbbbkbbk", "...kbbbkkbbbkbbbkbbk", "kkkkkkkkkkkkkkkkkkkk",
    "....................", "....................",
};

constexpr Picture kStatistics = {
    "....................", "kkkkkkk.............", "kwwwwwk.....kkkkk...",
    "kwwwwrk.............", "kwwwrwk...k.....k...", "krwrwwk....k...k....",
    "kwrwwwk.....k.k.....", "kkkkkkk......k......", "....................",
    "....................", "....................", "kkkkkkk.....kkkkkk..",
    "kwwwwwk....k....k...", "kwwwwrk...k.....k...", "kwwwrwk...k.....k...",
    "krwrwwk...k.....k...", "kwrwwwk....k...k....", "kkkkkkk.....kkk.....",
    "....................", "....................",
};

constexpr Picture kPages = {
    "....................", "......kkkkkkkkk.....", "......kwwwwwwwkk....",
    "......kwgggggwkwk...", "......kwwwwwwwkkkk..", "..kkkkkkkkkwgggwwk..",
    "..kwwwwwwwkkwwwwwk..", "..kwgggggwkwkgggwk..", "..kwwwwwwwkkkkwwwk..",
    "..kwgggggggwwkgggk..", "..kwwwwwwwwwwkwwwk..", "..kwgggggggggkgggk..",
    "..kwwwwwwwwwwkwwwk..", "..kwgggggggggkkkkk..", "..kwwwwwwwwwwk......",
    "..kwgggggggggk......", "..kwwwwwwwwwwk......", "..kkkkkkkkkkkk......",
    "....................", "....................",
};

// The two arrows are 18 columns wide, unlike the 20 of the other pictures. PackedDib takes the
// width from the first row, so no separate size has to be kept in step. kNextPage is this picture
// mirrored left to right.
constexpr Picture kPreviousPage = {
    "..................", "..................", "..................",
    "..................", "..........k.......", ".........kk.......",
    "........knk.......", ".......knnk.......", "......knnnk.......",
    ".....knnnnk.......", ".....knnnnk.......", "......knnnk.......",
    ".......knnk.......", "........knk.......", ".........kk.......",
    "..........k.......", "..................", "..................",
    "..................", "..................",
};

constexpr Picture kNextPage = {
    "..................", "..................", "..................",
    "..................", ".......k..........", ".......kk.........",
    ".......knk........", ".......knnk.......", ".......knnnk......",
    ".......knnnnk.....", ".......knnnnk.....", ".......knnnk......",
    ".......knnk.......", ".......knk........", ".......kk.........",
    ".......k..........", "..................", "..................",
    "..................", "..................",
};

void Append16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Shifting writes the low byte first whatever the machine's byte order: 40 becomes 28 00 00 00 in
// hex.
void Append32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A BITMAPINFOHEADER of a 4-bit picture, the palette, then the rows bottom-up, two pixels a
// byte (the left one in the high half), each row padded to 4 bytes.
std::vector<uint8_t> PackedDib(const Picture& rows) {
  const int width = static_cast<int>(rows[0].size());
  // Signed, because the row loop below counts down past 0 to end; an unsigned y would never be
  // negative.
  const int height = static_cast<int>(rows.size());
  // Rounds pixels up to whole bytes, then bytes up to a multiple of 4. Width 20 gives 10 bytes,
  // padded to 12; width 18 gives 9, also padded to 12.
  const int rowBytes = ((width + 1) / 2 + 3) / 4 * 4;
  std::vector<uint8_t> dib;
  Append32(dib, 40);
  Append32(dib, static_cast<uint32_t>(width));
  // A positive height declares the rows bottom-up, which the countdown over y below must match, or
  // the picture appears upside down.
  Append32(dib, static_cast<uint32_t>(height));
  Append16(dib, 1);
  Append16(dib, 4);
  Append32(dib, 0);  // no compression
  // Size of the pixel data alone: 12 * 20 = 240 bytes for these pictures.
  Append32(dib, static_cast<uint32_t>(rowBytes * height));
  Append32(dib, 0);
  Append32(dib, 0);
  // Colours in the table that follows. It must equal kPalette's size, since readers find the
  // pixels after it, here at byte 40 + 16 * 4 = 104.
  Append32(dib, 16);
  Append32(dib, 0);
  for (uint32_t rgb : kPalette) {
    dib.push_back(static_cast<uint8_t>(rgb));        // blue
    dib.push_back(static_cast<uint8_t>(rgb >> 8));   // green
    dib.push_back(static_cast<uint8_t>(rgb >> 16));  // red
    dib.push_back(0);
  }
  for (int y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
    for (int x = 0; x < width; ++x) {
      // A row shorter than the first is filled out with button face instead of being read past its
      // end; a longer one is cut at width.
      const uint8_t index = IndexOf(x < static_cast<int>(rows[y].size()) ? rows[y][x] : '.');
      // The OR relies on the row starting as zeros and on indices staying below 16. In
      // kNarrowBins' fourth row, x = 10 is 'b' (12) and puts 0xC0 in byte 5; x = 11 is '.' (7) and
      // makes it 0xC7.
      row[static_cast<size_t>(x / 2)] |= x % 2 == 0 ? static_cast<uint8_t>(index << 4) : index;
    }
    dib.insert(dib.end(), row.begin(), row.end());
  }
  return dib;
}

// Resource type 4 is RT_MENU. Menus carry text, so they go under the language of the module's
// strings.
void RegisterMenu(HMODULE module, unsigned id,
                  const std::vector<platform::MenuTemplateItem>& items) {
  const std::vector<BYTE> bytes = platform::EncodeMenuTemplate(items);
  // The type by number: this runs before the library's other statics are made.
  platform::RegisterResource(module, MAKEINTRESOURCEW(4), MAKEINTRESOURCEW(id),
                             kModuleStringsLanguage, bytes);
}

}  // namespace

// Encodes the picture anew on each call, and the caller owns the result.
std::vector<uint8_t> ToolBarBitmap(unsigned id) {
  using namespace ViewResourceId;
  switch (id) {
    case kNarrowBinsBitmap:
      return PackedDib(kNarrowBins);
    case kWideBinsBitmap:
      return PackedDib(kWideBins);
    case kStatisticsBitmap:
      return PackedDib(kStatistics);
    case kPagesBitmap:
      return PackedDib(kPages);
    case kPreviousPageBitmap:
      return PackedDib(kPreviousPage);
    case kNextPageBitmap:
      return PackedDib(kNextPage);
    default:
      return {};
  }
}

void RegisterViewResources(HMODULE module) {
  using namespace ViewResourceId;
  // The bin-width menu's first item is replaced by the width in force (command 1020).
  RegisterMenu(module, kBinWidthMenu,
               {{MF_STRING, 1020, u"0", {}},
                {MF_SEPARATOR, 0, u"", {}},
                {MF_STRING, 222, u"Set Bin Size...", {}}});
  RegisterMenu(module, kPageMenu, {{MF_STRING, 0, u"No Pages", {}}});
  // A new bitmap needs its id in this list and a case in ToolBarBitmap; with the id alone, an
  // empty block of bytes would be handed to registration.
  for (unsigned id : {kNarrowBinsBitmap, kWideBinsBitmap, kStatisticsBitmap, kPagesBitmap,
                      kPreviousPageBitmap, kNextPageBitmap}) {
    const std::vector<uint8_t> dib = ToolBarBitmap(id);
    // Type 2 is RT_BITMAP, whose data has no file header, just as PackedDib builds it. The
    // pictures hold no text, hence the neutral language.
    platform::RegisterResource(module, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(id),
                               MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), dib);
  }
}
