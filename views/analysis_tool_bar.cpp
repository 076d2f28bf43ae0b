#include "views/analysis_tool_bar.h"

#include "platform/win32/system_metrics.h"

namespace Neuvane {

void PageMenuGadget::LButtonDown(uint modKeys, const TPoint& point) {
  if (beforeDrop_) beforeDrop_();
  SizeableMenuGadget::LButtonDown(modKeys, point);
}

namespace {

// The menu resource, or an empty menu when the module has none (a view made without one).
TMenu MenuOf(TModule* module, int id) {
  TMenu loaded(module ? module->GetHandle() : nullptr, id);
  if (loaded.IsOK()) return TMenu(loaded);
  return TMenu();
}

}  // namespace

AnalysisToolBar::AnalysisToolBar(TWindow* view, TModule* module,
                                 std::function<void()> beforePageMenu)
    : TGadgetWindow(view, Horizontal, new TGadgetWindowFont(8), module) {
  SetMargins(
      TGadget::TMargins{GetSystemMetrics(SM_CXSIZEFRAME) + 2, GetSystemMetrics(SM_CXSIZEFRAME) + 2,
                        GetSystemMetrics(SM_CYFIXEDFRAME), GetSystemMetrics(SM_CYFIXEDFRAME)});
  SetShrinkWrap(false, false);

  using namespace AnalysisCommand;
  // Buttons show the bitmap of their own command's number; disabled until asked.
  decrease_ = new TButtonGadget(kDecreaseBinSize, kDecreaseBinSize);
  binWidth_ = new SizeableMenuGadget(MenuOf(module, AnalysisMenu::kBinWidth), view);
  increase_ = new TButtonGadget(kIncreaseBinSize, kIncreaseBinSize);
  statistics_ = new TButtonGadget(kStatisticsOptions, kStatisticsOptions);
  status_ = new TTextGadget(0, TGadget::Recessed, TTextGadget::Left, 10, u"");
  paging_ = new TButtonGadget(kPagingOptions, kPagingOptions);
  previous_ = new TButtonGadget(kPreviousPage, kPreviousPage);
  pages_ =
      new PageMenuGadget(MenuOf(module, AnalysisMenu::kPages), view, std::move(beforePageMenu));
  next_ = new TButtonGadget(kNextPage, kNextPage);

  // The menus and the text take the row's height, the buttons'; their width is their own.
  binWidth_->SetShrinkWrap(true, false);
  pages_->SetShrinkWrap(true, false);
  status_->SetShrinkWrap(true, false);
  status_->SetWideAsPossible(true);

  Insert(*decrease_);
  Insert(*binWidth_);
  Insert(*increase_);
  Insert(*new TSeparatorGadget);
  Insert(*statistics_);
  Insert(*status_);
  Insert(*paging_);
  Insert(*previous_);
  Insert(*pages_);
  Insert(*next_);
}

}  // namespace Neuvane
