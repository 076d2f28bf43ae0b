// GraphMenu: the context menu of a graph window. Each item names a receiver that decides, just
// before the menu opens, whether the item is shown, enabled and checked (PreDisplayMenuMessage)
// and that carries out the command when the item is chosen (OnMenuItemMessage).
//
//   window.menu.AddItem(kCopy, u"Copy", &pane, true);
//   window.menu.AddSeparator();
//   histogramDrawer.AddStyleMenuItems(window.menu);
//   window.menu.Show(window.GetHandle(), screen.x, screen.y);
#pragma once

#include <string>
#include <vector>

#include "graph/message_system.h"
#include "platform/win32/window.h"

namespace MGraph1 {

struct GraphMenuItemState {
  bool visible = true;  // false: left out of the popup
  bool enabled = true;  // false: greyed
  bool checkMark = false;
};

struct GraphMenuItem {
  int id = 0;                                    // 0: a separator
  MessSys::MessageReceiver* receiver = nullptr;  // not owned
  GraphMenuItemState state;
  std::u16string text;
};

class GraphMenu {
 public:
  virtual ~GraphMenu() = default;

  // AddItem(): a visible item without a check mark.
  void AddItem(int id, const std::u16string& text, MessSys::MessageReceiver* receiver,
               bool enabled);
  void AddSeparator();
  // Show(): the popup at screen (x, y) for owner, its items as their receivers say, command
  // 100 + the item's index among all items. Whether an item was chosen (its receiver has been
  // told).
  bool Show(HWND owner, int x, int y);

  std::vector<GraphMenuItem> items;
};

}  // namespace MGraph1
