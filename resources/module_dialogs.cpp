/*
 * Builds seven dialog templates in memory and registers them under the module's handle in the
 * language of its string table. Each builder takes a frame from Dialog(), adds its controls in
 * dialog units and ends with AddOkCancel(), so that OK and Cancel come last in the tab order.
 * Control ids are unique only within one dialog: 104, for instance, is the bin width, the blocks
 * per page, the PSTH's sweeps or a unit's name, depending on which dialog is open.
 */
#include "resources/module_dialogs.h"

#include "platform/win32/controls.h"
#include "platform/win32/dialog.h"
#include "resources/module_strings.h"

namespace {

using platform::DialogItemTemplate;
using platform::DialogTemplate;

// DS_SETFONT announces that the template carries a font, so it belongs with the pointSize and
// faceName set in Dialog().
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kButtonStyle = WS_TABSTOP | BS_PUSHBUTTON;
// ES_AUTOHSCROLL lets the text scroll; without it, typing would stop at the width of the box.
constexpr DWORD kEditStyle = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// With CBS_DROPDOWNLIST the user can only pick from the list, not type. The height given to such a
// combo box includes the dropped list, so a rectangle 60 units high does not mean a closed control
// of that height.
constexpr DWORD kComboStyle = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// Opens a radio group. The buttons after it carry neither WS_GROUP nor WS_TABSTOP, and the next
// control with WS_GROUP closes the group.
constexpr DWORD kFirstRadioStyle = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;

// Returns a frame without items. Sizes are in dialog units, which follow the font, so another face
// or point size rescales every dialog built from it.
DialogTemplate Dialog(const char16_t* title, SHORT width, SHORT height) {
  DialogTemplate dialog;
  dialog.style = kDialogStyle;
  dialog.rect = {0, 0, width, height};
  dialog.title = title;
  dialog.pointSize = 8;
  dialog.faceName = u"MS Shell Dlg";
  return dialog;
}

// Places OK at x and Cancel 5 units to the right of its edge; the pair is 105 units wide. An x of
// the dialog's width less 112 leaves a right margin of 7: in the bin-size dialog, 153 - 112 = 41,
// and Cancel ends at 146.
void AddOkCancel(DialogTemplate& dialog, SHORT x, SHORT y) {
  dialog.items.push_back(
      {IDOK, u"Button", u"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, {x, y, 50, 14}});
  // x + 55 is computed as int, and the braces refuse a narrowing conversion, hence the cast.
  dialog.items.push_back(
      {IDCANCEL, u"Button", u"Cancel", kButtonStyle, 0, {static_cast<SHORT>(x + 55), y, 50, 14}});
}

DialogTemplate BinSizeTemplate() {
  DialogTemplate dialog = Dialog(u"Set Bin Size", 153, 50);
  dialog.items.push_back({IDC_STATIC, u"Static", u"Bin size:", SS_LEFT, 0, {7, 9, 35, 8}});
  dialog.items.push_back({DialogId::kBinWidthEdit, u"Edit", u"", kEditStyle, 0, {45, 7, 60, 12}});
  // The units text has an id of its own, so dialog code can find it and replace the text.
  dialog.items.push_back(
      {DialogId::kBinUnitsText, u"Static", u"unit", SS_LEFT, 0, {109, 9, 37, 8}});
  AddOkCancel(dialog, 41, 29);
  return dialog;
}

DialogTemplate PagingTemplate() {
  DialogTemplate dialog = Dialog(u"Paging Options", 167, 116);
  // One row per paging mode, top to bottom; an edit of 0 means that the mode has no parameter.
  // Both loops walk this table, so its order fixes the positions and the tab order.
  const struct {
    int radio;
    const char16_t* text;
    int edit;
  } rows[] = {
      {DialogId::kNoPagingRadio, u"No paging", 0},
      {DialogId::kBlocksPerPageRadio, u"Blocks per page", DialogId::kBlocksPerPageEdit},
      {DialogId::kFixedDurationRadio, u"Fixed duration", DialogId::kFixedDurationEdit},
      {DialogId::kStimulusEventsRadio, u"Stimulus events", DialogId::kSweepsPerPageEdit},
  };
  // The four radio buttons first, as one group, then their edits beside them.
  SHORT y = 9;
  for (const auto& row : rows) {
    // Only the first button is a tab stop and opens the group, so Tab enters the group there and
    // the arrow keys move within it.
    const DWORD first = row.radio == DialogId::kNoPagingRadio ? WS_GROUP | WS_TABSTOP : 0;
    dialog.items.push_back(
        {row.radio, u"Button", row.text, BS_AUTORADIOBUTTON | first, 0, {7, y, 80, 10}});
    // Rows are 18 units apart, which puts the radio buttons at y = 9, 27, 45 and 63.
    y = static_cast<SHORT>(y + 18);
  }
  // Starts again at the first row so that each edit lines up with its radio button. y also
  // advances for the row without an edit: the blocks edit therefore lands at 27 - 2 = 25.
  y = 9;
  for (const auto& row : rows) {
    if (row.edit) {
      // WS_GROUP on the first edit closes the radio group. The test names that edit, so it must
      // change if another row with an edit is put before it.
      const DWORD first = row.edit == DialogId::kBlocksPerPageEdit ? WS_GROUP : 0;
      dialog.items.push_back(
          {row.edit, u"Edit", u"", kEditStyle | first, 0, {92, static_cast<SHORT>(y - 2), 56, 12}});
    }
    if (row.edit == DialogId::kFixedDurationEdit)
      dialog.items.push_back({IDC_STATIC, u"Static", u"s", SS_LEFT, 0, {151, y, 10, 8}});
    y = static_cast<SHORT>(y + 18);
  }
  AddOkCancel(dialog, 55, 95);
  return dialog;
}

// The PSTH's paging: blocks or a stimulus channel as the sweep source, sweeps per page and
// the pre-stimulus time.
DialogTemplate PsthPagingTemplate() {
  // The numbers 1008 and 1009 are the sweep-source buttons here but "No paging" and "Blocks per
  // page" in the other paging dialogs, so code shared between them must know which dialog it
  // serves. WS_GROUP on the stimulus combo ends the pair of radio buttons.
  DialogTemplate dialog = Dialog(u"Paging Options", 186, 122);
  dialog.items = {
      {IDC_STATIC, u"Button", u"Sweep source", BS_GROUPBOX, 0, {7, 7, 172, 52}},
      {DialogId::kSweepSourceBlocksRadio, u"Button", u"Blocks", kFirstRadioStyle, 0,
       {15, 20, 66, 10}},
      {DialogId::kSweepSourceStimulusRadio, u"Button", u"Stimulus events", BS_AUTORADIOBUTTON,
       0, {15, 37, 66, 10}},
      {DialogId::kStimulusCombo, u"ComboBox", u"", kComboStyle | WS_GROUP, 0, {84, 35, 88, 60}},
      {IDC_STATIC, u"Static", u"Sweeps per page:", SS_LEFT, 0, {15, 68, 66, 8}},
      {DialogId::kPsthSweepsEdit, u"Edit", u"", kEditStyle | WS_GROUP, 0, {84, 66, 44, 12}},
      {IDC_STATIC, u"Static", u"Pre-stimulus time:", SS_LEFT, 0, {15, 86, 66, 8}},
      {DialogId::kPreStimulusEdit, u"Edit", u"", kEditStyle, 0, {84, 84, 44, 12}},
      {IDC_STATIC, u"Static", u"s", SS_LEFT, 0, {131, 86, 10, 8}},
  };
  AddOkCancel(dialog, 40, 102);
  return dialog;
}

// The Cross-correlation's paging: the four modes with their parameters, and the reference
// unit or event channel.
DialogTemplate CrossCorrPagingTemplate() {
  // Reuses the ids of the Paging dialog for the four modes and their three edits, so the same code
  // can read those controls in both. All four radio buttons precede the edits to stay one group,
  // which WS_GROUP on the blocks edit closes. Each edit sits 2 units above its button's y, for
  // example 34 beside 36.
  DialogTemplate dialog = Dialog(u"Paging and Reference Options", 200, 152);
  dialog.items = {
      {IDC_STATIC, u"Button", u"Paging", BS_GROUPBOX, 0, {7, 7, 186, 80}},
      {DialogId::kNoPagingRadio, u"Button", u"No paging", kFirstRadioStyle, 0, {15, 20, 80, 10}},
      {DialogId::kBlocksPerPageRadio, u"Button", u"Blocks per page", BS_AUTORADIOBUTTON, 0,
       {15, 36, 80, 10}},
      {DialogId::kFixedDurationRadio, u"Button", u"Fixed duration", BS_AUTORADIOBUTTON, 0,
       {15, 52, 80, 10}},
      {DialogId::kStimulusEventsRadio, u"Button", u"Stimulus events", BS_AUTORADIOBUTTON, 0,
       {15, 68, 80, 10}},
      {DialogId::kBlocksPerPageEdit, u"Edit", u"", kEditStyle | WS_GROUP, 0, {100, 34, 56, 12}},
      {DialogId::kFixedDurationEdit, u"Edit", u"", kEditStyle, 0, {100, 50, 56, 12}},
      {IDC_STATIC, u"Static", u"s", SS_LEFT, 0, {159, 52, 10, 8}},
      {DialogId::kSweepsPerPageEdit, u"Edit", u"", kEditStyle, 0, {100, 66, 56, 12}},
      {IDC_STATIC, u"Button", u"Reference Unit or Event Channel", BS_GROUPBOX, 0,
       {7, 92, 186, 32}},
      {IDC_STATIC, u"Static", u"Source:", SS_LEFT, 0, {15, 106, 30, 8}},
      {DialogId::kReferenceCombo, u"ComboBox", u"", kComboStyle | WS_GROUP, 0,
       {48, 104, 137, 60}},
  };
  AddOkCancel(dialog, 47, 131);
  return dialog;
}

DialogTemplate StatisticsTemplate() {
  DialogTemplate dialog = Dialog(u"Statistics Options", 153, 106);
  // Matched by position with DialogId::kStatisticBoxes: both lists need seven entries in the same
  // order, or a box would carry the label of another statistic.
  const char16_t* const names[] = {u"Mean X", u"SD X",   u"SEM X", u"Min Y",
                                   u"Max Y",  u"Mean Y", u"SD Y"};
  for (int k = 0; k < 7; ++k) {
    const SHORT x = k < 3 ? 7 : 80;
    // The X statistics, k = 0 to 2, fill the left column at y = 7, 21 and 35; the Y statistics, k
    // = 3 to 6, start again at the top of the right column and end at 49. For k = 5, x is 80 and y
    // is 7 + 14 * 2 = 35.
    const SHORT y = static_cast<SHORT>(7 + 14 * (k < 3 ? k : k - 3));
    dialog.items.push_back({DialogId::kStatisticBoxes[k],
                            u"Button",
                            names[k],
                            WS_TABSTOP | BS_AUTOCHECKBOX,
                            0,
                            {x, y, 66, 10}});
  }
  AddOkCancel(dialog, 41, 85);
  return dialog;
}

// Edit Unit: the unit's name and colour, and the fit tolerance of template units.
DialogTemplate EditUnitTemplate() {
  DialogTemplate dialog = Dialog(u"Edit Unit", 244, 153);
  dialog.items.push_back(
      {IDC_STATIC, u"Button", u"Name and color", BS_GROUPBOX, 0, {7, 7, 230, 55}});
  dialog.items.push_back({IDC_STATIC, u"Static", u"Unit name:", SS_LEFT, 0, {17, 26, 80, 8}});
  dialog.items.push_back(
      {DialogId::kUnitNameEdit, u"Edit", u"", kEditStyle, 0, {110, 23, 50, 14}});
  dialog.items.push_back({IDC_STATIC, u"Static", u"Unit color:", SS_LEFT, 0, {17, 45, 80, 8}});
  dialog.items.push_back(
      {DialogId::kUnitColourButton, u"Button", u"Button1", kButtonStyle, 0, {110, 41, 50, 14}});
  dialog.items.push_back(
      {IDC_STATIC, u"Button", u"Template units only", BS_GROUPBOX, 0, {7, 73, 230, 46}});
  // Label, edit and units text each have their own id, unlike the labels above, so dialog code can
  // reach the whole tolerance row.
  dialog.items.push_back(
      {DialogId::kToleranceLabel, u"Static", u"Fit tolerance:", SS_LEFT, 0, {17, 94, 80, 8}});
  dialog.items.push_back(
      {DialogId::kToleranceEdit, u"Edit", u"", kEditStyle, 0, {110, 92, 50, 14}});
  dialog.items.push_back(
      {DialogId::kToleranceUnitsText, u"Static", u"units", SS_LEFT, 0, {167, 94, 16, 8}});
  AddOkCancel(dialog, 132, 132);
  return dialog;
}

// Select Unit: a combo box of the channel's units.
DialogTemplate SelectUnitTemplate() {
  DialogTemplate dialog = Dialog(u"Select Unit", 165, 65);
  dialog.items.push_back({IDC_STATIC, u"Static", u"Unit:", SS_LEFT, 0, {7, 19, 40, 8}});
  dialog.items.push_back({DialogId::kSelectUnitCombo,
                          u"ComboBox",
                          u"",
                          WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                          0,
                          {51, 17, 93, 30}});
  AddOkCancel(dialog, 53, 44);
  return dialog;
}

}  // namespace

// Five templates are registered under numbers and two, kPaging and kCrossCorrPaging, under text
// names. Code that opens a dialog must ask for it in the same form, with MAKEINTRESOURCEW only for
// the numbered ones.
void RegisterModuleDialogs(HMODULE module) {
  platform::RegisterDialogTemplate(module, MAKEINTRESOURCEW(DialogId::kBinSize),
                                   kModuleStringsLanguage, BinSizeTemplate());
  platform::RegisterDialogTemplate(module, DialogId::kPaging, kModuleStringsLanguage,
                                   PagingTemplate());
  platform::RegisterDialogTemplate(module, MAKEINTRESOURCEW(DialogId::kPsthPaging),
                                   kModuleStringsLanguage, PsthPagingTemplate());
  platform::RegisterDialogTemplate(module, DialogId::kCrossCorrPaging, kModuleStringsLanguage,
                                   CrossCorrPagingTemplate());
  platform::RegisterDialogTemplate(module, MAKEINTRESOURCEW(DialogId::kStatistics),
                                   kModuleStringsLanguage, StatisticsTemplate());
  platform::RegisterDialogTemplate(module, MAKEINTRESOURCEW(DialogId::kEditUnit),
                                   kModuleStringsLanguage, EditUnitTemplate());
  platform::RegisterDialogTemplate(module, MAKEINTRESOURCEW(DialogId::kSelectUnit),
                                   kModuleStringsLanguage, SelectUnitTemplate());
}
