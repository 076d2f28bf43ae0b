/*
 * Lets the user pick a channel and one of its units, and add, edit or delete units, beside a
 * scatter plot and a spike plot. Commands act on the SpikeDoc, and UpdateDisplay reads the
 * document back into the plots, combos, buttons and status line. The child objects exist from the
 * constructor on but their windows come later, so the refreshing methods test the handles.
 * FillUnitCombo sets unitCount_, which UpdateUnitButtons reads, so the combo is filled first. The
 * document's dataPadUnit keeps the chosen unit while the combo is refilled.
 */
#include "views/discriminator/discriminator_view.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/spike_doc.h"
#include "foundation/numeric_text.h"
#include "foundation/resource_string.h"
#include "graph/queen.h"
#include "platform/com/library.h"
#include "platform/gdi/gdi.h"
#include "resources/module_strings.h"
#include "sdk/recording_notifications.h"
#include "sdk/zeb_ids.h"
#include "views/discriminator/edit_unit_dialog.h"
#include "views/discriminator/scatter_plot.h"
#include "views/discriminator/spike_plot.h"

namespace Neuvane {

namespace {

constexpr char16_t kWindowTitle[] = u"Neuvane DiscriminatorViewEx";
constexpr char16_t kSplitterTitle[] = u"Spliter";
constexpr char16_t kNoUnits[] = u"No Units";
constexpr char16_t kCaption[] = u"Neuvane";
// The longest unit name read back from the unit combo.
constexpr size_t kNameLimit = 1024;
// The host notification that its channels changed (only bound here; the host decides when).
constexpr unsigned kChannelsChangedNotice = 3;

// The tool strip, all at y 3, 23 high.
constexpr int kStripTop = 3;
constexpr int kStripHeight = 23;
constexpr DWORD kChannelComboStyle = 0x50230003;  // child, visible, vscroll, group, tab, list
constexpr DWORD kUnitComboStyle = 0x50030003;     // child, visible, group, tab, list
constexpr DWORD kButtonStyle = 0x50010300;        // child, visible, tab, centred

// A text of the module's own string table (the library this code is part of), its brand
// words substituted, loaded on first use and kept.
template <unsigned Id>
const QMK::String& TextOnce() {
  static const QMK::String text = [] {
    QMK::String loaded;
    // The address of this very function lies in the library that holds the string table, so it
    // finds that module even when another program has loaded it.
    const HMODULE module = platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(
        &TextOnce<Id>));
    LoadResourceString(&loaded, module, Id, true);
    return loaded;
  }();
  return text;
}

// The tool strip's font, shared by every Discriminator and kept until the module unloads.
HFONT StripFont() {
  // Built on the first call only. Windows do not own a font they are given, so this one must
  // outlive the controls that use it.
  static const TFont font = [] {
    LOGFONTW description{};
    // Zeroed first, so the face name copied in below without its terminator still ends in a null
    // character.
    description.lfHeight = 13;
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    std::u16string_view face(u"Tahoma");
    std::copy(face.begin(), face.end(), description.lfFaceName);
    return TFont(description);
  }();
  return font.GetHandle();
}

// Number text holds only ASCII digits and perhaps a minus sign, so widening it character by
// character is exact.
std::u16string Decimal(int64_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// ---- DiscriminatorPane ----

DEFINE_RESPONSE_TABLE1(DiscriminatorPane, TPaneSplitter)
  EV_WM_ERASEBKGND,
END_RESPONSE_TABLE;

DiscriminatorPane::DiscriminatorPane(TWindow* parent, TModule* module)
    : TPaneSplitter(parent, kSplitterTitle, 0, module) {}

// ---- DiscriminatorViewEx ----

DEFINE_RESPONSE_TABLE1(DiscriminatorViewEx, ViewBase)
  EV_WM_SIZE,
  EV_COMMAND(DiscriminatorViewEx::kAddButton, CmAddUnit),
  EV_COMMAND(DiscriminatorViewEx::kEditButton, CmEditUnit),
  EV_COMMAND(DiscriminatorViewEx::kDeleteButton, CmDeleteUnit),
  EV_CBN_SELCHANGE(DiscriminatorViewEx::kChannelCombo, EvChannelChange),
  EV_CBN_SELCHANGE(DiscriminatorViewEx::kUnitCombo, EvUnitChange),
END_RESPONSE_TABLE;

// Messages from the host, as opposed to the window messages in the response table above.
// FindTableEntry searches this table before the base's, so an entry here wins over a base entry
// for the same trigger.
const EventTableEntry DiscriminatorViewEx::kEventTable[] = {
    EventTableHeader(),
    ObserverEntry<&DiscriminatorViewEx::OnDisplayPreferencesChanged>(
        MsgIdClass<kRecordingNotificationClass, RecordingNotice::kDisplayPreferenceChanged>::GetId),
    MessageEntry<&DiscriminatorViewEx::OnCopy>(
        FixedMsgIdClass<FixedMessageId::kViewCopyRequest>::GetId),
    SpikeViewBase::PrintEntry<DiscriminatorViewEx>(),
    SpikeViewBase::PrintPreviewEntry<DiscriminatorViewEx>(),
    ObserverEntry<&DiscriminatorViewEx::OnChannelsChanged>(
        MsgIdClass<kRecordingNotificationClass, kChannelsChangedNotice>::GetId),
    EventTableEnd(),
};

const char16_t* DiscriminatorViewEx::GetViewName() { return u"Neuvane Discriminator View"; }

QMK::String DiscriminatorViewEx::GetCopyMenuText() {
  return TextOnce<StringId::kCopyDiscriminatorView>();
}
QMK::String DiscriminatorViewEx::GetPrintMenuText() {
  return TextOnce<StringId::kPrintDiscriminatorView>();
}

// Makes the child objects only. Filling the combos, setting the font and placing the panes need
// real windows and wait for SetupWindow.
DiscriminatorViewEx::DiscriminatorViewEx(TWindow* parent, IDocViewClass* viewClass,
                                         IDocView2* hostView, IHostDocument* document,
                                         TModule* module)
    : SpikeViewBase(parent, viewClass, hostView, document, kWindowTitle, module) {
  // Paint fills its area with the button colour; clipping the children keeps that fill from
  // running over the combos, buttons and plots.
  Attr.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP;

  statusBar_ = new TGadgetWindow(this, TGadgetWindow::Horizontal);
  statusBar_->SetShrinkWrap(false, false);
  statusText_ = new TTextGadget(0, TGadget::Recessed, TTextGadget::Left, 10, u"");
  statusText_->SetShrinkWrap(true, false);
  statusText_->SetWideAsPossible(true);
  statusBar_->Insert(*statusText_);

  // The strip is laid out by hand from left to right: this combo ends at 6 + 150 = 156 and the Add
  // button starts at 162, ends at 237, and the unit combo runs from 249 to 324, before the Edit
  // button at 330. Widening one control means moving all those to its right.
  channelCombo_ =
      new TComboBox(this, kChannelCombo, 6, kStripTop, 150, kStripHeight, kChannelComboStyle);
  addButton_ = new TButton(this, kAddButton, u"Add Unit", 162, kStripTop, 75, kStripHeight);
  addButton_->Attr.Style |= kButtonStyle;
  unitCombo_ = new TComboBox(this, kUnitCombo, 249, kStripTop, 75, kStripHeight, kUnitComboStyle);
  editButton_ = new QMKControls::TBmpTxtButton(this, kEditButton, u"Edit...", 330, QMK::String());
  editButton_->Attr.Style |= kButtonStyle;
  deleteButton_ =
      new QMKControls::TBmpTxtButton(this, kDeleteButton, u"Delete...", 411, QMK::String());
  deleteButton_->Attr.Style = kButtonStyle;
  unitCount_ = 0;
  CreatePanes();
}

// The plots are made without a parent and gain one only when SetupWindow hands them to the
// splitter, which then owns them. A view destroyed before that point has to delete them itself;
// testing Parent avoids deleting them twice.
DiscriminatorViewEx::~DiscriminatorViewEx() {
  // Panes the splitter never took are nobody's children.
  if (scatterPlot_ && !scatterPlot_->Parent) delete scatterPlot_;
  if (spikePlot_ && !spikePlot_->Parent) delete spikePlot_;
}

void DiscriminatorViewEx::CreatePanes() {
  paneSplitter_ = new DiscriminatorPane(this, GetModule());
  paneSplitter_->SetSplitterWidth(kSplitterSpacing);
  scatterPlot_ = new ScatterPlot;
  spikePlot_ = new SpikePlot;
  for (GraphCore* pane : {static_cast<GraphCore*>(scatterPlot_), static_cast<GraphCore*>(spikePlot_)}) {
    // The document is set before the pane is told that it has one, so OnDocumentAttached can
    // already read it.
    pane->document = Document();
    pane->OnDocumentAttached();
  }
}

// ---- the window ----

void DiscriminatorViewEx::GetWindowClass(WNDCLASSW& windowClass) {
  SpikeViewBase::GetWindowClass(windowClass);
  // Any change of width or height invalidates the whole client area, not just the newly exposed
  // strip.
  windowClass.style |= CS_HREDRAW | CS_VREDRAW;
}

// The base goes first because the font and the combo items need existing control windows. Units
// are filled before the buttons, which depend on the count found, and the panes are placed before
// the closing UpdateDisplay draws into them.
void DiscriminatorViewEx::SetupWindow() {
  SpikeViewBase::SetupWindow();
  if (statusText_) statusText_->SetBounds(TRect(0, 0, 20, 20));
  const HFONT font = StripFont();
  for (TWindow* control : {static_cast<TWindow*>(addButton_), static_cast<TWindow*>(channelCombo_),
                           static_cast<TWindow*>(unitCombo_), static_cast<TWindow*>(editButton_),
                           static_cast<TWindow*>(deleteButton_)})
    if (control && control->GetHandle()) control->SetWindowFont(font, true);
  FillChannelCombo();
  FillUnitCombo();
  UpdateUnitButtons();
  if (paneSplitter_) {
    // The first call puts the scatter plot in as the sole pane; the second needs it there as the
    // target it splits in half with the spike plot.
    paneSplitter_->SplitPane(scatterPlot_, nullptr, TPaneSplitter::psNone, 0.5f);
    paneSplitter_->SplitPane(scatterPlot_, spikePlot_, TPaneSplitter::psVertical, 0.5f);
  }
  EnterViewTable();
  // What the document does for every view it is given: the first picture of its analysis.
  UpdateDisplay();
}

// Undoes SetupWindow's EnterViewTable while the window still exists, before the base's own
// cleanup.
void DiscriminatorViewEx::CleanupWindow() {
  LeaveViewTable();
  SpikeViewBase::CleanupWindow();
}

// Fills only the area to be repainted. The system owns the brush, so it must not be deleted.
void DiscriminatorViewEx::Paint(TDC& dc, bool, TRect& rect) {
  ::FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
}

void DiscriminatorViewEx::EvSize(uint sizeType, const TSize& size) {
  TWindow::EvSize(sizeType, size);
  // A minimised window reports a size of zero; the children then keep their last layout.
  if (size.cx <= 0 || size.cy <= 0) return;
  if (statusBar_ && statusBar_->GetHandle()) {
    statusBar_->MoveWindow(0, size.cy - kStatusHeight, size.cx, kStatusHeight, true);
    statusBar_->Invalidate(true);
  }
  // The rectangle holds edges, not a width and height: the splitter runs from the bottom of the
  // tool strip to the top of the status bar. WM_SIZE can arrive before the children have windows,
  // hence the handle test.
  if (paneSplitter_ && paneSplitter_->GetHandle())
    paneSplitter_->MoveWindow(TRect(0, kToolStripHeight, size.cx, size.cy - kStatusHeight), false);
}

// ---- refreshing ----

void DiscriminatorViewEx::UpdateDisplay() {
  SpikeDoc* doc = Document();
  if (scatterPlot_) scatterPlot_->Refresh();
  if (spikePlot_) {
    // Without a document or spike data the count is 0; the plotters are still brought to that
    // count before the refresh.
    const int count = doc && doc->spikeData ? static_cast<int>(doc->spikeData->SpikeCount()) : 0;
    spikePlot_->EnsurePlotters(nullptr, count);
    spikePlot_->Refresh();
  }
  if (doc && channelCombo_ && channelCombo_->GetHandle())
    channelCombo_->SetSelIndex(doc->CurrentChannel());
  FillUnitCombo();
  UpdateUnitButtons();
  FillChannelCombo();
  UpdateStatusLine();
}

void DiscriminatorViewEx::FillChannelCombo() {
  SpikeDoc* doc = Document();
  if (!doc || !channelCombo_ || !channelCombo_->GetHandle()) return;
  channelCombo_->ClearList();
  // Stays 0 when there is no data document, which leaves the list empty.
  int32_t count = 0;
  if (IKymoDataDocument* data = doc->DataDocument()) data->GetChannelCount(0, &count);
  // The item index is the channel number, so every channel gets one, titled or not.
  for (int32_t i = 0; i < count; ++i) channelCombo_->AddString(doc->GetChannelTitle(i).CStr());
  channelCombo_->SetSelIndex(doc->CurrentChannel());
  // The channel cannot be switched while the document is online.
  channelCombo_->EnableWindow(!doc->onlineActive);
}

// Rebuilds the list for the current channel and settles which unit is selected. Without a
// document, spike data or combo window it returns early, and unitCount_ keeps its previous value.
void DiscriminatorViewEx::FillUnitCombo() {
  SpikeDoc* doc = Document();
  if (!doc || !doc->spikeData || !unitCombo_ || !unitCombo_->GetHandle()) return;
  unitCombo_->ClearList();
  std::vector<QMK::String> names;
  std::vector<int32_t> ids;
  doc->spikeData->GetUnitsForChannel(doc->CurrentChannel(), names, ids, false);
  // Names and ids are parallel lists; the shorter one bounds the loop, so neither is read past its
  // end.
  const size_t count = std::min(names.size(), ids.size());
  unitCount_ = static_cast<int32_t>(count);
  if (count == 0) {
    unitCombo_->EnableWindow(false);
    unitCombo_->AddString(kNoUnits);
    unitCombo_->SetSelIndex(0);
    // With no units the data pad must not go on pointing at a unit of another channel, so its unit
    // becomes -1 and the change is announced.
    doc->dataPadUnit = -1;
    doc->NotifyDataPadChanged();
    return;
  }
  unitCombo_->EnableWindow(true);
  // The data pad's unit stays selected if this channel has it, otherwise the first item is taken.
  // With ids 4, 7 and 9, a dataPadUnit of 7 selects item 1; a dataPadUnit of 5 leaves item 0, and
  // EvUnitChange then sets dataPadUnit to 4.
  int selected = 0;
  for (size_t k = 0; k < count; ++k) {
    const int index = unitCombo_->AddString(names[k].CStr());
    if (index < 0) continue;
    // The id is kept with the item, because SelectedUnitId has only the selected index to go by.
    unitCombo_->SetItemData(index, static_cast<LPARAM>(ids[k]));
    if (ids[k] == doc->dataPadUnit) selected = index;
  }
  unitCombo_->SetSelIndex(selected);
  // Selecting an item from code sends no CBN_SELCHANGE, so the handler is called directly to bring
  // the tooltips and the data pad into line.
  EvUnitChange();
}

std::u16string DiscriminatorViewEx::SelectedUnitName() const {
  if (!unitCombo_ || !unitCombo_->GetHandle()) return {};
  std::u16string name = unitCombo_->GetString(unitCombo_->GetSelIndex());
  if (name.size() > kNameLimit) name.resize(kNameLimit);
  return name;
}

int32_t DiscriminatorViewEx::SelectedUnitId() const {
  // "No Units" carries no unit: its item data would name unit 0.
  if (unitCount_ <= 0 || !unitCombo_ || !unitCombo_->GetHandle()) return -1;
  const int index = unitCombo_->GetSelIndex();
  return index < 0 ? -1 : static_cast<int32_t>(unitCombo_->GetItemData(index));
}

// Runs both when the user picks a unit and at the end of FillUnitCombo, and passes the selection
// on to the button tooltips and to the document.
void DiscriminatorViewEx::EvUnitChange() {
  SpikeDoc* doc = Document();
  if (!doc || !unitCombo_) return;
  const std::u16string name = SelectedUnitName();
  if (deleteButton_) deleteButton_->SetTooltip(QMK::String((u"Delete " + name).c_str()));
  if (editButton_) editButton_->SetTooltip(QMK::String((u"Edit " + name).c_str()));
  doc->dataPadUnit = SelectedUnitId();
  doc->NotifyDataPadChanged();
}

void DiscriminatorViewEx::EvChannelChange() {
  SpikeDoc* doc = Document();
  if (!doc || !channelCombo_) return;
  // FillChannelCombo adds one item per channel in order, so the item index is the channel number.
  // It is negative when nothing is selected.
  const int channel = channelCombo_->GetSelIndex();
  if (channel >= 0) doc->SelectChannel(channel);
}

// Add needs something to build a unit from, either a finished lasso or a selected spike, the same
// two sources CmAddUnit uses. Edit and Delete need at least one unit. All three are disabled
// during sampling.
void DiscriminatorViewEx::UpdateUnitButtons() {
  SpikeDoc* doc = Document();
  if (!doc) return;
  const bool lassoReady = scatterPlot_ && scatterPlot_->LassoReady();
  int32_t index = -1;
  QMK::String name;
  bool excluded = false;
  // Only the result matters here; the index, name and excluded flag are merely required as
  // outputs.
  const bool selected = doc->GetSelectedSpike(index, name, excluded);
  if (addButton_ && addButton_->GetHandle())
    addButton_->EnableWindow((selected || lassoReady) && !doc->sampling);
  const bool units = unitCount_ > 0 && !doc->sampling;
  if (editButton_ && editButton_->GetHandle()) editButton_->EnableWindow(units);
  if (deleteButton_ && deleteButton_->GetHandle()) deleteButton_->EnableWindow(units);
}

// Builds the line from up to three parts. With 12 spikes, 2 units and the spike at index 4
// selected in unit A it reads "12 spikes. 2 units defined. Spike 5 selected. A".
std::u16string DiscriminatorViewEx::StatusLineText() {
  SpikeDoc* doc = Document();
  if (!doc || !doc->spikeData) return {};
  std::u16string line;
  // An unanalysed channel is reported as such, since a count of zero would suggest that an
  // analysis had found nothing.
  if (!doc->IsChannelAnalyzed(doc->CurrentChannel())) {
    line = u"Not analyzed. ";
  } else {
    const auto n = static_cast<int64_t>(doc->spikeData->SpikeCount());
    line = n == 0 ? u"No spikes. " : Decimal(n) + (n == 1 ? u" spike. " : u" spikes. ");
  }
  std::vector<QMK::String> names;
  std::vector<int32_t> ids;
  const int32_t u = doc->spikeData->GetUnitsForChannel(doc->CurrentChannel(), names, ids, false);
  line += u == 0 ? u"No units defined." : Decimal(u) + (u == 1 ? u" unit defined." : u" units defined.");
  int32_t index = -1;
  QMK::String unit;
  bool excluded = false;
  if (doc->GetSelectedSpike(index, unit, excluded)) {
    // The index counts from 0 and the text from 1; widening before the addition rules out
    // overflow.
    line += u" Spike " + Decimal(int64_t{index} + 1) + u" selected. ";
    line += unit.View();
    if (excluded) line += u"Spike excluded from all units.";
  }
  return line;
}

void DiscriminatorViewEx::UpdateStatusLine() {
  if (statusText_) statusText_->SetText(StatusLineText().c_str());
}

// ---- the tool strip's commands ----

void DiscriminatorViewEx::EmptyLasso() {
  if (!scatterPlot_) return;
  MGraph1::QueenFreeHand& lasso = scatterPlot_->Lasso();
  lasso.pointsX.clear();
  lasso.pointsY.clear();
  if (scatterPlot_->GraphWindow() && scatterPlot_->GraphWindow()->GetHandle())
    scatterPlot_->GraphWindow()->TWindow::Invalidate(true);
}

// A finished lasso takes precedence over a selected spike: it gives a contour unit, with x as the
// widths and y as the heights. Otherwise the document makes a template unit.
void DiscriminatorViewEx::CmAddUnit() {
  SpikeDoc* doc = Document();
  if (GetHandle()) SetFocus();
  if (!doc) return;
  if (scatterPlot_ && scatterPlot_->LassoReady()) {
    // Copies: the unit's analysis redraws the panes while it runs.
    const MGraph1::QueenFreeHand& lasso = scatterPlot_->Lasso();
    const std::vector<double> widths = lasso.pointsX;
    const std::vector<double> heights = lasso.pointsY;
    doc->AddContourUnit(widths, heights);
    // Emptied once used, so that a second click does not add the same contour again.
    // UpdateUnitButtons below then sees that the lasso is gone.
    EmptyLasso();
  } else {
    doc->AddTemplateUnit();
  }
  UpdateUnitButtons();
}

void DiscriminatorViewEx::CmDeleteUnit() {
  SpikeDoc* doc = Document();
  // Name and id are read before the question is shown, so the unit it names is the one deleted,
  // even if the combo is refilled while the box is open.
  const std::u16string name = SelectedUnitName();
  const int32_t id = SelectedUnitId();
  const std::u16string question = u"Are you sure you want to delete " + name + u"?";
  if (ShowMessageBox(GetHandle(), question.c_str(), kCaption, MB_OKCANCEL | MB_ICONEXCLAMATION) ==
          IDOK &&
      doc && id >= 0)
    doc->DeleteUnit(id);
  EmptyLasso();
  if (GetHandle()) SetFocus();
}

void DiscriminatorViewEx::CmEditUnit() {
  SpikeDoc* doc = Document();
  if (GetHandle()) SetFocus();
  const int32_t id = SelectedUnitId();
  if (!doc || !doc->spikeData || id < 0) return;
  QMK::UnitsAndPrefix units;
  doc->GetCurrentChannelUnits(units);
  // The factor is the power of ten behind the unit's prefix: m for milli has exponent -3 and gives
  // 0.001, and V is then labelled mV. Without a prefix the factor is 1 and the label is the bare
  // unit.
  const double factor = units.prefix ? std::pow(10.0, QMK::SIPrefixExponent(units.prefix)) : 1.0;
  std::u16string label = units.units;
  if (units.prefix) label.insert(label.begin(), units.prefix);

  QMK::String name;
  uint32_t colour = 0;
  double tolerance = 0.0;
  int32_t type = 0;
  // The id comes from the combo; if the spike data no longer knows that unit, no dialog opens.
  if (!doc->spikeData->GetUnitInfo(id, &name, &colour, &tolerance, &type)) return;
  auto dialog = std::make_unique<EditUnitDialogEx>(this, name, QMK::String(label.c_str()), colour,
                                                   tolerance, factor, type);
  if (dialog->Execute() != IDOK) return;
  // The results are copied out because the dialog is destroyed before the views and the analysis
  // are updated.
  const QMK::String newName = dialog->Name();
  const COLORREF newColour = dialog->Colour();
  const double newTolerance = dialog->Tolerance();
  dialog.reset();

  // The stored unit changes first, then each view gets the new name and colour, and only then does
  // the analysis run again, so it works from the updated unit. This happens on every OK, even with
  // nothing changed.
  doc->spikeData->UpdateUnit(id, newName, newColour, newTolerance);
  for (const ViewSlot& slot : doc->views)
    if (slot.view) slot.view->SetUnitAppearance(id, TColor(newColour), newName);
  doc->ReanalyzeCurrentChannel();
  // Only a real change marks the document as modified. The tolerance is compared loosely, so a
  // mere rounding difference does not count.
  if (!(name == newName) || colour != newColour || !QMK::NearlyEqual(tolerance, newTolerance))
    doc->SetModified(true);
}

// ---- the host's notifications ----

void DiscriminatorViewEx::OnDisplayPreferencesChanged() {
  if (scatterPlot_) scatterPlot_->ApplyDisplayPreferences();
  if (spikePlot_) spikePlot_->ApplyDisplayPreferences();
}

HRESULT DiscriminatorViewEx::OnCopy() {
  CopyToClipboard();
  return S_OK;
}

// This view's own table comes first and the base's serves as the fallback. ForEachTableEntry
// visits the same two tables in the same order; a table added to one method belongs in the other
// as well.
const EventTableEntry* DiscriminatorViewEx::FindTableEntry(const EventTrigger& trigger,
                                                           void** owner) {
  if (const EventTableEntry* entry = FindOwnTableEntry(kEventTable, trigger, this, owner))
    return entry;
  return SpikeViewBase::FindTableEntry(trigger, owner);
}

void DiscriminatorViewEx::ForEachTableEntry(TableEntryAction& action) {
  ForEachEventTableEntry(kEventTable, action);
  SpikeViewBase::ForEachTableEntry(action);
}

// ---- copy and print ----

void DiscriminatorViewEx::RenderToDC(HDC dc, HDC attributeDC, const TRect& rect) {
  // Single precision, as the halves have always been cut.
  const float half = static_cast<float>(rect.bottom - rect.top) * 0.5f;
  const float top = static_cast<float>(rect.top);
  // The fraction is cut off, and both plots share this edge, so they neither overlap nor leave a
  // gap. For a top of 10 and a bottom of 111, half is 50.5 and the middle 60: the scatter plot
  // gets 10 to 60, the spike plot 60 to 111.
  const int middle = static_cast<int>(top + half);
  const int bottom = static_cast<int>(top + 2.0f * half);
  if (scatterPlot_) scatterPlot_->RenderToDC(dc, attributeDC, TRect(rect.left, rect.top, rect.right, middle));
  if (spikePlot_) spikePlot_->RenderToDC(dc, attributeDC, TRect(rect.left, middle, rect.right, bottom));
}

void DiscriminatorViewEx::CopyToClipboard() { CopyPictureToClipboard(); }

}  // namespace Neuvane
