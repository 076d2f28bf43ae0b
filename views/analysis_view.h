// The seven analysis views as the host and the document know them: AnalysisView, the base of
// the six histogram views, with the page it shows; the six histogram views; and
// DiscriminatorViewEx, the height-width view that derives from SpikeViewBase only. Each has
// its view name, its GUID, the document interfaces it needs (so that the host opens none over
// a document without an analysis document) and its Copy and Print texts; the document tells
// them apart by dynamic type. Their own drawing and panes live in their classes.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/spike_doc.h"
#include "views/histogram_settings.h"
#include "views/spike_view_base.h"

namespace Neuvane {

class HistogramPane;

// What every view needs of its document: the host document and the analysis document in it.
inline constexpr const GUID* kViewRequiredInterfaces[] = {&IHostDocument::kIid,
                                                          &ISpikeDocInterface::kIid};

class AnalysisView : public SpikeViewBase {
 public:
  AnalysisView(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
               IHostDocument* document, TModule* module);

  // CurrentPage(): the page shown (0-based).
  virtual int32_t CurrentPage() const { return currentPage_; }
  // GoToPage(): shows page n, clamped to the last page, when the view has pages; nothing
  // otherwise.
  virtual void GoToPage(int32_t page);

  // What the panes read: the bin width, the statistics their headers show and the panes.
  double BinWidth() const { return binWidth_; }
  HistogramStatsFlags StatisticsFlags() const { return statisticsFlags_; }
  const std::vector<HistogramPane*>& Panes() const { return panes_; }

 protected:
  AnalysisView() = default;

  int32_t currentPage_ = 0;
  int32_t pageCount_ = 0;
  double binWidth_ = 0.1;
  HistogramStatsFlags statisticsFlags_ = kAllStatistics;
  std::vector<HistogramPane*> panes_;
};

class AmplitudeHistogramView : public AnalysisView {
 public:
  static constexpr GUID kViewGuid = MakeGuid("{42BB2118-6568-4BAC-8017-BF224B8BE296}");
  static constexpr const auto& kRequiredInterfaces = kViewRequiredInterfaces;
  // "Amplitude Histogram View"
  static const char16_t* GetViewName();

  using AnalysisView::AnalysisView;

  QMK::String GetCopyMenuText() override;
  QMK::String GetPrintMenuText() override;
  QMK::String GetTitle() override { return TitleFor(GetViewName()); }

 protected:
  AmplitudeHistogramView() = default;
};

class InterSpikeIntervalView : public AnalysisView {
 public:
  static constexpr GUID kViewGuid = MakeGuid("{EB191670-CB64-4BEA-AC72-A63C13EBBFC4}");
  static constexpr const auto& kRequiredInterfaces = kViewRequiredInterfaces;
  // "Interspike Interval Histogram View"
  static const char16_t* GetViewName();

  using AnalysisView::AnalysisView;

  QMK::String GetCopyMenuText() override;
  QMK::String GetPrintMenuText() override;
  QMK::String GetTitle() override { return TitleFor(GetViewName()); }

 protected:
  InterSpikeIntervalView() = default;
};

class RateMeterView : public AnalysisView {
 public:
  static constexpr GUID kViewGuid = MakeGuid("{4D28728C-36F9-4083-8CAE-4B9A7E9168B9}");
  static constexpr const auto& kRequiredInterfaces = kViewRequiredInterfaces;
  // "Rate Meter View"
  static const char16_t* GetViewName();

  using AnalysisView::AnalysisView;

  QMK::String GetCopyMenuText() override;
  QMK::String GetPrintMenuText() override;
  QMK::String GetTitle() override { return TitleFor(GetViewName()); }

 protected:
  RateMeterView() = default;
};

class PSTHView : public AnalysisView {
 public:
  static constexpr GUID kViewGuid = MakeGuid("{162C15D3-D0A3-4463-9019-8DFA02DB4092}");
  static constexpr const auto& kRequiredInterfaces = kViewRequiredInterfaces;
  // "Peristimulus Time Histogram View"
  static const char16_t* GetViewName();

  using AnalysisView::AnalysisView;

  QMK::String GetCopyMenuText() override;
  QMK::String GetPrintMenuText() override;
  QMK::String GetTitle() override { return TitleFor(GetViewName()); }

 protected:
  PSTHView() = default;
};

class AutoCorrelationView : public AnalysisView {
 public:
  static constexpr GUID kViewGuid = MakeGuid("{CC635FFB-1768-4DAB-9C68-75DF159F6526}");
  static constexpr const auto& kRequiredInterfaces = kViewRequiredInterfaces;
  // "Autocorrelation Histogram View"
  static const char16_t* GetViewName();

  using AnalysisView::AnalysisView;

  QMK::String GetCopyMenuText() override;
  QMK::String GetPrintMenuText() override;
  QMK::String GetTitle() override { return TitleFor(GetViewName()); }

 protected:
  AutoCorrelationView() = default;
};

class CrossCorrelationView : public AnalysisView {
 public:
  static constexpr GUID kViewGuid = MakeGuid("{33359E77-CD85-4A1C-BADC-99C38801FBED}");
  static constexpr const auto& kRequiredInterfaces = kViewRequiredInterfaces;
  // "Cross-correlation Histogram View"
  static const char16_t* GetViewName();

  using AnalysisView::AnalysisView;

  QMK::String GetCopyMenuText() override;
  QMK::String GetPrintMenuText() override;
  QMK::String GetTitle() override { return TitleFor(GetViewName()); }

 protected:
  CrossCorrelationView() = default;
};

class DiscriminatorViewEx : public SpikeViewBase {
 public:
  static constexpr GUID kViewGuid = MakeGuid("{A78706F6-87DE-4314-A513-D32CAEAC3604}");
  static constexpr const auto& kRequiredInterfaces = kViewRequiredInterfaces;
  // "Neuvane Discriminator View"; its class's display name has an extra "e".
  static const char16_t* GetViewName();

  DiscriminatorViewEx(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
                      IHostDocument* document, TModule* module);

  QMK::String GetCopyMenuText() override;
  QMK::String GetPrintMenuText() override;
  QMK::String GetTitle() override { return TitleFor(GetViewName()); }

  // UpdateUnitButtons(): enables the unit buttons from the document's selection and units.
  virtual void UpdateUnitButtons();

 protected:
  DiscriminatorViewEx() = default;
};

}  // namespace Neuvane
