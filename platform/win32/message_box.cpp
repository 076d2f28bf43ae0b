#include "platform/win32/message_box.h"

#include <iterator>

#include "platform/win32/ui_script.h"

namespace {

// The buttons of each button set, left to right.
constexpr int kButtons[][3] = {
    {IDOK, 0, 0},                        // MB_OK
    {IDOK, IDCANCEL, 0},                 // MB_OKCANCEL
    {IDABORT, IDRETRY, IDIGNORE},        // MB_ABORTRETRYIGNORE
    {IDYES, IDNO, IDCANCEL},             // MB_YESNOCANCEL
    {IDYES, IDNO, 0},                    // MB_YESNO
    {IDRETRY, IDCANCEL, 0},              // MB_RETRYCANCEL
    {IDCANCEL, IDTRYAGAIN, IDCONTINUE},  // MB_CANCELTRYCONTINUE
};

// An unknown button set shows OK alone.
const int* ButtonsOf(UINT type) {
  const UINT buttons = type & 0xF;
  return buttons < std::size(kButtons) ? kButtons[buttons] : kButtons[0];
}

// The button that Enter would press: the n-th of the type's buttons (the first when the
// type has fewer).
int DefaultAnswer(UINT type) {
  const int* buttons = ButtonsOf(type);
  const UINT which = (type >> 8) & 0xF;
  const int answer = which < 3 ? buttons[which] : 0;
  return answer ? answer : buttons[0];
}

}  // namespace

int MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD languageId) {
  const int answer = DefaultAnswer(type);
  try {
    const platform::MessageBoxRequest request{owner, text ? text : u"", caption ? caption : u"Error",
                                              type, languageId};
    std::vector<int> buttons;
    for (int i = 0; i < 3; ++i) {
      if (const int b = ButtonsOf(type)[i]) buttons.push_back(b);
    }
    return platform::ScriptMessageBoxAnswer(request, answer, buttons);
  } catch (const std::bad_alloc&) {
    // The box is still answered; only its record is lost.
    return answer;
  }
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return MessageBoxExW(owner, text, caption, type, 0);
}

namespace platform {

std::vector<MessageBoxRecord> MessageBoxRecords() {
  std::vector<MessageBoxRecord> boxes;
  for (const UiRecord& record : UiRecords()) {
    if (record.kind != UiKind::kMessageBox) continue;
    const MessageBoxRequest& box = record.messageBox;
    boxes.push_back(MessageBoxRecord{box.owner, box.text, box.caption, box.type, box.languageId,
                                     record.answer});
  }
  return boxes;
}

void ClearMessageBoxRecords() { ClearUiRecords(UiKind::kMessageBox); }

}  // namespace platform
