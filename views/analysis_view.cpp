/*
 * Runs the window shared by the histogram views: panes side by side above a bottom tool bar, with
 * the bar's enabling and commands and the bin-width, paging and statistics settings. A change made
 * by the user goes out as a setting message under an id the derived view supplies, and the setters
 * here apply it to the panes when the host sends it back through the event table. The counts come
 * from the document, which the view asks to rebuild it through RefreshFromDocument. That works
 * only once the window exists and the view stands in the document's table, so the order of steps
 * in SetupWindow matters.
 */
#include "views/analysis_view.h"

#include <algorithm>
#include <cmath>

#include "foundation/locale_info.h"
#include "foundation/resource_string.h"
#include "foundation/text_stream.h"
#include "framework/msg_id.h"
#include "graph/queen.h"
#include "platform/com/library.h"
#include "platform/gdi/frame_control.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/system_metrics.h"
#include "resources/module_strings.h"
#include "sdk/recording_notifications.h"
#include "views/histogram_dialogs.h"
#include "views/histogram_pane.h"
#include "views/view_setting_messages.h"

namespace Neuvane {

namespace {

constexpr char16_t kAnalysisViewTitle[] = u"Neuvane Analysis View";
// The smallest width the bin-size buttons step down from.
// The view's margins around the pane area; the bottom one holds the tool bar.
constexpr int kPaneMargin = 2;

// A text of the module's own string table (the library this code is part of), its brand
// words substituted.
QMK::String ModuleText(unsigned id) {
  QMK::String text;
  // The address of a function in this library finds its module; the process's default module would
  // be the executable, which has a string table of its own.
  const HMODULE module =
      platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&ModuleText));
  LoadResourceString(&text, module, id, true);
  return text;
}

// TextOnce<Id>(): the text, loaded on first use and kept.
template <unsigned Id>
const QMK::String& TextOnce() {
  // Each Id instantiates its own static, so every text has separate storage and the returned
  // reference stays valid until the program ends.
  static const QMK::String text = ModuleText(Id);
  return text;
}

// The 3D-face brush of the margins, read once.
HBRUSH BackgroundBrush() {
  // A system colour brush belongs to Windows and must not be deleted, unlike the brush Paint
  // creates.
  static const HBRUSH brush = GetSysColorBrush(COLOR_3DFACE);
  return brush;
}

// The host colour service of the view's document site, held; null without one.
ComPtr<IHostColourService> ColourServiceOf(IHostDocument* document) {
  ComPtr<IHostColourService> colours;
  IUnknown* site = nullptr;
  if (document && SUCCEEDED(document->GetDocumentSite(&site)) && site)
    site->QueryInterface(IHostColourService::kIid, colours.OutVoid());
  return colours;
}

}  // namespace

// Bin-size steps and paging have only their enablers here; the commands are carried out by the
// derived views' Cm methods, which know their own setting ids. Page menu items are not listed
// either, since EvCommand takes them by range.
DEFINE_RESPONSE_TABLE1(AnalysisView, ViewBase)
  EV_WM_SIZE,
  EV_WM_MOUSEMOVE,
  EV_WM_ERASEBKGND,
  EV_WM_CTLCOLORSTATIC,
  EV_COMMAND_ENABLE(AnalysisCommand::kDecreaseBinSize, CeDecreaseBinSize),
  EV_COMMAND_ENABLE(AnalysisCommand::kIncreaseBinSize, CeIncreaseBinSize),
  EV_COMMAND_ENABLE(AnalysisCommand::kStatisticsOptions, CeStatistics),
  EV_COMMAND_ENABLE(AnalysisCommand::kPagingOptions, CePaging),
  EV_COMMAND_ENABLE(AnalysisCommand::kPreviousPage, CePreviousPage),
  EV_COMMAND_ENABLE(AnalysisCommand::kNextPage, CeNextPage),
  EV_COMMAND(AnalysisCommand::kStatisticsOptions, OnStatisticsCommand),
  EV_COMMAND(AnalysisCommand::kPreviousPage, OnPreviousPage),
  EV_COMMAND(AnalysisCommand::kNextPage, OnNextPage),
  EV_COMMAND(AnalysisCommand::kSetBinSize, OnBinSizeCommand),
  EV_MESSAGE(kReapPanesMessage, EvReapPanes),
END_RESPONSE_TABLE;

// Entries for the host's messages, apart from the window messages above. FindTableEntry and
// ForEachTableEntry walk this table before the base class's.
const EventTableEntry AnalysisView::kEventTable[] = {
    EventTableHeader(),
    ObserverEntry<&AnalysisView::ApplyDisplayPreferences>(
        MsgIdClass<kRecordingNotificationClass, RecordingNotice::kDisplayPreferenceChanged>::GetId),
    MessageEntry<&AnalysisView::OnCopy>(FixedMsgIdClass<FixedMessageId::kViewCopyRequest>::GetId),
    SpikeViewBase::PrintEntry<AnalysisView>(),
    SpikeViewBase::PrintPreviewEntry<AnalysisView>(),
    EventTableEnd(),
};

AnalysisView::AnalysisView(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
                           IHostDocument* document, TModule* module)
    : SpikeViewBase(parent, viewClass, hostView, document, kAnalysisViewTitle, module) {
  background_ = BackgroundBrush();
  // Without an analysis document reader_ stays null, and PullSetting then does nothing.
  if (SpikeDoc* doc = Document()) reader_ = doc->Service21();
  preferences_ =
      std::make_unique<DisplayPreferences>(reader_, ColourServiceOf(document).Get());
  preferences_->Read();
  BuildToolBar();
}

AnalysisView::AnalysisView() {
  background_ = BackgroundBrush();
  // Created even without a document, because ApplyDisplayPreferences uses preferences_ without a
  // null check.
  preferences_ = std::make_unique<DisplayPreferences>(nullptr, nullptr);
  BuildToolBar();
}

AnalysisView::~AnalysisView() {
  // The panes (and the retired ones) are child windows: TWindow deletes them with the view.
  panes_.clear();
  retired_.clear();
}

void AnalysisView::BuildToolBar() {
  // The lambda may hold this because the bar is a child window, deleted with the view.
  toolBar_ = new AnalysisToolBar(this, GetModule(), [this] { EnsurePageMenu(); });
  pageCaption_ = u"No Pages";
}

// ---- the view's own operations ----

void AnalysisView::CreatePane(HistogramPane** out, uint32_t, UnitDisplayInfo*) {
  if (out) *out = nullptr;
}
void AnalysisView::UpdateXUnits() {}
// The base view has no setting ids, so it has nothing to send; each of the six histogram views
// overrides this and SendBinWidth.
void AnalysisView::SendStatisticsFlags(int32_t) {}
void AnalysisView::SendBinWidth(double) {}
void AnalysisView::EnablePagingCommand(TCommandEnabler& enabler) {
  enabler.SetText(u"Open Paging Options Dialog");
  enabler.Enable(true);
}
void AnalysisView::OnWaitingForStimulus(bool) {}
void AnalysisView::UpdateStatusText() {}

void AnalysisView::SendSetting(uint32_t id, uint32_t valueType, double value) {
  // Id 0 stands for no setting, here and in PullSetting.
  if (id == 0) return;
  // What the host makes of it comes back to the view's table, or does not.
  if (valueType == MsgValueType::kDouble) {
    SendValueMessage(MsgValueRecord::Double(id, 0, value), kViewSettingFlags);
  } else {
    // The value arrives as a double whatever its type; a double holds every 32-bit integer
    // exactly, so the cast back loses nothing. The type tag is then overwritten, so that kInt32Alt
    // travels with the same payload as a plain Int32.
    MsgValueRecord record = MsgValueRecord::Int32(id, 0, static_cast<int32_t>(value));
    record.value.valueType = valueType;
    SendValueMessage(record, kViewSettingFlags);
  }
}

void AnalysisView::PullSetting(uint32_t id) {
  if (!reader_ || id == 0) return;
  IQueryMessageFactory* factory = QueryMessageFactory();
  ComPtr<IMessage> query;
  if (!factory || FAILED(factory->CreateQueryMessage(id, 0, query.Out())) || !query) return;
  ComPtr<IMessageValueSource> source = ComPtr<IUnknown>(reader_).As<IMessageValueSource>();
  // Passing the view itself as the receiver sends the answer through its event table, so a pulled
  // setting reaches the same setter as one that was sent.
  PullMessage(*this, source.Get(), query.Get());
}

void AnalysisView::RefreshFromDocument(bool force) {
  SpikeDoc* doc = Document();
  // A setting that arrives before the window exists is stored without a rebuild; SetupWindow
  // applies the bin width and asks for the rebuild later.
  if (!doc || !GetHandle()) return;
  const ViewKind kind = SpikeDoc::ViewKindOf(this);
  if (kind == kNoAnalysisView || doc->views[static_cast<size_t>(kind)].view != this) return;
  doc->RefreshView(this, force);
}

// ---- settings ----

HRESULT AnalysisView::SetBinWidth(double width) {
  // A width from the host that no bin can have is not taken: the bins would all be NaN, and
  // the plotter refuses a width of 0 or less.
  if (!(width > 0.0) || !std::isfinite(width)) return S_OK;
  // Only a finite width above 0 gets here: NaN fails the negated comparison above, and infinity
  // fails isfinite. The member is set first because UpdateBinWidthText reads it.
  binWidth_ = width;
  UpdateBinWidthText();
  for (HistogramPane* pane : panes_) {
    pane->SetBinWidth(width);
    if (MGraph1::HistogramWindow* graph = pane->GraphWindow()) graph->SetBinSize(width);
    // Snapping comes after the graph has its new bin size, since the selection must line up with
    // the new bins and not the old ones.
    if (MGraph1::SelectionQueen* queen = pane->Queen()) queen->SnapToBins();
  }
  UpdateToolBar();
  RefreshFromDocument(true);
  return S_OK;
}

// This and the next three setters only store their value. Nothing is paged again until the
// document rebuilds the view.
HRESULT AnalysisView::SetPagingMode(int32_t mode) {
  paging_.mode = mode;
  return S_OK;
}

HRESULT AnalysisView::SetBlocksPerPage(int32_t blocks) {
  paging_.blocksPerPage = blocks;
  return S_OK;
}

HRESULT AnalysisView::SetFixedDuration(double seconds) {
  paging_.fixedDuration = seconds;
  return S_OK;
}

HRESULT AnalysisView::SetSweepsPerPage(int32_t sweeps) {
  paging_.sweepsPerPage = sweeps;
  return S_OK;
}

HRESULT AnalysisView::SetStatisticsFlags(int32_t flags) {
  statisticsFlags_ = flags;
  // The Y statistics share one text line and the X statistics another. Mean Y with SD Y takes 1
  // line, adding mean X makes 2, and no flags give 0.
  const int lines = ((flags & (kStatMinY | kStatMaxY | kStatMeanY | kStatSdY)) ? 1 : 0) +
                    ((flags & (kStatMeanX | kStatSdX | kStatSemX)) ? 1 : 0);
  for (HistogramPane* pane : panes_) pane->SetStatisticLineCount(lines);
  return S_OK;
}

int32_t AnalysisView::BlocksPerPage() const { return std::max(paging_.blocksPerPage, 1); }

double AnalysisView::FixedDuration() const {
  const double d = paging_.fixedDuration;
  // NaN fails the comparison, so NaN, infinity, zero and negative durations all page by 1 s.
  // paging_ keeps the value as received, and the paging dialog works from that.
  return d > 0.0 && std::isfinite(d) ? d : 1.0;
}

void AnalysisView::UpdateBinWidthText() {
  (void)LocaleInfo::Instance();  // the user's decimal point for every stream from now on
  QMK::OStringStream out;
  out << binWidth_;
  QMK::String text = out.str();
  text += u" ";
  text += xUnits_;
  if (!toolBar_) return;
  SizeableMenuGadget& gadget = toolBar_->BinWidthMenu();
  gadget.SetText(text.View().data());
  TPopupMenu& menu = gadget.GetMenu();
  const UINT flags = MF_BYPOSITION | MF_STRING;
  // Position 0 belongs to the width in force. An empty menu, as when the module has no such
  // resource, gets the item appended; otherwise the first item is replaced and the others keep
  // their places.
  if (menu.GetMenuItemCount() == 0)
    menu.AppendMenu(MF_STRING, AnalysisCommand::kBinWidthItem, text.View().data());
  else
    menu.ModifyMenu(0, flags, AnalysisCommand::kBinWidthItem, text.View().data());
  // ModifyMenu replaces the item's state along with its text, so the check mark has to be set
  // again each time.
  menu.CheckMenuItem(0, MF_BYPOSITION | MF_CHECKED);
  // The new text may be wider or narrower, which moves the gadgets to its right; before the bar
  // has a window there is nothing to lay out.
  if (toolBar_->GetHandle()) toolBar_->LayoutSession();
}

void AnalysisView::ApplyDisplayPreferences() {
  preferences_->Read();
  const MGraph1::GraphDisplayInfo info = preferences_->GraphInfo();
  for (HistogramPane* pane : panes_) {
    if (MGraph1::HistogramWindow* graph = pane->GraphWindow()) {
      graph->SetDisplayInfo(info);
      // The qualified call runs TWindow's own Invalidate, passing by any override in the graph
      // class.
      if (graph->GetHandle()) graph->TWindow::Invalidate(true);
    }
    pane->SetDataChanged(true);
    if (pane->GetHandle()) pane->Invalidate(true);
  }
}

// ---- the window ----

void AnalysisView::GetWindowClass(WNDCLASSW& windowClass) {
  SpikeViewBase::GetWindowClass(windowClass);
  // Every pane's place depends on the view's size, so a change of width or height repaints the
  // whole client area.
  windowClass.style |= CS_HREDRAW | CS_VREDRAW;
}

void AnalysisView::SetupWindow() {
  SpikeViewBase::SetupWindow();
  ApplyDisplayPreferences();
  // The view is not yet in the document's table, so the forced refresh inside SetBinWidth returns
  // at once; the rebuild comes from RefreshFromDocument below, after EnterViewTable.
  SetBinWidth(binWidth_);
  EnterViewTable();
  if (SpikeDoc* doc = Document()) {
    doc->SendUnitsToView(*this);
    RefreshFromDocument(false);
  }
  // Follows the document's calls, so that panes they add also receive the units.
  UpdateXUnits();
  UpdateToolBar();
}

void AnalysisView::CleanupWindow() {
  // The view leaves the table while its window still exists, so the document does not refresh a
  // view that is being torn down.
  LeaveViewTable();
  SpikeViewBase::CleanupWindow();
}

void AnalysisView::EvSize(uint sizeType, const TSize& size) {
  TWindow::EvSize(sizeType, size);
  // A minimised window reports a size of 0 by 0; the previous layout is kept.
  if (size.cx <= 0 || size.cy <= 0) return;
  // A client area of 800 by 600 gives panes from (2, 2) to (798, 570), with the tool bar in the 30
  // pixels below.
  paneArea_ = TRect(kPaneMargin, kPaneMargin, size.cx - kPaneMargin,
                    size.cy - AnalysisToolBar::kHeight);
  paneLayout_ = paneArea_;
  LayoutPanes();
  if (toolBar_ && toolBar_->GetHandle()) {
    const HWND parent = GetParentH();
    // A maximised parent needs no size grip; otherwise the bar stops short of it, leaving the
    // corner free.
    const int grip = parent && IsZoomed(parent) ? 0 : GripRect().Width();
    toolBar_->MoveWindow(0, size.cy - AnalysisToolBar::kHeight, size.cx - grip,
                         AnalysisToolBar::kHeight, true);
  }
}

void AnalysisView::LayoutPanes() {
  if (panes_.empty()) return;
  const TRect& area = paneLayout_;
  // The running edge stays in floating point and only each pane's border is truncated, so rounding
  // does not add up. Three panes from 2 to 798 have a step of 265.33 and borders at 267, 532 and
  // 798, giving widths of 265, 265 and 266. Each pane starts where the last one ended, so there
  // are no gaps or overlaps.
  const float step = static_cast<float>(area.right - area.left) / static_cast<float>(panes_.size());
  float edge = static_cast<float>(area.left);
  int left = area.left;
  for (HistogramPane* pane : panes_) {
    edge += step;
    const int right = static_cast<int>(edge);
    if (pane->GetHandle()) pane->MoveWindow(left, area.top, right - left, area.Height(), true);
    left = right;
  }
}

// A pane and its graph are separate windows, so each is invalidated on its own, and only if it has
// a handle.
void AnalysisView::InvalidatePanes() {
  for (HistogramPane* pane : panes_) {
    if (MGraph1::HistogramWindow* graph = pane->GraphWindow())
      if (graph->GetHandle()) graph->TWindow::Invalidate(true);
    pane->SetDataChanged(true);
    if (pane->GetHandle()) pane->Invalidate(true);
  }
}

void AnalysisView::Paint(TDC& dc, bool erase, TRect& rect) {
  SpikeViewBase::Paint(dc, erase, rect);
  if (!panes_.empty()) return;
  // With no panes nothing else covers the pane area, which EvEraseBkgnd leaves unpainted.
  const HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
  ::FillRect(dc, &paneArea_, grey);
  DeleteObject(grey);
}

bool AnalysisView::EvEraseBkgnd(HDC dc) {
  const TRect client = GetClientRect();
  const int w = client.Width();
  const int h = client.Height();
  const TRect& a = paneArea_;
  // Left, right, top and bottom margins; the pane area is left out so that it does not flicker
  // beneath the panes. Before the first sizing that area is empty at the origin, and the second
  // strip then covers the whole client area.
  const RECT strips[] = {{0, 0, a.left, h},
                         {a.right, 0, w, h},
                         {a.left, 0, a.right, a.top},
                         {a.left, a.bottom, a.right, h}};
  for (const RECT& strip : strips) ::FillRect(dc, &strip, background_);
  return true;
}

// Consumes the message without passing it to the base class.
void AnalysisView::EvMouseMove(uint, const TPoint&) {}

HBRUSH AnalysisView::EvCtlColor(HDC dc, HWND, uint) {
  // The text background matches the returned brush, so static controls show no box around their
  // text.
  SetBkColor(dc, GetSysColor(COLOR_3DFACE));
  return background_;
}

LRESULT AnalysisView::EvCommand(uint id, HWND hWndCtl, uint notifyCode) {
  if (id >= static_cast<uint>(AnalysisCommand::kFirstPage)) {
    // GoToPage counts from 0: id 10002 gives page 2, the third page. Ids from kFirstPage up never
    // reach the base class.
    GoToPage(static_cast<int32_t>(id - AnalysisCommand::kFirstPage));
    return 0;
  }
  return SpikeViewBase::EvCommand(id, hWndCtl, notifyCode);
}

void AnalysisView::UpdateToolBar() {
  if (toolBar_ && toolBar_->GetHandle()) toolBar_->CommandEnable();
}

void AnalysisView::ShowStatus(const char16_t* text) {
  if (toolBar_) toolBar_->StatusText().SetText(text);
}

// ---- enabling and commands ----

void AnalysisView::CeDecreaseBinSize(TCommandEnabler& enabler) {
  enabler.SetText(u"Decrease bin size");
  // The same limit as in StepBinWidthDown, so the button is disabled exactly where a step would do
  // nothing.
  enabler.Enable(!panes_.empty() && binWidth_ > kSmallestSteppedBinWidth);
}

void AnalysisView::CeIncreaseBinSize(TCommandEnabler& enabler) {
  enabler.SetText(u"Increase bin size");
  enabler.Enable(!panes_.empty());
}

void AnalysisView::CeStatistics(TCommandEnabler& enabler) {
  enabler.SetText(u"Open Statistics Options Dialog");
  enabler.Enable(true);
}

void AnalysisView::CePreviousPage(TCommandEnabler& enabler) {
  enabler.SetText(u"Go to previous page");
  enabler.Enable(pageCount_ > 0 && currentPage_ > 0);
}

void AnalysisView::CeNextPage(TCommandEnabler& enabler) {
  enabler.SetText(u"Go to next page");
  // With 3 pages this is enabled on pages 0 and 1 and disabled on page 2, the last.
  enabler.Enable(pageCount_ > 0 && currentPage_ < pageCount_ - 1);
}

void AnalysisView::OnStatisticsCommand() {
  // The dialog edits a copy; statisticsFlags_ changes only when the setting comes back to
  // SetStatisticsFlags.
  HistogramStatsFlags flags = statisticsFlags_;
  StatisticsDialog dialog(this, &flags);
  if (dialog.Execute() != IDCANCEL && flags != statisticsFlags_) SendStatisticsFlags(flags);
}

void AnalysisView::OnBinSizeCommand() {
  // Also a copy. A NaN from the dialog would be sent, but SetBinWidth ignores it if it comes back.
  double width = binWidth_;
  BinSizeDialog dialog(this, &width, xUnits_);
  // Any difference counts, NaN included.
  if (dialog.Execute() != IDCANCEL && !(width == binWidth_)) SendBinWidth(width);
}

bool AnalysisView::CanPrint() {
  if (panes_.empty()) return false;
  SpikeDoc* doc = Document();
  IHostDocument* host = doc ? doc->GetHostDocument() : nullptr;
  // The analysis document's host document is preferred, with the view's own as the fallback when
  // there is none.
  const ComPtr<IHostPrintService> service = PrintServiceOf(host ? host : HostDocument());
  VARIANT_BOOL can = VARIANT_FALSE;
  return service && SUCCEEDED(service->CanPrint(&can)) && can != VARIANT_FALSE;
}

bool AnalysisView::CanCopy() { return !panes_.empty(); }

HRESULT AnalysisView::OnCopy() {
  if (!panes_.empty()) CopyToClipboard();
  return S_OK;
}

const EventTableEntry* AnalysisView::FindTableEntry(const EventTrigger& trigger, void** owner) {
  // The view's own entries are tried first, so they take precedence over a base class entry for
  // the same trigger.
  if (const EventTableEntry* entry = FindOwnTableEntry(kEventTable, trigger, this, owner))
    return entry;
  return SpikeViewBase::FindTableEntry(trigger, owner);
}

void AnalysisView::ForEachTableEntry(TableEntryAction& action) {
  ForEachEventTableEntry(kEventTable, action);
  SpikeViewBase::ForEachTableEntry(action);
}

// ---- the views' names and texts ----

const char16_t* AmplitudeHistogramView::GetViewName() { return u"Amplitude Histogram View"; }
// In all six views the name is a literal, which GetTitle also uses, while the Copy and Print texts
// come from the module's string table.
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

void AnalysisView::StepBinWidthDown() {
  // Checked again here, since a command can arrive without the button having been enabled; the
  // negated form also stops a NaN.
  if (!(binWidth_ > kSmallestSteppedBinWidth)) return;
  // Steps the member itself, for example from 0.01 to 0.005, so a second click before the host
  // answers goes on from the new width. The panes and the menu text follow only in SetBinWidth.
  QMK::NextNiceValueDown(binWidth_);
  SendBinWidth(binWidth_);
}

void AnalysisView::StepBinWidthUp() {
  QMK::NextNiceValueUp(binWidth_);
  SendBinWidth(binWidth_);
}

void AnalysisView::SendPagingSettings(const PagingSettings& copy,
                                      uint32_t (*settingId)(ViewSettingId)) {
  // The values are read from the caller's copy, not from paging_, because an answer may overwrite
  // fields of paging_ while the rest are still being sent.
  SendSetting(settingId(kPagingModeSetting), MsgValueType::kInt32Alt, copy.mode);
  SendSetting(settingId(kBlocksPerPageSetting), MsgValueType::kInt32Alt, copy.blocksPerPage);
  SendSetting(settingId(kFixedDurationSetting), MsgValueType::kDouble, copy.fixedDuration);
  SendSetting(settingId(kSweepsPerPageSetting), MsgValueType::kInt32Alt, copy.sweepsPerPage);
}

void AnalysisView::RunPagingDialog(uint32_t (*settingId)(ViewSettingId), bool force) {
  PagingSettings copy = paging_;
  PagingDialog dialog(this, &copy);
  // Cancelling, or OK without a change, sends nothing and spares the rebuild.
  if (dialog.Execute() == IDCANCEL || SamePaging(copy, paging_)) return;
  SendPagingSettings(copy, settingId);
  // Asked for once, after all four settings have gone out, because the paging setters do not
  // refresh the view themselves.
  RefreshFromDocument(force);
}

}  // namespace Neuvane
