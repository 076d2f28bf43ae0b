// The detection settings dialog's resources: its template (122) in our template format and the
// Help button's glyph (bitmap 8039, a packed DIB of our own drawing), registered under the
// module's handle with its string table.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/dialog.h"

namespace ResourceId {

inline constexpr unsigned kSettingsDialog = 122;
inline constexpr unsigned kHelpGlyph = 8039;

}  // namespace ResourceId

// The settings dialog's control ids.
namespace SettingsDialogControl {

inline constexpr int kThreshold = 104;
inline constexpr int kPretrigger = 109;
inline constexpr int kTotal = 1005;
inline constexpr int kTolerance = 1006;
inline constexpr int kWholeChannel = 1008;
inline constexpr int kSelection = 1009;
inline constexpr int kMonophasic = 1010;
inline constexpr int kBiphasic = 1011;
inline constexpr int kChannel = 1014;
inline constexpr int kThresholdUnits = 1015;
inline constexpr int kToleranceUnits = 1016;
inline constexpr int kPositive = 1035;
inline constexpr int kNegative = 1036;
inline constexpr int kHelp = 9;

}  // namespace SettingsDialogControl

// SettingsDialogTemplate(): "Neuvane Settings", 251 x 265 dialog units, centred.
platform::DialogTemplate SettingsDialogTemplate();

// HelpGlyphBitmap(): the Help button's glyph, 16 x 16 at 24 bits; its top-left pixel is the
// colour drawn transparent.
std::vector<uint8_t> HelpGlyphBitmap();

// RegisterSettingsDialogResources(): both, under the module's handle (the template in the
// module's language, the glyph language-neutral).
void RegisterSettingsDialogResources(HMODULE module);
