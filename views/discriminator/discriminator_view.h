// DiscriminatorViewEx: the view in which spikes are sorted into units. A tool strip (the
// channel, Add Unit, the unit, Edit... and Delete...) above the scatter plot and the spike
// plot side by side in a DiscriminatorPane, and a status line below that counts spikes and
// units and names the selected spike. The view keeps no spikes: every refresh reads the
// analysis document, and its buttons call the document's unit operations, which sort the
// spikes again and tell every open view. Copy and print stack the two plots.
#pragma once

#include <cstdint>

#include "foundation/controls/bmp_txt_button.h"
#include "platform/owl/controls.h"
#include "platform/owl/gadget.h"
#include "platform/owl/pane_splitter.h"
#include "views/analysis_view.h"

namespace Neuvane {

class ScatterPlot;
class SpikePlot;

// DiscriminatorPane: the view's splitter; the panes paint its background.
class DiscriminatorPane : public TPaneSplitter {
 public:
  DiscriminatorPane(TWindow* parent, TModule* module);

 protected:
  bool EvEraseBkgnd(HDC) { return true; }

  DECLARE_RESPONSE_TABLE(DiscriminatorPane);
};

class DiscriminatorViewEx : public SpikeViewBase {
 public:
  static constexpr GUID kViewGuid = MakeGuid("{A78706F6-87DE-4314-A513-D32CAEAC3604}");
  static constexpr const auto& kRequiredInterfaces = kViewRequiredInterfaces;
  // "Neuvane Discriminator View"; its class's display name has an extra "e".
  static const char16_t* GetViewName();

  // The tool strip's controls.
  static constexpr int kChannelCombo = 1000;
  static constexpr int kAddButton = 1001;
  static constexpr int kUnitCombo = 1002;
  static constexpr int kEditButton = 1003;
  static constexpr int kDeleteButton = 1004;
  // The strip above the panes and the status line below them, in pixels.
  static constexpr int kToolStripHeight = 29;
  static constexpr int kStatusHeight = 20;
  static constexpr int kSplitterSpacing = 10;

  DiscriminatorViewEx(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView,
                      IHostDocument* document, TModule* module);
  // The panes go with the splitter once it holds them; before that, here.
  ~DiscriminatorViewEx() override;

  // ---- ViewBase and SpikeViewBase ----

  QMK::String GetCopyMenuText() override;
  QMK::String GetPrintMenuText() override;
  bool CanCopy() override { return true; }
  // UpdateDisplay(): both plots refreshed (the spike plot's tracers matching the spike count
  // first), then the combos, the buttons and the status line.
  void UpdateDisplay() override;
  QMK::String GetTitle() override { return TitleFor(GetViewName()); }
  // RenderToDC(): the scatter plot over the top half of rect, the spike plot under it.
  void RenderToDC(HDC dc, HDC attributeDC, const TRect& rect) override;

  // ---- the view's own ----

  // FillChannelCombo(): a title per channel of the recording, the current one selected;
  // disabled while the document analyses during sampling.
  void FillChannelCombo();
  // FillUnitCombo(): the current channel's units (the document's selected unit chosen, or the
  // first), or "No Units" disabled with no unit selected.
  void FillUnitCombo();
  // UpdateUnitButtons(): Add Unit for a selected spike of the channel or a ready lasso, Edit
  // and Delete with units; none of them while sampling.
  void UpdateUnitButtons();
  void UpdateStatusLine();
  // StatusLineText(): what UpdateStatusLine shows.
  std::u16string StatusLineText();

  void CmAddUnit();
  void CmEditUnit();
  void CmDeleteUnit();
  void EvChannelChange();
  void EvUnitChange();
  // CopyToClipboard(): the two plots stacked, as an enhanced metafile and a metafile picture.
  void CopyToClipboard();

  // ---- what tests and the host read ----

  ScatterPlot* Scatter() const { return scatterPlot_; }
  SpikePlot* Spikes() const { return spikePlot_; }
  DiscriminatorPane* Splitter() const { return paneSplitter_; }
  TButton* AddButton() const { return addButton_; }
  QMKControls::TBmpTxtButton* EditButton() const { return editButton_; }
  QMKControls::TBmpTxtButton* DeleteButton() const { return deleteButton_; }
  TComboBox* ChannelCombo() const { return channelCombo_; }
  TComboBox* UnitCombo() const { return unitCombo_; }
  TGadgetWindow* StatusBar() const { return statusBar_; }
  TTextGadget* StatusText() const { return statusText_; }
  int32_t UnitCount() const { return unitCount_; }

  // ---- the window ----

  // The button face, and nothing else: the children cover the rest.
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  void GetWindowClass(WNDCLASSW& windowClass) override;
  void SetupWindow() override;
  void CleanupWindow() override;

  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override;
  void ForEachTableEntry(TableEntryAction& action) override;

 protected:
  // A view without window, parent, controls or document, as the document's own tests drive
  // views.
  DiscriminatorViewEx() = default;

  void EvSize(uint sizeType, const TSize& size);
  // The host's notifications and copy message.
  void OnDisplayPreferencesChanged();
  void OnChannelsChanged() { FillChannelCombo(); }
  HRESULT OnCopy();

 private:
  static const EventTableEntry kEventTable[];

  void CreatePanes();
  // The unit combo's selection: its text (at most 1024 characters) and unit id; -1 and empty
  // without units.
  std::u16string SelectedUnitName() const;
  int32_t SelectedUnitId() const;
  void EmptyLasso();

  ScatterPlot* scatterPlot_ = nullptr;  // the splitter's child once set up
  SpikePlot* spikePlot_ = nullptr;
  DiscriminatorPane* paneSplitter_ = nullptr;  // children of the view from here on
  TButton* addButton_ = nullptr;
  QMKControls::TBmpTxtButton* editButton_ = nullptr;
  QMKControls::TBmpTxtButton* deleteButton_ = nullptr;
  TComboBox* channelCombo_ = nullptr;
  TComboBox* unitCombo_ = nullptr;
  TGadgetWindow* statusBar_ = nullptr;
  TTextGadget* statusText_ = nullptr;  // the status bar's
  int32_t unitCount_ = 0;

  DECLARE_RESPONSE_TABLE(DiscriminatorViewEx);
};

}  // namespace Neuvane
