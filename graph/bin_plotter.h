// BinPlotter: draws the bins of a binned source (BinPlotDataV3) in one of six styles (bar,
// filled bar, step, line, dot, function). It asks the source for bins over its own x interval
// with its own bin size, then hands them to the routine of the style; when a bin is a pixel
// wide or narrower, bars, filled bars, lines and steps are drawn a pixel column at a time, so
// that the cost follows the plot's width rather than the number of bins. Every histogram pane
// draws its page with one.
//
//   MGraph1::BinPlotter plotter;
//   plotter.SetData(&pane, 0, false);   // a source that is not binned throws XQMK
//   plotter.SetBinSize(0.005);
//   plotter.SetStyle(MGraph1::FilledBar);
#pragma once

#include "graph/graph_drawer.h"
#include "graph/plot_data.h"

namespace MGraph1 {

// The styles; also the ids of the style menu's items. Other values draw nothing.
enum BinPlotStyle : int {
  Bar = 1,
  FilledBar = 2,
  Step = 3,
  Line = 4,
  Dot = 5,
  Function = 6,
};

// BinDrawContext: one fetch of bins, as the style routines draw it.
struct BinDrawContext {
  TRect plotRect;  // right and bottom outside
  TRect clipRect;
  int count = 0;
  const float* values = nullptr;
  double domainMin = 0.0;
  double domainMax = 0.0;
  double rangeMax = 0.0;
  double rangeMin = 0.0;
  double origin = 0.0;  // x of bin 0's left edge
  double binWidth = 0.0;
  COLORREF colour = 0;
  COLORREF fillColour = 0;
  // One typographic point in pixels, at least 1.
  int markerHalfWidth = 1;
  int markerHalfHeight = 1;
};

class BinPlotter : public Plotter {
 public:
  // Draw(): DrawBins; the plotter is clean once the bins were asked for.
  void Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) override;  // 10
  // The source gets the x interval; a new y interval marks its data changed.
  void OnDomainChanged() override;  // 12
  void OnRangeChanged() override;   // 14
  // SetData(): throws XQMK "Wrong data format" for a source that is not binned, changing
  // nothing.
  void SetData(PlotData* source, int seriesIndex, bool owned) override;  // 23
  // GetHint(): the source's hint; false without a source.
  bool GetHint(HintInfo* hint) override;           // 24
  void OnDataChanged() override;                   // 25
  bool HasDataChanged() override { return true; }  // 26
  bool IsDirty() override;                         // 27
  // SetStyle(): the look changed.
  virtual void SetStyle(int value);  // 28
  // SetBinSize(): throws XQMK "Broken bin size" for a size that is not a positive number,
  // keeping the old one.
  virtual void SetBinSize(double size);  // 29
  // GetBinData(): the source as a BinPlotDataV3, or null.
  virtual BinPlotDataV3* GetBinData();                   // 30
  virtual const BinPlotDataV3* GetBinData() const;       // 31
  virtual double GetBinSize() const { return binSize; }  // 32
  virtual int GetStyle() const { return style; }         // 33
  // DrawBins(): the source's bins over the plotter's interval, in the current style.
  virtual void DrawBins(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect);  // 34
  // The style routines; each creates, selects and deletes its own pen (and brush).
  virtual void DrawBar(HDC* dc, BinDrawContext& context);        // 35
  virtual void DrawFilledBar(HDC* dc, BinDrawContext& context);  // 36
  virtual void DrawStep(HDC* dc, BinDrawContext& context);       // 37
  virtual void DrawStepDense(HDC* dc, BinDrawContext& context);  // 38
  virtual void DrawLine(HDC* dc, BinDrawContext& context);       // 39
  virtual void DrawDense(HDC* dc, BinDrawContext& context);      // 40
  virtual void DrawDot(HDC* dc, BinDrawContext& context);        // 41
  virtual void DrawFunction(HDC* dc, BinDrawContext& context);   // 42

  int style = Bar;
  // The bin width in data units; the histogram drawer sets it before the first draw.
  double binSize = 0.1;

 private:
  BinPlotData* BinnedSource() const;
};

}  // namespace MGraph1
