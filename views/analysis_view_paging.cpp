// AnalysisView: the analysis events turned into pages, the page menu, and the panes the
// document adds, removes, clears and refreshes; the online sampling operations.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "analysis/spike_data.h"
#include "graph/bin_plotter.h"
#include "sdk/online_data_sink.h"
#include "views/analysis_view.h"
#include "views/histogram_pane.h"
#include "views/unit_display_info.h"

namespace Neuvane {

namespace {

constexpr char16_t kNoPages[] = u"No Pages";
constexpr char16_t kWaitingForStimulus[] = u"Waiting for stimulus...";

// The 24-byte buffer holds the longest case, a minus sign, 19 digits and the terminator, so n is
// always the full length. Digits and the sign are ASCII, which lets each char widen directly to
// UTF-16.
void AppendDecimal(std::u16string& text, int64_t value) {
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  for (int i = 0; i < n; ++i) text.push_back(static_cast<char16_t>(digits[i]));
}

// The statistic lines a pane shows for the flags: Y statistics, X statistics.
int StatisticLines(HistogramStatsFlags flags) {
  // Each group adds one line however many of its flags are set: kStatMinY with kStatMaxY gives 1,
  // and adding kStatMeanX gives 2.
  return ((flags & (kStatMinY | kStatMaxY | kStatMeanY | kStatSdY)) ? 1 : 0) +
         ((flags & (kStatMeanX | kStatSdX | kStatSemX)) ? 1 : 0);
}

}  // namespace

// The page is counted from zero and shown from one, so PageText(0) with three pages reads "Page 1
// of 3". Widening before the addition keeps the largest int32_t from overflowing.
std::u16string AnalysisView::PageText(int32_t page) const {
  std::u16string text = u"Page ";
  AppendDecimal(text, int64_t{page} + 1);
  text += u" of ";
  AppendDecimal(text, pageCount_);
  return text;
}

// ---- the paging state machine ----

void AnalysisView::OnAnalysisEvent(const AnalysisEvent& event) {
  // The paging rules compare the event with pageStartBlock_ and pageStartTime_, the start of the
  // current page. StartNewPage moves both; where no page may be added, the cases move them by
  // hand.
  const int32_t kind = event.kind;
  const int32_t block = event.block;
  const double t = event.time;
  const int32_t mode = paging_.mode;

  // The first block start opens page one. Without panes pageCount_ stays 0, so every later block
  // start also lands here and just moves the page start.
  if (kind == kAnalysisBlockStart && mode != kPagingByStimulus && pageCount_ == 0) {
    StartNewPage(block, t);
    return;
  }
  // A page is added only while the view keeps fewer than kMaxPages; past that the page start
  // still moves on, so that every rule below ends, and the events count into the last page.
  const auto pageRoom = [this] {
    return panes_.empty() ? kMaxPages : kMaxPages - panes_.front()->PageCount();
  };
  switch (mode) {
    case kNoPaging:
      if (kind == kAnalysisBlockEnd) AddTimeOffset(t);
      return;
    case kPagingByBlocks: {
      if (kind == kAnalysisBlockEnd) AddTimeOffset(t);
      const int64_t n = BlocksPerPage();
      // Whole groups of n blocks since the page start. With the start at block 0, n = 3 and block
      // 7, steps is 2 and the pages start at blocks 3 and 6.
      const int64_t steps = (int64_t{block} - pageStartBlock_) / n;
      if (steps <= 0) return;
      if (panes_.empty()) {
        // Pages of no pane: only the start moves.
        StartNewPage(static_cast<int32_t>(pageStartBlock_ + steps * n), 0.0);
        return;
      }
      // pageRoom can be negative if a pane already holds more than kMaxPages, hence the lower
      // bound of 0.
      const int64_t pages = std::min<int64_t>(steps, std::max(pageRoom(), 0));
      // StartNewPage writes pageStartBlock_, so each pass advances from the start the previous
      // pass left.
      for (int64_t i = 0; i < pages; ++i)
        StartNewPage(static_cast<int32_t>(pageStartBlock_ + n), 0.0);
      // Steps that got no page still move the start. With steps 5, pages 2 and n = 3, the loop
      // moved it by 6 and this adds 9.
      if (pages < steps)
        pageStartBlock_ = static_cast<int32_t>(pageStartBlock_ + (steps - pages) * n);
      return;
    }
    case kPagingByDuration: {
      // Times are compared only within one block. A new block opens a single page at 0.0, and
      // whole durations that have already passed in it are caught up by its next event.
      if (block != pageStartBlock_) {
        if (pageRoom() > 0) {
          StartNewPage(block, 0.0);
        } else {
          pageStartBlock_ = block;
          pageStartTime_ = 0.0;
        }
        return;
      }
      const double d = FixedDuration();
      // One event can open several pages: with d = 10, a start of 0 and t = 35, pages start at 10,
      // 20 and 30, and the remaining 5 ends the loop.
      while (t - pageStartTime_ >= d) {
        const double next = pageStartTime_ + d;
        if (pageRoom() > 0 && next > pageStartTime_) {
          StartNewPage(block, next);
          continue;
        }
        // No page may be added, or the duration is too small to move the start: the start
        // moves to the last whole duration before t at once.
        double last = pageStartTime_ + std::floor((t - pageStartTime_) / d) * d;
        // The negated test also catches NaN: a duration of 0 gives infinity times 0 above, and the
        // start then falls back to t. The second test covers rounding that leaves a whole duration
        // over.
        if (!(last > pageStartTime_) || t - last >= d) last = t;
        pageStartTime_ = last;
        break;
      }
      return;
    }
    case kPagingByStimulus: {
      // A change of block suspends paging until a stimulus arrives. The event that reveals the
      // change is used up here, so a later one has to open the page.
      if (!waiting_ && block != pageStartBlock_) {
        waiting_ = true;
        ShowStatus(sampling_ ? kWaitingForStimulus : u"");
        OnWaitingForStimulus(true);
        return;
      }
      if (kind != kAnalysisStimulus) return;
      if (waiting_) {
        if (pageRoom() > 0) {
          StartNewPage(block, t);
        } else {
          pageStartBlock_ = block;
          pageStartTime_ = t;
          sweepCounter_ = 0;
        }
        waiting_ = false;
        ShowStatus(u"");
        OnWaitingForStimulus(false);
      }
      for (HistogramPane* pane : panes_) pane->SetStimulusTime(t);
      // The count is tested before this stimulus is added. With sweepsPerPage = 3, the first three
      // stimuli raise it to 3; the fourth opens a page, which resets it to 0, and leaves it at 1.
      if (sweepCounter_ >= paging_.sweepsPerPage) {
        if (pageRoom() > 0) {
          StartNewPage(block, t);
        } else {
          pageStartTime_ = t;
          sweepCounter_ = 0;
        }
      }
      ++sweepCounter_;
      return;
    }
    default:
      // Undefined modes keep everything on the first page, without time offsets.
      return;
  }
}

// Every pane is offered the spike and filters for itself; AutoCorrelationHistogram, for one,
// ignores keys other than its own.
void AnalysisView::OnSpike(uint32_t unitKey, const AnalysisEvent& event) {
  for (HistogramPane* pane : panes_) pane->AddSpike(static_cast<int>(unitKey), event.time);
}

void AnalysisView::StartNewPage(int32_t block, double time) {
  pageStartTime_ = time;
  sweepCounter_ = 0;
  pageStartBlock_ = block;
  for (HistogramPane* pane : panes_) pane->StartPage(time);
  pageCount_ = panes_.empty() ? 0 : panes_.back()->PageCount();
  if (pageCount_ == 0) return;
  // The menu is rebuilt when it is next looked at: a replay of many pages rebuilds it once.
  pageMenuStale_ = true;
  UpdateStatusText();
  // The stale flag must be set before this call: the menu has no item for the new page yet, and
  // GoToPage leaves the check marks alone while the flag is up.
  GoToPage(pageCount_ - 1);
  for (HistogramPane* pane : panes_) pane->OnNewPage(pageCount_);
}

void AnalysisView::RebuildPageMenu() {
  pageMenuStale_ = false;
  if (toolBar_) {
    PageMenuGadget& gadget = toolBar_->PageMenu();
    TPopupMenu& menu = gadget.GetMenu();
    // From the last item: each deletion is then constant time.
    for (int i = static_cast<int>(menu.GetMenuItemCount()) - 1; i >= 0; --i)
      menu.DeleteMenu(static_cast<UINT>(i), MF_BYPOSITION);
    if (pageCount_ > 0) {
      // Items are appended in page order, so an item's position equals its zero-based page. The
      // check marks here and in GoToPage are set by position and depend on that.
      for (int32_t k = 1; k <= pageCount_; ++k)
        menu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(AnalysisCommand::kFirstPage + k - 1),
                        PageText(k - 1).c_str());
      menu.CheckMenuItem(static_cast<UINT>(std::clamp(currentPage_, 0, pageCount_ - 1)),
                         MF_BYPOSITION | MF_CHECKED);
    } else {
      menu.AppendMenu(MF_STRING, 0, kNoPages);
      // The cached caption has to follow the gadget's text, or GoToPage could take a later caption
      // for one already shown.
      pageCaption_ = kNoPages;
      gadget.SetText(kNoPages);
    }
  }
  UpdateStatusText();
}

void AnalysisView::EnsurePageMenu() {
  if (pageMenuStale_) RebuildPageMenu();
}

void AnalysisView::GoToPage(int32_t page) {
  if (pageCount_ <= 0) return;
  // Command 1016 can arrive at page 0 before its enabler ran.
  const int32_t n = std::clamp(page, 0, pageCount_ - 1);
  // A pane may hold fewer pages than the view counts. It then shows its own last page: for n = 4,
  // a pane with two pages gets 1.
  for (HistogramPane* pane : panes_) pane->ShowPage(std::min(n, pane->PageCount() - 1));
  if (toolBar_) {
    PageMenuGadget& gadget = toolBar_->PageMenu();
    if (!pageMenuStale_) {
      TPopupMenu& menu = gadget.GetMenu();
      // currentPage_ still names the old page here, so its mark must be cleared before the
      // assignment below.
      menu.CheckMenuItem(static_cast<UINT>(currentPage_), MF_BYPOSITION | MF_UNCHECKED);
      menu.CheckMenuItem(static_cast<UINT>(n), MF_BYPOSITION | MF_CHECKED);
    }
    currentPage_ = n;
    std::u16string caption = PageText(n);
    // The caption includes the page total, so a changed total updates the text even when the page
    // number is the same.
    if (caption != pageCaption_) {
      pageCaption_ = std::move(caption);
      gadget.SetText(pageCaption_.c_str());
    }
    if (toolBar_->GetHandle()) toolBar_->LayoutSession();
  } else {
    currentPage_ = n;
  }
  InvalidatePanes();
  if (SpikeDoc* doc = Document()) doc->NotifyDataPadChanged();
  UpdateToolBar();
}

void AnalysisView::AddTimeOffset(double t) {
  // In AutoCorrelationHistogram, queued times got their offset when the spikes arrived, so a new
  // offset does not shift them. Its Flush then counts the remaining pairs and empties the queue,
  // so no pair spans two blocks.
  for (HistogramPane* pane : panes_) {
    pane->AddTimeOffset(t);
    pane->Flush();
  }
}

// ---- what the document calls ----

void AnalysisView::ClearAnalysis(bool removePanes) {
  SpikeDoc* doc = Document();
  for (HistogramPane* pane : panes_) {
    if (MGraph1::HistogramWindow* graph = pane->GraphWindow()) {
      graph->SetDomainAutoScaleExtent(0.0, 1.0);
      graph->SetRangeAutoScaleExtent(0.0, 1.0);
    }
    pane->ClearPages();
    if (doc) doc->NotifyDataPadChanged();
    pane->ShowPage(0);
  }
  // The zero must come before the rebuild, which then shows the "No Pages" item. It also lets the
  // next block start open page one in the modes other than by stimulus.
  pageCount_ = 0;
  RebuildPageMenu();
  // By stimulus, a cleared view waits again, so the first page is opened by the next stimulus
  // rather than by a block start.
  waiting_ = paging_.mode == kPagingByStimulus;
  ShowStatus(waiting_ && sampling_ ? kWaitingForStimulus : u"");
  OnWaitingForStimulus(waiting_);
  if (removePanes) {
    // panes_ is emptied before the first deletion, so code that runs during a pane's destruction
    // finds no pointer to a deleted pane in it.
    std::vector<HistogramPane*> panes;
    panes.swap(panes_);
    for (HistogramPane* pane : panes) DeletePane(pane);
    LayoutPanes();
    if (GetHandle()) Invalidate(true);
  } else {
    InvalidatePanes();
  }
  UpdateToolBar();
}

// The caller must already have taken the pane out of panes_, since it may be gone on return. A
// pane still handling a message cannot be deleted under its own running code, so it is hidden and
// put in retired_.
void AnalysisView::DeletePane(HistogramPane* pane) {
  if (!pane) return;
  if (!pane->InMessage()) {
    delete pane;
    return;
  }
  if (pane->GetHandle()) pane->ShowWindow(SW_HIDE);
  retired_.push_back(pane);
  // Without a window no message can be posted; the pane then stays in retired_ until AddUnitPane
  // calls ReapPanes.
  if (GetHandle()) PostMessage(kReapPanesMessage, 0, 0);
}

void AnalysisView::ReapPanes() {
  std::vector<HistogramPane*> waiting;
  for (HistogramPane* pane : retired_) {
    // A pane that is still busy is carried over to a later call.
    if (pane->InMessage())
      waiting.push_back(pane);
    else
      delete pane;
  }
  retired_.swap(waiting);
}

LRESULT AnalysisView::EvReapPanes(WPARAM, LPARAM) {
  ReapPanes();
  return 0;
}

void AnalysisView::AddUnitPane(uint32_t unitKey, const UnitDisplayInfo* info) {
  ReapPanes();
  // A copy is edited, so the caller's info stays unchanged. The document's name and colour, where
  // it knows the unit, take precedence over both the passed info and the defaults.
  UnitDisplayInfo unit = info ? *info : UnitDisplayInfo::ForUnit(static_cast<int32_t>(unitKey));
  SpikeDoc* doc = Document();
  if (doc && doc->spikeData) {
    QMK::String name;
    uint32_t colour = 0;
    double tolerance = 0.0;
    int32_t type = 0;
    if (doc->spikeData->GetUnitInfo(static_cast<int32_t>(unitKey), &name, &colour, &tolerance,
                                    &type)) {
      unit.name = name;
      unit.colour = colour;
    }
  }
  HistogramPane* pane = nullptr;
  CreatePane(&pane, unitKey, &unit);
  if (pane) {
    pane->SetDocument(doc);
    if (GetHandle() && !pane->GetHandle()) pane->Create();
    panes_.push_back(pane);
    pane->SetStatisticLineCount(StatisticLines(statisticsFlags_));
    preferences_->Read();
    if (MGraph1::HistogramWindow* graph = pane->GraphWindow()) {
      graph->SetDisplayInfo(preferences_->GraphInfo());
      // The qualified name calls the TWindow version directly, past any Invalidate of the graph's
      // own class.
      if (graph->GetHandle()) graph->TWindow::Invalidate(true);
    }
    pane->SetDataChanged(true);
    if (pane->GetHandle()) pane->Invalidate(true);
  }
  LayoutPanes();
  if (GetHandle()) Invalidate(true);
  UpdateToolBar();
  RefreshFromDocument(false);
}

void AnalysisView::RemoveUnitPane(int32_t unitKey) {
  const auto it = std::find_if(panes_.begin(), panes_.end(),
                               [&](HistogramPane* pane) { return pane->UnitKey() == unitKey; });
  if (it != panes_.end()) {
    // The pointer is taken first because erase invalidates the iterator.
    HistogramPane* pane = *it;
    panes_.erase(it);
    DeletePane(pane);
  }
  LayoutPanes();
  if (GetHandle()) Invalidate(true);
  UpdateToolBar();
}

void AnalysisView::RefreshAnalysis() {
  if (GetHandle()) Invalidate(true);
  RefreshFromDocument(false);
}

void AnalysisView::RefreshUnitPane(int32_t unitKey) {
  for (HistogramPane* pane : panes_) {
    if (pane->UnitKey() != unitKey) continue;
    if (MGraph1::HistogramWindow* graph = pane->GraphWindow())
      if (graph->GetHandle()) graph->TWindow::Invalidate(true);
    pane->SetDataChanged(true);
    if (pane->GetHandle()) pane->Invalidate(true);
  }
}

void AnalysisView::SetUnitAppearance(int32_t unitKey, const TColor& colour,
                                     const QMK::String& name) {
  for (HistogramPane* pane : panes_)
    if (pane->UnitKey() == unitKey) pane->SetUnitAppearance(static_cast<COLORREF>(colour), name);
}

void AnalysisView::UpdateDisplay() {
  // A replay has ended: the page menu is brought up to date once.
  EnsurePageMenu();
  InvalidatePanes();
  UpdateStatusText();
  UpdateToolBar();
}

// ---- online sampling ----

namespace {

// The block index and sample interval a host block or sampling object reports.
void ReadBlockInfo(IUnknown* object, int32_t& block, double& interval) {
  // On failure the caller's values stay as they were. The two are read independently and through
  // locals, so one failed getter neither blocks the other nor overwrites a good value.
  ComPtr<IHostSamplingBlock> info;
  if (!object || FAILED(object->QueryInterface(IHostSamplingBlock::kIid, info.OutVoid())) || !info)
    return;
  int32_t index = 0;
  if (SUCCEEDED(info->GetBlockIndex(&index))) block = index;
  double seconds = 0.0;
  if (SUCCEEDED(info->GetSampleInterval(&seconds))) interval = seconds;
}

}  // namespace

HRESULT AnalysisView::OnSamplingStarted(IUnknown*) {
  // Set before clearing, because ClearAnalysis reads it to decide whether to show the waiting
  // text.
  sampling_ = true;
  if (!panes_.empty()) ClearAnalysis(false);
  return S_OK;
}

HRESULT AnalysisView::OnBlockStarted(uint32_t, IUnknown* block, uint64_t, int32_t sampleCount) {
  ReadBlockInfo(block, blockIndex_, sampleInterval_);
  // Assigned, not added: the count restarts with each block, so times derived from it are relative
  // to the block.
  sampleCounter_ = sampleCount;
  return S_OK;
}

HRESULT AnalysisView::OnSamplesAdded(int32_t sampleCount) {
  // Counting goes on while waiting, so the time is right once a stimulus ends the wait. At an
  // interval of 0.0001 s, 30000 samples give t = 3 s.
  sampleCounter_ += sampleCount;
  if (!waiting_) {
    const double t = sampleCounter_ * sampleInterval_;
    for (HistogramPane* pane : panes_) pane->ExtendToTime(t);
    // The elapsed time passes through the same rules as recorded events, so pages by duration
    // advance even when no spike arrives.
    AnalysisEvent advanced;
    advanced.kind = kAnalysisTimeAdvanced;
    advanced.block = blockIndex_;
    advanced.time = t;
    OnAnalysisEvent(advanced);
  }
  return S_OK;
}

HRESULT AnalysisView::OnSamplingInfo(IUnknown* hostObject) {
  ReadBlockInfo(hostObject, blockIndex_, sampleInterval_);
  return S_OK;
}

HRESULT AnalysisView::QueryOnlineSetting() { return S_OK; }

HRESULT AnalysisView::QueryOnlineRequirement(uint32_t, uint32_t, uint32_t, int32_t*) {
  return S_OK;
}

HRESULT AnalysisView::OnSamplingStopped() {
  // Pages, counters and the waiting state stay. With the flag down, a later wait shows an empty
  // status text.
  sampling_ = false;
  return S_OK;
}

}  // namespace Neuvane
