/*
 * Fills a combo box and a parallel vector of names, so that a selected index turns back into a
 * channel name without reading the item's text.
 */
#include "views/event_channel_combo.h"

namespace Neuvane {

namespace {

constexpr char16_t kNoEventChannels[] = u"No event channels available";

}  // namespace

bool FillEventChannelCombo(TComboBox& combo, const EventChannelMap* channels,
                           const QMK::String* current, std::vector<QMK::String>& names) {
  combo.ClearList();
  names.clear();
  int selected = -1;
  if (channels) {
    for (const auto& [name, channel] : *channels) {
      const int index = combo.AddString(name.CStr());
      names.push_back(name);
      if (current && name.View() == current->View()) selected = index;
    }
  }
  const bool hasChannels = !names.empty();
  if (!hasChannels) {
    combo.EnableWindow(false);
    combo.AddString(kNoEventChannels);
    // The placeholder gets an empty name, so names has one entry for the combo's one item and
    // index 0, selected below, stays a valid place.
    names.emplace_back();
  }
  combo.SetSelIndex(selected >= 0 ? selected : 0);
  return hasChannels;
}

QMK::String SelectedChannelName(const TComboBox& combo, const std::vector<QMK::String>& names) {
  const int index = combo.GetSelIndex();
  if (index < 0 || static_cast<size_t>(index) >= names.size()) return QMK::String();
  return names[static_cast<size_t>(index)];
}

}  // namespace Neuvane
