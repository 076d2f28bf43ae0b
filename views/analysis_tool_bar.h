// The histogram views' bottom tool bar: bin size down and up around the bin-width menu, the
// statistics button and a status text, then paging, previous page, the page menu and next
// page. The gadgets send their commands to the view; the view answers their enabling.
//
//   AnalysisToolBar* bar = new AnalysisToolBar(view, module);   // a child of the view
//   bar->PageMenu().SetText(u"Page 1 of 3");
#pragma once

#include <functional>

#include "foundation/controls/menu_gadget.h"
#include "platform/owl/gadget.h"

namespace Neuvane {

// The commands of the tool bar and of its two menus.
namespace AnalysisCommand {
inline constexpr int kStatisticsOptions = 115;
inline constexpr int kSetBinSize = 222;
inline constexpr int kDecreaseBinSize = 1012;
inline constexpr int kIncreaseBinSize = 1013;
inline constexpr int kPagingOptions = 1014;
inline constexpr int kPreviousPage = 1016;
inline constexpr int kNextPage = 1017;
// The bin-width menu's first item, which shows the width in force.
inline constexpr int kBinWidthItem = 1020;
// Page k (1-based) of the page menu is FirstPage + k - 1.
inline constexpr int kFirstPage = 10000;
}  // namespace AnalysisCommand

// The menus the two menu gadgets are made from.
namespace AnalysisMenu {
inline constexpr int kBinWidth = 107;
inline constexpr int kPages = 108;
}  // namespace AnalysisMenu

// PageMenuGadget: the page menu, which asks its view to bring the menu up to date before it
// drops down (the view rebuilds it only when it is looked at).
class PageMenuGadget final : public SizeableMenuGadget {
 public:
  PageMenuGadget(const TMenu& menu, TWindow* owner, std::function<void()> beforeDrop)
      : SizeableMenuGadget(menu, owner), beforeDrop_(std::move(beforeDrop)) {}
  void LButtonDown(uint modKeys, const TPoint& point) override;

 private:
  std::function<void()> beforeDrop_;
};

class AnalysisToolBar final : public TGadgetWindow {
 public:
  // The bar and its gadgets, left to right; menus 107 and 108 come from module (an empty menu
  // where the module has none). beforePageMenu runs before the page menu drops down.
  AnalysisToolBar(TWindow* view, TModule* module, std::function<void()> beforePageMenu);

  TButtonGadget& DecreaseBinSize() const { return *decrease_; }
  SizeableMenuGadget& BinWidthMenu() const { return *binWidth_; }
  TButtonGadget& IncreaseBinSize() const { return *increase_; }
  TButtonGadget& Statistics() const { return *statistics_; }
  TTextGadget& StatusText() const { return *status_; }
  TButtonGadget& Paging() const { return *paging_; }
  TButtonGadget& PreviousPage() const { return *previous_; }
  PageMenuGadget& PageMenu() const { return *pages_; }
  TButtonGadget& NextPage() const { return *next_; }

  // The bar's height in the view.
  static constexpr int kHeight = 30;

 private:
  // Owned by the gadget window.
  TButtonGadget* decrease_;
  SizeableMenuGadget* binWidth_;
  TButtonGadget* increase_;
  TButtonGadget* statistics_;
  TTextGadget* status_;
  TButtonGadget* paging_;
  TButtonGadget* previous_;
  PageMenuGadget* pages_;
  TButtonGadget* next_;
};

}  // namespace Neuvane
