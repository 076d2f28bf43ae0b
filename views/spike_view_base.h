// SpikeViewBase: the base of the seven analysis views. It finds the analysis document of the
// host document, declares what the document and its spike store call on every open view
// (analysis events, unit panes, clearing, redrawing, the sampling queries), and prints the
// view through a one-page SpikeViewPrintout handed to the host's print service. The defaults
// are those of a view that shows no analysis.
//
// A view lists the print messages in its own event table:
//   SpikeViewBase::PrintEntry<MyView>(), SpikeViewBase::PrintPreviewEntry<MyView>(),
#pragma once

#include <functional>

#include <cstdint>

#include "foundation/qmk_string.h"
#include "framework/msg_id.h"
#include "framework/printout.h"
#include "platform/com/unknown.h"
#include "views/analysis_event.h"
#include "views/view_base.h"

namespace Neuvane {

class SpikeDoc;
struct UnitDisplayInfo;

// The host's messages for printing a view and for its print preview.
inline constexpr uint32_t kHostPrintMessage = 0x8001000B;
inline constexpr uint32_t kHostPrintPreviewMessage = 0x8001000C;

class SpikeViewBase : public ViewBase {
 public:
  // As ViewBase; title is the derived view's. The document is asked once for the analysis
  // document and kept without a reference (the document outlives its views); null when the
  // host document has none.
  SpikeViewBase(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
                IHostDocument* document, LPCWSTR title, TModule* module);
  // A view still in its document's table leaves it.
  ~SpikeViewBase() override;

  // The Win32 CloseWindow on the parent window: the host's frame is minimised, not closed.
  void CloseWindow(int retVal = 0) override;

  // ---- ViewBase ----

  // Enables the host's second print command as the first.
  bool CanPrintAlt() override;
  // Empty texts: each view gives its own.
  QMK::String GetCopyMenuText() override;
  QMK::String GetPrintMenuText() override;

  // ---- what the document calls ----

  // The sampling callbacks: E_NOTIMPL here; the document ignores the answers.
  virtual HRESULT OnSamplingStarted(IUnknown* hostObject);
  virtual HRESULT OnBlockStarted(uint32_t reserved, IUnknown* block, uint64_t value,
                                 int32_t sampleCount);
  virtual HRESULT OnSamplesAdded(int32_t sampleCount);
  virtual HRESULT OnSamplingInfo(IUnknown* hostObject);
  virtual HRESULT QueryOnlineSetting();
  // The document presets *value to 0x80000000.
  virtual HRESULT QueryOnlineRequirement(uint32_t a, uint32_t b, uint32_t c, int32_t* value);
  virtual HRESULT OnSamplingStopped();
  // AddUnitPane(): a pane for the unit; info supplies the defaults of its name and colour.
  virtual void AddUnitPane(uint32_t unitKey, const UnitDisplayInfo* info);
  virtual void RemoveUnitPane(int32_t unitKey);
  virtual void RefreshAnalysis();
  virtual void RefreshUnitPane(int32_t unitKey);
  // OnAnalysisEvent(): every event of the current channel's analysis, in analysis order.
  virtual void OnAnalysisEvent(const AnalysisEvent& event);
  // OnSpike(): after OnAnalysisEvent for a spike (with its unit) and for a reference event
  // (with kReferenceUnitKey).
  virtual void OnSpike(uint32_t unitKey, const AnalysisEvent& event);
  // ClearAnalysis(): forgets what was binned; removePanes also deletes the unit panes.
  virtual void ClearAnalysis(bool removePanes);
  // SetUnitAppearance(): a unit's colour or name was edited.
  virtual void SetUnitAppearance(int32_t unitKey, const TColor& colour, const QMK::String& name);
  // UpdateDisplay(): after an analysis run; the document invalidates the view afterwards.
  virtual void UpdateDisplay();
  // GetTitle(): the title of printouts; the window's title here. The views answer the
  // document's name, ": " and their own name (TitleFor).
  virtual QMK::String GetTitle();
  // RenderToDC(): the view's content drawn into dc inside rect, for printing and copying;
  // attributeDC, when not null, is the DC to measure text on (the printer's). Nothing here.
  virtual void RenderToDC(HDC dc, HDC attributeDC, const TRect& rect);

  // ---- printing ----

  // The print and print-preview messages: a SpikeViewPrintout of this view to the print
  // service of the analysis document, when CanPrint. Handled even when printing is not
  // possible.
  HRESULT OnPrint();
  HRESULT OnPrintPreview();

  template <class View>
  static constexpr EventTableEntry PrintEntry() {
    return MessageEntry<&SpikeViewBase::OnPrint, View>(FixedMsgIdClass<kHostPrintMessage>::GetId);
  }
  template <class View>
  static constexpr EventTableEntry PrintPreviewEntry() {
    return MessageEntry<&SpikeViewBase::OnPrintPreview, View>(
        FixedMsgIdClass<kHostPrintPreviewMessage>::GetId);
  }

  // The analysis document, null without one.
  SpikeDoc* Document() const { return document_; }

 protected:
  // A view without window, parent or document, as the document's own tests drive views.
  SpikeViewBase();

  // TitleFor(): the document's name, ": " and viewName.
  QMK::String TitleFor(const char16_t* viewName) const;
  // CopyPictureToClipboard(): RenderToDC as an enhanced metafile and a metafile picture on the
  // clipboard, framed as the screen shows the view; addMore, when given, then puts more there
  // while the clipboard is still open. A busy clipboard is reported in a message box.
  void CopyPictureToClipboard(const std::function<void()>& addMore = {});
  // EnterViewTable(), LeaveViewTable(): the view's entry in its document's table of open
  // views, under its kind (nothing for a view of no kind); left where it still holds this
  // view.
  void EnterViewTable();
  void LeaveViewTable();

 private:
  // The print service the analysis document's framework part reaches, with a reference.
  ComPtr<IHostPrintService> DocumentPrintService() const;

  SpikeDoc* document_ = nullptr;
};

// SpikeViewPrintout: one page, painted by the view's RenderToDC. The view is not counted: the
// printout lives for one print or preview call of the view's own.
class SpikeViewPrintout final : public ZEBSinglePagePrintout {
 public:
  SpikeViewPrintout(IUnknown* hostDocument, SpikeViewBase* view, const QMK::String& title);

 private:
  ~SpikeViewPrintout() override = default;
  void PaintPage(uint32_t page, TDC& dc, const RECT& rect) override;

  SpikeViewBase* view_;
};

}  // namespace Neuvane
