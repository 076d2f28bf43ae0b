#include "views/analysis_view.h"

#include <algorithm>

#include "foundation/resource_string.h"
#include "platform/com/library.h"
#include "resources/module_strings.h"

namespace Neuvane {

namespace {

constexpr char16_t kAnalysisViewTitle[] = u"Neuvane Analysis View";

// A text of the module's own string table (the library this code is part of), its brand
// words substituted.
QMK::String ModuleText(unsigned id) {
  QMK::String text;
  const HMODULE module =
      platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&ModuleText));
  LoadResourceString(&text, module, id, true);
  return text;
}

// TextOnce<Id>(): the text, loaded on first use and kept.
template <unsigned Id>
const QMK::String& TextOnce() {
  static const QMK::String text = ModuleText(Id);
  return text;
}

}  // namespace

AnalysisView::AnalysisView(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
                           IHostDocument* document, TModule* module)
    : SpikeViewBase(parent, viewClass, hostView, document, kAnalysisViewTitle, module) {}

void AnalysisView::GoToPage(int32_t page) {
  if (pageCount_ <= 0) return;
  currentPage_ = std::clamp(page, 0, pageCount_ - 1);
}

const char16_t* AmplitudeHistogramView::GetViewName() { return u"Amplitude Histogram View"; }
QMK::String AmplitudeHistogramView::GetCopyMenuText() {
  return TextOnce<StringId::kCopyAmplitudeView>();
}
QMK::String AmplitudeHistogramView::GetPrintMenuText() {
  return TextOnce<StringId::kPrintAmplitudeView>();
}

const char16_t* InterSpikeIntervalView::GetViewName() {
  return u"Interspike Interval Histogram View";
}
QMK::String InterSpikeIntervalView::GetCopyMenuText() {
  return TextOnce<StringId::kCopyIntervalView>();
}
QMK::String InterSpikeIntervalView::GetPrintMenuText() {
  return TextOnce<StringId::kPrintIntervalView>();
}

const char16_t* RateMeterView::GetViewName() { return u"Rate Meter View"; }
QMK::String RateMeterView::GetCopyMenuText() { return TextOnce<StringId::kCopyRateMeterView>(); }
QMK::String RateMeterView::GetPrintMenuText() { return TextOnce<StringId::kPrintRateMeterView>(); }

const char16_t* PSTHView::GetViewName() { return u"Peristimulus Time Histogram View"; }
QMK::String PSTHView::GetCopyMenuText() { return TextOnce<StringId::kCopyPsthView>(); }
QMK::String PSTHView::GetPrintMenuText() { return TextOnce<StringId::kPrintPsthView>(); }

const char16_t* AutoCorrelationView::GetViewName() { return u"Autocorrelation Histogram View"; }
QMK::String AutoCorrelationView::GetCopyMenuText() {
  return TextOnce<StringId::kCopyAutocorrelationView>();
}
QMK::String AutoCorrelationView::GetPrintMenuText() {
  return TextOnce<StringId::kPrintAutocorrelationView>();
}

const char16_t* CrossCorrelationView::GetViewName() { return u"Cross-correlation Histogram View"; }
QMK::String CrossCorrelationView::GetCopyMenuText() {
  return TextOnce<StringId::kCopyCrossCorrelationView>();
}
QMK::String CrossCorrelationView::GetPrintMenuText() {
  return TextOnce<StringId::kPrintCrossCorrelationView>();
}

const char16_t* DiscriminatorViewEx::GetViewName() { return u"Neuvane Discriminator View"; }
QMK::String DiscriminatorViewEx::GetCopyMenuText() {
  return TextOnce<StringId::kCopyDiscriminatorView>();
}
QMK::String DiscriminatorViewEx::GetPrintMenuText() {
  return TextOnce<StringId::kPrintDiscriminatorView>();
}

DiscriminatorViewEx::DiscriminatorViewEx(TWindow* parent, IDocViewClass* viewClass,
                                         IDocView2* hostView, IHostDocument* document,
                                         TModule* module)
    : SpikeViewBase(parent, viewClass, hostView, document, GetViewName(), module) {}

void DiscriminatorViewEx::UpdateUnitButtons() {}

}  // namespace Neuvane
