// What a script does to a live modal dialog of the module, as a person would: click, type,
// choose a combo item, read texts and states, press OK. Start() registers the module's
// templates under this program and sets numbers in the en-US locale; the edits read numbers
// through the locale set-up, which is process-wide, so tests call it in a child process.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/locale_info.h"
#include "host/texts/host_strings.h"
#include "platform/com/library.h"
#include "platform/win32/controls.h"
#include "platform/win32/locale_info.h"
#include "platform/win32/message_box.h"
#include "platform/win32/ui_script.h"
#include "resources/module_dialogs.h"

namespace dialog_script {

inline void Start() {
  kymora::RegisterHostStrings();
  RegisterModuleDialogs(platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&Start)));
  platform::SetLocaleValuesForTesting(*platform::FindLocaleValues("en-US"));
  LocaleInfo::Instance();
  platform::ClearMessageBoxRecords();
  platform::ClearUiRecords();
}

inline HWND Item(HWND dialog, int control) { return GetDlgItem(dialog, control); }
inline void Click(HWND dialog, int control) {
  SendMessageW(Item(dialog, control), BM_CLICK, 0, 0);
}
inline void Type(HWND dialog, int control, const char16_t* text) {
  SetWindowTextW(Item(dialog, control), text);
}
inline std::u16string Text(HWND window) {
  char16_t buffer[256] = {};
  GetWindowTextW(window, buffer, 256);
  return buffer;
}
inline std::u16string Text(HWND dialog, int control) { return Text(Item(dialog, control)); }
inline bool Checked(HWND dialog, int control) { return IsDlgButtonChecked(dialog, control) != 0; }
inline bool Enabled(HWND dialog, int control) {
  return IsWindowEnabled(Item(dialog, control)) != 0;
}
inline void PressOk(HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); }
inline bool StillOpen(HWND dialog) { return IsWindow(dialog) && IsWindowVisible(dialog); }

// A combo's items as shown, and its selection (-1: none).
inline std::vector<std::u16string> ComboItems(HWND dialog, int combo) {
  std::vector<std::u16string> items;
  const auto count = static_cast<int>(SendDlgItemMessageW(dialog, combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char16_t buffer[256] = {};
    SendDlgItemMessageW(dialog, combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(buffer));
    items.emplace_back(buffer);
  }
  return items;
}
inline int ComboSelection(HWND dialog, int combo) {
  return static_cast<int>(SendDlgItemMessageW(dialog, combo, CB_GETCURSEL, 0, 0));
}
inline void Choose(HWND dialog, int combo, int index) {
  SendDlgItemMessageW(dialog, combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Execute(): the dialog, worked by person; what Execute answered.
template <class Dialog>
int Execute(Dialog& dialog, std::function<void(HWND)> person) {
  platform::UiScript script;
  script.dialog = [&](const platform::DialogRequest& request) { person(request.dialog); };
  platform::ScopedUiScript scoped(script);
  return dialog.Execute();
}

}  // namespace dialog_script
