// The window library's windows: TEventHandler with its response tables (the EV_* entries and
// the command-enabling walk), and TWindow over the platform's window layer: creation from a
// window class, children owned by their parent object, aliases of existing windows, painting
// through TDC. Dialogs, controls, gadgets and the module's views all derive from TWindow.
//
//   class TMyWindow : public TWindow {
//     void EvLButtonDown(uint modKeys, const TPoint& point);
//     void CmCopy();
//     DECLARE_RESPONSE_TABLE(TMyWindow);
//   };
//   DEFINE_RESPONSE_TABLE1(TMyWindow, TWindow)
//     EV_WM_LBUTTONDOWN,
//     EV_COMMAND(CM_COPY, CmCopy),
//   END_RESPONSE_TABLE;
#pragma once

#include <exception>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/input.h"
#include "platform/owl/dc.h"
#include "platform/owl/geometry.h"
#include "platform/owl/module.h"
#include "platform/win32/timer.h"
#include "platform/win32/window.h"

class TApplication;
class TWindow;
// Owner-drawn items: the controls layer defines them (owner_draw.h); handlers only pass them on.
struct DRAWITEMSTRUCT;
struct MEASUREITEMSTRUCT;
struct COMPAREITEMSTRUCT;
struct DELETEITEMSTRUCT;

// The control kinds WM_CTLCOLOR* handlers are told (EvCtlColor's ctlType).
constexpr uint CTLCOLOR_MSGBOX = 0;
constexpr uint CTLCOLOR_EDIT = 1;
constexpr uint CTLCOLOR_LISTBOX = 2;
constexpr uint CTLCOLOR_BTN = 3;
constexpr uint CTLCOLOR_DLG = 4;
constexpr uint CTLCOLOR_SCROLLBAR = 5;
constexpr uint CTLCOLOR_STATIC = 6;

// The library's private message that asks a window whether a command is enabled; lParam points
// at the TCommandEnabler. Menus and tool bars send it (or call EvCommandEnable).
constexpr UINT WM_COMMAND_ENABLE = 0x7F01;

// TCommandEnabler: asks whoever handles command Id to say whether it is enabled, checked and
// what its text is. Any answer marks it handled; those that show the command (menu items,
// gadgets) derive from it and apply the answer, calling the base to keep the record.
class TCommandEnabler {
 public:
  enum { Unchecked, Checked, Indeterminate };

  explicit TCommandEnabler(uint id, HWND receiver = nullptr) : Id(id), receiver_(receiver) {}
  virtual ~TCommandEnabler() = default;
  TCommandEnabler(const TCommandEnabler&) = delete;
  TCommandEnabler& operator=(const TCommandEnabler&) = delete;

  const uint Id;
  uint GetId() const { return Id; }

  virtual void Enable(bool enable = true);
  virtual void SetText(LPCWSTR text);
  // state: Unchecked, Checked or Indeterminate.
  virtual void SetCheck(int state);

  bool GetHandled() const { return handled_; }
  void SetHandled() { handled_ = true; }
  // The window that shows the command (a tool bar, say), null for a menu.
  HWND GetReceiver() const { return receiver_; }
  bool IsReceiver(HWND hwnd) const { return hwnd && hwnd == receiver_; }

  // What the handler answered: enabled (true until told otherwise), the check state (-1 when
  // not set) and the text (when set).
  bool GetEnabled() const { return enabled_; }
  int GetCheck() const { return check_; }
  bool HasText() const { return hasText_; }
  const std::u16string& GetText() const { return text_; }

 private:
  HWND receiver_;
  bool handled_ = false;
  bool enabled_ = true;
  int check_ = -1;
  bool hasText_ = false;
  std::u16string text_;
};

class TEventHandler;

// What a response-table entry answers.
enum class TEventKind : uint8_t {
  End,                  // closes a table
  Message,              // a window message (Msg)
  Command,              // WM_COMMAND from a menu, an accelerator or a clicked button (Id)
  CommandEnable,        // the enabling question for a command (Id)
  ChildNotify,          // a child control's notification (Id, NotifyCode)
  ChildNotifyAllCodes,  // every notification of a child control (Id)
  NotifyAtChild,        // a control's own notification, at the control (NotifyCode)
};

using TEventDispatcher = LRESULT (*)(TEventHandler& handler, WPARAM wParam, LPARAM lParam);

struct TResponseTableEntry {
  TEventKind Kind = TEventKind::End;
  UINT Msg = 0;
  uint Id = 0;
  uint NotifyCode = 0;
  TEventDispatcher Dispatcher = nullptr;
};

// A class's entries (closed by an End entry) and the tables of its bases (closed by null),
// searched after its own entries, depth first, in the order the bases were named.
struct TResponseTable {
  const TResponseTableEntry* Entries;
  const TResponseTable* const* Bases;
};

// TEventHandler: the root of everything with a response table.
class TEventHandler {
 public:
  // An event looked for; Find fills in the entry and the object to dispatch to.
  struct TEventInfo {
    TEventInfo(TEventKind kind, UINT msg, uint id = 0, uint notifyCode = 0)
        : Kind(kind), Msg(msg), Id(id), NotifyCode(notifyCode) {}
    TEventKind Kind;
    UINT Msg;
    uint Id;
    uint NotifyCode;
    const TResponseTableEntry* Entry = nullptr;
    TEventHandler* Object = nullptr;
  };

  virtual ~TEventHandler() = default;

  // The table of the object's class; DECLARE_RESPONSE_TABLE overrides it.
  virtual const TResponseTable& GetResponseTable() const { return ResponseTable(); }
  // TEventHandler's own table: empty.
  static const TResponseTable& ResponseTable();

  // Find(): looks the event up in the object's table and its bases'; an override may look in
  // other tables too (SearchEntries) or first.
  virtual bool Find(TEventInfo& info);
  // Dispatch(): calls the handler that Find found.
  static LRESULT Dispatch(const TEventInfo& info, WPARAM wParam, LPARAM lParam);
  // SearchEntries(): looks in one table and its bases; fills in info.Entry.
  static bool SearchEntries(const TResponseTable& table, TEventInfo& info);
};

namespace platform::owl {

// The object a response-table entry's handler runs on: the classes share TEventHandler as a
// virtual base, so only a dynamic cast reaches the class whose table holds the entry.
template <class T>
T& HandlerTarget(TEventHandler& handler) {
  return dynamic_cast<T&>(handler);
}

}  // namespace platform::owl

// DECLARE_RESPONSE_TABLE(cls): in the class body; leaves the access private.
#define DECLARE_RESPONSE_TABLE(cls)                                                  \
 public:                                                                             \
  static const ::TResponseTable& ResponseTable();                                    \
  const ::TResponseTable& GetResponseTable() const override { return ResponseTable(); } \
                                                                                     \
 private:                                                                            \
  using TResponseTableOwner_ [[maybe_unused]] = cls

#define OWL_RESPONSE_TABLE_BEGIN_(cls, ...)                             \
  const ::TResponseTable& cls::ResponseTable() {                        \
    using TMyClass [[maybe_unused]] = cls;                              \
    static const ::TResponseTable* const bases_[] = {__VA_ARGS__};      \
    static const ::TResponseTableEntry entries_[] = {

#define DEFINE_RESPONSE_TABLE(cls) OWL_RESPONSE_TABLE_BEGIN_(cls, nullptr)
#define DEFINE_RESPONSE_TABLE1(cls, b1) OWL_RESPONSE_TABLE_BEGIN_(cls, &b1::ResponseTable(), nullptr)
#define DEFINE_RESPONSE_TABLE2(cls, b1, b2) \
  OWL_RESPONSE_TABLE_BEGIN_(cls, &b1::ResponseTable(), &b2::ResponseTable(), nullptr)
#define DEFINE_RESPONSE_TABLE3(cls, b1, b2, b3)                                     \
  OWL_RESPONSE_TABLE_BEGIN_(cls, &b1::ResponseTable(), &b2::ResponseTable(),        \
                            &b3::ResponseTable(), nullptr)

#define END_RESPONSE_TABLE                                  \
  ::TResponseTableEntry{}                                   \
  }                                                         \
  ;                                                         \
  static const ::TResponseTable table_{entries_, bases_};   \
  return table_;                                            \
  }                                                         \
  static_assert(true, "")

// An entry whose handler body sees self_ (the object, as TMyClass), wp_ and lp_.
#define OWL_ENTRY_(kind, msg, id, code, body)                                                 \
  ::TResponseTableEntry {                                                                     \
    kind, static_cast<UINT>(msg), static_cast<uint>(id), static_cast<uint>(code),             \
        [](::TEventHandler& h_, [[maybe_unused]] WPARAM wp_, [[maybe_unused]] LPARAM lp_) -> LRESULT { \
          [[maybe_unused]] TMyClass& self_ = ::platform::owl::HandlerTarget<TMyClass>(h_);    \
          body                                                                                \
        }                                                                                     \
  }
#define OWL_MSG_(msg, body) OWL_ENTRY_(::TEventKind::Message, msg, 0, 0, body)
#define OWL_POINT_ ::TPoint(GET_X_LPARAM(lp_), GET_Y_LPARAM(lp_))

// Commands and notifications.
#define EV_COMMAND(id, fn) \
  OWL_ENTRY_(::TEventKind::Command, WM_COMMAND, id, 0, self_.fn(); return 0;)
#define EV_COMMAND_AND_ID(id, fn) \
  OWL_ENTRY_(::TEventKind::Command, WM_COMMAND, id, 0, self_.fn(LOWORD(wp_)); return 0;)
#define EV_COMMAND_ENABLE(id, fn)                                    \
  OWL_ENTRY_(::TEventKind::CommandEnable, WM_COMMAND_ENABLE, id, 0, \
             self_.fn(*reinterpret_cast<::TCommandEnabler*>(lp_)); return 0;)
#define EV_CHILD_NOTIFY(id, code, fn) \
  OWL_ENTRY_(::TEventKind::ChildNotify, WM_COMMAND, id, code, self_.fn(); return 0;)
#define EV_CHILD_NOTIFY_AND_CODE(id, code, fn) \
  OWL_ENTRY_(::TEventKind::ChildNotify, WM_COMMAND, id, code, self_.fn(HIWORD(wp_)); return 0;)
#define EV_CHILD_NOTIFY_ALL_CODES(id, fn)                       \
  OWL_ENTRY_(::TEventKind::ChildNotifyAllCodes, WM_COMMAND, id, 0, \
             self_.fn(HIWORD(wp_)); return 0;)
#define EV_NOTIFY_AT_CHILD(code, fn) \
  OWL_ENTRY_(::TEventKind::NotifyAtChild, WM_COMMAND, 0, code, self_.fn(); return 0;)
// fn: LRESULT fn(WPARAM, LPARAM).
#define EV_MESSAGE(msg, fn) OWL_MSG_(msg, return self_.fn(wp_, lp_);)

// Window messages: each calls the handler of the same name as OWL spells it.
#define EV_WM_CREATE \
  OWL_MSG_(WM_CREATE, return self_.EvCreate(*reinterpret_cast<CREATESTRUCTW*>(lp_));)
#define EV_WM_CLOSE OWL_MSG_(WM_CLOSE, self_.EvClose(); return 0;)
#define EV_WM_DESTROY OWL_MSG_(WM_DESTROY, self_.EvDestroy(); return 0;)
#define EV_WM_PAINT OWL_MSG_(WM_PAINT, self_.EvPaint(); return 0;)
#define EV_WM_ERASEBKGND \
  OWL_MSG_(WM_ERASEBKGND, return self_.EvEraseBkgnd(reinterpret_cast<HDC>(wp_)) ? 1 : 0;)
#define EV_WM_SIZE \
  OWL_MSG_(WM_SIZE, self_.EvSize(static_cast<uint>(wp_), ::TSize(LOWORD(lp_), HIWORD(lp_))); return 0;)
#define EV_WM_MOVE OWL_MSG_(WM_MOVE, self_.EvMove(OWL_POINT_); return 0;)
#define EV_WM_WINDOWPOSCHANGING \
  OWL_MSG_(WM_WINDOWPOSCHANGING, return self_.EvWindowPosChanging(*reinterpret_cast<WINDOWPOS*>(lp_)) ? 1 : 0;)
#define EV_WM_WINDOWPOSCHANGED \
  OWL_MSG_(WM_WINDOWPOSCHANGED, self_.EvWindowPosChanged(*reinterpret_cast<const WINDOWPOS*>(lp_)); return 0;)
#define OWL_MOUSE_(msg, fn) OWL_MSG_(msg, self_.fn(static_cast<uint>(wp_), OWL_POINT_); return 0;)
#define EV_WM_MOUSEMOVE OWL_MOUSE_(WM_MOUSEMOVE, EvMouseMove)
#define EV_WM_LBUTTONDOWN OWL_MOUSE_(WM_LBUTTONDOWN, EvLButtonDown)
#define EV_WM_LBUTTONUP OWL_MOUSE_(WM_LBUTTONUP, EvLButtonUp)
#define EV_WM_LBUTTONDBLCLK OWL_MOUSE_(WM_LBUTTONDBLCLK, EvLButtonDblClk)
#define EV_WM_RBUTTONDOWN OWL_MOUSE_(WM_RBUTTONDOWN, EvRButtonDown)
#define EV_WM_RBUTTONUP OWL_MOUSE_(WM_RBUTTONUP, EvRButtonUp)
#define EV_WM_RBUTTONDBLCLK OWL_MOUSE_(WM_RBUTTONDBLCLK, EvRButtonDblClk)
#define EV_WM_MBUTTONDOWN OWL_MOUSE_(WM_MBUTTONDOWN, EvMButtonDown)
#define EV_WM_MBUTTONUP OWL_MOUSE_(WM_MBUTTONUP, EvMButtonUp)
#define EV_WM_MOUSEHOVER OWL_MOUSE_(WM_MOUSEHOVER, EvMouseHover)
#define EV_WM_MOUSELEAVE OWL_MSG_(WM_MOUSELEAVE, self_.EvMouseLeave(); return 0;)
// The wheel's point is in screen coordinates.
#define EV_WM_MOUSEWHEEL                                                                 \
  OWL_MSG_(WM_MOUSEWHEEL, self_.EvMouseWheel(LOWORD(wp_), static_cast<SHORT>(HIWORD(wp_)), \
                                             OWL_POINT_);                                \
           return 0;)
#define EV_WM_CAPTURECHANGED \
  OWL_MSG_(WM_CAPTURECHANGED, self_.EvCaptureChanged(reinterpret_cast<HWND>(lp_)); return 0;)
#define EV_WM_CANCELMODE OWL_MSG_(WM_CANCELMODE, self_.EvCancelMode(); return 0;)
#define EV_WM_NCHITTEST \
  OWL_MSG_(WM_NCHITTEST, return static_cast<int>(self_.EvNCHitTest(OWL_POINT_));)
#define EV_WM_SETCURSOR                                                                    \
  OWL_MSG_(WM_SETCURSOR, return self_.EvSetCursor(reinterpret_cast<HWND>(wp_), LOWORD(lp_), \
                                                  HIWORD(lp_)) ? 1 : 0;)
#define EV_WM_MOUSEACTIVATE                                                                    \
  OWL_MSG_(WM_MOUSEACTIVATE, return self_.EvMouseActivate(reinterpret_cast<HWND>(wp_),         \
                                                          LOWORD(lp_), HIWORD(lp_));)
#define EV_WM_ACTIVATE                                                                  \
  OWL_MSG_(WM_ACTIVATE, self_.EvActivate(LOWORD(wp_), HIWORD(wp_) != 0,                 \
                                         reinterpret_cast<HWND>(lp_));                 \
           return 0;)
#define EV_WM_TIMER OWL_MSG_(WM_TIMER, self_.EvTimer(static_cast<uint>(wp_)); return 0;)
#define EV_WM_SETFOCUS OWL_MSG_(WM_SETFOCUS, self_.EvSetFocus(reinterpret_cast<HWND>(wp_)); return 0;)
#define EV_WM_KILLFOCUS OWL_MSG_(WM_KILLFOCUS, self_.EvKillFocus(reinterpret_cast<HWND>(wp_)); return 0;)
#define OWL_KEY_(msg, fn) \
  OWL_MSG_(msg, self_.fn(static_cast<uint>(wp_), LOWORD(lp_), HIWORD(lp_)); return 0;)
#define EV_WM_KEYDOWN OWL_KEY_(WM_KEYDOWN, EvKeyDown)
#define EV_WM_KEYUP OWL_KEY_(WM_KEYUP, EvKeyUp)
#define EV_WM_CHAR OWL_KEY_(WM_CHAR, EvChar)
#define EV_WM_SYSKEYDOWN OWL_KEY_(WM_SYSKEYDOWN, EvSysKeyDown)
#define EV_WM_SYSKEYUP OWL_KEY_(WM_SYSKEYUP, EvSysKeyUp)
#define EV_WM_GETDLGCODE \
  OWL_MSG_(WM_GETDLGCODE, return self_.EvGetDlgCode(reinterpret_cast<const MSG*>(lp_));)
// The context menu's point is in screen coordinates, (-1, -1) from the keyboard.
#define EV_WM_CONTEXTMENU                                                                  \
  OWL_MSG_(WM_CONTEXTMENU, self_.EvContextMenu(reinterpret_cast<HWND>(wp_), GET_X_LPARAM(lp_), \
                                               GET_Y_LPARAM(lp_));                         \
           return 0;)
#define EV_WM_INITMENUPOPUP                                                                 \
  OWL_MSG_(WM_INITMENUPOPUP, self_.EvInitMenuPopup(reinterpret_cast<HMENU>(wp_), LOWORD(lp_), \
                                                   HIWORD(lp_) != 0);                       \
           return 0;)
#define EV_WM_MENUSELECT                                                                    \
  OWL_MSG_(WM_MENUSELECT, self_.EvMenuSelect(LOWORD(wp_), HIWORD(wp_), reinterpret_cast<HMENU>(lp_)); \
           return 0;)
#define EV_WM_SYSCOMMAND \
  OWL_MSG_(WM_SYSCOMMAND, self_.EvSysCommand(static_cast<uint>(wp_), OWL_POINT_); return 0;)
// Owner-draw entries (TWindow's table has them all): the handler sees the structure as item_;
// a message without one gets the default processing.
#define OWL_ITEM_MSG_(msg, type, body)                                                 \
  OWL_MSG_(msg, if (!lp_) return self_.DefaultProcessing();                            \
           type& item_ = *reinterpret_cast<type*>(lp_); body)
#define EV_WM_DRAWITEM                                                                 \
  OWL_ITEM_MSG_(WM_DRAWITEM, const ::DRAWITEMSTRUCT,                                   \
                self_.EvDrawItem(static_cast<uint>(wp_), item_); return 1;)
#define EV_WM_MEASUREITEM                                                              \
  OWL_ITEM_MSG_(WM_MEASUREITEM, ::MEASUREITEMSTRUCT,                                   \
                self_.EvMeasureItem(static_cast<uint>(wp_), item_); return 1;)
// Answers the order: -1, 0 or 1.
#define EV_WM_COMPAREITEM                                                              \
  OWL_ITEM_MSG_(WM_COMPAREITEM, const ::COMPAREITEMSTRUCT,                             \
                return self_.EvCompareItem(static_cast<uint>(wp_), item_);)
#define EV_WM_DELETEITEM                                                               \
  OWL_ITEM_MSG_(WM_DELETEITEM, const ::DELETEITEMSTRUCT,                               \
                self_.EvDeleteItem(static_cast<uint>(wp_), item_); return 1;)
#define OWL_CTLCOLOR_(msg, type)                                                            \
  OWL_MSG_(msg, return reinterpret_cast<LRESULT>(self_.EvCtlColor(                          \
                    reinterpret_cast<HDC>(wp_), reinterpret_cast<HWND>(lp_), type));)
#define EV_WM_CTLCOLORMSGBOX OWL_CTLCOLOR_(WM_CTLCOLORMSGBOX, CTLCOLOR_MSGBOX)
#define EV_WM_CTLCOLOREDIT OWL_CTLCOLOR_(WM_CTLCOLOREDIT, CTLCOLOR_EDIT)
#define EV_WM_CTLCOLORLISTBOX OWL_CTLCOLOR_(WM_CTLCOLORLISTBOX, CTLCOLOR_LISTBOX)
#define EV_WM_CTLCOLORBTN OWL_CTLCOLOR_(WM_CTLCOLORBTN, CTLCOLOR_BTN)
#define EV_WM_CTLCOLORDLG OWL_CTLCOLOR_(WM_CTLCOLORDLG, CTLCOLOR_DLG)
#define EV_WM_CTLCOLORSCROLLBAR OWL_CTLCOLOR_(WM_CTLCOLORSCROLLBAR, CTLCOLOR_SCROLLBAR)
#define EV_WM_CTLCOLORSTATIC OWL_CTLCOLOR_(WM_CTLCOLORSTATIC, CTLCOLOR_STATIC)
// Every WM_CTLCOLOR* message to one EvCtlColor.
#define EV_WM_CTLCOLOR                                                                    \
  EV_WM_CTLCOLORMSGBOX, EV_WM_CTLCOLOREDIT, EV_WM_CTLCOLORLISTBOX, EV_WM_CTLCOLORBTN,     \
      EV_WM_CTLCOLORDLG, EV_WM_CTLCOLORSCROLLBAR, EV_WM_CTLCOLORSTATIC
#define EV_WM_HSCROLL                                                                        \
  OWL_MSG_(WM_HSCROLL, self_.EvHScroll(LOWORD(wp_), HIWORD(wp_), reinterpret_cast<HWND>(lp_)); \
           return 0;)
#define EV_WM_VSCROLL                                                                        \
  OWL_MSG_(WM_VSCROLL, self_.EvVScroll(LOWORD(wp_), HIWORD(wp_), reinterpret_cast<HWND>(lp_)); \
           return 0;)
#define EV_WM_SYSCOLORCHANGE OWL_MSG_(WM_SYSCOLORCHANGE, self_.EvSysColorChange(); return 0;)
#define EV_WM_THEMECHANGED OWL_MSG_(WM_THEMECHANGED, self_.EvThemeChanged(); return 0;)
#define EV_WM_ENABLE OWL_MSG_(WM_ENABLE, self_.EvEnable(wp_ != 0); return 0;)
#define EV_WM_SHOWWINDOW \
  OWL_MSG_(WM_SHOWWINDOW, self_.EvShowWindow(wp_ != 0, static_cast<uint>(lp_)); return 0;)
#define EV_WM_SETFONT \
  OWL_MSG_(WM_SETFONT, self_.EvSetFont(reinterpret_cast<HFONT>(wp_), LOWORD(lp_) != 0); return 0;)
#define EV_WM_GETFONT OWL_MSG_(WM_GETFONT, return reinterpret_cast<LRESULT>(self_.EvGetFont());)

// The OWL window flags (SetFlag, IsFlagSet).
enum TWindowFlag : uint {
  wfAlias = 0x0001,            // the object stands for a window made by someone else
  wfAutoCreate = 0x0002,       // created with its parent (in the parent's SetupWindow)
  wfFromResource = 0x0004,     // made from a dialog template
  wfShrinkToClient = 0x0008,
  wfMainWindow = 0x0010,       // the application's main window
  wfFullyCreated = 0x0020,     // set up (SetupWindow ran)
  wfStreamTop = 0x0040,
  wfPredefinedClass = 0x0080,  // a class this library did not register (controls): subclassed
  wfTransfer = 0x0100,
  wfUnHidden = 0x0200,
  wfUnDisabled = 0x0400,
  wfDeleteOnClose = 0x0800,
  wfPropertySheet = 0x1000,
  wfModalWindow = 0x4000,
};

enum TTransferDirection { tdGetData, tdSetData, tdSizeData };

// The creation attributes: what Create passes to CreateWindowEx.
struct TWindowAttr {
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0;
  int Y = 0;
  int W = 0;
  int H = 0;
  int Id = 0;
  void* Param = nullptr;  // lpCreateParams
};

// GetWindowPtr(): the TWindow object of a window, null when it has none.
TWindow* GetWindowPtr(HWND hwnd);

// TWindow: a window object. With a parent it is a child (WS_CHILD | WS_VISIBLE, created with the
// parent) owned by the parent object, which deletes it; children must therefore be made with new.
// Deleting the object destroys its window (an alias only lets go of the window); destroying the
// window under the object clears the object's handle, and the object can be created again.
// TWindow's destructor can reach only TWindow's own handlers and CleanupWindow: a class whose
// handlers or CleanupWindow must see the window go calls Destroy in its own destructor.
class TWindow : virtual public TEventHandler, virtual public TStreamableBase {
 public:
  // The message being handled, for DefaultProcessing and ForwardMessage.
  struct TCurrentEvent {
    TWindow* Win = nullptr;
    UINT Message = WM_NULL;
    WPARAM Param1 = 0;
    LPARAM Param2 = 0;
  };

  TWindow(TWindow* parent, LPCWSTR title = nullptr, TModule* module = nullptr);
  // A window without a parent: TWindow(nullptr) would not know which of the two to take.
  explicit TWindow(std::nullptr_t, LPCWSTR title = nullptr, TModule* module = nullptr)
      : TWindow(static_cast<TWindow*>(nullptr), title, module) {}
  // An alias of an existing window: subclasses it and takes its text, styles and place. A
  // handle that is not a window, or that already has an object, leaves the alias without one.
  explicit TWindow(HWND handle, TModule* module = nullptr);
  ~TWindow() override;
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  TWindowAttr Attr;
  // The parent object; read it, change it with SetParent.
  TWindow* Parent = nullptr;

  HWND GetHandle() const { return handle_; }
  operator HWND() const { return handle_; }  // NOLINT: passed wherever a window handle is
  bool IsWindow() const;

  // Creation. Create registers the class if needed, creates the window (its SetupWindow then
  // creates the auto-create children) and answers false, never throws, when anything fails. A
  // window marked wfFromResource is not created but adopted: the parent's control of id Attr.Id
  // (made from a dialog template), subclassed and set up.
  virtual bool Create();
  virtual LPCWSTR GetClassName();
  // The class Register uses when the class does not exist yet: CS_DBLCLKS, this library's window
  // procedure, the module's instance, the arrow cursor, the window colour.
  virtual void GetWindowClass(WNDCLASSW& windowClass);
  virtual bool Register();
  // Calls CreateWindowEx from Attr; the window or null.
  virtual HWND PerformCreate();
  // Creates the auto-create children (throws TXWindow when one fails).
  virtual void SetupWindow();
  // Calls SetupWindow, marks the window fully created and transfers data into it; Create does
  // this, and so must whoever binds an object to a window by other means.
  void PerformSetupAndTransfer();
  // Creates the children marked for auto-creation that have no window yet.
  void CreateChildren();
  // Called when the window is being destroyed (WM_DESTROY), however that came about.
  virtual void CleanupWindow();
  // Destroys the window (not an alias's, which only someone else may destroy).
  virtual void Destroy(int retVal = 0);
  // Whether the window may close: asks every child that has a window.
  virtual bool CanClose();
  // Destroys the window when CanClose agrees.
  virtual void CloseWindow(int retVal = 0);
  virtual void TransferData(TTransferDirection direction);
  virtual uint Transfer(void* buffer, TTransferDirection direction);
  // A chance to handle a message before it is translated and dispatched; true when handled.
  virtual bool PreProcessMsg(MSG& msg);
  // Paints the update rectangle; called by the default EvPaint between BeginPaint and EndPaint.
  virtual void Paint(TDC& dc, bool erase, TRect& rect);

  // Adopting a window: SetHandle binds the object to a window (or lets go with null),
  // SubclassWindowFunction routes its messages here (the old procedure becomes the default
  // processing), GetWindowTextTitle takes its text as the title and GetHWndState its styles,
  // id and place into Attr.
  void SetHandle(HWND handle);
  void SubclassWindowFunction();
  void GetWindowTextTitle();
  void GetHWndState(bool forceStyleSync = false);

  // Messages. HandleMessage dispatches through the response table (the default processing when
  // nothing answers); DefaultProcessing gives the current message to the window's default (or
  // original, for subclassed windows) procedure; ForwardMessage hands it to another window (the
  // parent by default).
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT DefaultProcessing();
  LRESULT ForwardMessage(HWND to, bool send = true);
  LRESULT ForwardMessage(bool send = true);
  const TCurrentEvent& GetCurrentEvent() const { return currentEvent_; }
  // Commands from a menu, an accelerator or a child control. A menu or accelerator command goes
  // to this window's table, then its parents', then the application's; a control's notification
  // goes to the control's EV_NOTIFY_AT_CHILD entry first, then this window's EV_CHILD_NOTIFY,
  // EV_CHILD_NOTIFY_ALL_CODES and (for BN_CLICKED, code 0) EV_COMMAND entries.
  virtual LRESULT EvCommand(uint id, HWND hWndCtl, uint notifyCode);
  // The enabling question walks as a menu command does: this window, its parents, the
  // application, until one handles it.
  virtual void EvCommandEnable(TCommandEnabler& commandEnabler);
  // The window procedure of this library's classes and of subclassed windows.
  static LRESULT StdWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // Family.
  TWindow* GetParentO() const { return Parent; }
  HWND GetParentH() const;
  virtual void SetParent(TWindow* newParent);
  TWindow* ChildWithId(int id) const;
  const std::vector<TWindow*>& GetChildren() const { return children_; }
  uint NumChildren() const { return static_cast<uint>(children_.size()); }
  // Over a copy of the list, so the action may add or remove children.
  void ForEach(const std::function<void(TWindow&)>& action);
  using TActionFunc = void (*)(TWindow* window, void* param);
  void ForEach(TActionFunc action, void* param);
  TWindow* FirstThat(const std::function<bool(TWindow&)>& test) const;
  TWindow* GetWindowPtr(HWND hwnd) const { return ::GetWindowPtr(hwnd); }
  LRESULT ChildBroadcastMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // The process's application object (null when there is none).
  TApplication* GetApplication() const;
  // The module given, else the parent's, else the application.
  TModule* GetModule() const;
  void SetModule(TModule* module) { module_ = module; }

  // Flags.
  void SetFlag(uint mask) { flags_ |= mask; }
  void ClearFlag(uint mask) { flags_ &= ~mask; }
  bool IsFlagSet(uint mask) const { return (flags_ & mask) != 0; }
  void EnableAutoCreate() { SetFlag(wfAutoCreate); }
  void DisableAutoCreate() { ClearFlag(wfAutoCreate); }

  // Text.
  void SetCaption(LPCWSTR title);
  LPCWSTR GetCaption() const { return title_.c_str(); }
  bool SetWindowText(LPCWSTR text);
  int GetWindowText(LPWSTR buffer, int bufferLength) const;
  std::u16string GetWindowText() const;
  int GetWindowTextLength() const;

  // State and place.
  int GetId() const;
  DWORD GetStyle() const;
  DWORD SetStyle(DWORD style);
  DWORD GetExStyle() const;
  DWORD SetExStyle(DWORD style);
  bool ModifyStyle(DWORD off, DWORD on, uint swpFlags = 0);
  bool Show(int command) { return ShowWindow(command); }
  bool ShowWindow(int command);
  bool IsWindowVisible() const;
  bool EnableWindow(bool enable);
  bool IsWindowEnabled() const;
  bool MoveWindow(int x, int y, int w, int h, bool repaint = false);
  bool MoveWindow(const TRect& rect, bool repaint = false);
  bool SetWindowPos(HWND insertAfter, int x, int y, int w, int h, uint flags);
  bool SetWindowPos(HWND insertAfter, const TRect& rect, uint flags);
  TRect GetClientRect() const;
  void GetClientRect(TRect& rect) const { rect = GetClientRect(); }
  TRect GetWindowRect() const;
  void GetWindowRect(TRect& rect) const { rect = GetWindowRect(); }
  void ClientToScreen(TPoint& point) const;
  void ScreenToClient(TPoint& point) const;
  void MapWindowPoints(HWND to, TPoint* points, int count) const;
  HWND GetDlgItem(int id) const;
  LONG_PTR GetWindowLongPtr(int index) const;
  LONG_PTR SetWindowLongPtr(int index, LONG_PTR value);

  // Painting.
  void Invalidate(bool erase = true);
  void InvalidateRect(const TRect& rect, bool erase = true);
  void Validate();
  void UpdateWindow();
  // The default WM_ERASEBKGND fills the client area with the colour; TColor::None (the start)
  // leaves erasing to the class brush, TColor::Transparent erases nothing.
  void SetBkgndColor(const TColor& colour) { bkgndColor_ = colour; }
  const TColor& GetBkgndColor() const { return bkgndColor_; }
  void SetWindowFont(HFONT font, bool redraw = true);
  HFONT GetWindowFont() const;

  // Input, timers and messages to this window.
  UINT_PTR SetTimer(UINT_PTR timerId, uint timeout, TIMERPROC proc = nullptr);
  bool KillTimer(UINT_PTR timerId);
  HWND SetCapture();
  void ReleaseCapture();
  HWND GetCapture() const;
  HWND SetFocus();
  HWND GetFocus() const;
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

  // The default handlers: what an entry of a derived class calls for default handling. Unless
  // said otherwise they hand the message to DefaultProcessing.
  int EvCreate(CREATESTRUCTW& create);
  // Closes through CloseWindow (an alias: the original procedure closes when CanClose agrees).
  void EvClose();
  // The main window's destruction ends the message loop (WM_QUIT).
  void EvDestroy();
  // Paints through Paint; a subclassed window paints itself.
  void EvPaint();
  // Erases with the background colour (SetBkgndColor).
  bool EvEraseBkgnd(HDC dc);
  void EvSize(uint sizeType, const TSize& size);
  void EvMove(const TPoint& clientOrigin);
  bool EvWindowPosChanging(WINDOWPOS& windowPos);
  void EvWindowPosChanged(const WINDOWPOS& windowPos);
  void EvMouseMove(uint modKeys, const TPoint& point);
  void EvLButtonDown(uint modKeys, const TPoint& point);
  void EvLButtonUp(uint modKeys, const TPoint& point);
  void EvLButtonDblClk(uint modKeys, const TPoint& point);
  void EvRButtonDown(uint modKeys, const TPoint& point);
  void EvRButtonUp(uint modKeys, const TPoint& point);
  void EvRButtonDblClk(uint modKeys, const TPoint& point);
  void EvMButtonDown(uint modKeys, const TPoint& point);
  void EvMButtonUp(uint modKeys, const TPoint& point);
  void EvMouseHover(uint modKeys, const TPoint& point);
  void EvMouseLeave();
  void EvMouseWheel(uint modKeys, int zDelta, const TPoint& screenPoint);
  void EvCaptureChanged(HWND hWndCapture);
  void EvCancelMode();
  uint EvNCHitTest(const TPoint& screenPoint);
  bool EvSetCursor(HWND hWndCursor, uint codeHitTest, uint mouseMsg);
  uint EvMouseActivate(HWND hWndTopLevel, uint codeHitTest, uint mouseMsg);
  void EvActivate(uint active, bool minimized, HWND hWndOther);
  void EvTimer(uint timerId);
  void EvSetFocus(HWND hWndLostFocus);
  void EvKillFocus(HWND hWndGetFocus);
  void EvKeyDown(uint key, uint repeatCount, uint flags);
  void EvKeyUp(uint key, uint repeatCount, uint flags);
  void EvChar(uint key, uint repeatCount, uint flags);
  void EvSysKeyDown(uint key, uint repeatCount, uint flags);
  void EvSysKeyUp(uint key, uint repeatCount, uint flags);
  uint EvGetDlgCode(const MSG* msg);
  void EvContextMenu(HWND childHwnd, int x, int y);
  void EvInitMenuPopup(HMENU popupMenu, uint index, bool sysMenu);
  void EvMenuSelect(uint menuItemId, uint flags, HMENU menu);
  void EvSysCommand(uint cmdType, const TPoint& point);
  // Owner drawing: an item of a child control that has a TControl object goes to that object
  // (TControl::DrawItem, MeasureItem, CompareItem, DeleteItem); a menu item's, or one of a
  // control without an object, gets the default processing. TWindow's table answers these
  // messages with them, so a class whose own entry takes over calls them for the rest.
  void EvDrawItem(uint ctrlId, const DRAWITEMSTRUCT& drawInfo);
  void EvMeasureItem(uint ctrlId, MEASUREITEMSTRUCT& measureInfo);
  int EvCompareItem(uint ctrlId, const COMPAREITEMSTRUCT& compareInfo);
  void EvDeleteItem(uint ctrlId, const DELETEITEMSTRUCT& deleteInfo);
  HBRUSH EvCtlColor(HDC dc, HWND hWndChild, uint ctlType);
  void EvHScroll(uint scrollCode, uint thumbPos, HWND hWndCtl);
  void EvVScroll(uint scrollCode, uint thumbPos, HWND hWndCtl);
  void EvSysColorChange();
  void EvThemeChanged();
  void EvEnable(bool enabled);
  void EvShowWindow(bool show, uint status);
  void EvSetFont(HFONT font, bool redraw);
  HFONT EvGetFont();

 protected:
  // For classes that derive from TWindow virtually (dialogs): the most derived class builds the
  // TWindow part with this constructor, and the class then calls Init.
  TWindow();
  // Init(): makes the object a window of parent (as the first constructor does), or an alias of
  // handle (as the second does). Calling it again moves the object to the new parent.
  void Init(TWindow* parent, LPCWSTR title, TModule* module);
  void Init(HWND handle, TModule* module);

 private:
  void AddChild(TWindow* child);
  void RemoveChild(TWindow* child);
  LRESULT ReceiveMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT CallDefaultProc(UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT DispatchWithEvent(TWindow& window, const TEventInfo& info, const TCurrentEvent& event);
  LRESULT RouteCommand(uint id, WPARAM wParam, LPARAM lParam);
  LRESULT RouteNotification(uint id, HWND hWndCtl, uint notifyCode, WPARAM wParam, LPARAM lParam);
  bool AdoptResourceControl();
  void ForgetHandle();
  void ReleaseHandle();

  // Cleared when the object goes: frames still on the stack (a handler that deleted its own
  // object) check it before they touch the object again.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  HWND handle_ = nullptr;
  WNDPROC defaultProc_;
  std::u16string title_;
  TModule* module_ = nullptr;
  uint flags_ = 0;
  TColor bkgndColor_ = TColor::None;
  std::vector<TWindow*> children_;
  TCurrentEvent currentEvent_;
  // Set while a control handles its own notification: DefaultProcessing then passes the
  // notification on to the parent instead of the control's procedure.
  bool notifying_ = false;
  bool notifyPassOn_ = false;

  DECLARE_RESPONSE_TABLE(TWindow);
};

namespace platform {

// An exception thrown by a handler inside a window procedure cannot go on through the window
// layer: the first is kept (later ones are dropped) until the message loop asks for it.
bool HasSuspendedException();
// Rethrows the kept exception, if any, and forgets it.
void ResumeThrow();

}  // namespace platform
