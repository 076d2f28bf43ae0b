// The seven analysis views as the host and the document know them: AnalysisView, the base of
// the six histogram views (one pane per unit side by side above a tool bar, the settings the
// host keeps for them, paging, copy and print) and the six histogram views; the Discriminator,
// which derives from SpikeViewBase only, is views/discriminator/discriminator_view.h. Each has
// its view name, its GUID, the document interfaces it needs (so that the host opens none over
// a document without an analysis document) and its Copy and Print texts; the document tells
// them apart by dynamic type. AnalysisView's parts: analysis_view.cpp (window, tool bar,
// settings), analysis_view_paging.cpp (events, pages, panes), analysis_view_copy.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/spike_doc.h"
#include "views/analysis_tool_bar.h"
#include "views/display_preferences.h"
#include "views/histogram_settings.h"
#include "views/spike_view_base.h"

namespace Neuvane {

class HistogramPane;
struct UnitDisplayInfo;

// Posted to a view to delete the panes it removed while their own message ran.
inline constexpr UINT kReapPanesMessage = WM_APP + 0x132;

// What every view needs of its document: the host document and the analysis document in it.
inline constexpr const GUID* kViewRequiredInterfaces[] = {&IHostDocument::kIid,
                                                          &ISpikeDocInterface::kIid};

class AnalysisView : public SpikeViewBase {
 public:
  // The most pages a view keeps: later events count into the last page. A fixed duration of
  // 1e-9 s would otherwise start 10^12 pages in an hour of recording.
  static constexpr int32_t kMaxPages = 100000;

  AnalysisView(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
               IHostDocument* document, TModule* module);
  ~AnalysisView() override;

  // ---- the view's own operations, after SpikeViewBase's ----

  // CreatePane(): the subclass's pane for a unit; null here.
  virtual void CreatePane(HistogramPane** out, uint32_t unitKey, UnitDisplayInfo* info);
  // UpdateXUnits(): nothing here; the amplitude view takes the document's units.
  virtual void UpdateXUnits();
  // SendStatisticsFlags(), SendBinWidth(): the setting messages; nothing here.
  virtual void SendStatisticsFlags(int32_t flags);
  virtual void SendBinWidth(double width);
  // EnablePagingCommand(): "Open Paging Options Dialog", enabled.
  virtual void EnablePagingCommand(TCommandEnabler& enabler);
  virtual void OnWaitingForStimulus(bool waiting);
  virtual void UpdateStatusText();

  // CurrentPage(): the page shown (0-based).
  virtual int32_t CurrentPage() const { return currentPage_; }
  // GoToPage(): shows page n, clamped to the pages there are (a negative n is page 0), when
  // the view has pages; nothing otherwise.
  virtual void GoToPage(int32_t page);
  void StartNewPage(int32_t block, double time);
  // RebuildPageMenu(): the page menu's items for the pages there are; the menu is also brought
  // up to date whenever it is looked at (EnsurePageMenu), so that a replay of many pages costs
  // one rebuild, not one per page.
  void RebuildPageMenu();
  void EnsurePageMenu();
  void AddTimeOffset(double t);

  // ---- what the document calls ----

  void OnAnalysisEvent(const AnalysisEvent& event) override;
  void OnSpike(uint32_t unitKey, const AnalysisEvent& event) override;
  void ClearAnalysis(bool removePanes) override;
  void AddUnitPane(uint32_t unitKey, const UnitDisplayInfo* info) override;
  void RemoveUnitPane(int32_t unitKey) override;
  void RefreshAnalysis() override;
  void RefreshUnitPane(int32_t unitKey) override;
  void SetUnitAppearance(int32_t unitKey, const TColor& colour, const QMK::String& name) override;
  void UpdateDisplay() override;
  void RenderToDC(HDC dc, HDC attributeDC, const TRect& rect) override;
  HRESULT OnSamplingStarted(IUnknown* hostObject) override;
  HRESULT OnBlockStarted(uint32_t reserved, IUnknown* block, uint64_t value,
                         int32_t sampleCount) override;
  HRESULT OnSamplesAdded(int32_t sampleCount) override;
  HRESULT OnSamplingInfo(IUnknown* hostObject) override;
  HRESULT QueryOnlineSetting() override;
  HRESULT QueryOnlineRequirement(uint32_t a, uint32_t b, uint32_t c, int32_t* value) override;
  HRESULT OnSamplingStopped() override;

  // CanPrint(): the print service can print and there is a pane. CanCopy(): there is a pane.
  bool CanPrint() override;
  bool CanCopy() override;

  // ---- settings, applied when their messages come back ----

  // SetBinWidth(): a width that is not finite and above 0 is ignored (handled).
  HRESULT SetBinWidth(double width);
  HRESULT SetPagingMode(int32_t mode);
  HRESULT SetBlocksPerPage(int32_t blocks);
  HRESULT SetFixedDuration(double seconds);
  HRESULT SetSweepsPerPage(int32_t sweeps);
  HRESULT SetStatisticsFlags(int32_t flags);

  // ApplyDisplayPreferences(): reads the host's display preferences and gives every pane's
  // drawer the graticule they describe.
  void ApplyDisplayPreferences();
  // LayoutPanes(): the panes side by side over the pane area.
  void LayoutPanes();
  void InvalidatePanes();
  void UpdateBinWidthText();
  // CopyToClipboard(): the panes stacked as an enhanced metafile and a metafile picture, and
  // their exports as text. OnCopy() does it when there is a pane; handled either way.
  void CopyToClipboard();
  HRESULT OnCopy();

  // The tool bar's commands.
  void OnStatisticsCommand();
  void OnBinSizeCommand();
  void OnPreviousPage() { GoToPage(currentPage_ - 1); }
  void OnNextPage() { GoToPage(currentPage_ + 1); }

  // ---- the window ----

  LPCWSTR GetClassName() override { return u"Neuvane:AnalysisView"; }
  void GetWindowClass(WNDCLASSW& windowClass) override;
  void SetupWindow() override;
  void CleanupWindow() override;
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  LRESULT EvCommand(uint id, HWND hWndCtl, uint notifyCode) override;

  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override;
  void ForEachTableEntry(TableEntryAction& action) override;

  // ---- what the panes, the data pad and tests read ----

  double BinWidth() const { return binWidth_; }
  HistogramStatsFlags StatisticsFlags() const { return statisticsFlags_; }
  const PagingSettings& Paging() const { return paging_; }
  const std::vector<HistogramPane*>& Panes() const { return panes_; }
  int32_t PageCount() const { return pageCount_; }
  int32_t SweepCounter() const { return sweepCounter_; }
  int32_t PageStartBlock() const { return pageStartBlock_; }
  double PageStartTime() const { return pageStartTime_; }
  bool WaitingForStimulus() const { return waiting_; }
  bool Sampling() const { return sampling_; }
  const QMK::String& XUnits() const { return xUnits_; }
  const TRect& PaneArea() const { return paneArea_; }
  AnalysisToolBar* ToolBar() const { return toolBar_; }
  DisplayPreferences* Preferences() const { return preferences_.get(); }
  // RetiredPaneCount(): panes removed while their own message ran, waiting to be deleted.
  size_t RetiredPaneCount() const { return retired_.size(); }

 protected:
  // A view without window, parent or document, as the document's own tests drive views.
  AnalysisView();

  // Sends setting n with a value of the given type, with the keep-setting flag.
  void SendSetting(uint32_t id, uint32_t valueType, double value);
  // PullSetting(): asks the host for the current value of the setting id; an answer comes
  // back to the view's own table.
  void PullSetting(uint32_t id);
  // RefreshFromDocument(): the document rebuilds this view, when it is the open view of its
  // kind (a view not in the table is not rebuilt, so that no other view is emptied).
  void RefreshFromDocument(bool force);

  // The histogram views' commands 1012 and 1013: the next 1-2-5 bin width below (none under
  // 1e-7) or above, sent to the host; it applies when it comes back.
  void StepBinWidthDown();
  void StepBinWidthUp();
  // SendPagingSettings(): the four paging fields of copy, each as the view's own setting
  // message (ids from settingId).
  void SendPagingSettings(const PagingSettings& copy, uint32_t (*settingId)(ViewSettingId));
  // RunPagingDialog(): command 1014 of the views with the plain paging dialog: on a copy of
  // the settings; when OK changed any of them they are sent and the document rebuilds the
  // view (with force as given).
  void RunPagingDialog(uint32_t (*settingId)(ViewSettingId), bool force);

  void EvSize(uint sizeType, const TSize& size);
  bool EvEraseBkgnd(HDC dc);
  void EvMouseMove(uint modKeys, const TPoint& point);
  HBRUSH EvCtlColor(HDC dc, HWND child, uint type);
  LRESULT EvReapPanes(WPARAM, LPARAM);
  void CeDecreaseBinSize(TCommandEnabler& enabler);
  void CeIncreaseBinSize(TCommandEnabler& enabler);
  void CeStatistics(TCommandEnabler& enabler);
  void CePaging(TCommandEnabler& enabler) { EnablePagingCommand(enabler); }
  void CePreviousPage(TCommandEnabler& enabler);
  void CeNextPage(TCommandEnabler& enabler);

  // Online sampling.
  double sampleInterval_ = 0.0;
  int32_t sampleCounter_ = 0;
  int32_t blockIndex_ = 0;
  // Paging.
  int32_t pageCount_ = 0;
  int32_t currentPage_ = 0;
  int32_t pageStartBlock_ = 0;
  double pageStartTime_ = 0.0;
  int32_t sweepCounter_ = 0;

  std::unique_ptr<DisplayPreferences> preferences_;
  IDocumentService21* reader_ = nullptr;  // the document's, not held
  AnalysisToolBar* toolBar_ = nullptr;    // a child window, deleted with the view
  TRect paneArea_{0, 0, 0, 0};
  TRect paneLayout_{0, 0, 0, 0};
  bool sampling_ = false;
  bool waiting_ = false;
  std::vector<HistogramPane*> panes_;
  QMK::String xUnits_;
  double binWidth_ = 0.01;
  PagingSettings paging_;
  HistogramStatsFlags statisticsFlags_ = kAllStatistics;

 private:
  static const EventTableEntry kEventTable[];

  void BuildToolBar();
  // DeletePane(): deletes the pane, or, while a message of its own is being handled, hides
  // it and deletes it once that message has returned.
  void DeletePane(HistogramPane* pane);
  void ReapPanes();
  // The paging rules with the settings made safe: at least one block, a positive duration.
  int32_t BlocksPerPage() const;
  double FixedDuration() const;
  void ShowStatus(const char16_t* text);
  void UpdateToolBar();
  std::u16string PageText(int32_t page) const;

  std::vector<HistogramPane*> retired_;
  bool pageMenuStale_ = false;
  std::u16string pageCaption_;
  HBRUSH background_ = nullptr;

  DECLARE_RESPONSE_TABLE(AnalysisView);
};

class AmplitudeHistogramView : public AnalysisView {
 public:
  static constexpr GUID kViewGuid = MakeGuid("{42BB2118-6568-4BAC-8017-BF224B8BE296}");
  static constexpr const auto& kRequiredInterfaces = kViewRequiredInterfaces;
  // "Amplitude Histogram View"
  static const char16_t* GetViewName();

  // As AnalysisView's; then the host's current settings are pulled (bin width, paging,
  // statistics flags), each answer applied as a setting that came back.
  AmplitudeHistogramView(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
                         IHostDocument* document, TModule* module);

  LPCWSTR GetClassName() override { return u"Neuvane:AmplitudeHistogramView"; }
  QMK::String GetCopyMenuText() override;
  QMK::String GetPrintMenuText() override;
  // OnSpike(): the spike's height to the panes of its unit; nothing while waiting for a
  // stimulus.
  void OnSpike(uint32_t unitKey, const AnalysisEvent& event) override;
  QMK::String GetTitle() override { return TitleFor(GetViewName()); }
  void CreatePane(HistogramPane** out, uint32_t unitKey, UnitDisplayInfo* info) override;
  // UpdateXUnits(): the document's amplitude units, on the bin-width gadget and every pane.
  void UpdateXUnits() override;
  void SendStatisticsFlags(int32_t flags) override;
  void SendBinWidth(double width) override;

  // The tool bar's bin-size and paging commands.
  void CmBinWidthDown();
  void CmBinWidthUp();
  void CmPagingOptions();

  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override;
  void ForEachTableEntry(TableEntryAction& action) override;

  // The setting messages' ids: (class number of kViewGuid) << 16 | n.
  static uint32_t SettingId(ViewSettingId n);

 protected:
  AmplitudeHistogramView() = default;

 private:
  DECLARE_RESPONSE_TABLE(AmplitudeHistogramView);
};

class InterSpikeIntervalView : public AnalysisView {
 public:
  static constexpr GUID kViewGuid = MakeGuid("{EB191670-CB64-4BEA-AC72-A63C13EBBFC4}");
  static constexpr const auto& kRequiredInterfaces = kViewRequiredInterfaces;
  // "Interspike Interval Histogram View"
  static const char16_t* GetViewName();

  // As AnalysisView's, x units "s"; then the host's current settings are pulled.
  InterSpikeIntervalView(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
                         IHostDocument* document, TModule* module);

  LPCWSTR GetClassName() override { return u"Neuvane:InterSpikeIntervalView"; }
  QMK::String GetCopyMenuText() override;
  QMK::String GetPrintMenuText() override;
  QMK::String GetTitle() override { return TitleFor(GetViewName()); }
  void CreatePane(HistogramPane** out, uint32_t unitKey, UnitDisplayInfo* info) override;
  void SendStatisticsFlags(int32_t flags) override;
  void SendBinWidth(double width) override;

  // The tool bar's bin-size and paging commands.
  void CmBinWidthDown();
  void CmBinWidthUp();
  void CmPagingOptions();

  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override;
  void ForEachTableEntry(TableEntryAction& action) override;

  // The setting messages' ids: (class number of kViewGuid) << 16 | n.
  static uint32_t SettingId(ViewSettingId n);

 protected:
  InterSpikeIntervalView() = default;

 private:
  DECLARE_RESPONSE_TABLE(InterSpikeIntervalView);
};

class RateMeterView : public AnalysisView {
 public:
  static constexpr GUID kViewGuid = MakeGuid("{4D28728C-36F9-4083-8CAE-4B9A7E9168B9}");
  static constexpr const auto& kRequiredInterfaces = kViewRequiredInterfaces;
  // "Rate Meter View"
  static const char16_t* GetViewName();

  // As AnalysisView's, bin width 1.0 s and x units "s"; then the host's settings are pulled.
  RateMeterView(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
                IHostDocument* document, TModule* module);

  LPCWSTR GetClassName() override { return u"Neuvane:RateMeterView"; }
  QMK::String GetCopyMenuText() override;
  QMK::String GetPrintMenuText() override;
  QMK::String GetTitle() override { return TitleFor(GetViewName()); }
  void CreatePane(HistogramPane** out, uint32_t unitKey, UnitDisplayInfo* info) override;
  void SendStatisticsFlags(int32_t flags) override;
  void SendBinWidth(double width) override;

  // The tool bar's bin-size and paging commands. After a paging change the document is asked
  // with force: it analyses again for a Rate Meter only then, which is fed by no replay.
  void CmBinWidthDown();
  void CmBinWidthUp();
  void CmPagingOptions();

  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override;
  void ForEachTableEntry(TableEntryAction& action) override;

  // The setting messages' ids: (class number of kViewGuid) << 16 | n.
  static uint32_t SettingId(ViewSettingId n);

 protected:
  RateMeterView() = default;

 private:
  DECLARE_RESPONSE_TABLE(RateMeterView);
};

class PSTHView : public AnalysisView {
 public:
  static constexpr GUID kViewGuid = MakeGuid("{162C15D3-D0A3-4463-9019-8DFA02DB4092}");
  static constexpr const auto& kRequiredInterfaces = kViewRequiredInterfaces;
  // "Peristimulus Time Histogram View"
  static const char16_t* GetViewName();

  // As AnalysisView's with a bin width of 0.1 s, x units "s", paging by blocks and a
  // pre-stimulus time of 1 s; then the host's current pre-stimulus time, paging mode, sweeps
  // per page, bin width and statistics flags are pulled, in this order.
  PSTHView(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
           IHostDocument* document, TModule* module);

  LPCWSTR GetClassName() override { return u"Neuvane:PSTHView"; }
  QMK::String GetCopyMenuText() override;
  QMK::String GetPrintMenuText() override;
  QMK::String GetTitle() override { return TitleFor(GetViewName()); }
  // OnAnalysisEvent(): AnalysisView's paging; at a block's end the panes also drop their
  // queues, and with stimulus paging the next block's spikes wait for its first stimulus
  // (its times start again).
  void OnAnalysisEvent(const AnalysisEvent& event) override;
  // CreatePane(): a PSTH pane on a grid from minus the pre-stimulus time.
  void CreatePane(HistogramPane** out, uint32_t unitKey, UnitDisplayInfo* info) override;
  void SendStatisticsFlags(int32_t flags) override;
  void SendBinWidth(double width) override;
  // EnablePagingCommand(): "Open Paging and Stimulus Options Dialog", enabled.
  void EnablePagingCommand(TCommandEnabler& enabler) override;

  // SetPreStimulusTime(): the time (s) as the paging record's extra value and every pane's
  // grid from minus it; the panes are not rebuilt (the paging command re-detects). A time that
  // is no finite number is not taken.
  HRESULT SetPreStimulusTime(double seconds);
  // SetSweepsPerPage(): sweeps per page, and blocks per page with them: the view keeps no
  // blocks per page of its own, so a view opened again pages by the sweeps chosen.
  HRESULT SetSweepsPerPage(int32_t sweeps);

  // The tool bar's bin-size and paging commands. The paging command runs PSTHPagingDialog
  // over the recording's event channels; unless cancelled it stores the stimulus source,
  // sends mode, sweeps per page and pre-stimulus time when any setting changed, and always
  // re-detects the current channel.
  void CmBinWidthDown();
  void CmBinWidthUp();
  void CmPagingOptions();

  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override;
  void ForEachTableEntry(TableEntryAction& action) override;

  // The setting messages' ids: (class number of kViewGuid) << 16 | n.
  static uint32_t SettingId(ViewSettingId n);

 protected:
  PSTHView();

 private:
  static const EventTableEntry kEventTable[];
  void SetDefaults();

  DECLARE_RESPONSE_TABLE(PSTHView);
};

class AutoCorrelationView : public AnalysisView {
 public:
  static constexpr GUID kViewGuid = MakeGuid("{CC635FFB-1768-4DAB-9C68-75DF159F6526}");
  static constexpr const auto& kRequiredInterfaces = kViewRequiredInterfaces;
  // "Autocorrelation Histogram View"
  static const char16_t* GetViewName();

  // As AnalysisView's, x units "s" and the paging's extra value 1.0 (compared by the paging
  // command, never sent); then the host's current settings are pulled.
  AutoCorrelationView(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
                      IHostDocument* document, TModule* module);

  LPCWSTR GetClassName() override { return u"Neuvane:AutoCorrelationView"; }
  QMK::String GetCopyMenuText() override;
  QMK::String GetPrintMenuText() override;
  QMK::String GetTitle() override { return TitleFor(GetViewName()); }
  void CreatePane(HistogramPane** out, uint32_t unitKey, UnitDisplayInfo* info) override;
  void SendStatisticsFlags(int32_t flags) override;
  void SendBinWidth(double width) override;

  // The tool bar's bin-size and paging commands.
  void CmBinWidthDown();
  void CmBinWidthUp();
  void CmPagingOptions();

  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override;
  void ForEachTableEntry(TableEntryAction& action) override;

  // The setting messages' ids: (class number of kViewGuid) << 16 | n.
  static uint32_t SettingId(ViewSettingId n);

 protected:
  AutoCorrelationView() = default;

 private:
  DECLARE_RESPONSE_TABLE(AutoCorrelationView);
};

class CrossCorrelationView : public AnalysisView {
 public:
  static constexpr GUID kViewGuid = MakeGuid("{33359E77-CD85-4A1C-BADC-99C38801FBED}");
  static constexpr const auto& kRequiredInterfaces = kViewRequiredInterfaces;
  // "Cross-correlation Histogram View"
  static const char16_t* GetViewName();

  // As AnalysisView's with x units "s" and the paging record's extra value 1.0 (compared,
  // never sent); then the host's current bin width, paging settings and statistics flags are
  // pulled.
  CrossCorrelationView(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
                       IHostDocument* document, TModule* module);

  LPCWSTR GetClassName() override { return u"Neuvane:CrossCorrelationView"; }
  QMK::String GetCopyMenuText() override;
  QMK::String GetPrintMenuText() override;
  QMK::String GetTitle() override { return TitleFor(GetViewName()); }
  // OnAnalysisEvent(): AnalysisView's paging; at a block's end the panes also count what is
  // pending in every paging mode, so that no pair spans two blocks and the last block's
  // references are counted.
  void OnAnalysisEvent(const AnalysisEvent& event) override;
  // CreatePane(): a Cross-correlation pane with the lag window [-1, 1).
  void CreatePane(HistogramPane** out, uint32_t unitKey, UnitDisplayInfo* info) override;
  void SendStatisticsFlags(int32_t flags) override;
  void SendBinWidth(double width) override;
  // EnablePagingCommand(): "Open Paging and Reference Options Dialog", enabled.
  void EnablePagingCommand(TCommandEnabler& enabler) override;
  // UpdateStatusText(): "Reference Source: " and the current channel's reference source, or
  // "Not selected".
  void UpdateStatusText() override;

  // The tool bar's bin-size and paging commands. The paging command runs
  // CrossCorrPagingDialog over the recording's event channels; unless cancelled it stores the
  // reference source, sends the four paging settings when any changed, and always re-detects
  // the current channel.
  void CmBinWidthDown();
  void CmBinWidthUp();
  void CmPagingOptions();

  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override;
  void ForEachTableEntry(TableEntryAction& action) override;

  // The setting messages' ids: (class number of kViewGuid) << 16 | n.
  static uint32_t SettingId(ViewSettingId n);

 protected:
  CrossCorrelationView();

 private:
  void SetDefaults();

  DECLARE_RESPONSE_TABLE(CrossCorrelationView);
};

}  // namespace Neuvane
