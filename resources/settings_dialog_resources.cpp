/*
 * Builds the settings dialog's template and the help button's picture in memory and registers both
 * under the module's handle. The picture starts as rows of characters, which HelpGlyphBitmap()
 * turns into a 24-bit bitmap through the two little-endian append helpers. The dialog goes under
 * the language of the module's strings, while the picture, which has no text to translate, is
 * language-neutral.
 */
#include "resources/settings_dialog_resources.h"

#include "platform/win32/controls.h"
#include "resources/module_strings.h"

namespace {

using namespace SettingsDialogControl;

// The glyph: a blue disc with a white question mark on the transparent colour.
constexpr const char* kGlyphRows[16] = {
    "......oooo......",  //
    "....oooooooo....",  //
    "...oooooooooo...",  //
    "..oooo####oooo..",  //
    ".oooo##oo##oooo.",  //
    ".ooooooooo##ooo.",  //
    "oooooooooo##oooo",  //
    "ooooooooo##ooooo",  //
    "oooooooo##oooooo",  //
    "ooooooo##ooooooo",  //
    ".oooooo##oooooo.",  //
    ".oooooooooooooo.",  //
    "..ooooo##ooooo..",  //
    "...oooo##oooo...",  //
    "....oooooooo....",  //
    "......oooo......",  //
};
// Colours are written as 0xRRGGBB. The bitmap has no alpha channel, so this magenta becomes
// see-through only where the drawing code masks it out; it must differ from the two colours below.
constexpr uint32_t kTransparent = 0xFF00FF;
constexpr uint32_t kDisc = 0x2060C0;
constexpr uint32_t kMark = 0xFFFFFF;

// Writes the low byte first, as the bitmap format requires, whatever the byte order of the
// machine: 40 becomes 28 00 00 00 in hexadecimal.
void Append32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The first cast keeps only the low 8 bits: 24 becomes 18 00 in hexadecimal.
void Append16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

platform::DialogTemplate SettingsDialogTemplate() {
  constexpr DWORD kGroup = BS_GROUPBOX;
  constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
  constexpr DWORD kFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
  constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
  platform::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
  t.rect = {0, 0, 251, 265};
  t.title = u"Neuvane Settings";
  t.pointSize = 8;
  t.faceName = u"MS Shell Dlg";
  // The three pairs of radio buttons work separately because each starts with kFirstRadio and the
  // next input control after it carries WS_GROUP: the threshold edit, the pretrigger edit and OK.
  // Without those, the arrow keys would run on from a pair into the controls below. The two units
  // texts have their own ids so that dialog code can change them.
  t.items = {
      {IDC_STATIC, u"Button", u"Data source", kGroup, 0, {7, 3, 237, 40}},
      {kChannel, u"ComboBox", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0,
       {21, 19, 114, 30}},
      {kWholeChannel, u"Button", u"Whole channel", kFirstRadio, 0, {147, 14, 79, 10}},
      {kSelection, u"Button", u"Selection", kRadio, 0, {147, 28, 79, 10}},
      {IDC_STATIC, u"Button", u"Extracted waveforms", kGroup, 0, {7, 47, 237, 97}},
      {IDC_STATIC, u"Static", u"Detection threshold:", SS_LEFT, 0, {39, 64, 77, 8}},
      {kThreshold, u"Edit", u"", kEdit | WS_GROUP, 0, {120, 62, 40, 14}},
      {kThresholdUnits, u"Static", u"units", SS_LEFT, 0, {163, 64, 72, 8}},
      {IDC_STATIC, u"Static", u"Spike polarity:", SS_LEFT, 0, {51, 82, 65, 8}},
      {kPositive, u"Button", u"Positive", kFirstRadio, 0, {122, 82, 41, 10}},
      {kNegative, u"Button", u"Negative", kRadio, 0, {165, 82, 45, 10}},
      {IDC_STATIC, u"Static", u"Pretrigger interval:", SS_LEFT, 0, {47, 104, 69, 8}},
      {kPretrigger, u"Edit", u"", kEdit | WS_GROUP, 0, {120, 102, 40, 14}},
      {IDC_STATIC, u"Static", u"ms", SS_LEFT, 0, {164, 104, 10, 8}},
      {IDC_STATIC, u"Static", u"Total trigger interval:", SS_LEFT, 0, {38, 122, 78, 8}},
      {kTotal, u"Edit", u"", kEdit, 0, {120, 120, 40, 14}},
      {IDC_STATIC, u"Static", u"ms", SS_LEFT, 0, {164, 122, 10, 8}},
      {IDC_STATIC, u"Button", u"Template matching options", kGroup, 0, {7, 148, 237, 42}},
      {IDC_STATIC, u"Static", u"Default fit tolerance:", SS_LEFT, 0, {20, 167, 96, 8}},
      {kTolerance, u"Edit", u"", kEdit, 0, {120, 165, 40, 14}},
      {kToleranceUnits, u"Static", u"units", SS_LEFT, 0, {163, 167, 66, 8}},
      {IDC_STATIC, u"Button", u"Spike height and width measurement options", kGroup, 0,
       {7, 197, 237, 40}},
      {kMonophasic, u"Button", u"Monophasic", kFirstRadio, 0, {39, 214, 53, 10}},
      {kBiphasic, u"Button", u"Biphasic", kRadio, 0, {144, 214, 41, 10}},
      {IDOK, u"Button", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, {137, 244, 50, 14}},
      {IDCANCEL, u"Button", u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, {195, 244, 50, 14}},
      {kHelp, u"Button", u"", BS_PUSHBUTTON | WS_TABSTOP, 0, {6, 244, 20, 14}},
  };
  return t;
}

// Returns a packed bitmap as a bitmap resource stores it, with no file header in front: 40 bytes
// of header and 16 * 16 * 3 = 768 of pixels, 808 in all.
std::vector<uint8_t> HelpGlyphBitmap() {
  constexpr int kSide = 16;
  std::vector<uint8_t> dib;
  // BITMAPINFOHEADER: size, width, height (positive: rows bottom-up), planes, bits per pixel,
  // no compression, then sizes and colour counts the reader does not need.
  Append32(dib, 40);
  Append32(dib, kSide);
  Append32(dib, kSide);
  Append16(dib, 1);
  Append16(dib, 24);
  // Six fields of 4 bytes complete the header: 12 + 4 + 24 = 40, the size announced in its first
  // field.
  for (int i = 0; i < 6; ++i) Append32(dib, 0);
  // The positive height makes the first stored row the bottom one, so the drawing is read from its
  // last row up; otherwise the question mark would appear upside down.
  for (int row = kSide - 1; row >= 0; --row) {
    // 16 pixels of 3 bytes: rows need no padding to 4 bytes.
    for (int column = 0; column < kSide; ++column) {
      const char c = kGlyphRows[row][column];
      // Any character other than 'o' and '#' counts as transparent, so a mistyped one leaves a
      // hole in the disc.
      const uint32_t rgb = c == 'o' ? kDisc : c == '#' ? kMark : kTransparent;
      // The format stores blue first, so the disc's 0x2060C0 is written as C0 60 20.
      dib.push_back(static_cast<uint8_t>(rgb));        // blue
      dib.push_back(static_cast<uint8_t>(rgb >> 8));   // green
      dib.push_back(static_cast<uint8_t>(rgb >> 16));  // red
    }
  }
  return dib;
}

void RegisterSettingsDialogResources(HMODULE module) {
  platform::RegisterDialogTemplate(module, MAKEINTRESOURCEW(ResourceId::kSettingsDialog),
                                   kModuleStringsLanguage, SettingsDialogTemplate());
  // The number 2 in the call below is the value of RT_BITMAP.
  const std::vector<uint8_t> glyph = HelpGlyphBitmap();
  // The type by number: this runs before the library's other statics (RT_BITMAP among them)
  // are made.
  platform::RegisterResource(module, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(ResourceId::kHelpGlyph),
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), glyph);
}
