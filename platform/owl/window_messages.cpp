// How a TWindow handles a message: response tables (TEventHandler), the current event and
// DefaultProcessing, and the routing of commands, notifications and command enablers.
#include "platform/owl/window.h"

#include "platform/owl/application.h"

namespace {

// Ids and codes count only for the kinds that use them: NotifyAtChild ignores the id, since the
// control itself is being asked, and ChildNotifyAllCodes ignores the code.
bool Matches(const TResponseTableEntry& entry, const TEventHandler::TEventInfo& info) {
  if (entry.Kind != info.Kind) return false;
  switch (entry.Kind) {
    case TEventKind::Message: return entry.Msg == info.Msg;
    case TEventKind::Command:
    case TEventKind::CommandEnable:
    case TEventKind::ChildNotifyAllCodes: return entry.Id == info.Id;
    case TEventKind::ChildNotify: return entry.Id == info.Id && entry.NotifyCode == info.NotifyCode;
    case TEventKind::NotifyAtChild: return entry.NotifyCode == info.NotifyCode;
    case TEventKind::End: return false;
  }
  return false;
}

}  // namespace

// TCommandEnabler

void TCommandEnabler::Enable(bool enable) {
  enabled_ = enable;
  handled_ = true;
}

void TCommandEnabler::SetText(LPCWSTR text) {
  text_ = text ? text : u"";
  hasText_ = true;
  handled_ = true;
}

void TCommandEnabler::SetCheck(int state) {
  check_ = state;
  handled_ = true;
}

// TEventHandler

const TResponseTable& TEventHandler::ResponseTable() {
  // The root of the table chain: one default-made entry and a base list holding just null, so a
  // search that climbs this far stops here.
  static const TResponseTableEntry entries[] = {TResponseTableEntry{}};
  static const TResponseTable* const bases[] = {nullptr};
  static const TResponseTable table{entries, bases};
  return table;
}

// Object is set even when nothing matches; Entry is written only on a match, so Dispatch is meant
// to follow a true result.
bool TEventHandler::Find(TEventInfo& info) {
  info.Object = this;
  return SearchEntries(GetResponseTable(), info);
}

LRESULT TEventHandler::Dispatch(const TEventInfo& info, WPARAM wParam, LPARAM lParam) {
  if (!info.Entry || !info.Entry->Dispatcher || !info.Object) return 0;
  return info.Entry->Dispatcher(*info.Object, wParam, lParam);
}

// Searches depth first: a class's own entries, then each base in listed order. The first match
// wins, so a derived entry hides a base's entry for the same event. Entries must finish with an
// End entry and Bases with null.
bool TEventHandler::SearchEntries(const TResponseTable& table, TEventInfo& info) {
  for (const TResponseTableEntry* entry = table.Entries; entry && entry->Kind != TEventKind::End; ++entry) {
    if (Matches(*entry, info)) {
      info.Entry = entry;
      return true;
    }
  }
  for (const TResponseTable* const* base = table.Bases; base && *base; ++base) {
    if (SearchEntries(**base, info)) return true;
  }
  return false;
}

// TWindow: handling and routing

LRESULT TWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleMessage(message, wParam, lParam);
}

LRESULT TWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages nest, since a handler may send another to the same window. The scope puts the outer
  // event back on return or throw, and the shared alive flag keeps it from writing to a window its
  // handler deleted. Clearing notifying_ lets a message that arrives during a notification still
  // reach the default procedure.
  struct EventScope {
    EventScope(TWindow& w, const TCurrentEvent& event)
        : window(w), alive(w.alive_), saved(w.currentEvent_), notifying(w.notifying_) {
      window.currentEvent_ = event;
      window.notifying_ = false;
    }
    ~EventScope() {
      if (!*alive) return;
      window.currentEvent_ = saved;
      window.notifying_ = notifying;
    }
    TWindow& window;
    std::shared_ptr<bool> alive;
    TCurrentEvent saved;
    bool notifying;
  } scope(*this, TCurrentEvent{this, message, wParam, lParam});

  if (message == WM_COMMAND) {
    return EvCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
  }
  if (message == WM_COMMAND_ENABLE) {
    if (lParam) EvCommandEnable(*reinterpret_cast<TCommandEnabler*>(lParam));
    return 0;
  }
  TEventInfo info(TEventKind::Message, message);
  LRESULT result = Find(info) ? Dispatch(info, wParam, lParam) : DefaultProcessing();
  // A result of -1 already refuses the creation, and a handler may have deleted the window, so
  // set-up is skipped in both cases.
  if (message == WM_CREATE && result != -1 && *scope.alive) {
    // Set-up runs however WM_CREATE was answered; a failure there fails the creation.
    try {
      PerformSetupAndTransfer();
    } catch (...) {
      result = -1;
    }
  }
  return result;
}

LRESULT TWindow::CallDefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!handle_) return 0;
  return CallWindowProcW(defaultProc_ ? defaultProc_ : &DefWindowProcW, handle_, message, wParam, lParam);
}

// Acts on the current event rather than on arguments, so that event must be the one being handled.
// Inside a control's own notification handler it only records the wish to pass on, and
// RouteNotification then offers the notification to the parent.
LRESULT TWindow::DefaultProcessing() {
  if (notifying_) {
    notifyPassOn_ = true;
    return 0;
  }
  if (currentEvent_.Message == WM_COMMAND_ENABLE) return 0;
  return CallDefaultProc(currentEvent_.Message, currentEvent_.Param1, currentEvent_.Param2);
}

LRESULT TWindow::ForwardMessage(HWND to, bool send) {
  if (!to) return 0;
  if (send) return SendMessageW(to, currentEvent_.Message, currentEvent_.Param1, currentEvent_.Param2);
  return PostMessageW(to, currentEvent_.Message, currentEvent_.Param1, currentEvent_.Param2);
}

LRESULT TWindow::ForwardMessage(bool send) { return ForwardMessage(GetParentH(), send); }

LRESULT TWindow::DispatchWithEvent(TWindow& window, const TEventInfo& info, const TCurrentEvent& event) {
  // The handler's DefaultProcessing must see this message, not what its window handled last.
  const std::shared_ptr<bool> alive = window.alive_;
  const TCurrentEvent saved = window.currentEvent_;
  window.currentEvent_ = event;
  const LRESULT result = Dispatch(info, event.Param1, event.Param2);
  if (*alive) window.currentEvent_ = saved;
  return result;
}

// Climbs from this window through its parents, then asks the application; the first handler found
// ends the search. This window's current event was set by HandleMessage, but a parent needs it set
// for the call. With no taker, the default procedure of the window where the climb began gets the
// command.
LRESULT TWindow::RouteCommand(uint id, WPARAM wParam, LPARAM lParam) {
  for (TWindow* window = this; window; window = window->Parent) {
    TEventInfo info(TEventKind::Command, WM_COMMAND, id);
    if (!window->Find(info)) continue;
    if (window == this) {
      Dispatch(info, wParam, lParam);
    } else {
      DispatchWithEvent(*window, info, TCurrentEvent{window, WM_COMMAND, wParam, lParam});
    }
    return 0;
  }
  if (TApplication* application = GetApplication()) {
    TEventInfo info(TEventKind::Command, WM_COMMAND, id);
    if (application->Find(info)) {
      Dispatch(info, wParam, lParam);
      return 0;
    }
  }
  return DefaultProcessing();
}

// The control is asked first, through its NotifyAtChild entries. If it has none, or its handler
// calls DefaultProcessing, this window tries the exact code, then the entry for all codes, then a
// click as a command. Unlike RouteCommand, it does not climb to further parents.
LRESULT TWindow::RouteNotification(uint id, HWND hWndCtl, uint notifyCode, WPARAM wParam,
                                   LPARAM lParam) {
  TWindow* control = ::GetWindowPtr(hWndCtl);
  if (control && control != this) {
    TEventInfo info(TEventKind::NotifyAtChild, WM_COMMAND, 0, notifyCode);
    if (control->Find(info)) {
      const std::shared_ptr<bool> alive = control->alive_;
      const TCurrentEvent saved = control->currentEvent_;
      const bool savedNotifying = control->notifying_;
      // The pass-on flag is saved too, because a handler can set off another notification from the
      // same control, and the inner answer must not replace the outer one.
      const bool savedPassOn = control->notifyPassOn_;
      control->currentEvent_ = TCurrentEvent{control, WM_COMMAND, wParam, lParam};
      control->notifying_ = true;
      control->notifyPassOn_ = false;
      Dispatch(info, wParam, lParam);
      // A control that deleted itself has nothing more to say.
      if (!*alive) return 0;
      // Read before the saved value is put back, which would overwrite this handler's answer.
      const bool passOn = control->notifyPassOn_;
      control->currentEvent_ = saved;
      control->notifying_ = savedNotifying;
      control->notifyPassOn_ = savedPassOn;
      if (!passOn) return 0;
    }
  }
  TEventInfo notify(TEventKind::ChildNotify, WM_COMMAND, id, notifyCode);
  if (Find(notify)) return Dispatch(notify, wParam, lParam), 0;
  TEventInfo all(TEventKind::ChildNotifyAllCodes, WM_COMMAND, id);
  if (Find(all)) return Dispatch(all, wParam, lParam), 0;
  // A clicked button (BN_CLICKED is 0) is a command, as a menu item's would be.
  if (notifyCode == 0) {
    TEventInfo command(TEventKind::Command, WM_COMMAND, id);
    if (Find(command)) return Dispatch(command, wParam, lParam), 0;
  }
  return DefaultProcessing();
}

LRESULT TWindow::EvCommand(uint id, HWND hWndCtl, uint notifyCode) {
  // Packs the id into the low word and the code into the high word: id 101 (0x65) with code 0x300
  // gives 0x03000065. Ids above 0xFFFF lose their upper bits here, while the routing calls still
  // get the full id.
  const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(notifyCode));
  const LPARAM lParam = reinterpret_cast<LPARAM>(hWndCtl);
  if (hWndCtl) return RouteNotification(id, hWndCtl, notifyCode, wParam, lParam);
  return RouteCommand(id, wParam, lParam);
}

// Climbs like RouteCommand, but a handler that leaves the enabler unhandled does not end the
// search. It also stops once the handling window is deleted, as its Parent can no longer be read.
// The application comes last.
void TWindow::EvCommandEnable(TCommandEnabler& commandEnabler) {
  const LPARAM lParam = reinterpret_cast<LPARAM>(&commandEnabler);
  for (TWindow* window = this; window; window = window->Parent) {
    TEventInfo info(TEventKind::CommandEnable, WM_COMMAND_ENABLE, commandEnabler.Id);
    if (!window->Find(info)) continue;
    const std::shared_ptr<bool> alive = window->alive_;
    DispatchWithEvent(*window, info, TCurrentEvent{window, WM_COMMAND_ENABLE, 0, lParam});
    if (commandEnabler.GetHandled() || !*alive) return;
  }
  if (TApplication* application = GetApplication()) {
    TEventInfo info(TEventKind::CommandEnable, WM_COMMAND_ENABLE, commandEnabler.Id);
    if (application->Find(info)) Dispatch(info, 0, lParam);
  }
}
