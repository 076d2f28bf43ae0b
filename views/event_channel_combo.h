// The event-channel combo of the Cross-correlation's and the PSTH's paging dialogs: the
// recording's event channels by name, with the dialog's current choice selected, and the name
// the selected item stands for.
#pragma once

#include <vector>

#include "analysis/channel_queries.h"
#include "foundation/qmk_string.h"
#include "platform/owl/controls.h"

namespace Neuvane {

// FillEventChannelCombo(): every channel name (channels may be null) in the map's order into
// combo and names, current (may be null) selected, else the first item; without channels one
// disabled item "No event channels available" that stands for an empty name. Answers whether
// there were channels.
bool FillEventChannelCombo(TComboBox& combo, const EventChannelMap* channels,
                           const QMK::String* current, std::vector<QMK::String>& names);

// SelectedChannelName(): the name of the combo's selected item; empty without a selection.
QMK::String SelectedChannelName(const TComboBox& combo, const std::vector<QMK::String>& names);

}  // namespace Neuvane
