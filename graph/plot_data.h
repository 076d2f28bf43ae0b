// The plot-data sources plotters ask for their numbers: the root PlotData, PlotDataBase with
// the three change flags and the copied intervals, binned sources (BinPlotData, its default
// BinPlotDataV3) and traces of evenly spaced samples (YCPlotData, YCPlotDataEx). Views derive
// from these and answer with pointers into their own storage; the scatter sources are in
// xyc_plot_data.h.
//
//   source.SetDataChanged(true);   // after the view changed its numbers; the next draw refetches
#pragma once

#include <cfloat>
#include <vector>

#include "graph/graph_records.h"
#include "platform/gdi/gdi_types.h"
#include "platform/owl/geometry.h"

namespace MGraph1 {

// SaturateToInt(): a whole-numbered position (a bin or sample index) as an int; beyond the int
// range it gives the range's end, and NaN gives its low end, which lies before every index.
int SaturateToInt(double value);

// PlotData: the root of every source.
class PlotData {
 public:
  PlotData() = default;
  PlotData(const PlotData&) = delete;
  PlotData& operator=(const PlotData&) = delete;
  virtual ~PlotData();  // 0
};

// PlotDataBase: the change flags that couple a source to its plotter and its hover annotation,
// and a copy of the plotter's intervals.
class PlotDataBase : public PlotData {
 public:
  // GetHint(): fills the found point into the record; false when there is none. The base
  // finds none.
  virtual bool GetHint(int series, HintInfo* hint, const TRect& plotRect);  // 1
  virtual bool IsDataChanged() { return dataChanged; }                      // 2
  // SetDataChanged(): true raises all three flags; they fall separately.
  virtual void SetDataChanged(bool changed);                // 3
  virtual void ClearDataChanged() { dataChanged = false; }  // 4

  // The numbers changed: the source must refill or re-answer.
  bool dataChanged = false;
  // A plotter redraws and clears it after fetching.
  bool redrawPending = false;
  // The next GetHint clears it; the bin annotation asks again while it is set.
  bool hintStale = false;
  double domainMin = -DBL_MAX;
  double domainMax = DBL_MAX;
  double auxMin = -DBL_MAX;
  double auxMax = DBL_MAX;
  double rangeMin = -DBL_MAX;
  double rangeMax = DBL_MAX;
};

// BinRequest: what GetBins is asked and answers. The caller zeroes the answers.
struct BinRequest {
  int series = 0;
  double min = 0.0;  // the plotter's x interval
  double max = 0.0;
  double width = 0.0;  // the plotter's bin size
  int count = 0;
  double origin = 0.0;            // x of bin 0's left edge
  const float* values = nullptr;  // count values; null when there are none
};

// BinPlotData: one float per bin over a layout of width, domain and count.
class BinPlotData : public PlotDataBase {
 public:
  // A new binned source starts with all three change flags raised.
  BinPlotData();

  // GetHint(): the bin under the mouse's x, with placeholder texts that sources replace.
  // Fails while the data or the layout changed and is not refetched, and for a NaN mouse.
  bool GetHint(int series, HintInfo* hint, const TRect& plotRect) override;

  // UpdateBins(): bins takes the size the layout asks for (new bins 0, and the data changed);
  // the layout is clean whenever the sizes agree.
  virtual void UpdateBins();                                        // 5
  virtual void ClearBins() { bins.clear(); }                        // 6
  virtual void RefreshBins() { UpdateBins(); }                      // 7
  virtual void FillBins(int series, int count, float* values) = 0;  // 8
  virtual void SetBinWidth(double width);                           // 9
  virtual void SetBinCount(int count);                              // 10
  // SetDomain(): only a proper interval (min < max) that differs from the copy.
  virtual void SetDomain(double min, double max);         // 11
  virtual bool GetBins(BinRequest& request) = 0;          // 12
  virtual bool IsBinningDirty() { return binningDirty; }  // 13

  bool binningDirty = true;
  double binWidth = 0.1;
  int validBinCount = 0;
  std::vector<float> bins;
};

// BinPlotDataV3: the default layout and filling: bins over the request's interval, filled with
// pseudo-random values. The histogram pane replaces GetBins with its own page store.
class BinPlotDataV3 : public BinPlotData {
 public:
  // GetBins(): floor((max − min) / width) + 2 bins, at most 1000, starting at min. Fails for
  // a request whose width or interval gives no count (NaN, or max below min).
  bool GetBins(BinRequest& request) override;
  // FillBins(): rand() / 32767 in each of the first count values, then the data is fresh.
  void FillBins(int series, int count, float* values) override;
};

// YCPlotData: a trace of y values at evenly spaced x.
class YCPlotData : public PlotDataBase {
 public:
  // GetHint(): the sample nearest the mouse's x, from GetTrace. Fails while the data changed,
  // when GetTrace fails and for a NaN mouse.
  bool GetHint(int series, HintInfo* hint, const TRect& plotRect) override;
  // GetTrace(): count values from firstX in steps of stepX; colours null means one colour,
  // given in colour. The base has none.
  virtual bool GetTrace(int series, int* count, double* firstX, double* stepX, const float** values,
                        const COLORREF** colours, COLORREF* colour);

  // The hint's x is the nearest sample's rather than the mouse's.
  bool snapHintToSample = false;
};

// YCPlotDataEx: a trace that also answers flags (0x08000000: markers). A source that answers
// only GetTraceEx gives no hint, since GetHint asks GetTrace.
class YCPlotDataEx : public YCPlotData {
 public:
  static constexpr unsigned kMarkers = 0x08000000;
  virtual bool GetTraceEx(int series, int* count, double* firstX, double* stepX,
                          const float** values, const COLORREF** colours, COLORREF* colour,
                          unsigned* flags) = 0;
};

}  // namespace MGraph1
