// The channel calculation's dialog template (121, "Neuvane"): the unit in a combo box, the mode
// as two radio buttons, OK, Cancel and the Help button that shows bitmap 8039; registered
// under the module's handle with its string table.
#pragma once

#include "platform/win32/dialog.h"

namespace ChannelCalcDialogId {

inline constexpr unsigned kTemplate = 121;
inline constexpr int kUnitCombo = 1014;
inline constexpr int kSpikesRadio = 1008;
inline constexpr int kFrequencyRadio = 1009;
inline constexpr int kHelp = 9;

}  // namespace ChannelCalcDialogId

// ChannelCalcDialogTemplate(): 196 x 100 dialog units, centred.
platform::DialogTemplate ChannelCalcDialogTemplate();

// RegisterChannelCalcDialog(): the template under the module's handle, in its language.
void RegisterChannelCalcDialog(HMODULE module);
