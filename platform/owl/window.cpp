// TWindow itself: its life and its family, registering and creating its window, binding the
// object to the handle and StdWndProc, and the thin wrappers over the window's text, state,
// place, painting, timers and messages.
#include "platform/owl/window.h"

#include <algorithm>

#include "platform/com/codepage.h"
#include "platform/owl/application.h"
#include "platform/win32/system_metrics.h"

namespace {

// The object of a window, and the procedure a subclassed window had before: kept on the window
// so that messages still reach that procedure after the object has let go of the window while
// someone else's procedure sits above ours.
constexpr char16_t kObjectProp[] = u"Owl.TWindow";
constexpr char16_t kDefaultProcProp[] = u"Owl.DefaultProc";

// The object whose window CreateWindowEx is making: bound to the first window that talks to
// StdWndProc without an object.
thread_local TWindow* creationWindow = nullptr;
// An exception that left a message handler, kept per thread until ResumeThrow() throws it again
// outside the window procedure; it must not unwind through the system's own frames.
thread_local std::exception_ptr suspendedException;

HANDLE ProcToHandle(WNDPROC proc) { return reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(proc)); }
WNDPROC HandleToProc(HANDLE handle) { return reinterpret_cast<WNDPROC>(reinterpret_cast<uintptr_t>(handle)); }
WNDPROC CurrentProc(HWND hwnd) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)); }

// Compares without regard to ASCII case. The loop runs up to and including the terminator, so a
// name that is merely the beginning of the other does not match: "Edit" against "EditX" fails at
// index 4.
bool SameClassName(HWND hwnd, LPCWSTR name) {
  char16_t actual[256];
  const int length = GetClassNameW(hwnd, actual, 256);
  if (length <= 0 || !name) return false;
  for (int i = 0; i <= length; ++i) {
    if (platform::AsciiUpper(actual[i]) != platform::AsciiUpper(name[i])) return false;
    if (!name[i]) return i == length;
  }
  return false;
}

// Whether hwnd is the window of the object being created: its first message, of the object's
// class (a control being created may make windows of its own first).
bool IsBeingCreated(HWND hwnd) {
  return creationWindow && !creationWindow->GetHandle() &&
         SameClassName(hwnd, creationWindow->GetClassName());
}

// The first failure wins: later ones are dropped until ResumeThrow() has emptied the slot.
void Suspend(std::exception_ptr exception) {
  if (!suspendedException) suspendedException = std::move(exception);
}

// SetStyleBit(): sets or clears one bit of a style (a window not made yet keeps its state there).
void SetStyleBit(DWORD& style, DWORD bit, bool on) {
  if (on) {
    style |= bit;
  } else {
    style &= ~bit;
  }
}

}  // namespace

// TWindow

DEFINE_RESPONSE_TABLE1(TWindow, TEventHandler)
  EV_WM_CLOSE,
  EV_WM_DESTROY,
  EV_WM_PAINT,
  EV_WM_ERASEBKGND,
  EV_WM_DRAWITEM,
  EV_WM_MEASUREITEM,
  EV_WM_COMPAREITEM,
  EV_WM_DELETEITEM,
END_RESPONSE_TABLE;

TWindow* GetWindowPtr(HWND hwnd) {
  return hwnd ? static_cast<TWindow*>(GetPropW(hwnd, kObjectProp)) : nullptr;
}

// defaultProc_ is valid from the start, so there is a procedure to fall back on before any window
// has been subclassed.
TWindow::TWindow() : defaultProc_(&DefWindowProcW) { Attr.Style = WS_OVERLAPPEDWINDOW; }

TWindow::TWindow(TWindow* parent, LPCWSTR title, TModule* module) : TWindow() {
  Init(parent, title, module);
}

TWindow::TWindow(HWND handle, TModule* module) : TWindow() { Init(handle, module); }

void TWindow::Init(TWindow* parent, LPCWSTR title, TModule* module) {
  title_ = title ? title : u"";
  module_ = module;
  // Init() can run on an object that already has a parent, so it leaves the old family first;
  // RemoveChild() also clears Parent.
  if (Parent && Parent != parent) Parent->RemoveChild(this);
  if (parent) {
    Attr.Style = WS_CHILD | WS_VISIBLE;
    // Skipped when the parent stays the same, or the object would be on its list twice.
    if (Parent != parent) parent->AddChild(this);
    SetFlag(wfAutoCreate);
  } else {
    Attr.Style = WS_OVERLAPPEDWINDOW;
    ClearFlag(wfAutoCreate);
  }
}

void TWindow::Init(HWND handle, TModule* module) {
  module_ = module;
  // Set ahead of the checks below, so an object whose handle is refused is still an alias and has
  // no window. An alias does not own its window: Destroy() does nothing and the destructor only
  // lets go of it.
  SetFlag(wfAlias);
  if (!handle || handle == GetDesktopWindow() || !::IsWindow(handle) || ::GetWindowPtr(handle)) return;
  if (GetWindowLongW(handle, GWL_STYLE) & WS_CHILD) {
    // A child window whose parent already has an object joins that object's family, and is then
    // deleted with it.
    TWindow* parent = ::GetWindowPtr(::GetParent(handle));
    if (parent && parent != Parent) {
      if (Parent) Parent->RemoveChild(this);
      parent->AddChild(this);
    }
  }
  // The handle is bound before the procedure is replaced, so the first message that reaches
  // StdWndProc finds this object.
  SetHandle(handle);
  SubclassWindowFunction();
  GetWindowTextTitle();
  GetHWndState(true);
  SetFlag(wfFullyCreated);
}

TWindow::~TWindow() {
  *alive_ = false;
  if (IsFlagSet(wfMainWindow)) {
    TApplication* application = GetApplication();
    // Keeps the application from holding a pointer to a deleted main window.
    if (application && application->GetMainWindow() == this) application->SetMainWindow(nullptr);
  }
  if (handle_) {
    if (IsFlagSet(wfAlias)) {
      ReleaseHandle();
    } else {
      // Only TWindow's handlers can answer from here on: the derived parts are gone, and the
      // response table looked up is TWindow's own.
      TWindow::Destroy();
      // Destroy() skips its own ReleaseHandle() here, because alive_ is already false; a handle
      // still set after it is let go of at this point.
      if (handle_) ReleaseHandle();
    }
  }
  // Taken off the list first, so that a child whose Parent was changed by hand cannot keep the
  // loop going.
  while (!children_.empty()) {
    TWindow* child = children_.back();
    children_.pop_back();
    delete child;
  }
  // When the parent's destructor is deleting this child, it has already taken it off the list, and
  // only the Parent pointer is left to clear.
  if (Parent) Parent->RemoveChild(this);
}

// Does not take the child off a former parent's list; the callers do that with RemoveChild()
// first.
void TWindow::AddChild(TWindow* child) {
  child->Parent = this;
  children_.push_back(child);
}

void TWindow::RemoveChild(TWindow* child) {
  std::erase(children_, child);
  // Parent is cleared only while it still points here, so a child that has moved elsewhere keeps
  // its new parent.
  if (child->Parent == this) child->Parent = nullptr;
}

bool TWindow::IsWindow() const { return handle_ && ::IsWindow(handle_); }

LPCWSTR TWindow::GetClassName() { return u"OWL_Window"; }

void TWindow::GetWindowClass(WNDCLASSW& windowClass) {
  TModule* module = GetModule();
  windowClass.style = CS_DBLCLKS;
  // Register() recognises the library's own classes by this procedure, and PerformCreate() relies
  // on it to bind the object at WM_NCCREATE.
  windowClass.lpfnWndProc = &StdWndProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = module ? module->GetHandle() : nullptr;
  windowClass.hIcon = nullptr;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = platform::SysBrush(COLOR_WINDOW);
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = GetClassName();
}

bool TWindow::Register() {
  const LPCWSTR name = GetClassName();
  if (!name) return false;
  TModule* module = GetModule();
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  // An existing class is used as it is. If its procedure is not StdWndProc the object is marked
  // wfPredefinedClass.
  if (GetClassInfoExW(module ? module->GetHandle() : nullptr, name, &existing)) {
    if (existing.lpfnWndProc != &StdWndProc) SetFlag(wfPredefinedClass);
    return true;
  }
  WNDCLASSW windowClass{};
  GetWindowClass(windowClass);
  // An overridden GetWindowClass() may have left the name null; the one looked up above is used
  // then.
  if (!windowClass.lpszClassName) windowClass.lpszClassName = name;
  return RegisterClassW(&windowClass) != 0;
}

HWND TWindow::PerformCreate() {
  TModule* module = GetModule();
  // For a child window CreateWindowEx takes the control id in the menu argument.
  const HMENU menu = (Attr.Style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<intptr_t>(Attr.Id)) : nullptr;
  // Puts the previous object back on every way out, including an exception, so that one creation
  // can run inside another.
  struct CreationScope {
    explicit CreationScope(TWindow* window) : previous(creationWindow) { creationWindow = window; }
    ~CreationScope() { creationWindow = previous; }
    TWindow* previous;
  } scope(this);
  return CreateWindowExW(Attr.ExStyle, GetClassName(), title_.c_str(), Attr.Style, Attr.X, Attr.Y,
                         Attr.W, Attr.H, GetParentH(), menu, module ? module->GetHandle() : nullptr,
                         Attr.Param);
}

bool TWindow::Create() {
  // Calling Create() on an object that has a window succeeds and changes nothing.
  if (handle_) return true;
  if (IsFlagSet(wfFromResource)) return AdoptResourceControl();
  // A child cannot be made before its parent's window exists, so this fails before a class is
  // registered.
  if ((Attr.Style & WS_CHILD) && !GetParentH()) return false;
  try {
    if (!Register()) return false;
    const HWND created = PerformCreate();
    if (!created) {
      // StdWndProc may have bound the handle before the creation failed; the window is gone, so
      // only the object's side is cleared.
      if (handle_) ForgetHandle();
      return false;
    }
    // A class with StdWndProc as its procedure was bound during WM_NCCREATE and has its handle by
    // now. Others are bound and subclassed only after CreateWindowEx returns, so the object does
    // not see their creation messages.
    if (!handle_) {
      // A class this library did not register (a control): its messages come here from now on.
      SetFlag(wfPredefinedClass);
      SetHandle(created);
      SubclassWindowFunction();
      PerformSetupAndTransfer();
    }
    return handle_ != nullptr;
  } catch (...) {
    // Reached, for example, when CreateChildren() throws because a child failed: the half-made
    // window is destroyed. Its WM_NCDESTROY normally clears handle_, hence the second test before
    // ForgetHandle().
    if (handle_) {
      const HWND failed = handle_;
      ::DestroyWindow(failed);
      if (handle_) ForgetHandle();
    }
    return false;
  }
}

bool TWindow::AdoptResourceControl() {
  const HWND parent = Parent ? Parent->handle_ : nullptr;
  const HWND control = parent ? ::GetDlgItem(parent, Attr.Id) : nullptr;
  // Fails when the parent has no window, the template has no control with this id, or another
  // object already holds the control.
  if (!control || ::GetWindowPtr(control)) return false;
  if (CurrentProc(control) != &StdWndProc) SetFlag(wfPredefinedClass);
  SetHandle(control);
  SubclassWindowFunction();
  GetWindowTextTitle();
  GetHWndState(true);
  try {
    PerformSetupAndTransfer();
  } catch (...) {
    // The control belongs to the template: let go of it rather than destroy it.
    ReleaseHandle();
    return false;
  }
  return true;
}

// The order matters: the children made by SetupWindow() must exist before TransferData() can fill
// them, and the window counts as fully created before the data arrives.
void TWindow::PerformSetupAndTransfer() {
  SetupWindow();
  SetFlag(wfFullyCreated);
  TransferData(tdSetData);
}

void TWindow::SetupWindow() { CreateChildren(); }

void TWindow::CreateChildren() {
  // Works on a copy, since creating a child can change children_ and invalidate an iterator into
  // it.
  const std::vector<TWindow*> children = children_;
  for (TWindow* child : children) {
    // A child deleted by an earlier one's creation is no longer on the list.
    if (std::find(children_.begin(), children_.end(), child) == children_.end()) continue;
    if (!child->IsFlagSet(wfAutoCreate) || child->handle_) continue;
    // One failed child fails the whole parent: the exception ends in Create(),
    // AdoptResourceControl() or the WM_CREATE branch of StdWndProc.
    if (!child->Create()) throw TXWindow(child, u"A child window could not be created");
  }
}

void TWindow::CleanupWindow() {}

void TWindow::Destroy(int) {
  if (!handle_ || IsFlagSet(wfAlias)) return;
  // Created again, the window brings its children back.
  for (TWindow* child : children_) {
    // Only children that have a window now are marked, so one that was never created stays that
    // way.
    if (child->handle_) child->EnableAutoCreate();
  }
  const HWND hwnd = handle_;
  // Handlers run by DestroyWindow may delete this object. The copied pointer keeps the flag
  // readable afterwards, and no member is touched once it is false.
  const std::shared_ptr<bool> alive = alive_;
  ::DestroyWindow(hwnd);
  // After a normal destruction WM_NCDESTROY has already cleared handle_, so this applies only when
  // the handle is still bound.
  if (*alive && handle_ == hwnd) ReleaseHandle();
}

// Asks the children in order and stops at the first refusal. A child without a window is not
// asked, and with no children the answer is true.
bool TWindow::CanClose() {
  return std::all_of(children_.begin(), children_.end(),
                     [](TWindow* child) { return !child->handle_ || child->CanClose(); });
}

void TWindow::CloseWindow(int retVal) {
  if (CanClose()) Destroy(retVal);
}

void TWindow::TransferData(TTransferDirection) {}

uint TWindow::Transfer(void*, TTransferDirection) { return 0; }

bool TWindow::PreProcessMsg(MSG&) { return false; }

void TWindow::Paint(TDC&, bool, TRect&) {}

void TWindow::SetHandle(HWND handle) {
  // Without this return, setting the same handle again would remove and re-add the property for
  // nothing.
  if (handle == handle_) return;
  // The property is removed only if it still names this object, so another object's binding is
  // left alone.
  if (handle_ && ::GetWindowPtr(handle_) == this) RemovePropW(handle_, kObjectProp);
  handle_ = handle;
  if (handle_) SetPropW(handle_, kObjectProp, static_cast<void*>(this));
}

void TWindow::SubclassWindowFunction() {
  if (!handle_) return;
  const WNDPROC current = CurrentProc(handle_);
  if (current == &StdWndProc) {
    // Already ours: this library's class, or a window that an earlier object subclassed.
    const HANDLE kept = GetPropW(handle_, kDefaultProcProp);
    // The kept procedure is read back from the window, so a new object on a window subclassed
    // earlier still passes messages to the control's original procedure.
    defaultProc_ = kept ? HandleToProc(kept) : &DefWindowProcW;
    return;
  }
  defaultProc_ = current ? current : &DefWindowProcW;
  // Kept on the window before the procedure is replaced, so StdWndProc can find it from its first
  // message on.
  SetPropW(handle_, kDefaultProcProp, ProcToHandle(defaultProc_));
  SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StdWndProc));
}

void TWindow::GetWindowTextTitle() {
  if (handle_) title_ = GetWindowText();
}

void TWindow::GetHWndState(bool forceStyleSync) {
  if (!handle_) return;
  // Without forceStyleSync the styles are read only when Attr.Style is 0; the position is
  // refreshed either way.
  if (forceStyleSync || !Attr.Style) {
    Attr.Style = static_cast<DWORD>(GetWindowLongW(handle_, GWL_STYLE));
    Attr.ExStyle = static_cast<DWORD>(GetWindowLongW(handle_, GWL_EXSTYLE));
  }
  RECT rect{};
  ::GetWindowRect(handle_, &rect);
  // A child's place is relative to its parent's client area, while GetWindowRect answers in screen
  // coordinates. With the client origin at (100, 50), a child at (110, 70)-(190, 95) on the screen
  // gets X 10, Y 20, W 80, H 25.
  const bool child = (Attr.Style & WS_CHILD) != 0;
  if (child) {
    ::MapWindowPoints(nullptr, ::GetParent(handle_), reinterpret_cast<POINT*>(&rect), 2);
    Attr.Id = GetDlgCtrlID(handle_);
  }
  Attr.X = rect.left;
  Attr.Y = rect.top;
  Attr.W = rect.right - rect.left;
  Attr.H = rect.bottom - rect.top;
}

// Clears the object's side only. The window keeps its procedure and the kept default procedure,
// which StdWndProc uses from then on.
void TWindow::ForgetHandle() {
  if (handle_ && ::GetWindowPtr(handle_) == this) RemovePropW(handle_, kObjectProp);
  handle_ = nullptr;
  defaultProc_ = &DefWindowProcW;
  ClearFlag(wfFullyCreated);
}

void TWindow::ReleaseHandle() {
  // The original procedure is put back only while StdWndProc is still the window's current one;
  // otherwise a procedure installed later would be cut out of the chain. A window of the library's
  // own class has no kept procedure and stays with StdWndProc.
  if (handle_ && ::IsWindow(handle_) && ::GetWindowPtr(handle_) == this &&
      CurrentProc(handle_) == &StdWndProc && defaultProc_ != &StdWndProc &&
      GetPropW(handle_, kDefaultProcProp)) {
    SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultProc_));
    RemovePropW(handle_, kDefaultProcProp);
  }
  // Otherwise someone's procedure sits above ours: the kept default procedure still answers.
  ForgetHandle();
}

LRESULT TWindow::StdWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TWindow* window = ::GetWindowPtr(hwnd);
  // Messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object and take the
  // default path below.
  if (!window && message == WM_NCCREATE && IsBeingCreated(hwnd)) {
    window = creationWindow;
    // Cleared at once, so a window made while this one handles its creation messages is not bound
    // to the same object.
    creationWindow = nullptr;
    window->SetHandle(hwnd);
  }
  if (!window) {
    const HANDLE kept = GetPropW(hwnd, kDefaultProcProp);
    const WNDPROC proc = kept ? HandleToProc(kept) : nullptr;
    // The comparison with StdWndProc keeps it from calling itself without end.
    if (proc && proc != &StdWndProc) return CallWindowProcW(proc, hwnd, message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  try {
    return window->ReceiveMessage(hwnd, message, wParam, lParam);
  } catch (...) {
    // A failure while the window is being made fails the creation; Create answers false.
    if (message == WM_NCCREATE) return FALSE;
    if (message == WM_CREATE) return -1;
    // For other messages the failure is put aside and the sender gets 0; ResumeThrow() brings it
    // up again.
    Suspend(std::current_exception());
    return 0;
  }
}

LRESULT TWindow::ReceiveMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) {
    // The last message: the default procedure has it, then the object lets go of the window.
    const LRESULT result = CallDefaultProc(message, wParam, lParam);
    // The handle may have changed or been cleared while the default procedure ran; only a binding
    // to this window is dropped.
    if (handle_ == hwnd) ForgetHandle();
    return result;
  }
  if (message == WM_DESTROY) {
    try {
      CleanupWindow();
    } catch (...) {
      // Caught here rather than in StdWndProc, so that a failing CleanupWindow() does not keep
      // WM_DESTROY from the handlers.
      Suspend(std::current_exception());
    }
  }
  return WindowProc(message, wParam, lParam);
}

// Family

HWND TWindow::GetParentH() const {
  // With a window the system is asked, and for a popup that answer can be its owner. Before
  // creation it is the parent object's window, which PerformCreate() passes on.
  if (handle_) return ::GetParent(handle_);
  return Parent ? Parent->handle_ : nullptr;
}

void TWindow::SetParent(TWindow* newParent) {
  // An object cannot be its own parent, and setting the same parent again would only reorder the
  // list.
  if (newParent == Parent || newParent == this) return;
  if (Parent) Parent->RemoveChild(this);
  if (newParent) newParent->AddChild(this);
  if (handle_) ::SetParent(handle_, newParent ? newParent->handle_ : nullptr);
}

TWindow* TWindow::ChildWithId(int id) const {
  return FirstThat([id](TWindow& child) { return child.GetId() == id; });
}

void TWindow::ForEach(const std::function<void(TWindow&)>& action) {
  // The action may add or delete children: those added meanwhile are not visited, and those gone
  // from the list are skipped without being dereferenced.
  const std::vector<TWindow*> children = children_;
  for (TWindow* child : children) {
    if (std::find(children_.begin(), children_.end(), child) != children_.end()) action(*child);
  }
}

void TWindow::ForEach(TActionFunc action, void* param) {
  ForEach([action, param](TWindow& child) { action(&child, param); });
}

TWindow* TWindow::FirstThat(const std::function<bool(TWindow&)>& test) const {
  const std::vector<TWindow*> children = children_;
  for (TWindow* child : children) {
    if (test(*child)) return child;
  }
  return nullptr;
}

LRESULT TWindow::ChildBroadcastMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  ForEach([&](TWindow& child) {
    // Children without a window are passed over, and their answers are not collected: the result
    // is 0 whatever they return.
    if (child.handle_) SendMessageW(child.handle_, message, wParam, lParam);
  });
  return 0;
}

TApplication* TWindow::GetApplication() const { return platform::GetApplicationObject(); }

TModule* TWindow::GetModule() const {
  // The search goes from the object's own module up through its parents and ends at the
  // application, so a child need not be given a module.
  if (module_) return module_;
  if (Parent) return Parent->GetModule();
  return GetApplication();
}

// Text

void TWindow::SetCaption(LPCWSTR title) {
  // Kept even without a window, because PerformCreate() passes title_ as the window's text.
  title_ = title ? title : u"";
  if (handle_) SetWindowTextW(handle_, title_.c_str());
}

// Unlike SetCaption(), this leaves title_ as it was and fails without a window.
bool TWindow::SetWindowText(LPCWSTR text) { return handle_ && SetWindowTextW(handle_, text); }

int TWindow::GetWindowText(LPWSTR buffer, int bufferLength) const {
  return GetWindowTextW(handle_, buffer, bufferLength);
}

std::u16string TWindow::GetWindowText() const {
  if (!handle_) return {};
  const int length = GetWindowTextLengthW(handle_);
  if (length <= 0) return {};
  // One unit more for the terminator that GetWindowTextW writes. The text is then cut to the count
  // really copied, since the length reported beforehand can be larger.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(handle_, text.data(), length + 1)));
  return text;
}

int TWindow::GetWindowTextLength() const { return handle_ ? GetWindowTextLengthW(handle_) : 0; }

// State and place

int TWindow::GetId() const {
  // Only a child window has a control id in the system; for others, or before creation, the id set
  // in Attr is the answer.
  if (handle_ && (GetStyle() & WS_CHILD)) return GetDlgCtrlID(handle_);
  return Attr.Id;
}

DWORD TWindow::GetStyle() const {
  return handle_ ? static_cast<DWORD>(GetWindowLongW(handle_, GWL_STYLE)) : Attr.Style;
}

DWORD TWindow::SetStyle(DWORD style) {
  const DWORD old = GetStyle();
  // Attr follows the window, so a later creation starts from the same style.
  Attr.Style = style;
  if (handle_) SetWindowLongW(handle_, GWL_STYLE, static_cast<LONG>(style));
  return old;
}

DWORD TWindow::GetExStyle() const {
  return handle_ ? static_cast<DWORD>(GetWindowLongW(handle_, GWL_EXSTYLE)) : Attr.ExStyle;
}

DWORD TWindow::SetExStyle(DWORD style) {
  const DWORD old = GetExStyle();
  Attr.ExStyle = style;
  if (handle_) SetWindowLongW(handle_, GWL_EXSTYLE, static_cast<LONG>(style));
  return old;
}

bool TWindow::ModifyStyle(DWORD off, DWORD on, uint swpFlags) {
  const DWORD old = GetStyle();
  // off is applied before on, so a bit in both ends up set: 0x5 with off 0x4 and on 0x2 gives 0x3.
  const DWORD style = (old & ~off) | on;
  if (style == old) return false;
  SetStyle(style);
  // Some style changes show only after a call such as this with SWP_FRAMECHANGED; size, place,
  // order and activation stay as they are.
  if (swpFlags && handle_) {
    ::SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
  }
  return true;
}

bool TWindow::ShowWindow(int command) {
  if (!handle_) {
    // Before creation the wish is kept in the style the window will be made with. The result is
    // whether the window was visible before, not whether the call worked.
    SetStyleBit(Attr.Style, WS_VISIBLE, command != SW_HIDE);
    return false;
  }
  return ::ShowWindow(handle_, command) != 0;
}

bool TWindow::IsWindowVisible() const { return handle_ && ::IsWindowVisible(handle_); }

bool TWindow::EnableWindow(bool enable) {
  if (!handle_) {
    // Kept for the creation, as in ShowWindow(). With a window, the result tells whether it was
    // disabled before the call.
    SetStyleBit(Attr.Style, WS_DISABLED, !enable);
    return false;
  }
  return ::EnableWindow(handle_, enable) != 0;
}

bool TWindow::IsWindowEnabled() const { return handle_ && ::IsWindowEnabled(handle_); }

bool TWindow::MoveWindow(int x, int y, int w, int h, bool repaint) {
  if (!handle_) {
    // Without a window the place is kept in Attr and used by PerformCreate().
    Attr.X = x;
    Attr.Y = y;
    Attr.W = w;
    Attr.H = h;
    return true;
  }
  return ::MoveWindow(handle_, x, y, w, h, repaint) != 0;
}

bool TWindow::MoveWindow(const TRect& rect, bool repaint) {
  return MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
}

bool TWindow::SetWindowPos(HWND insertAfter, int x, int y, int w, int h, uint flags) {
  if (!handle_) {
    // Before creation only the place and the size can be kept, each unless its flag excludes it;
    // insertAfter and the other flags have no effect.
    if (!(flags & SWP_NOMOVE)) {
      Attr.X = x;
      Attr.Y = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      Attr.W = w;
      Attr.H = h;
    }
    return true;
  }
  return ::SetWindowPos(handle_, insertAfter, x, y, w, h, flags) != 0;
}

bool TWindow::SetWindowPos(HWND insertAfter, const TRect& rect, uint flags) {
  return SetWindowPos(insertAfter, rect.left, rect.top, rect.Width(), rect.Height(), flags);
}

TRect TWindow::GetClientRect() const {
  RECT rect{};
  if (handle_) ::GetClientRect(handle_, &rect);
  return TRect(rect);
}

TRect TWindow::GetWindowRect() const {
  RECT rect{};
  if (handle_) ::GetWindowRect(handle_, &rect);
  return TRect(rect);
}

void TWindow::ClientToScreen(TPoint& point) const {
  if (handle_) ::ClientToScreen(handle_, &point);
}

void TWindow::ScreenToClient(TPoint& point) const {
  if (handle_) ::ScreenToClient(handle_, &point);
}

void TWindow::MapWindowPoints(HWND to, TPoint* points, int count) const {
  // Mapped one at a time, because the system takes exactly two points as a rectangle and may swap
  // left and right when a window is mirrored.
  for (int i = 0; i < count; ++i) ::MapWindowPoints(handle_, to, &points[i], 1);
}

HWND TWindow::GetDlgItem(int id) const { return handle_ ? ::GetDlgItem(handle_, id) : nullptr; }

LONG_PTR TWindow::GetWindowLongPtr(int index) const {
  return handle_ ? GetWindowLongPtrW(handle_, index) : 0;
}

LONG_PTR TWindow::SetWindowLongPtr(int index, LONG_PTR value) {
  return handle_ ? SetWindowLongPtrW(handle_, index, value) : 0;
}

// Painting

void TWindow::Invalidate(bool erase) {
  if (handle_) ::InvalidateRect(handle_, nullptr, erase);
}

void TWindow::InvalidateRect(const TRect& rect, bool erase) {
  if (handle_) ::InvalidateRect(handle_, &rect, erase);
}

void TWindow::Validate() {
  if (handle_) ::ValidateRect(handle_, nullptr);
}

void TWindow::UpdateWindow() {
  if (handle_) ::UpdateWindow(handle_);
}

void TWindow::SetWindowFont(HFONT font, bool redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), MAKELPARAM(redraw ? 1 : 0, 0));
}

HFONT TWindow::GetWindowFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }

// Input, timers and messages

UINT_PTR TWindow::SetTimer(UINT_PTR timerId, uint timeout, TIMERPROC proc) {
  // Not passed on without a window: a null handle would make a timer that belongs to the thread
  // instead.
  return handle_ ? ::SetTimer(handle_, timerId, timeout, proc) : 0;
}

bool TWindow::KillTimer(UINT_PTR timerId) { return handle_ && ::KillTimer(handle_, timerId); }

HWND TWindow::SetCapture() { return handle_ ? ::SetCapture(handle_) : nullptr; }

void TWindow::ReleaseCapture() { ::ReleaseCapture(); }

HWND TWindow::GetCapture() const { return ::GetCapture(); }

HWND TWindow::SetFocus() { return handle_ ? ::SetFocus(handle_) : nullptr; }

HWND TWindow::GetFocus() const { return ::GetFocus(); }

LRESULT TWindow::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  // A result of 0 can mean either that there is no window or that the window answered 0.
  return handle_ ? SendMessageW(handle_, message, wParam, lParam) : 0;
}

// Never with a null window: that would post to the thread.
bool TWindow::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return handle_ && PostMessageW(handle_, message, wParam, lParam);
}

LRESULT TWindow::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
  return handle_ ? SendDlgItemMessageW(handle_, id, message, wParam, lParam) : 0;
}

namespace platform {

bool HasSuspendedException() { return suspendedException != nullptr; }

void ResumeThrow() {
  if (!suspendedException) return;
  std::exception_ptr exception = std::move(suspendedException);
  // Emptied before the throw, so HasSuspendedException() is false again and Suspend() can keep a
  // failure that happens while this one is handled.
  suspendedException = nullptr;
  std::rethrow_exception(exception);
}

}  // namespace platform
