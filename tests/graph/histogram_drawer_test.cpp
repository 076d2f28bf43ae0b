/*
 * Tests the histogram drawer alone and then in a window with its style menu. The bin size doubles
 * as the narrowest domain span: setting it widens a domain or bounds that are too narrow, and
 * passes the size to the bin plotters already added. For the menu the drawer adds items with
 * itself as receiver, is asked for their states before display, and gets the choice back as a
 * message that restyles the bin plotter. A script answers the popup in place of the user.
 */
#include "graph/histogram_drawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "graph/bin_plotter.h"
#include "graph/graph_menu.h"
#include "graph/graph_messages.h"
#include "graph/scatter_plotter.h"
#include "platform/com/library.h"
#include "platform/owl/window.h"
#include "platform/win32/menu.h"
#include "platform/win32/ui_script.h"
#include "resources/module_strings.h"
#include "tests/graph/logging_axis.h"

namespace {

using Lines = std::vector<std::string>;
using MGraph1::HistogramDrawer;
using Pair = std::pair<double, double>;

// Puts both output values into one pair, lower end first, so a single comparison covers them.
Pair Domain(const HistogramDrawer& d) {
  Pair p;
  d.GetDomain(p.first, p.second);
  return p;
}
Pair Bounds(const HistogramDrawer& d) {
  Pair p;
  d.GetDomainBounds(p.first, p.second);
  return p;
}

// The module's string table under this program's handle, where the drawer looks for its texts.
void RegisterStrings() {
  // The initialiser of a static local runs once, so the strings are registered a single time
  // however many tests call this.
  static const bool registered = [] {
    RegisterModuleStrings(
        platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&RegisterStrings)));
    return true;
  }();
  (void)registered;
}

TEST(HistogramDrawer, BinSizeAndTheNarrowestInterval) {
  HistogramDrawer drawer;
  // SetMinDomainSpan (5.5) on the defaults: the bounds [−1, 1] are too narrow, and 0 + 5.5
  // passes the old upper bound.
  EXPECT_EQ(drawer.GetMinDomainSpan(), 5.5);
  // The lower end stays and the upper one moves: -1 + 5.5 = 4.5.
  EXPECT_EQ(Bounds(drawer), Pair(-1, 4.5));
  EXPECT_EQ(Domain(drawer), Pair(-1, 4.5));

  MGraph1::BinPlotter bins, moreBins;
  MGraph1::XYCPlotter points;
  EXPECT_TRUE(drawer.AddPlotter(&bins, false));
  EXPECT_EQ(bins.GetBinSize(), 5.5) << "a bin plotter joins with the drawer's bin size";
  // This plotter stands between the two bin plotters, so a new bin size has to get past it to
  // reach moreBins.
  drawer.AddPlotter(&points, false);
  drawer.AddPlotter(&moreBins, false);

  // The bounds are as wide as the size set next, while the domain, 1 wide, is too narrow for it.
  drawer.SetDomainBounds(-1, 1);
  drawer.SetDomain(0, 1);
  drawer.SetBinSize(2.0);
  EXPECT_EQ(Bounds(drawer), Pair(-1, 1)) << "exactly 2 wide";
  EXPECT_EQ(Domain(drawer), Pair(-1, 1)) << "0 + 2 passes the upper bound 1";
  EXPECT_EQ(bins.GetBinSize(), 2.0);
  EXPECT_EQ(moreBins.GetBinSize(), 2.0);

  // Sizes that are not positive numbers change nothing (the width comes from a host message).
  for (double size : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity()}) {
    drawer.SetBinSize(size);
    EXPECT_EQ(drawer.GetMinDomainSpan(), 2.0) << size;
    EXPECT_EQ(bins.GetBinSize(), 2.0) << size;
    EXPECT_EQ(Domain(drawer), Pair(-1, 1)) << size;
  }
  // A span the drawer cannot use as a bin size is not handed to a joining bin plotter.
  drawer.SetMinDomainSpan(0);
  MGraph1::BinPlotter late;
  EXPECT_TRUE(drawer.AddPlotter(&late, false));
  // The plotter keeps the size it was built with.
  EXPECT_EQ(late.GetBinSize(), 0.1);
}

TEST(HistogramDrawer, TheFirstShowMakesTheYAxisTickWholeNumbers) {
  graph_test::Log log;
  ComPtr<graph_test::LoggingAxis> x = graph_test::LoggingAxis::Make("x", log);
  ComPtr<graph_test::LoggingAxis> y = graph_test::LoggingAxis::Make("y", log);
  HistogramDrawer drawer;
  drawer.SetAxes(x.Get(), y.Get(), false, false);
  // Drops what SetAxes wrote, so only the calls of the first show are compared.
  log.clear();
  drawer.OnFirstShow();
  // LoggingAxis answers 0 to GetFlags1, and the drawer then sets 2.
  EXPECT_EQ(log, (graph_test::Log{"y.GetFlags1", "y.SetFlags1(2)"}));
}

struct Scripted {
  // Picks an item by its label; if none matches, the command stays 0, which is no choice. The
  // label is captured by copy because the popup appears after the constructor's argument may be
  // gone.
  explicit Scripted(const std::u16string& choose)
      : script(platform::UiScript{
            {},
            [this, choose](const platform::PopupMenuRequest& request) {
              UINT command = 0;
              for (const platform::PopupMenuItem& item : request.items) {
                shown.push_back(std::string(item.text.begin(), item.text.end()) +
                                (item.checked ? " check" : "") + (item.grayed ? " grey" : ""));
                if (item.text == choose) command = item.id;
              }
              return platform::PopupMenuAnswer{command, {}, false};
            },
            {},
            {}}) {}
  Lines shown;
  platform::ScopedUiScript script;
};

// A histogram window in miniature: a drawer shown by a window of its own.
struct HistogramInWindow {
  // The drawer gets a pointer to window, which is declared before it and so is built first and
  // destroyed last.
  HistogramInWindow() : drawer(&window) {
    RegisterStrings();
    window.Attr.Style = WS_POPUP | WS_VISIBLE;
    window.Attr.W = 200;
    window.Attr.H = 150;
    EXPECT_TRUE(window.Create());
    // Empties the update region after creation, so that a later Invalid() reports only what
    // happened since.
    ValidateRect(window.GetHandle(), nullptr);
  }
  ~HistogramInWindow() { window.Destroy(); }
  // With FALSE the call only asks and erases nothing; it returns zero when the update region is
  // empty.
  bool Invalid() {
    RECT r{};
    return GetUpdateRect(window.GetHandle(), &r, FALSE) != FALSE;
  }
  TWindow window{nullptr};
  HistogramDrawer drawer;
  MGraph1::BinPlotter bins;
  MGraph1::GraphMenu menu;
};

TEST(HistogramDrawer, TheStyleMenu) {
  HistogramInWindow h;
  h.drawer.AddStyleMenuItems(h.menu);
  EXPECT_TRUE(h.menu.items.empty()) << "no bin plotter yet";
  h.drawer.AddPlotter(&h.bins, false);
  h.bins.SetStyle(MGraph1::Step);
  h.drawer.AddStyleMenuItems(h.menu);
  ASSERT_EQ(h.menu.items.size(), 6u);
  std::vector<int> ids;
  for (const MGraph1::GraphMenuItem& item : h.menu.items) {
    ids.push_back(item.id);
    EXPECT_EQ(item.receiver, &h.drawer);
  }
  EXPECT_EQ(ids, (std::vector<int>{5, 4, 1, 2, 6, 3}));
  // Two foreign items: the drawer disables and unchecks them.
  h.menu.AddItem(7, u"Seven", &h.drawer, true);
  h.menu.AddItem(0x55, u"Other", &h.drawer, true);
  // Set beforehand, so that its absence from the popup's text shows the drawer clearing it.
  h.menu.items.back().state.checkMark = true;

  Scripted s(u"Filled Bar");
  EXPECT_TRUE(h.menu.Show(h.window.GetHandle(), 5, 5));
  EXPECT_EQ(s.shown, (Lines{"Dot", "Line", "Bar", "Filled Bar", "Function", "Step check",
                            "Seven grey", "Other grey"}));
  EXPECT_EQ(h.bins.GetStyle(), MGraph1::FilledBar);
  EXPECT_TRUE(h.bins.IsDirty());
  EXPECT_TRUE(h.Invalid()) << "repainted in the new style";
}

TEST(HistogramDrawer, MenuMessagesWithoutABinPlotterAreNotHandled) {
  HistogramDrawer drawer;
  MGraph1::GraphMenuItemState state;
  // 3 is the Step item, as the style after the choice confirms.
  const MGraph1::PreDisplayMenuMessage pre(3, &state);
  const MGraph1::OnMenuItemMessage chosen(3);
  EXPECT_FALSE(drawer.OnMessage(&pre));
  EXPECT_FALSE(drawer.OnMessage(&chosen));
  MGraph1::BinPlotter bins;
  drawer.AddPlotter(&bins, false);
  EXPECT_TRUE(drawer.OnMessage(&pre));
  EXPECT_FALSE(state.checkMark) << "Bar is the style";
  EXPECT_TRUE(state.enabled);
  EXPECT_TRUE(drawer.OnMessage(&chosen));
  EXPECT_EQ(bins.GetStyle(), MGraph1::Step);
  // A message of another kind is refused even while a bin plotter is present.
  const MGraph1::MouseLeaveMsg other(0);
  EXPECT_FALSE(drawer.OnMessage(&other));
}

}  // namespace
