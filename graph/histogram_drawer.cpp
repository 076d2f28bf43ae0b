/*
 * The bin size lives in the base drawer as the minimum domain span. SetBinSize writes it there and
 * hands it to the bin plotters already listed, and AddPlotter reads it back for one that joins
 * later, so the two calls may come in either order. Menu items are registered under their style
 * value, and OnMessage uses that id both to tick the current style and to switch to a chosen one.
 * The menu works on the first bin plotter alone.
 */
#include "graph/histogram_drawer.h"

#include <cmath>

#include "foundation/resource_string.h"
#include "graph/bin_plotter.h"
#include "graph/graph_menu.h"
#include "graph/graph_messages.h"
#include "platform/com/library.h"
#include "resources/module_strings.h"

namespace MGraph1 {
namespace {

constexpr double kDefaultBinSize = 5.5;

struct StyleItem {
  int style;
  unsigned text;
};

// The order of the style menu.
constexpr StyleItem kStyleItems[] = {
    {Dot, StringId::kBinStyleDot},           {Line, StringId::kBinStyleLine},
    {Bar, StringId::kBinStyleBar},           {FilledBar, StringId::kBinStyleFilledBar},
    {Function, StringId::kBinStyleFunction}, {Step, StringId::kBinStyleStep},
};

// The style texts from this module's string table, loaded once per process.
const std::u16string& StyleText(size_t index) {
  // The static local is built on the first call and never changes, so the returned references stay
  // valid. The index is not checked and must be below the size of kStyleItems.
  static const std::vector<std::u16string> texts = [] {
    // An address inside this code finds the module that holds it, so the strings are still found
    // when the code runs in a DLL loaded by another program.
    const HMODULE module =
        platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&StyleText));
    std::vector<std::u16string> loaded;
    for (const StyleItem& item : kStyleItems) {
      QMK::String text;
      LoadResourceString(&text, module, item.text, true);
      loaded.emplace_back(text.View());
    }
    return loaded;
  }();
  return texts[index];
}

}  // namespace

HistogramDrawer::HistogramDrawer() { SetBinSize(kDefaultBinSize); }

HistogramDrawer::HistogramDrawer(TWindow* owner) : Graph2DDrawer(owner) {
  SetBinSize(kDefaultBinSize);
}

HistogramDrawer::~HistogramDrawer() = default;

void HistogramDrawer::OnFirstShow() {
  ComPtr<IAxis> axis = rangeAxis.As<IAxis>();
  int32_t flags = 0;
  // The new bit is added to the flags just read, so the others survive; if reading fails, nothing
  // is written.
  if (axis && SUCCEEDED(axis->GetFlags1(&flags))) axis->SetFlags1(flags | kAxisFlags1WholeNumbers);
}

BinPlotter* HistogramDrawer::FirstBinPlotter() {
  for (const DrawerEntry& entry : plotters)
    if (auto* plotter = dynamic_cast<BinPlotter*>(entry.drawer)) return plotter;
  return nullptr;
}

bool HistogramDrawer::AddPlotter(Plotter* plotter, bool owned) {
  const double span = GetMinDomainSpan();
  if (auto* bins = dynamic_cast<BinPlotter*>(plotter); bins && span > 0.0 && std::isfinite(span))
    bins->SetBinSize(span);
  return Graph2DDrawer::AddPlotter(plotter, owned);
}

void HistogramDrawer::SetBinSize(double size) {
  // Refused before anything changes, so the span and the plotters stay in step.
  if (!(size > 0.0) || !std::isfinite(size)) return;
  SetMinDomainSpan(size);
  for (const DrawerEntry& entry : plotters)
    if (auto* bins = dynamic_cast<BinPlotter*>(entry.drawer)) bins->SetBinSize(size);
}

void HistogramDrawer::AddStyleMenuItems(GraphMenu& menu) {
  if (!FirstBinPlotter()) return;
  for (size_t i = 0; i < std::size(kStyleItems); ++i)
    menu.AddItem(kStyleItems[i].style, StyleText(i), this, true);
}

bool HistogramDrawer::OnMessage(const MessSys::Message* message) {
  if (const auto* pre = dynamic_cast<const PreDisplayMenuMessage*>(message)) {
    BinPlotter* plotter = FirstBinPlotter();
    if (!plotter || !pre->state) return false;
    const bool style = pre->itemId >= Bar && pre->itemId <= Function;
    // An id outside Bar to Function is left unticked and disabled, yet the message still counts as
    // handled.
    pre->state->checkMark = style && plotter->GetStyle() == pre->itemId;
    pre->state->enabled = style;
    return true;
  }
  if (const auto* chosen = dynamic_cast<const OnMenuItemMessage*>(message)) {
    BinPlotter* plotter = FirstBinPlotter();
    if (!plotter) return false;
    plotter->SetStyle(chosen->itemId);
    Invalidate();
    return true;
  }
  return false;
}

}  // namespace MGraph1
