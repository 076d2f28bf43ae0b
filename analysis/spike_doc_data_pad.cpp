// The values of the data-pad functions: the analysed channel, the selected unit, and the
// statistics of the open histogram views' panes of that unit, computed afresh at every call.
#include <memory>

#include "analysis/data_pad_statistics.h"
#include "analysis/spike_doc.h"
#include "views/analysis_view.h"
#include "views/histogram_pane.h"

namespace Neuvane {
namespace {

// A number replaces whatever value held, unless it already held one of its type; a value
// that cannot be cleared is answered with the clear's failure.
HRESULT PrepareFor(VARIANT* value, VARTYPE type) {
  if (value->vt == type) return S_OK;
  return VariantClear(value);
}

HRESULT SetDouble(VARIANT* value, double x) {
  const HRESULT hr = PrepareFor(value, VT_R8);
  if (FAILED(hr)) return hr;
  value->vt = VT_R8;
  value->dblVal = x;
  return S_OK;
}

HRESULT SetInt(VARIANT* value, int32_t x) {
  const HRESULT hr = PrepareFor(value, VT_I4);
  if (FAILED(hr)) return hr;
  value->vt = VT_I4;
  value->lVal = x;
  return S_OK;
}

// Text as a new BSTR; empty text as a null BSTR. What value held is cleared first, so that a
// caller's old text is not lost.
HRESULT SetText(VARIANT* value, const QMK::String& text) {
  const HRESULT hr = VariantClear(value);
  if (FAILED(hr)) return hr;
  BSTR copy = nullptr;
  if (!text.IsEmpty()) {
    copy = SysAllocStringLen(text.CStr(), text.Length());
    if (!copy) return E_OUTOFMEMORY;
  }
  value->vt = VT_BSTR;
  value->bstrVal = copy;
  return S_OK;
}

// The last pane of the unit: a unit shown twice reports its newer pane.
HistogramPane* PaneOfUnit(const AnalysisView& view, int32_t unit) {
  if (unit < 0) return nullptr;
  HistogramPane* found = nullptr;
  for (HistogramPane* pane : view.Panes())
    if (pane && pane->UnitKey() == unit) found = pane;
  return found;
}

// BinEdge(): the left edge of a bin on the pane's grid, where the graph draws it.
double BinEdge(const HistogramPane& pane, int32_t bin) {
  return pane.GridStart() + static_cast<double>(bin) * pane.BinWidth();
}

}  // namespace

HRESULT HistogramStatistic(AnalysisView& view, DataPadStatistic s, VARIANT* value) {
  if (!value) return E_POINTER;
  if (s == kBinSize) return SetDouble(value, view.BinWidth());
  const SpikeDoc* doc = view.Document();
  HistogramPane* pane = doc ? PaneOfUnit(view, doc->dataPadUnit) : nullptr;
  const StatisticsAccumulator* page = pane ? pane->ShownAccumulator() : nullptr;
  switch (s) {
    case kSelectionStart:
    case kSelectionEnd:
      if (!pane || !pane->BandActive()) return S_OK;
      return SetDouble(value, s == kSelectionStart ? pane->BandStart() : pane->BandEnd());
    case kTotalCounts:
      return SetInt(value, page ? page->count : 0);
    case kMeanX:
      return SetDouble(value, page ? StatisticMean(*page) : 0.0);
    case kSdX:
      return SetDouble(value, page ? StatisticSd(*page) : 0.0);
    case kSemX:
      return SetDouble(value, page ? StatisticSem(StatisticSd(*page), page->count) : 0.0);
    case kMeanY:
    case kSdY: {
      if (!pane) return SetDouble(value, 0.0);
      pane->CalcYStatistics();
      const StatisticsAccumulator& y = pane->YAccumulator();
      return SetDouble(value, s == kMeanY ? StatisticMean(y) : StatisticSd(y));
    }
    case kMaximum:
    case kBinWithMaximum:
    case kMinimum:
    case kBinWithMinimum: {
      // A range without bins (a band between two bin edges) leaves the extremes of an older
      // calculation behind: nothing is reported then.
      if (!pane || !pane->CalcYStatistics() || pane->YAccumulator().count == 0) return S_OK;
      const StatisticsAccumulator& y = pane->YAccumulator();
      if (s == kMaximum) return SetDouble(value, y.maximum);
      if (s == kMinimum) return SetDouble(value, y.minimum);
      return SetDouble(value, BinEdge(*pane, s == kBinWithMaximum ? y.maximumBin : y.minimumBin));
    }
    case kBinSize:
      break;
  }
  return S_OK;
}

HRESULT SpikeDoc::DataPadValue(int32_t number, VARIANT* value) {
  if (!IsDataPadFunction(number)) return E_FAIL;
  if (!value) return E_POINTER;
  if (number == kDataPadChannel)
    return SetText(value, settings ? GetChannelTitle(settings->currentChannel) : QMK::String());
  if (number == kDataPadSelectedUnit) {
    QMK::String text(u"No Unit Selected");
    if (dataPadUnit >= 0 && spikeData) {
      for (const std::shared_ptr<SpikeUnit>& unit : spikeData->Units()) {
        if (unit && unit->id == dataPadUnit) {
          text = unit->name;
          break;
        }
      }
    }
    return SetText(value, text);
  }
  // A group answers only while its view is open; a closed one leaves the value as it was.
  const ViewKind kind = ViewKindOfGroup(GroupOf(number));
  auto* view = dynamic_cast<AnalysisView*>(views[static_cast<size_t>(kind)].view);
  if (!view) return S_OK;
  const HRESULT hr = HistogramStatistic(*view, StatisticOf(number), value);
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace Neuvane
