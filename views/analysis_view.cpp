#include "views/analysis_view.h"

#include <algorithm>

namespace Neuvane {

void AnalysisView::GoToPage(int32_t page) {
  if (pageCount_ <= 0) return;
  currentPage_ = std::clamp(page, 0, pageCount_ - 1);
}

void DiscriminatorViewEx::UpdateUnitButtons() {}

}  // namespace Neuvane
