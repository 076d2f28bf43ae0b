/*
 * Builds the channel calculation's dialog as an in-memory template and registers it by number,
 * under the language of the module's string table, so no compiled dialog resource is needed here.
 */
#include "resources/channel_calc_dialog.h"

#include "platform/win32/controls.h"
#include "resources/module_strings.h"

platform::DialogTemplate ChannelCalcDialogTemplate() {
  using namespace ChannelCalcDialogId;
  platform::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
  t.rect = {0, 0, 196, 100};
  t.title = u"Neuvane";
  t.pointSize = 8;
  t.faceName = u"MS Shell Dlg";
  // Item order is also the tab order. WS_GROUP starts a new group, so the one on OK ends the radio
  // buttons' group: the arrow keys and the automatic unchecking then stay between the two modes.
  // IDC_STATIC items share one id and cannot be told apart by it.
  t.items = {
      {IDC_STATIC, u"Button", u"Source", BS_GROUPBOX, 0, {7, 3, 182, 32}},
      {IDC_STATIC, u"Static", u"Unit:", SS_LEFT, 0, {17, 18, 22, 8}},
      {kUnitCombo, u"ComboBox", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0,
       {43, 16, 136, 60}},
      {IDC_STATIC, u"Button", u"Options", BS_GROUPBOX, 0, {7, 39, 182, 36}},
      {kSpikesRadio, u"Button", u"Unit spikes at event time",
       BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, {17, 50, 160, 10}},
      {kFrequencyRadio, u"Button", u"Instantaneous frequency", BS_AUTORADIOBUTTON, 0,
       {17, 62, 160, 10}},
      {IDOK, u"Button", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, {84, 80, 50, 14}},
      {IDCANCEL, u"Button", u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, {139, 80, 50, 14}},
      {kHelp, u"Button", u"", BS_PUSHBUTTON | WS_TABSTOP, 0, {7, 80, 20, 14}},
  };
  return t;
}

void RegisterChannelCalcDialog(HMODULE module) {
  platform::RegisterDialogTemplate(module, MAKEINTRESOURCEW(ChannelCalcDialogId::kTemplate),
                                   kModuleStringsLanguage, ChannelCalcDialogTemplate());
}
