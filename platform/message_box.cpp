#include "platform/message_box.h"

#include <mutex>

namespace {

struct BoxLog {
  std::mutex mutex;
  std::vector<platform::MessageBoxRecord> records;
};

// Never destroyed: a box may be shown while the process winds down.
BoxLog& TheLog() {
  static BoxLog* log = new BoxLog;
  return *log;
}

// The button that Enter would press: the n-th of the type's buttons (the first when the
// type has fewer).
int DefaultAnswer(UINT type) {
  static constexpr int kButtons[][3] = {
      {IDOK, 0, 0},                     // MB_OK
      {IDOK, IDCANCEL, 0},              // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},     // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},          // MB_YESNOCANCEL
      {IDYES, IDNO, 0},                 // MB_YESNO
      {IDRETRY, IDCANCEL, 0},           // MB_RETRYCANCEL
      {IDCANCEL, IDTRYAGAIN, IDCONTINUE},  // MB_CANCELTRYCONTINUE
  };
  const UINT buttons = type & 0xF;
  if (buttons >= std::size(kButtons)) return IDOK;
  const UINT which = (type >> 8) & 0xF;
  const int answer = which < 3 ? kButtons[buttons][which] : 0;
  return answer ? answer : kButtons[buttons][0];
}

}  // namespace

int MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD languageId) {
  const int answer = DefaultAnswer(type);
  try {
    platform::MessageBoxRecord record{owner, text ? text : u"", caption ? caption : u"Error",
                                      type, languageId, answer};
    BoxLog& log = TheLog();
    std::lock_guard lock(log.mutex);
    log.records.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    // The box is still answered; only its record is lost.
  }
  return answer;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return MessageBoxExW(owner, text, caption, type, 0);
}

namespace platform {

std::vector<MessageBoxRecord> MessageBoxRecords() {
  BoxLog& log = TheLog();
  std::lock_guard lock(log.mutex);
  return log.records;
}

void ClearMessageBoxRecords() {
  BoxLog& log = TheLog();
  std::lock_guard lock(log.mutex);
  log.records.clear();
}

}  // namespace platform
