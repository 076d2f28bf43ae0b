/*
 * Shows a popup menu through a script that answers in place of the user, and checks command
 * numbers, item states and the messages sent to receivers. Before display, a receiver is asked
 * about each of its items and can alter the item's state; when its item is chosen it is told so.
 * Commands run from 100 by position in the list, with separators and hidden items counted.
 */
#include "graph/graph_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/graph_messages.h"
#include "platform/owl/window.h"
#include "platform/win32/menu.h"
#include "platform/win32/ui_script.h"

namespace {

using Lines = std::vector<std::string>;

// Decides visibility, greying and check marks as the test sets them, and logs what it is told.
class ItemReceiver : public MessSys::MessageReceiver {
 public:
  // Sorts messages by their dynamic type; true means handled, and a message of another type is
  // left unhandled.
  bool OnMessage(const MessSys::Message* message) override {
    if (const auto* pre = dynamic_cast<const MGraph1::PreDisplayMenuMessage*>(message)) {
      log.push_back("pre " + std::to_string(pre->itemId));
      if (pre->itemId == hiddenId) pre->state->visible = false;
      if (pre->itemId == checkedId) pre->state->checkMark = true;
      return true;
    }
    if (const auto* chosen = dynamic_cast<const MGraph1::OnMenuItemMessage*>(message)) {
      log.push_back("chosen " + std::to_string(chosen->itemId));
      return true;
    }
    return false;
  }
  // No item id in these tests is -1, so a fresh receiver hides and checks nothing.
  int hiddenId = -1;
  int checkedId = -1;
  Lines log;
};

// The popup as the script saw it: "command text [grey] [check]" or "-".
Lines Shown(const platform::PopupMenuRequest& request) {
  Lines out;
  for (const platform::PopupMenuItem& item : request.items) {
    if (item.separator) {
      out.push_back("-");
      continue;
    }
    out.push_back(std::to_string(item.id) + " " + std::string(item.text.begin(), item.text.end()) +
                  (item.grayed ? " grey" : "") + (item.checked ? " check" : ""));
  }
  return out;
}

struct Scripted {
  // The lambda captures this, so the object must stay where it was built while its script is in
  // force.
  explicit Scripted(UINT choice)
      : script(platform::UiScript{{},
                                  [this, choice](const platform::PopupMenuRequest& request) {
                                    shown = Shown(request);
                                    flags = request.flags;
                                    return platform::PopupMenuAnswer{choice, {}, false};
                                  },
                                  {},
                                  {}}) {}
  Lines shown;
  UINT flags = 0;
  // Declared last, so that shown and flags exist before the script is installed and are destroyed
  // after it.
  platform::ScopedUiScript script;
};

// A window for the popup to belong to.
struct Owner {
  Owner() {
    window.Attr.Style = WS_POPUP;
    EXPECT_TRUE(window.Create());
  }
  ~Owner() { window.Destroy(); }
  TWindow window{nullptr};
};

TEST(GraphMenu, CommandsCountEveryItemAndReceiversDecideWhatIsShown) {
  Owner owner;
  ItemReceiver a, b;
  MGraph1::GraphMenu menu;
  menu.AddItem(7, u"A", &a, true);
  menu.AddSeparator();
  menu.AddItem(8, u"B", &b, true);
  menu.AddItem(9, u"Hidden", &a, true);
  menu.AddItem(10, u"C", nullptr, false);
  menu.AddItem(11, u"D", nullptr, true);
  a.hiddenId = 9;
  b.checkedId = 8;
  {
    // By position, 100 is A, 101 the separator, 102 B, 103 the hidden item, 104 C and 105 D.
    Scripted s(102);
    EXPECT_TRUE(menu.Show(owner.window.GetHandle(), 10, 20));
    EXPECT_EQ(s.shown, (Lines{"100 A", "-", "102 B check", "104 C grey", "105 D"}))
        << "the hidden item keeps its number";
    EXPECT_EQ(s.flags & (TPM_RETURNCMD | TPM_NONOTIFY), TPM_RETURNCMD | TPM_NONOTIFY);
  }
  // Receiver a is asked about both its items, even the one it hides, but hears nothing of a choice
  // made for b.
  EXPECT_EQ(a.log, (Lines{"pre 7", "pre 9"}));
  EXPECT_EQ(b.log, (Lines{"pre 8", "chosen 8"}));
  struct Case {
    UINT choice;
    bool chosen;
  };
  // An item without a receiver is chosen silently; a grey item or none is no choice.
  for (const Case& c : {Case{105, true}, Case{104, false}, Case{0, false}, Case{103, false}}) {
    Scripted s(c.choice);
    EXPECT_EQ(menu.Show(owner.window.GetHandle(), 0, 0), c.chosen) << c.choice;
  }
  // The last entry is a display message, so the final choice, 103, sent b nothing.
  EXPECT_EQ(b.log.back(), "pre 8");
  // Separators are items too, with every flag clear.
  EXPECT_EQ(menu.items[1].id, 0);
  EXPECT_FALSE(menu.items[1].state.visible);
  EXPECT_FALSE(menu.items[1].state.enabled);
}

}  // namespace
