// A stand-in view for the panes' own tests: it holds its panes and pages them as the analysis
// view does (a new page to every pane, then OnNewPage; block-end offsets, then Flush), with
// no window and no document.
#pragma once

#include <vector>

#include "views/analysis_view.h"
#include "views/histogram_pane.h"

namespace Neuvane::testing {

// Gives a pane's time offset to the harness, which stands in for the view's paging.
template <class P>
class Paged : public P {
 public:
  Paged(AnalysisView* view, int unitKey)
      : P(view, nullptr, unitKey, UnitDisplayInfo::ForUnit(unitKey)) {}
  void AddOffset(double t) { this->timeOffset_ += t; }
  // SetWidth(): the bin width as the view's SetBinWidth gives it.
  void SetWidth(double w) {
    this->SetBinWidth(w);
    this->GraphWindow()->SetBinSize(w);
  }
};

class PaneHarness : public AnalysisView {
 public:
  PaneHarness() = default;

  // Add(): a pane of unitKey, a child of the harness (deleted with it).
  template <class P>
  Paged<P>* Add(int unitKey) {
    auto* pane = new Paged<P>(this, unitKey);
    panes_.push_back(pane);
    return pane;
  }
  void NewPage(double t) {
    for (HistogramPane* pane : panes_) pane->StartPage(t);
    for (HistogramPane* pane : panes_) pane->OnNewPage(pane->PageCount());
  }
  template <class P>
  void BlockEnd(Paged<P>* pane, double t) {
    pane->AddOffset(t);
    pane->Flush();
  }
  void Spike(int unitKey, double t) {
    for (HistogramPane* pane : panes_) pane->AddSpike(unitKey, t);
  }
  void Clear() {
    for (HistogramPane* pane : panes_) pane->ClearPages();
  }
};

}  // namespace Neuvane::testing
