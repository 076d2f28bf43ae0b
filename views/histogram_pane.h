// HistogramPane: one unit's histogram inside a histogram view, a child window with a text header
// over a HistogramWindow. It keeps one vector of counts per page on one bin grid, the running X
// statistics of each page and the Y statistics of the page shown, and answers the graph
// library's bin requests, hovers and band drags. The six histogram views' panes derive from it
// and decide which values go into which bin.
//
//   pane.StartPage(t);                  // the view's new page
//   int bin = pane.BinIndexOf(x);       // kNoBin: counts nowhere
//   pane.AddCount(bin); pane.AddXStatistic(x);
#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/qmk_string.h"
#include "graph/graph_window.h"
#include "graph/message_system.h"
#include "graph/plot_data.h"
#include "views/histogram_settings.h"
#include "views/statistics_accumulator.h"
#include "views/unit_display_info.h"
#include "platform/owl/gadget.h"

namespace MGraph1 {
class BinAnnotation;
class BinPlotter;
class SelectionQueen;
}  // namespace MGraph1

namespace Neuvane {

class AnalysisView;
class SpikeDoc;

// The numbers of the header, hints and export: the user's decimal point (no thousands
// separators) and the first character of the user's list separator.
struct PaneNumberFormat {
  wchar_t decimalPoint = L'.';
  char16_t listSeparator = u',';
  // FromUserLocale(): both from the user's regional settings.
  static PaneNumberFormat FromUserLocale();
};

class HistogramPane : public TWindow,
                      public MGraph1::BinPlotDataV3,
                      public MessSys::MessageReceiver {
 public:
  // BinIndexOf()'s answer for a value that lies in no bin (NaN, or beyond the int range).
  static constexpr int kNoBin = INT_MIN;
  // A page holds at most this many bins; a value past them counts nowhere.
  static constexpr int kMaxPageBins = 1 << 24;

  HistogramPane(AnalysisView* view, LPCWSTR title, TModule* module, int unitKey,
                const UnitDisplayInfo& unit);
  ~HistogramPane() override;

  // The subclasses' operations, in this order.
  virtual void SetStimulusTime(double t) { stimulusTime_ = t; }
  virtual void Flush() {}
  virtual void OnNewPage(int /*pageCount*/) {}
  // BinIndexOf(): the bin of x on the pane's grid; kNoBin for a value in no bin.
  virtual int BinIndexOf(double x);
  virtual void AddSpike(int /*unitKey*/, double /*value*/) {}
  virtual void SetXUnits(const std::u16string& /*units*/) {}
  virtual void ExtendToTime(double /*t*/) {}
  virtual void SetupXAxis() {}
  virtual void Reset() {}
  virtual void CollectHints(int x, int y, std::list<MGraph1::HintInfo>& hints);
  virtual void ShowHintTexts(const std::list<MGraph1::HintInfo>& hints);

  // GridStart(): the x where bin 0 of every page begins: floor(origin / w) × w. The bins, the
  // hint, the export and the band all use it; the correlation panes count from their own.
  virtual double GridStart() const;

  // The graph library's requests.
  bool GetBins(MGraph1::BinRequest& request) override;
  bool GetHint(int series, MGraph1::HintInfo* hint, const TRect& plotRect) override;
  void SetBinWidth(double width) override;
  bool OnMessage(const MessSys::Message* message) override;

  // Values for the subclasses.
  // AddCount(): amount more in bin of the newest page, growing it; false (nothing counted)
  // without a page, for a bin below 0 or past kMaxPageBins, and when the page cannot grow.
  bool AddCount(int bin, float amount = 1.0f);
  // AddXStatistic(): x into the newest page's X statistics, unless a band is active and x lies
  // outside [band start, band end).
  void AddXStatistic(double x);
  void ExtendXExtent(double x);
  void ExtendYExtent(double x, double count);
  // CalcYStatistics(): the Y accumulator over the shown page; false without pages or bins.
  bool CalcYStatistics();
  void BuildHeaderTexts();
  // The window: header over graph window.
  LPCWSTR GetClassName() override { return u"HistogramPaneClass"; }
  void GetWindowClass(WNDCLASSW& windowClass) override;
  void SetupWindow() override;
  // Paint(): the header: white, the title and hint at (2, 2), the statistic lines below.
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  // SetStatisticLineCount(): 0, 1 or 2 statistic lines; the header and graph window follow.
  void SetStatisticLineCount(int lines);
  // HeaderLineHeight(): the header font's line height on dc; 14 without a DC or metrics.
  int HeaderLineHeight(HDC dc);
  // HeaderHeight(): lines statistic lines under the title; lines × 14 + 16 without a window.
  int HeaderHeight(HWND window, int lines);
  int HeaderHeightNow() const { return headerHeight_; }
  int StatisticLineCount() const { return statisticLineCount_; }
  // RenderToDC(): the graph alone (no header, hover marker or band) as on screen, into rect.
  void RenderToDC(HDC dc, HDC attributeDC, const TRect& rect);

  // ExportText(): the pane's name, then a row per bin with the count of every page; lines end
  // in "\n" and an empty line closes the block.
  std::wostream& ExportText(std::wostream& out);

  // The view's paging.
  void StartPage(double t);
  // AddTimeOffset(): a block end's time more on the pane's time offset.
  void AddTimeOffset(double t) { timeOffset_ += t; }
  double TimeOffset() const { return timeOffset_; }
  double PageStartTime() const { return pageStartTime_; }
  double StimulusTime() const { return stimulusTime_; }
  void ClearPages();
  void ShowPage(int page);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  int ShownPage() const { return shownPage_; }
  const std::deque<std::vector<float>>& Pages() const { return pages_; }
  const std::vector<StatisticsAccumulator>& PageAccumulators() const { return accumulators_; }
  // ShownAccumulator(): the shown page's X statistics; null without pages.
  const StatisticsAccumulator* ShownAccumulator() const;
  const StatisticsAccumulator& YAccumulator() const { return yAccumulator_; }

  void SetBinOrigin(double origin);
  double BinOrigin() const { return binOrigin_; }
  double BinWidth() const { return binWidth; }
  // BandActive(): a selection band limits the statistics.
  bool BandActive() const;
  double BandStart() const;
  double BandEnd() const;

  // SetUnitAppearance(): the unit's new colour (the bins on screen and in print) and name (the
  // header, from the next repaint).
  void SetUnitAppearance(COLORREF colour, const QMK::String& name);
  // InMessage(): a message of the graph library is being handled here; the view does not
  // delete the pane before it has returned.
  bool InMessage() const { return messageDepth_ > 0; }

  void SetDocument(SpikeDoc* document) { document_ = document; }
  SpikeDoc* Document() const { return document_; }
  int UnitKey() const { return unitKey_; }
  const UnitDisplayInfo& Unit() const { return unit_; }
  MGraph1::HistogramWindow* GraphWindow() const { return graphWindow_; }
  MGraph1::SelectionQueen* Queen() const { return queen_; }
  MGraph1::BinPlotter* Plotter() const { return plotter_; }

  const QMK::String& TitleText() const { return titleText_; }
  const QMK::String& XText() const { return xText_; }
  const QMK::String& YText() const { return yText_; }
  const std::u16string& HintText() const { return hintText_; }

 protected:
  void EvSize(uint type, const TSize& size);
  void EvPaint();
  bool EvEraseBkgnd(HDC dc);

  double pageStartTime_ = 0.0;
  double stimulusTime_ = 0.0;
  double timeOffset_ = 0.0;
  bool followXExtent_ = true;
  PaneNumberFormat numberFormat_;

 private:
  AnalysisView* view_;
  SpikeDoc* document_ = nullptr;
  MGraph1::HistogramWindow* graphWindow_ = nullptr;
  MGraph1::BinPlotter* plotter_ = nullptr;
  MGraph1::BinAnnotation* annotation_ = nullptr;
  MGraph1::SelectionQueen* queen_ = nullptr;
  std::deque<std::vector<float>> pages_;
  std::vector<StatisticsAccumulator> accumulators_;
  StatisticsAccumulator yAccumulator_;
  int shownPage_ = 0;
  double binOrigin_ = 0.0;
  std::u16string hintText_;
  QMK::String xText_;
  QMK::String yText_;
  QMK::String titleText_;
  int headerHeight_ = 44;
  int statisticLineCount_ = 2;
  UnitDisplayInfo unit_;
  int unitKey_;
  int messageDepth_ = 0;
  TGadgetWindowFont font_{8};

  DECLARE_RESPONSE_TABLE(HistogramPane);
};

}  // namespace Neuvane
