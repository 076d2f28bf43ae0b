/*
 * Collects counts per bin and page and shows one page as a graph under a text header. StartPage
 * appends a page with its X accumulator, AddCount and AddXStatistic work on the newest, and
 * ShowPage picks the one that GetBins, the header and the Y statistics read. Changed counts or
 * pages mark the bin data as changed; GetBins clears the mark when the data is fetched. The queen
 * holds a copy of the grid start, so it is told again when the bin width or origin changes. The
 * end of a band drag arrives in OnMessage, which sets the band in the view's panes and has the
 * document refresh the view.
 */
#include "views/histogram_pane.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <new>

#include "analysis/spike_doc.h"
#include "foundation/locale_info.h"
#include "foundation/text_stream.h"
#include "graph/annotation.h"
#include "graph/bin_plotter.h"
#include "graph/graph_messages.h"
#include "graph/queen.h"
#include "graph/queen_messages.h"
#include "views/analysis_view.h"

namespace Neuvane {

namespace {

// The user's decimal point and no digit grouping.
class PaneNumPunct : public std::numpunct<wchar_t> {
 public:
  explicit PaneNumPunct(wchar_t point) : point_(point) {}

 protected:
  wchar_t do_decimal_point() const override { return point_; }
  std::string do_grouping() const override { return ""; }

 private:
  wchar_t point_;
};

void Imbue(std::wostream& out, const PaneNumberFormat& format) {
  // The locale owns the new facet, whose reference count starts at 0, and deletes it with the last
  // locale that holds it; nothing here may delete it.
  out.imbue(std::locale(std::locale::classic(), new PaneNumPunct(format.decimalPoint)));
}

// An index into a vector of size n, or -1 when i is none of its places.
bool IsIndexOf(int i, size_t n) { return i >= 0 && static_cast<size_t>(i) < n; }

}  // namespace

PaneNumberFormat PaneNumberFormat::FromUserLocale() {
  const LocaleInfo& locale = LocaleInfo::Instance();
  PaneNumberFormat format;
  format.decimalPoint = locale.NumberDecimalPoint();
  const char16_t* sep = locale.ListSeparator();
  if (sep && sep[0] != u'\0') format.listSeparator = sep[0];
  return format;
}

HistogramPane::HistogramPane(AnalysisView* view, LPCWSTR title, TModule* module, int unitKey,
                             const UnitDisplayInfo& unit)
    : TWindow(view, title, module),
      numberFormat_(PaneNumberFormat::FromUserLocale()),
      view_(view),
      unit_(unit),
      unitKey_(unitKey) {
  Attr.Style |= WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  Attr.ExStyle |= WS_EX_CLIENTEDGE;

  graphWindow_ = new MGraph1::HistogramWindow(this, module, unitKey);
  MGraph1::HistogramDrawer& drawer = *graphWindow_;
  drawer.SetDomainUnits(u"s");
  drawer.SetDomainTitle(u"Time");
  drawer.SetRangeUnits(u"Counts/bin");

  plotter_ = new MGraph1::BinPlotter;
  plotter_->SetColour(unit_.colour);
  plotter_->SetFillColour(unit_.colour);
  plotter_->SetStyle(MGraph1::FilledBar);
  plotter_->SetData(this, 0, false);
  drawer.AddPlotter(plotter_, true);

  annotation_ = new MGraph1::BinAnnotation;
  annotation_->SetSource(this, 0, false);
  annotation_->ropMode = 6;  // R2_NOT
  annotation_->AddReceiver(this);
  drawer.AddAnnotation(annotation_, true);

  queen_ = new MGraph1::SelectionQueen;
  queen_->SetPlotter(plotter_);
  // During construction this virtual call reaches HistogramPane's GridStart, not a derived pane's.
  // SetupWindow calls SetBinWidth later, which hands the queen the grid start of the finished
  // object.
  queen_->SetGridOrigin(GridStart());
  queen_->AddReceiver(this);
  drawer.AddQueen(queen_, 1);

  drawer.AddMouseReceiver(this);
  drawer.AddStyleMenuItems(graphWindow_->menu);
  graphWindow_->menuEnabled = true;
}

HistogramPane::~HistogramPane() {
  // The graph window's parts point at this pane's bin data and receivers: they go first.
  if (graphWindow_) {
    graphWindow_->RemoveMouseReceiver(this);
    annotation_->RemoveReceiver(this);
    queen_->RemoveReceiver(this);
    delete graphWindow_;
    graphWindow_ = nullptr;
  }
}

// Subtracts the origin's absolute bin from that of x, so an origin inside a bin does not shift the
// edges. With width 0.5 and origin 1.2, x = 2.3 gives floor(4.6) - floor(2.4) = 2; the grid starts
// at 1.0, so bin 2 is [2.0, 2.5). An x left of the grid start gives a negative bin, which AddCount
// refuses.
int HistogramPane::BinIndexOf(double x) {
  const double w = binWidth;
  const double bin = std::floor(x / w) - std::floor(binOrigin_ / w);
  // NaN, an infinite or a zero width, or a bin past the int range: no bin.
  if (!(bin >= static_cast<double>(INT_MIN + 1) && bin <= static_cast<double>(INT_MAX))) {
    // The accepted range starts at INT_MIN + 1 because INT_MIN is kNoBin itself. The test is
    // negated so that a NaN, which fails both comparisons, also ends here.
    return kNoBin;
  }
  return static_cast<int>(bin);
}

double HistogramPane::GridStart() const {
  const double start = std::floor(binOrigin_ / binWidth) * binWidth;
  // A zero or infinite width makes the product NaN; 0.0 keeps such a value away from the plotter
  // and the queen.
  return std::isfinite(start) ? start : 0.0;
}

void HistogramPane::CollectHints(int x, int y, std::list<MGraph1::HintInfo>& hints) {
  if (graphWindow_) graphWindow_->CollectHints(x, y, hints);
}

bool HistogramPane::GetBins(MGraph1::BinRequest& request) {
  // A fetch uses up the change mark, even when there is no page to give; the next
  // SetDataChanged(true) sets it again.
  ClearDataChanged();
  redrawPending = false;
  binningDirty = false;
  if (!IsIndexOf(shownPage_, pages_.size())) {
    request.count = 0;
    request.values = nullptr;
    return false;
  }
  const std::vector<float>& page = pages_[static_cast<size_t>(shownPage_)];
  request.count = static_cast<int>(page.size());
  // The request gets a pointer into the page, not a copy. It holds only until AddCount grows this
  // page or ClearPages drops it, and both mark the data as changed.
  request.values = page.empty() ? nullptr : page.data();
  request.origin = GridStart();
  return true;
}

void HistogramPane::SetBinWidth(double width) {
  MGraph1::BinPlotDataV3::SetBinWidth(width);
  // The grid start depends on the width: origin 1.2 gives 1.0 with width 0.5 but 0.7 with width
  // 0.7. Counts already in the pages are not rebinned; the spikes have to be counted again.
  if (queen_) queen_->SetGridOrigin(GridStart());
}

void HistogramPane::SetBinOrigin(double origin) {
  binOrigin_ = origin;
  if (queen_) queen_->SetGridOrigin(GridStart());
}

bool HistogramPane::BandActive() const { return queen_ && queen_->hasSelection; }
double HistogramPane::BandStart() const { return queen_ ? queen_->bandStart : 0.0; }
double HistogramPane::BandEnd() const { return queen_ ? queen_->bandEnd : 0.0; }

bool HistogramPane::AddCount(int bin, float amount) {
  if (pages_.empty() || bin < 0 || bin >= kMaxPageBins) return false;
  std::vector<float>& page = pages_.back();
  // A page reaches only as far as its highest bin hit, so pages differ in length; CalcYStatistics
  // takes the places beyond as zeros and ExportText leaves them blank.
  if (static_cast<size_t>(bin) >= page.size()) {
    try {
      page.resize(static_cast<size_t>(bin) + 1, 0.0f);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  page[static_cast<size_t>(bin)] += amount;
  SetDataChanged(true);
  return true;
}

void HistogramPane::AddXStatistic(double x) {
  if (accumulators_.empty()) return;
  // The band is half-open like the bins, so an x on its end is left out; the negated test also
  // drops a NaN.
  if (BandActive() && !(x >= BandStart() && x < BandEnd())) return;
  accumulators_.back().Add(x);
}

void HistogramPane::ExtendXExtent(double x) {
  if (!graphWindow_ || !std::isfinite(x)) return;
  MGraph1::HistogramDrawer& drawer = *graphWindow_;
  const double w = binWidth;
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  double d = 0.0;
  drawer.GetDomainAutoScaleExtent(a, b);
  drawer.GetDomain(c, d);
  // Must be decided before a and b change: the visible interval follows the data only while both
  // its ends lie within one bin of the old extent. With width 0.5 and extent [0, 1], x = 2.3
  // widens the extent to [0, 2.5]; a visible [0, 1] grows with it, whereas [0, 0.4], which is 0.6
  // short of the end, stays as zoomed.
  const bool follow = std::fabs(c - a) < w && std::fabs(d - b) < w;
  const double hi = std::ceil(x / w) * w;
  const double lo = std::floor(x / w) * w;
  if (!std::isfinite(hi) || !std::isfinite(lo)) return;
  bool changed = false;
  if (hi > b) {
    b = hi;
    changed = true;
  }
  if (lo < a) {
    a = lo;
    changed = true;
  }
  if (!changed) return;
  drawer.SetDomainAutoScaleExtent(a, b);
  // followXExtent_ is false while OnMessage has the view refreshed after a band drag, so the
  // visible interval stays put then.
  if (follow && followXExtent_) drawer.SetDomain(a, b);
}

void HistogramPane::ExtendYExtent(double x, double count) {
  if (!graphWindow_) return;
  MGraph1::HistogramDrawer& drawer = *graphWindow_;
  double lo = 0.0;
  double hi = 0.0;
  drawer.GetRangeAutoScaleExtent(lo, hi);
  // The extent takes in every larger count, the visible range only one whose x is in the visible
  // domain. With both at [0, 1] and a domain of [0, 1], a count of 3 at x = 2 raises the extent to
  // 3 and leaves the range alone.
  if (count > hi) drawer.SetRangeAutoScaleExtent(lo, count);
  double c = 0.0;
  double d = 0.0;
  drawer.GetDomain(c, d);
  drawer.GetRange(lo, hi);
  if (x >= c && x <= d && count > hi) drawer.SetRange(lo, count);
}

bool HistogramPane::CalcYStatistics() {
  yAccumulator_.Reset();
  if (!IsIndexOf(shownPage_, pages_.size())) return false;
  const std::vector<float>& page = pages_[static_cast<size_t>(shownPage_)];
  if (page.empty()) return false;
  const int64_t n = static_cast<int64_t>(page.size());
  int64_t first = 0;
  int64_t last = n;
  if (BandActive()) {
    // The band lies on the pane's grid: its ends are bin edges counted from the grid start,
    // taken to the nearest edge so that rounding cannot move a band by one bin.
    const double gridStart = GridStart();
    const auto edge = [&](double x) -> int64_t {
      // With grid start 0 and width 0.1, an edge at 0.3 gives 2.9999999999999996, which floor
      // alone would put in bin 2; the tolerance below takes it to 3.
      const double r = (x - gridStart) / binWidth;
      const double k = std::nearbyint(r);
      const double e = std::fabs(r - k) < 1e-9 * std::max(1.0, std::fabs(k)) ? k : std::floor(r);
      // Within the int range of bins: a band past it ends there.
      return static_cast<int64_t>(std::clamp(std::isnan(e) ? 0.0 : e,
                                             static_cast<double>(INT_MIN),
                                             static_cast<double>(INT_MAX)));
    };
    first = edge(BandStart());
    last = edge(BandEnd());
  } else {
    // Without a band the leading empty bins are skipped but later ones count: a page of 0, 0, 3,
    // 0, 1 is taken from bin 2 to bin 4.
    first = 0;
    while (first < n && !(page[static_cast<size_t>(first)] > 0.0f)) ++first;
  }
  // Bins outside the page count as zeros; a run of them is taken at once, its first bin the
  // one that can become the minimum or maximum (ties keep the first bin).
  const auto zeros = [&](int64_t from, int64_t to) {
    if (from >= to) return;
    yAccumulator_.AddAtBin(0.0, static_cast<int32_t>(from));
    // The other zeros of the run only raise the count, held at INT32_MAX, so a band far wider than
    // the page costs no loop.
    const int64_t more = to - from - 1;
    yAccumulator_.count = static_cast<int32_t>(
        std::min<int64_t>(INT32_MAX, static_cast<int64_t>(yAccumulator_.count) + more));
  };
  // The interval [first, last) is taken in three parts: before, on and after the page. A band over
  // bins [-2, 3) on a page of two bins gives two zeros, the two counts and one more zero, five
  // values in all.
  zeros(first, std::min<int64_t>(last, 0));
  for (int64_t i = std::max<int64_t>(first, 0); i < std::min(last, n); ++i) {
    yAccumulator_.AddAtBin(page[static_cast<size_t>(i)], static_cast<int32_t>(i));
  }
  // The max leaves out the gap before a band that starts beyond the page: [5, 8) on two bins adds
  // three zeros, not six.
  zeros(std::max(first, n), last);
  return true;
}

const StatisticsAccumulator* HistogramPane::ShownAccumulator() const {
  if (!IsIndexOf(shownPage_, accumulators_.size())) return nullptr;
  // The pointer goes into a vector whose elements StartPage may move, so it must not be kept
  // across a new page.
  return &accumulators_[static_cast<size_t>(shownPage_)];
}

void HistogramPane::BuildHeaderTexts() {
  const char16_t sep = numberFormat_.listSeparator;
  QMK::OStringStream title;
  Imbue(title, numberFormat_);
  QMK::WriteText(title, unit_.name.View());
  const StatisticsAccumulator* shown = ShownAccumulator();
  const int32_t x = shown ? shown->count : 0;
  if (shown) {
    if (BandActive()) {
      title << L": Start = " << BandStart() << static_cast<wchar_t>(sep) << L" End = "
            << BandEnd() << static_cast<wchar_t>(sep) << L" Count = " << x << L".  ";
    } else {
      title << L": Count = " << x << L".  ";
    }
  }
  QMK::OStringStream xLine;
  QMK::OStringStream yLine;
  Imbue(xLine, numberFormat_);
  Imbue(yLine, numberFormat_);
  // A count other than 0 implies that shown is not null, which the dereferences below rely on.
  // Otherwise both lines stay empty and Paint leaves them out.
  if (x != 0) {
    const HistogramStatsFlags flags = view_ ? view_->StatisticsFlags() : kAllStatistics;
    const auto part = [&](std::wostream& out, bool& first, const wchar_t* axis) {
      if (first) {
        out << axis;
        first = false;
      } else {
        out << static_cast<wchar_t>(sep) << L' ';
      }
    };
    bool first = true;
    const double sd = StatisticSd(*shown);
    xLine << std::fixed << std::setprecision(4);
    // The comma operator keeps the label and the value under the one if. The first part gets the
    // axis, later ones the separator, as in "X: Mean = 1.5000, SD = 0.2000".
    if (flags & kStatMeanX) part(xLine, first, L"X: "), xLine << L"Mean = " << StatisticMean(*shown);
    if (flags & kStatSdX) part(xLine, first, L"X: "), xLine << L"SD = " << sd;
    if (flags & kStatSemX) part(xLine, first, L"X: "), xLine << L"SEM = " << StatisticSem(sd, x);

    CalcYStatistics();
    first = true;
    // Minimum and maximum are written before yLine is set to four fixed decimals, so a count shows
    // as 3, not 3.0000.
    if (flags & kStatMinY) part(yLine, first, L"Y: "), yLine << L"Min = " << yAccumulator_.minimum;
    if (flags & kStatMaxY) part(yLine, first, L"Y: "), yLine << L"Max = " << yAccumulator_.maximum;
    yLine << std::fixed << std::setprecision(4);
    if (flags & kStatMeanY) {
      part(yLine, first, L"Y: ");
      yLine << L"Mean = " << StatisticMean(yAccumulator_);
    }
    if (flags & kStatSdY) part(yLine, first, L"Y: "), yLine << L"SD = " << StatisticSd(yAccumulator_);
  }
  titleText_ = title.str();
  xText_ = xLine.str();
  yText_ = yLine.str();
}

void HistogramPane::StartPage(double t) {
  pageStartTime_ = t;
  stimulusTime_ = t;
  timeOffset_ = 0.0;
  // Adding at the end of a deque leaves its elements in place, so a pointer GetBins gave out for
  // an earlier page stays valid.
  pages_.emplace_back();
  accumulators_.emplace_back();
  SetDataChanged(true);
}

void HistogramPane::ClearPages() {
  pages_.clear();
  accumulators_.clear();
  // 0 rather than -1, so that the next page started is the one shown without a call of ShowPage.
  shownPage_ = 0;
  SetDataChanged(true);
  Reset();
}

void HistogramPane::ShowPage(int page) {
  // -1 (none) without pages; never used as an index.
  shownPage_ = std::min(page, PageCount() - 1);
  // With three pages, 7 has become 2 above and -4 becomes 0 here.
  if (shownPage_ < 0) shownPage_ = pages_.empty() ? -1 : 0;
  SetDataChanged(true);
}

}  // namespace Neuvane

namespace Neuvane {

bool HistogramPane::GetHint(int series, MGraph1::HintInfo* hint, const TRect& plotRect) {
  if (!MGraph1::BinPlotDataV3::GetHint(series, hint, plotRect)) return false;
  if (!hint->hit) {
    hint->text.clear();
    return true;
  }
  // The edges of the bin that was counted, on the pane's grid, whatever the visible interval.
  const double w = binWidth;
  const double start = GridStart();
  // With width 0.5, grid start 1.0 and dataX 2.3, k is floor(2.6) = 2 and the text names the bin
  // from 2 to 2.5.
  const double k = std::floor((hint->dataX - start) / w);
  QMK::OStringStream out;
  Imbue(out, numberFormat_);
  out << L"Bin [" << start + k * w << static_cast<wchar_t>(numberFormat_.listSeparator)
      << start + (k + 1.0) * w << L"):" << L" Count = " << hint->dataY;
  hint->text = std::u16string(out.str().View());
  return true;
}

void HistogramPane::ShowHintTexts(const std::list<MGraph1::HintInfo>& hints) {
  std::u16string text;
  for (const MGraph1::HintInfo& hint : hints) {
    // The separator goes by position as well as by text, so an empty first hint keeps its place:
    // "" and "a" give ", a".
    if (!text.empty() || &hint != &hints.front()) text += u", ";
    text += hint.text;
  }
  if (text == hintText_) return;
  hintText_ = std::move(text);
  if (GetHandle()) Invalidate(true);
}

void HistogramPane::SetUnitAppearance(COLORREF colour, const QMK::String& name) {
  unit_.colour = colour;
  unit_.name = name;
  if (graphWindow_ && graphWindow_->GetPlotterCount() > 0) {
    if (auto* plotter = dynamic_cast<MGraph1::BinPlotter*>(graphWindow_->GetPlotter(0))) {
      plotter->SetColour(colour);
      plotter->SetFillColour(colour);
    }
  }
}

bool HistogramPane::OnMessage(const MessSys::Message* message) {
  // A band drag may have the view rebuilt, and a cancelled rebuild removes every pane: this
  // one is deleted only once the message has come back out of here.
  ++messageDepth_;
  // The destructor lowers the depth on every way out, including an exception, so InMessage cannot
  // stay true.
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{messageDepth_};
  if (const auto* hover = dynamic_cast<const MGraph1::MouseTrackHintMsg*>(message)) {
    if (hover->hints) ShowHintTexts(*hover->hints);
    return true;
  }
  if (dynamic_cast<const MGraph1::MessageQueenTrackEnd*>(message)) {
    // Both ends are copied before any band moves: this pane's own queen is among those snapped in
    // the loop, and each pane is to start from the ends as dragged.
    const double a = queen_->startX;
    const double b = queen_->positionX;
    const auto moveBand = [&](HistogramPane* pane) {
      MGraph1::SelectionQueen* q = pane->queen_;
      q->positionX = b;
      q->startX = a;
      // Equal ends, as after a click without a drag, remove the band.
      q->hasSelection = !(a == b);
      q->SnapToBins();
    };
    if (view_) {
      for (HistogramPane* pane : view_->Panes()) {
        if (pane) moveBand(pane);
      }
    }
    if (!view_ || std::find(view_->Panes().begin(), view_->Panes().end(), this) ==
                      view_->Panes().end()) {
      moveBand(this);
    }
    followXExtent_ = false;
    if (document_ && view_) document_->RefreshView(view_, false);
    // This writes to the pane after the refresh has returned, which is why the view must not
    // delete a pane while InMessage is true.
    followXExtent_ = true;
    return true;
  }
  if (const auto* changed = dynamic_cast<const MGraph1::HintTextChangedMsg*>(message)) {
    if (changed->text && changed->text != &hintText_) hintText_ = *changed->text;
    if (GetHandle()) Invalidate(true);
    return true;
  }
  return false;
}

std::wostream& HistogramPane::ExportText(std::wostream& out) {
  const PaneNumberFormat& format = numberFormat_;
  const std::locale previous = out.getloc();
  Imbue(out, format);
  QMK::WriteText(out, unit_.name.View());
  out << L"\n";
  if (pages_.empty()) {
    out.imbue(previous);
    return out;
  }
  std::u16string units = graphWindow_ ? graphWindow_->GetDomainUnits() : std::u16string();
  QMK::WriteText(out, units);
  for (size_t k = 1; k <= pages_.size(); ++k) out << L"\tPage " << k;
  out << L"\n";
  size_t rows = 0;
  for (const std::vector<float>& page : pages_) rows = std::max(rows, page.size());
  const double start = GridStart();
  for (size_t i = 0; i < rows; ++i) {
    // The row's x is the bin's left edge, multiplied out from the start so that rounding errors do
    // not add up over many rows.
    out << start + static_cast<double>(i) * binWidth;
    for (const std::vector<float>& page : pages_) {
      out << L"\t";
      // The tab is already written, so a shorter page leaves an empty cell and the columns stay
      // aligned.
      if (i >= page.size()) continue;
      const float count = page[i];
      // Counts are whole numbers: written as such, never as 1.23457e+06.
      if (std::isfinite(count) && count == std::trunc(count) && std::fabs(count) < 1e15f) {
        out << static_cast<long long>(count);
      } else {
        out << count;
      }
    }
    out << L"\n";
  }
  out << L"\n";
  out.imbue(previous);
  return out;
}

}  // namespace Neuvane

namespace Neuvane {

DEFINE_RESPONSE_TABLE1(HistogramPane, TWindow)
EV_WM_SIZE, EV_WM_PAINT, EV_WM_ERASEBKGND, END_RESPONSE_TABLE;

namespace {
constexpr double kLargestFloat = 3.4028234663852886e38;
constexpr int kDefaultLineHeight = 14;
}  // namespace

void HistogramPane::GetWindowClass(WNDCLASSW& windowClass) {
  TWindow::GetWindowClass(windowClass);
  windowClass.style |= CS_HREDRAW | CS_VREDRAW;
}

void HistogramPane::SetupWindow() {
  TWindow::SetupWindow();
  SetStatisticLineCount(statisticLineCount_);
  if (!graphWindow_) return;
  MGraph1::HistogramDrawer& drawer = *graphWindow_;
  drawer.SetDomainAxisOption(true);
  HDC dc = graphWindow_->GetHandle() ? GetDC(graphWindow_->GetHandle()) : nullptr;
  drawer.UpdateAxisMargins(dc, 6, 6, true);
  if (dc) ReleaseDC(graphWindow_->GetHandle(), dc);
  const double width = view_ ? view_->BinWidth() : binWidth;
  SetBinWidth(width);
  drawer.SetBinSize(width);
  queen_->SnapToBins();
  drawer.SetDomainBounds(-kLargestFloat, kLargestFloat);
  // Extent and visible interval start out equal, so the test in ExtendXExtent lets the axis follow
  // the first data.
  drawer.SetDomainAutoScaleExtent(0.0, 1.0);
  drawer.SetDomain(0.0, 1.0);
  drawer.SetRangeBounds(0.0, kLargestFloat);
  drawer.SetRangeAutoScaleExtent(0.0, 1.0);
  drawer.SetRange(0.0, 1.0);
  drawer.SetDomainAxisFlag200(true);
  drawer.SetRangeAxisFlag200(true);
  // Comes last so that a derived pane can replace the axis settings made above.
  SetupXAxis();
}

int HistogramPane::HeaderLineHeight(HDC dc) {
  if (!dc) return kDefaultLineHeight;
  HGDIOBJ previous = SelectObject(dc, font_.GetHandle());
  if (!previous) return kDefaultLineHeight;
  TEXTMETRICW metrics{};
  const int height = GetTextMetricsW(dc, &metrics)
                         ? static_cast<int>(metrics.tmHeight + metrics.tmExternalLeading)
                         : kDefaultLineHeight;
  SelectObject(dc, previous);
  return height;
}

int HistogramPane::HeaderHeight(HWND window, int lines) {
  if (!window) return lines * kDefaultLineHeight + 16;
  HDC dc = GetDC(window);
  // One line more for the title, plus the 2 pixels above it where Paint starts. Two statistic
  // lines of height 14 give 14 × 3 + 2 = 44, the same as the value without a window.
  const int height = HeaderLineHeight(dc) * (lines + 1) + 2;
  if (dc) ReleaseDC(window, dc);
  return height;
}

void HistogramPane::SetStatisticLineCount(int lines) {
  statisticLineCount_ = lines;
  headerHeight_ = HeaderHeight(GetHandle(), lines);
  // Before the window exists only the numbers are kept; SetupWindow calls again with the stored
  // count, when the font can be measured and the graph window moved.
  if (!GetHandle()) return;
  const TRect client = GetClientRect();
  if (graphWindow_ && graphWindow_->GetHandle()) {
    graphWindow_->MoveWindow(0, headerHeight_, client.Width(),
                             std::max(0, client.Height() - headerHeight_), true);
  }
  Invalidate(true);
}

void HistogramPane::EvSize(uint, const TSize& size) {
  headerHeight_ = HeaderHeight(GetHandle(), statisticLineCount_);
  if (graphWindow_ && graphWindow_->GetHandle()) {
    // The graph window gets what the header leaves; the max keeps its height from going negative
    // in a pane shorter than the header.
    graphWindow_->MoveWindow(0, headerHeight_, size.cx, std::max(0, size.cy - headerHeight_),
                             true);
  }
}

// Erasing first would flicker: EvPaint copies a finished header in one step, and the graph window
// covers the area below.
bool HistogramPane::EvEraseBkgnd(HDC) { return false; }

void HistogramPane::Paint(TDC& dc, bool, TRect& rect) {
  const RECT all{0, 0, rect.right, rect.bottom};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ previous = SelectObject(dc, font_.GetHandle());
  BuildHeaderTexts();
  std::u16string first(titleText_.View());
  // The hint follows the title directly; the two blanks that end the count part of the title
  // separate them.
  first += hintText_;
  TextOutW(dc, 2, 2, first.c_str(), static_cast<int>(first.size()));
  const int lineHeight = HeaderLineHeight(dc);
  int y = lineHeight + 2;
  if (!xText_.IsEmpty()) {
    TextOutW(dc, 2, y, xText_.View().data(), static_cast<int>(xText_.Length()));
    y += lineHeight;
  }
  if (!yText_.IsEmpty()) {
    TextOutW(dc, 2, y, yText_.View().data(), static_cast<int>(yText_.Length()));
  }
  if (previous) SelectObject(dc, previous);
}

void HistogramPane::EvPaint() {
  PAINTSTRUCT paint{};
  HDC screen = BeginPaint(GetHandle(), &paint);
  TRect client = GetClientRect();
  const int width = client.Width();
  const int height = headerHeight_;
  if (screen && width > 0 && height > 0) {
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(screen, width, height) : nullptr;
    if (bitmap) {
      HGDIOBJ previous = SelectObject(memory, bitmap);
      TDC memoryDc(memory);
      Paint(memoryDc, true, client);
      BitBlt(screen, 0, 0, width, height, memory, 0, 0, SRCCOPY);
      // The bitmap has to leave the DC before DeleteObject, since GDI does not delete a bitmap
      // that is still selected.
      if (previous) SelectObject(memory, previous);
      DeleteObject(bitmap);
    }
    if (memory) DeleteDC(memory);
  }
  EndPaint(GetHandle(), &paint);
}

// Draws through a temporary drawer that copies the visible intervals, titles, units and bar style,
// so that measuring for another device leaves the screen's layout as it is. Its plotter takes the
// bins from this pane's GetBins and therefore draws the shown page.
void HistogramPane::RenderToDC(HDC dc, HDC attributeDC, const TRect& rect) {
  if (!graphWindow_) return;
  const MGraph1::HistogramDrawer& source = *graphWindow_;
  HDC measure = attributeDC ? attributeDC : dc;
  MGraph1::HistogramDrawer drawer;
  double lo = 0.0;
  double hi = 0.0;
  source.GetDomain(lo, hi);
  drawer.SetDomain(lo, hi);
  source.GetRange(lo, hi);
  drawer.SetRange(lo, hi);
  if (rect.Width() >= 0 && rect.Height() >= 0) drawer.Layout(rect, true);
  drawer.UpdateAxisMargins(measure, 5, 5, false);
  drawer.SetBinSize(plotter_ ? plotter_->GetBinSize() : binWidth);
  drawer.SetDomainTitle(source.GetDomainTitle());
  drawer.SetDomainAxisOption(source.domainAxisOption);
  drawer.SetDomainUnits(source.GetDomainUnits());
  drawer.SetRangeTitle(source.GetRangeTitle());
  drawer.SetRangeAxisOption(source.rangeAxisOption);
  drawer.SetRangeUnits(source.GetRangeUnits());
  drawer.SetDisplayInfo(source.GetDisplayInfo());
  auto* plotter = new MGraph1::BinPlotter;
  plotter->SetColour(unit_.colour);
  plotter->SetFillColour(unit_.colour);
  plotter->SetData(this, 0, false);
  if (source.GetPlotterCount() > 0) {
    if (const auto* shown = dynamic_cast<const MGraph1::BinPlotter*>(source.GetPlotter(0))) {
      plotter->SetStyle(shown->GetStyle());
    }
  }
  drawer.AddPlotter(plotter, true);
  drawer.UpdateQueenFonts(measure);
  drawer.PaintDirect(dc, attributeDC, rect);
  // The printed bins were fetched by another plotter: the screen's must fetch again.
  SetDataChanged(true);
}

}  // namespace Neuvane
