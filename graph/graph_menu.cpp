/*
 * Builds a Win32 popup from the item list at every Show, asks the receivers for their items' state
 * on the way, and tells the chosen item's receiver afterwards. Popup commands come from list
 * positions, so the list must keep its order while the menu is open.
 */
#include "graph/graph_menu.h"

#include "graph/graph_messages.h"
#include "platform/win32/menu.h"

namespace MGraph1 {
namespace {

// The command of the first item; the others follow by their index.
constexpr int kFirstCommand = 100;

}  // namespace

void GraphMenu::AddItem(int id, const std::u16string& text, MessSys::MessageReceiver* receiver,
                        bool enabled) {
  items.push_back(GraphMenuItem{id, receiver, GraphMenuItemState{true, enabled, false}, text});
}

void GraphMenu::AddSeparator() {
  items.push_back(GraphMenuItem{0, nullptr, GraphMenuItemState{false, false, false}, {}});
}

bool GraphMenu::Show(HWND owner, int x, int y) {
  HMENU popup = CreatePopupMenu();
  if (!popup) return false;
  for (size_t i = 0; i < items.size(); ++i) {
    GraphMenuItem& item = items[i];
    if (item.id == 0) {
      AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    // The receiver writes into the stored item, so a flag it changed keeps that value at the next
    // Show until it is changed again.
    if (item.receiver) {
      const PreDisplayMenuMessage message(item.id, &item.state);
      item.receiver->OnMessage(&message);
    }
    if (!item.state.visible) continue;
    const UINT flags = MF_STRING | (item.state.enabled ? 0u : MF_GRAYED) |
                       (item.state.checkMark ? MF_CHECKED : 0u);
    // The index counts separators and hidden items too: with a separator at index 1, the item at
    // index 2 gets command 102.
    AppendMenuW(popup, flags, kFirstCommand + i, item.text.c_str());
  }
  const int command = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, owner, nullptr);
  DestroyMenu(popup);
  // A command names an item of this menu; anything else chose nothing.
  const int index = command - kFirstCommand;
  // A dismissed menu returns 0, which gives index -100.
  if (command < 1 || index < 0 || index >= static_cast<int>(items.size())) return false;
  const GraphMenuItem& chosen = items[static_cast<size_t>(index)];
  if (chosen.receiver) {
    const OnMenuItemMessage message(chosen.id);
    chosen.receiver->OnMessage(&message);
  }
  return true;
}

}  // namespace MGraph1
