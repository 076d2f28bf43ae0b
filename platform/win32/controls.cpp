#include "platform/win32/controls.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/com/codepage.h"
#include "platform/win32/dialog.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/input.h"
#include "platform/com/sync.h"
#include "platform/win32/system_metrics.h"

namespace {

// Item rows of list boxes and combo lists, and a closed combo box's height, in pixels: what a
// classic Windows shows with the 8-point dialog font.
constexpr int kItemHeight = 13;
constexpr int kComboFieldHeight = 21;
constexpr int kCheckBoxSize = 13;
// A single-line edit starts with this limit, as on Windows; EM_LIMITTEXT 0 lifts it.
constexpr size_t kDefaultEditLimit = 32767;
constexpr size_t kLiftedEditLimit = 0x7FFFFFFE;
// F4 opens and closes a combo box's list.
constexpr WPARAM kKeyF4 = 0x73;

char16_t FoldCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}

bool SameTextPrefix(const std::u16string& text, const std::u16string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (FoldCase(text[i]) != FoldCase(prefix[i])) return false;
  }
  return true;
}

bool SameText(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && SameTextPrefix(a, b);
}

bool LessText(const std::u16string& a, const std::u16string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return FoldCase(x) < FoldCase(y); });
}

bool SameName(LPCWSTR a, LPCWSTR b) {
  if (!a || !b || IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return false;
  for (; *a && *b; ++a, ++b) {
    if (FoldCase(*a) != FoldCase(*b)) return false;
  }
  return *a == *b;
}

std::u16string TextOf(HWND hwnd) {
  const LRESULT n = DefWindowProcW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  std::u16string text(static_cast<size_t>(std::max<LRESULT>(n, 0)) + 1, u'\0');
  const LRESULT got = DefWindowProcW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
  return text;
}

void StoreText(HWND hwnd, const std::u16string& text) {
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

using platform::StyleOf;

// WM_COMMAND with a notification code to the parent (a popup control's owner).
void Notify(HWND hwnd, WORD code) {
  const HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(LOWORD(static_cast<uintptr_t>(GetDlgCtrlID(hwnd))), code),
               reinterpret_cast<LPARAM>(hwnd));
}

// Per-window data lives behind a pointer in the class's window extra bytes.
template <class Data>
Data* DataOf(HWND hwnd) {
  return reinterpret_cast<Data*>(GetWindowLongPtrW(hwnd, 0));
}

template <class Data>
bool Attach(HWND hwnd) {
  try {
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new Data));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

template <class Data>
void Detach(HWND hwnd) {
  delete DataOf<Data>(hwnd);
  SetWindowLongPtrW(hwnd, 0, 0);
}

// Tab, Enter and Escape reaching a control belong to its dialog (for messages that did not
// pass through IsDialogMessage); so do the arrow keys for controls that have no use for them.
// HandleDialogKey refuses every other key.
bool ForwardDialogKey(HWND hwnd, WPARAM key, bool arrows = false) {
  if (key > 0xFF) return false;
  const bool arrow = key == static_cast<WPARAM>(VK_LEFT) || key == static_cast<WPARAM>(VK_RIGHT) ||
                     key == static_cast<WPARAM>(VK_UP) || key == static_cast<WPARAM>(VK_DOWN);
  if (arrow && !arrows) return false;
  const HWND dialog = GetParent(hwnd);
  return dialog && platform::HandleDialogKey(dialog, hwnd, static_cast<int>(key));
}

// Painting with the control's font and the colours its parent chooses (WM_CTLCOLOR*).
class ControlPaint {
 public:
  ControlPaint(HWND hwnd, HFONT font, UINT colourMessage, int background)
      : hwnd_(hwnd), dc_(BeginPaint(hwnd, &paint_)) {
    GetClientRect(hwnd, &client_);
    if (!dc_) return;
    if (font) oldFont_ = SelectObject(dc_, font);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc_, GetSysColor(background));
    brush_ = GetSysColorBrush(background);
    if (const HWND parent = GetParent(hwnd)) {
      const LRESULT chosen =
          SendMessageW(parent, colourMessage, reinterpret_cast<WPARAM>(dc_), reinterpret_cast<LPARAM>(hwnd));
      if (chosen) brush_ = reinterpret_cast<HBRUSH>(chosen);
    }
  }
  ~ControlPaint() {
    if (dc_ && oldFont_) SelectObject(dc_, oldFont_);
    EndPaint(hwnd_, &paint_);
  }
  ControlPaint(const ControlPaint&) = delete;
  ControlPaint& operator=(const ControlPaint&) = delete;

  HDC dc() const { return dc_; }
  const RECT& client() const { return client_; }
  void FillBackground(const RECT& r) const {
    if (brush_) FillRect(dc_, &r, brush_);
  }
  void Frame(const RECT& r, int colour) const { FrameRect(dc_, &r, GetSysColorBrush(colour)); }

 private:
  HWND hwnd_;
  PAINTSTRUCT paint_{};
  HDC dc_;
  RECT client_{};
  HGDIOBJ oldFont_ = nullptr;
  HBRUSH brush_ = nullptr;
};

// Sends WM_DRAWITEM for an owner-drawn control.
void DrawOwnerItem(HWND hwnd, UINT type, UINT state) {
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(hwnd, &paint);
  DRAWITEMSTRUCT item{};
  item.CtlType = type;
  item.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = state | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
  item.hwndItem = hwnd;
  item.hDC = dc;
  GetClientRect(hwnd, &item.rcItem);
  if (const HWND parent = GetParent(hwnd); parent && dc)
    SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  EndPaint(hwnd, &paint);
}

LRESULT CommonMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, HFONT* font) {
  switch (message) {
    case WM_SETFONT:
      *font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(*font);
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// ---- BUTTON ----

struct ButtonData {
  WPARAM check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  bool tracking = false;  // the left button went down on it and it holds the capture
  bool spaceDown = false;
  HFONT font = nullptr;
};

DWORD ButtonType(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsCheckable(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE ||
         type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

bool IsButton(HWND hwnd) {
  WCHAR name[16];
  return GetClassNameW(hwnd, name, 16) && SameName(name, WC_BUTTONW);
}

// The siblings of a control's group: from the nearest sibling at or before it with WS_GROUP
// up to the next one with WS_GROUP.
std::vector<HWND> GroupOf(HWND hwnd) {
  HWND start = hwnd;
  while (!(StyleOf(start) & WS_GROUP)) {
    const HWND previous = GetWindow(start, GW_HWNDPREV);
    if (!previous) break;
    start = previous;
  }
  std::vector<HWND> group{start};
  for (HWND h = GetWindow(start, GW_HWNDNEXT); h && !(StyleOf(h) & WS_GROUP); h = GetWindow(h, GW_HWNDNEXT))
    group.push_back(h);
  return group;
}

void ClickButton(HWND hwnd) {
  const ButtonData* data = DataOf<ButtonData>(hwnd);
  if (!data) return;
  switch (ButtonType(hwnd)) {
    case BS_AUTOCHECKBOX:
      SendMessageW(hwnd, BM_SETCHECK, data->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      SendMessageW(hwnd, BM_SETCHECK, (data->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      for (HWND other : GroupOf(hwnd)) {
        if (other != hwnd && IsButton(other) && ButtonType(other) == BS_AUTORADIOBUTTON)
          SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
      }
      break;
    default:
      break;
  }
  Notify(hwnd, BN_CLICKED);
}

bool Inside(HWND hwnd, LPARAM lParam) {
  RECT client;
  GetClientRect(hwnd, &client);
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  return p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom;
}

void SetPushed(HWND hwnd, ButtonData* data, bool pushed) {
  if (data->pushed == pushed) return;
  data->pushed = pushed;
  InvalidateRect(hwnd, nullptr, TRUE);
}

void PaintButton(HWND hwnd, const ButtonData& data) {
  const DWORD style = StyleOf(hwnd);
  const DWORD type = style & BS_TYPEMASK;
  if (type == BS_OWNERDRAW) {
    DrawOwnerItem(hwnd, ODT_BUTTON, (data.pushed ? ODS_SELECTED : 0) | (data.focused ? ODS_FOCUS : 0));
    return;
  }
  ControlPaint paint(hwnd, data.font,
                     type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC,
                     COLOR_BTNFACE);
  const HDC dc = paint.dc();
  if (!dc) return;
  const std::u16string text = TextOf(hwnd);
  RECT r = paint.client();
  SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  switch (type) {
    case BS_GROUPBOX: {
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      RECT frame = r;
      frame.top += metrics.tmHeight / 2;
      paint.Frame(frame, COLOR_BTNSHADOW);
      if (!text.empty()) {
        RECT label{r.left + 8, r.top, r.right - 8, r.top + metrics.tmHeight};
        DrawTextW(dc, text.c_str(), -1, &label, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        paint.FillBackground(label);
        DrawTextW(dc, text.c_str(), -1, &label, DT_LEFT | DT_SINGLELINE);
      }
      return;
    }
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
    case BS_PUSHBOX:
    case BS_USERBUTTON: {
      paint.FillBackground(r);
      paint.Frame(r, COLOR_WINDOWFRAME);
      if (type == BS_DEFPUSHBUTTON) {
        RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        paint.Frame(inner, COLOR_WINDOWFRAME);
      }
      if (data.pushed) r = RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
      DrawTextW(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      return;
    }
    default: {
      paint.FillBackground(r);
      const bool leftText = style & BS_LEFTTEXT;
      const int top = r.top + (r.bottom - r.top - kCheckBoxSize) / 2;
      const int left = leftText ? r.right - kCheckBoxSize : r.left;
      const RECT box{left, top, left + kCheckBoxSize, top + kCheckBoxSize};
      const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
      if (radio) {
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        if (data.check == BST_CHECKED) {
          const HGDIOBJ old = SelectObject(dc, GetSysColorBrush(COLOR_WINDOWTEXT));
          Ellipse(dc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
          SelectObject(dc, old);
        }
      } else {
        FillRect(dc, &box, GetSysColorBrush(data.pushed ? COLOR_BTNFACE : COLOR_WINDOW));
        paint.Frame(box, COLOR_BTNSHADOW);
        if (data.check == BST_CHECKED) {
          MoveToEx(dc, box.left + 3, box.top + 6, nullptr);
          LineTo(dc, box.left + 5, box.top + 9);
          LineTo(dc, box.left + 10, box.top + 3);
        } else if (data.check == BST_INDETERMINATE) {
          const RECT mark{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
          FillRect(dc, &mark, GetSysColorBrush(COLOR_BTNSHADOW));
        }
      }
      RECT label = r;
      if (leftText)
        label.right = box.left - 4;
      else
        label.left = box.right + 4;
      DrawTextW(dc, text.c_str(), -1, &label, (leftText ? DT_RIGHT : DT_LEFT) | DT_VCENTER | DT_SINGLELINE);
      return;
    }
  }
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    if (!Attach<ButtonData>(hwnd)) return FALSE;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  ButtonData* data = DataOf<ButtonData>(hwnd);
  if (!data) return DefWindowProcW(hwnd, message, wParam, lParam);
  const DWORD type = ButtonType(hwnd);
  switch (message) {
    case WM_NCDESTROY:
      Detach<ButtonData>(hwnd);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE:
      switch (type) {
        case BS_DEFPUSHBUTTON:
          return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
          return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
          return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
          return DLGC_STATIC;
        default:
          return DLGC_BUTTON;
      }
    case WM_NCHITTEST:
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SetCapture(hwnd);
      data = DataOf<ButtonData>(hwnd);
      if (!data) return 0;
      data->tracking = true;
      SetPushed(hwnd, data, true);
      return 0;
    case WM_MOUSEMOVE:
      if (data->tracking) SetPushed(hwnd, data, Inside(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP: {
      if (!data->tracking) return 0;
      data->tracking = false;
      SetPushed(hwnd, data, false);
      ReleaseCapture();
      if (Inside(hwnd, lParam)) ClickButton(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (data->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
        data->tracking = false;
        SetPushed(hwnd, data, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == static_cast<WPARAM>(VK_SPACE) && type != BS_GROUPBOX) {
        data->spaceDown = true;
        SetPushed(hwnd, data, true);
        return 0;
      }
      ForwardDialogKey(hwnd, wParam, true);
      return 0;
    case WM_KEYUP:
      if (wParam == static_cast<WPARAM>(VK_SPACE) && data->spaceDown) {
        data->spaceDown = false;
        SetPushed(hwnd, data, false);
        ClickButton(hwnd);
      }
      return 0;
    case WM_CHAR:
      return 0;
    case WM_SETFOCUS:
      data->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      data->focused = false;
      data->spaceDown = false;
      SetPushed(hwnd, data, false);
      if (data->tracking) {
        data->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_SETTEXT: {
      const LRESULT done = DefWindowProcW(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return done;
    }
    case WM_PAINT:
      PaintButton(hwnd, *data);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case BM_GETCHECK:
      return IsCheckable(type) ? static_cast<LRESULT>(data->check) : 0;
    case BM_SETCHECK: {
      if (!IsCheckable(type)) return 0;
      const bool threeState = type == BS_3STATE || type == BS_AUTO3STATE;
      const WPARAM check =
          threeState ? std::min<WPARAM>(wParam, BST_INDETERMINATE) : (wParam ? BST_CHECKED : BST_UNCHECKED);
      if (check != data->check) {
        data->check = check;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case BM_GETSTATE:
      return static_cast<LRESULT>((IsCheckable(type) ? data->check : 0) | (data->pushed ? BST_PUSHED : 0) |
                                  (data->focused ? BST_FOCUS : 0));
    case BM_SETSTATE:
      SetPushed(hwnd, data, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      const DWORD style = (StyleOf(hwnd) & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFFu);
      SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      // What a click would do, without moving the focus or the capture.
      if (IsWindowEnabled(hwnd) && type != BS_GROUPBOX) ClickButton(hwnd);
      return 0;
    default:
      return CommonMessage(hwnd, message, wParam, lParam, &data->font);
  }
}

// ---- EDIT ----

struct EditData {
  size_t selStart = 0;  // selStart <= selEnd; the caret is at selEnd
  size_t selEnd = 0;
  size_t limit = kDefaultEditLimit;
  bool modified = false;
  HFONT font = nullptr;
};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void NotifyEditChanged(HWND hwnd) {
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
}

// Replaces the selection with text, cut so that the whole stays within the limit.
void ReplaceSelection(HWND hwnd, EditData* data, std::u16string insert) {
  std::u16string text = TextOf(hwnd);
  const size_t start = std::min(data->selStart, text.size());
  const size_t end = std::clamp(data->selEnd, start, text.size());
  const size_t kept = text.size() - (end - start);
  bool cut = false;
  if (kept + insert.size() > data->limit) {
    size_t room = data->limit > kept ? data->limit - kept : 0;
    if (room > 0 && room < insert.size() && IsHighSurrogate(insert[room - 1])) --room;
    insert.resize(room);
    cut = true;
  }
  if (end == start && insert.empty()) {
    if (cut) Notify(hwnd, EN_MAXTEXT);
    return;
  }
  text.replace(start, end - start, insert);
  StoreText(hwnd, text);
  data->selStart = data->selEnd = start + insert.size();
  data->modified = true;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyEditChanged(hwnd);
  if (cut) Notify(hwnd, EN_MAXTEXT);
}

void MoveCaret(HWND hwnd, EditData* data, size_t to) {
  data->selStart = data->selEnd = to;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// One character back from pos, a surrogate pair as one.
size_t PreviousPosition(const std::u16string& text, size_t pos) {
  if (pos == 0) return 0;
  if (pos >= 2 && IsLowSurrogate(text[pos - 1]) && IsHighSurrogate(text[pos - 2])) return pos - 2;
  return pos - 1;
}

size_t NextPosition(const std::u16string& text, size_t pos) {
  if (pos >= text.size()) return text.size();
  if (pos + 1 < text.size() && IsHighSurrogate(text[pos]) && IsLowSurrogate(text[pos + 1])) return pos + 2;
  return pos + 1;
}

void EditChar(HWND hwnd, EditData* data, WPARAM wParam) {
  const DWORD style = StyleOf(hwnd);
  if (style & ES_READONLY) return;
  char16_t c = static_cast<char16_t>(wParam);
  const std::u16string text = TextOf(hwnd);
  data->selEnd = std::min(data->selEnd, text.size());
  data->selStart = std::min(data->selStart, data->selEnd);
  if (c == VK_BACK) {
    if (data->selStart == data->selEnd) {
      if (data->selStart == 0) return;
      data->selStart = PreviousPosition(text, data->selStart);
    }
    ReplaceSelection(hwnd, data, {});
    return;
  }
  if (c == u'\r' && (style & ES_MULTILINE) && (style & ES_WANTRETURN)) {
    ReplaceSelection(hwnd, data, u"\r\n");
    return;
  }
  if (c < 0x20) return;
  if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return;
  if (style & ES_UPPERCASE) c = platform::AsciiUpper(c);
  if (style & ES_LOWERCASE) c = platform::AsciiLower(c);
  ReplaceSelection(hwnd, data, std::u16string(1, c));
}

void EditKey(HWND hwnd, EditData* data, WPARAM key) {
  const std::u16string text = TextOf(hwnd);
  const size_t start = std::min(data->selStart, text.size());
  const size_t end = std::min(data->selEnd, text.size());
  switch (key) {
    case VK_LEFT:
      MoveCaret(hwnd, data, start != end ? start : PreviousPosition(text, start));
      break;
    case VK_RIGHT:
      MoveCaret(hwnd, data, start != end ? end : NextPosition(text, end));
      break;
    case VK_HOME:
      MoveCaret(hwnd, data, 0);
      break;
    case VK_END:
      MoveCaret(hwnd, data, text.size());
      break;
    case VK_DELETE:
      if (StyleOf(hwnd) & ES_READONLY) break;
      data->selStart = start;
      data->selEnd = start != end ? end : NextPosition(text, end);
      ReplaceSelection(hwnd, data, {});
      break;
    default:
      ForwardDialogKey(hwnd, key);
      break;
  }
}

void PaintEdit(HWND hwnd, const EditData& data) {
  const DWORD style = StyleOf(hwnd);
  const bool plain = (style & ES_READONLY) || !IsWindowEnabled(hwnd);
  ControlPaint paint(hwnd, data.font, plain ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                     plain ? COLOR_BTNFACE : COLOR_WINDOW);
  if (!paint.dc()) return;
  paint.FillBackground(paint.client());
  std::u16string text = TextOf(hwnd);
  if (style & ES_PASSWORD) text.assign(text.size(), u'*');
  RECT r = paint.client();
  r.left += 1;
  r.right -= 1;
  const UINT align = (style & ES_RIGHT) ? DT_RIGHT : (style & ES_CENTER) ? DT_CENTER : DT_LEFT;
  DrawTextW(paint.dc(), text.c_str(), -1, &r,
            align | DT_NOPREFIX | ((style & ES_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE));
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    if (!Attach<EditData>(hwnd)) return FALSE;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  EditData* data = DataOf<EditData>(hwnd);
  if (!data) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCDESTROY:
      Detach<EditData>(hwnd);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if ((StyleOf(hwnd) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN))
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT: {
      const LRESULT done = DefWindowProcW(hwnd, message, wParam, lParam);
      data->selStart = data->selEnd = 0;
      data->modified = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (!(StyleOf(hwnd) & ES_MULTILINE)) NotifyEditChanged(hwnd);
      return done;
    }
    case WM_CHAR:
      EditChar(hwnd, data, wParam);
      return 0;
    case WM_KEYDOWN:
      EditKey(hwnd, data, wParam);
      return 0;
    case WM_LBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if ((data = DataOf<EditData>(hwnd))) MoveCaret(hwnd, data, TextOf(hwnd).size());
      return 0;
    case WM_SETFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_PAINT:
      PaintEdit(hwnd, *data);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case EM_GETSEL: {
      const size_t size = TextOf(hwnd).size();
      const size_t start = std::min(data->selStart, size);
      const size_t end = std::min(data->selEnd, size);
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      if (end > 0xFFFF) return -1;
      return MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end));
    }
    case EM_SETSEL: {
      const size_t size = TextOf(hwnd).size();
      const auto start = static_cast<intptr_t>(static_cast<INT>(wParam));
      const auto end = static_cast<intptr_t>(static_cast<INT>(lParam));
      if (start == -1) {
        data->selStart = data->selEnd = std::min(data->selEnd, size);
      } else {
        const size_t a = start < 0 ? size : std::min(static_cast<size_t>(start), size);
        const size_t b = end < 0 ? size : std::min(static_cast<size_t>(end), size);
        data->selStart = std::min(a, b);
        data->selEnd = std::max(a, b);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case EM_REPLACESEL:
      ReplaceSelection(hwnd, data,
                       lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string());
      return 0;
    case EM_LIMITTEXT:
      data->limit = wParam == 0 ? kLiftedEditLimit : std::min<size_t>(wParam, kLiftedEditLimit);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(data->limit);
    case EM_GETMODIFY:
      return data->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      data->modified = wParam != 0;
      return 0;
    case EM_GETLINECOUNT: {
      const std::u16string text = TextOf(hwnd);
      return 1 + std::count(text.begin(), text.end(), u'\n');
    }
    case EM_SETREADONLY: {
      const DWORD style = StyleOf(hwnd);
      SetWindowLongPtrW(hwnd, GWL_STYLE,
                        static_cast<LONG_PTR>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_CANUNDO:
    case EM_UNDO:
      return FALSE;
    case EM_EMPTYUNDOBUFFER:
      return 0;
    default:
      return CommonMessage(hwnd, message, wParam, lParam, &data->font);
  }
}

// ---- STATIC ----

struct StaticData {
  HFONT font = nullptr;
};

void PaintStatic(HWND hwnd, const StaticData& data) {
  const DWORD style = StyleOf(hwnd);
  const DWORD type = style & SS_TYPEMASK;
  if (type == SS_OWNERDRAW) {
    DrawOwnerItem(hwnd, ODT_STATIC, 0);
    return;
  }
  ControlPaint paint(hwnd, data.font, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  const HDC dc = paint.dc();
  if (!dc) return;
  RECT r = paint.client();
  switch (type) {
    case SS_BLACKRECT:
      FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
      return;
    case SS_GRAYRECT:
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
      return;
    case SS_WHITERECT:
      FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
      return;
    case SS_BLACKFRAME:
      paint.Frame(r, COLOR_WINDOWFRAME);
      return;
    case SS_ETCHEDFRAME:
      paint.Frame(r, COLOR_BTNSHADOW);
      return;
    case SS_ICON:
    case SS_BITMAP:
      return;
    default:
      break;
  }
  paint.FillBackground(r);
  const std::u16string text = TextOf(hwnd);
  UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
  format |= type == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (style & SS_CENTERIMAGE) format |= DT_VCENTER | DT_SINGLELINE;
  DrawTextW(dc, text.c_str(), -1, &r, format);
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    if (!Attach<StaticData>(hwnd)) return FALSE;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  StaticData* data = DataOf<StaticData>(hwnd);
  if (!data) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCDESTROY:
      Detach<StaticData>(hwnd);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      return (StyleOf(hwnd) & SS_NOTIFY) ? DefWindowProcW(hwnd, message, wParam, lParam) : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      if (StyleOf(hwnd) & SS_NOTIFY) Notify(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & SS_NOTIFY) Notify(hwnd, STN_DBLCLK);
      return 0;
    case WM_SETTEXT: {
      const LRESULT done = DefWindowProcW(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return done;
    }
    case WM_PAINT:
      PaintStatic(hwnd, *data);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return CommonMessage(hwnd, message, wParam, lParam, &data->font);
  }
}

// ---- COMBOBOX and LISTBOX: one list of items ----

struct ListItem {
  std::u16string text;
  ULONG_PTR data = 0;
};

struct ListData {
  std::vector<ListItem> items;
  int selection = -1;
  int top = 0;
  bool dropped = false;
  size_t editLimit = kLiftedEditLimit;
  HFONT font = nullptr;
};

int CountOf(const ListData& list) { return static_cast<int>(list.items.size()); }
bool InRange(const ListData& list, intptr_t index) { return index >= 0 && index < CountOf(list); }

// Where an item goes: at the index asked (-1: the end), or its sorted place.
LRESULT InsertItem(ListData* list, intptr_t index, LPCWSTR text, bool sorted, LRESULT error) {
  if (!text) text = u"";
  if (sorted) {
    const std::u16string value(text);
    index = std::upper_bound(
                list->items.begin(), list->items.end(), value,
                [](const std::u16string& v, const ListItem& item) { return LessText(v, item.text); }) -
            list->items.begin();
  } else if (index == -1) {
    index = CountOf(*list);
  } else if (index < 0 || index > CountOf(*list)) {
    return error;
  }
  try {
    list->items.insert(list->items.begin() + index, ListItem{text, 0});
  } catch (const std::bad_alloc&) {
    return error == CB_ERR ? CB_ERRSPACE : LB_ERRSPACE;
  }
  if (list->selection >= index) ++list->selection;
  return index;
}

LRESULT DeleteItem(ListData* list, intptr_t index, LRESULT error) {
  if (!InRange(*list, index)) return error;
  list->items.erase(list->items.begin() + index);
  if (list->selection == index)
    list->selection = -1;
  else if (list->selection > index)
    --list->selection;
  list->top = std::clamp(list->top, 0, std::max(CountOf(*list) - 1, 0));
  return CountOf(*list);
}

// The first item after `start` (-1: from the first) whose text equals, or begins with, the
// text, searching on from the top past the end; case is ignored.
LRESULT FindItem(const ListData& list, intptr_t start, LPCWSTR text, bool exact, LRESULT error) {
  if (!text || list.items.empty()) return error;
  const std::u16string wanted(text);
  const int count = CountOf(list);
  const int first = InRange(list, start) ? static_cast<int>(start) + 1 : 0;
  for (int n = 0; n < count; ++n) {
    const int i = (first + n) % count;
    const std::u16string& t = list.items[static_cast<size_t>(i)].text;
    if (exact ? SameText(t, wanted) : SameTextPrefix(t, wanted)) return i;
  }
  return error;
}

LRESULT CopyItemText(const ListData& list, intptr_t index, LPARAM buffer, LRESULT error) {
  if (!InRange(list, index) || !buffer) return error;
  const std::u16string& text = list.items[static_cast<size_t>(index)].text;
  auto* out = reinterpret_cast<LPWSTR>(buffer);
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return static_cast<LRESULT>(text.size());
}

// The messages combo boxes and list boxes share (their CB_ and LB_ numbers differ); answers
// false for others.
struct ListMessages {
  UINT add, insert, remove, reset, count, getSel, setSel, getText, getTextLen, setData, getData, findExact,
      find, select;
  LRESULT error;
};
constexpr ListMessages kComboMessages{CB_ADDSTRING,    CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT,
                                      CB_GETCOUNT,     CB_GETCURSEL,    CB_SETCURSEL,    CB_GETLBTEXT,
                                      CB_GETLBTEXTLEN, CB_SETITEMDATA,  CB_GETITEMDATA,  CB_FINDSTRINGEXACT,
                                      CB_FINDSTRING,   CB_SELECTSTRING, CB_ERR};
constexpr ListMessages kListMessages{LB_ADDSTRING,  LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT,
                                     LB_GETCOUNT,   LB_GETCURSEL,    LB_SETCURSEL,    LB_GETTEXT,
                                     LB_GETTEXTLEN, LB_SETITEMDATA,  LB_GETITEMDATA,  LB_FINDSTRINGEXACT,
                                     LB_FINDSTRING, LB_SELECTSTRING, LB_ERR};

// selectionChanged: the combo box shows the selected item's text.
bool ListMessage(HWND hwnd, ListData* list, const ListMessages& m, bool sorted, UINT message, WPARAM wParam,
                 LPARAM lParam, LRESULT* answer, bool* selectionChanged) {
  const auto index = static_cast<intptr_t>(static_cast<INT>(wParam));
  const int before = list->selection;
  if (message == m.add) {
    *answer = InsertItem(list, -1, reinterpret_cast<LPCWSTR>(lParam), sorted, m.error);
  } else if (message == m.insert) {
    *answer = InsertItem(list, index, reinterpret_cast<LPCWSTR>(lParam), false, m.error);
  } else if (message == m.remove) {
    *answer = DeleteItem(list, index, m.error);
  } else if (message == m.reset) {
    list->items.clear();
    list->selection = -1;
    list->top = 0;
    *answer = m.error == CB_ERR ? CB_OKAY : LB_OKAY;
    *selectionChanged = true;
  } else if (message == m.count) {
    *answer = CountOf(*list);
  } else if (message == m.getSel) {
    *answer = list->selection;
  } else if (message == m.setSel) {
    // An index out of range (or -1) clears the selection and answers the error.
    list->selection = InRange(*list, index) ? static_cast<int>(index) : -1;
    *answer = list->selection >= 0 ? list->selection : m.error;
    *selectionChanged = true;
  } else if (message == m.getText) {
    *answer = CopyItemText(*list, index, lParam, m.error);
  } else if (message == m.getTextLen) {
    *answer = InRange(*list, index)
                  ? static_cast<LRESULT>(list->items[static_cast<size_t>(index)].text.size())
                  : m.error;
  } else if (message == m.setData) {
    if (!InRange(*list, index)) {
      *answer = m.error;
    } else {
      list->items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
      *answer = 0;
    }
  } else if (message == m.getData) {
    *answer =
        InRange(*list, index) ? static_cast<LRESULT>(list->items[static_cast<size_t>(index)].data) : m.error;
  } else if (message == m.findExact || message == m.find) {
    *answer = FindItem(*list, index, reinterpret_cast<LPCWSTR>(lParam), message == m.findExact, m.error);
  } else if (message == m.select) {
    *answer = FindItem(*list, index, reinterpret_cast<LPCWSTR>(lParam), false, m.error);
    if (*answer != m.error) {
      list->selection = static_cast<int>(*answer);
      *selectionChanged = true;
    }
  } else {
    return false;
  }
  if (list->selection != before) *selectionChanged = true;
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// Keyboard moves through the items; answers the new selection, or -2 when the key does not
// move it.
int KeySelection(const ListData& list, WPARAM key, int page) {
  const int count = CountOf(list);
  if (count == 0) return -2;
  const int current = list.selection;
  int next;
  switch (key) {
    case VK_DOWN:
      next = current < 0 ? 0 : std::min(current + 1, count - 1);
      break;
    case VK_UP:
      next = current < 0 ? 0 : std::max(current - 1, 0);
      break;
    case VK_HOME:
      next = 0;
      break;
    case VK_END:
      next = count - 1;
      break;
    case VK_NEXT:
      next = current < 0 ? 0 : std::min(current + page, count - 1);
      break;
    case VK_PRIOR:
      next = current < 0 ? 0 : std::max(current - page, 0);
      break;
    default:
      return -2;
  }
  return next == current ? -2 : next;
}

// A typed character selects the next item that begins with it.
int CharSelection(const ListData& list, WPARAM c) {
  if (c < 0x20) return -2;
  const char16_t text[2] = {static_cast<char16_t>(c), 0};
  const LRESULT found = FindItem(list, list.selection, text, false, -2);
  return found == list.selection ? -2 : static_cast<int>(found);
}

void PaintItems(HDC dc, const ListData& list, RECT area, bool focused) {
  for (int i = list.top; i < CountOf(list) && area.top < area.bottom; ++i) {
    RECT row{area.left, area.top, area.right, std::min<LONG>(area.top + kItemHeight, area.bottom)};
    const bool selected = i == list.selection;
    if (selected) {
      FillRect(dc, &row, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    } else {
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    }
    RECT text = row;
    text.left += 2;
    DrawTextW(dc, list.items[static_cast<size_t>(i)].text.c_str(), -1, &text,
              DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    area.top += kItemHeight;
  }
}

DWORD ComboType(HWND hwnd) { return StyleOf(hwnd) & 0x3; }

// The closed field shows the selected item; a drop-down combo's field is an edit of its own.
void ShowComboSelection(HWND hwnd, const ListData& list) {
  if (list.selection >= 0)
    StoreText(hwnd, list.items[static_cast<size_t>(list.selection)].text);
  else
    StoreText(hwnd, u"");
  InvalidateRect(hwnd, nullptr, TRUE);
}

void SelectByUser(HWND hwnd, ListData* list, int index, bool combo) {
  list->selection = index;
  if (combo) {
    ShowComboSelection(hwnd, *list);
    Notify(hwnd, CBN_SELCHANGE);
  } else {
    InvalidateRect(hwnd, nullptr, TRUE);
    if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, LBN_SELCHANGE);
  }
}

void PaintCombo(HWND hwnd, const ListData& list, bool focused) {
  ControlPaint paint(hwnd, list.font, WM_CTLCOLOREDIT, COLOR_WINDOW);
  const HDC dc = paint.dc();
  if (!dc) return;
  RECT r = paint.client();
  r.bottom = std::min<LONG>(r.bottom, kComboFieldHeight);
  paint.FillBackground(r);
  paint.Frame(r, COLOR_BTNSHADOW);
  const int arrowWidth = GetSystemMetrics(SM_CXVSCROLL);
  RECT arrow{std::max<LONG>(r.right - arrowWidth, r.left), r.top, r.right, r.bottom};
  FillRect(dc, &arrow, GetSysColorBrush(COLOR_BTNFACE));
  paint.Frame(arrow, COLOR_BTNSHADOW);
  const int cx = (arrow.left + arrow.right) / 2;
  const int cy = (arrow.top + arrow.bottom) / 2;
  MoveToEx(dc, cx - 3, cy - 1, nullptr);
  LineTo(dc, cx, cy + 2);
  LineTo(dc, cx + 4, cy - 2);
  RECT field{r.left + 3, r.top, arrow.left - 1, r.bottom};
  const bool highlight = focused && ComboType(hwnd) == CBS_DROPDOWNLIST && list.selection >= 0;
  if (highlight) {
    FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  const std::u16string text = TextOf(hwnd);
  DrawTextW(dc, text.c_str(), -1, &field, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (list.dropped) {
    RECT drop{paint.client().left, r.bottom, paint.client().right, paint.client().bottom};
    FillRect(dc, &drop, GetSysColorBrush(COLOR_WINDOW));
    PaintItems(dc, list, drop, true);
  }
}

void SetDropped(HWND hwnd, ListData* list, bool dropped) {
  if (list->dropped == dropped) return;
  list->dropped = dropped;
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
}

struct ComboData : ListData {
  bool focused = false;
};

LRESULT ComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    if (!Attach<ComboData>(hwnd)) return FALSE;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  ComboData* data = DataOf<ComboData>(hwnd);
  if (!data) return DefWindowProcW(hwnd, message, wParam, lParam);
  LRESULT answer = 0;
  bool selectionChanged = false;
  if (ListMessage(hwnd, data, kComboMessages, StyleOf(hwnd) & CBS_SORT, message, wParam, lParam, &answer,
                  &selectionChanged)) {
    if (selectionChanged) ShowComboSelection(hwnd, *data);
    return answer;
  }
  switch (message) {
    case WM_NCDESTROY:
      Detach<ComboData>(hwnd);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_CREATE: {
      // The window keeps the closed field's height; the template's height is the list's.
      RECT r;
      GetWindowRect(hwnd, &r);
      if (r.bottom - r.top > kComboFieldHeight)
        SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, kComboFieldHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_GETDLGCODE:
      // An open list takes Enter and Escape itself.
      return DLGC_WANTCHARS | DLGC_WANTARROWS | (ComboType(hwnd) == CBS_DROPDOWNLIST ? 0 : DLGC_HASSETSEL) |
             (data->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_LBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if ((data = DataOf<ComboData>(hwnd))) SetDropped(hwnd, data, !data->dropped);
      return 0;
    case WM_KEYDOWN: {
      if (wParam == kKeyF4) {
        SetDropped(hwnd, data, !data->dropped);
        return 0;
      }
      if (data->dropped &&
          (wParam == static_cast<WPARAM>(VK_RETURN) || wParam == static_cast<WPARAM>(VK_ESCAPE))) {
        SetDropped(hwnd, data, false);
        return 0;
      }
      const int next = KeySelection(*data, wParam, 8);
      if (next >= 0)
        SelectByUser(hwnd, data, next, true);
      else
        ForwardDialogKey(hwnd, wParam);
      return 0;
    }
    case WM_CHAR: {
      if (ComboType(hwnd) == CBS_DROPDOWNLIST) {
        const int next = CharSelection(*data, wParam);
        if (next >= 0) SelectByUser(hwnd, data, next, true);
        return 0;
      }
      // The drop-down combo's edit field: typing at its end.
      std::u16string text = TextOf(hwnd);
      if (wParam == VK_BACK) {
        if (text.empty()) return 0;
        text.erase(PreviousPosition(text, text.size()));
      } else if (wParam >= 0x20 && text.size() < data->editLimit) {
        text.push_back(static_cast<char16_t>(wParam));
      } else {
        return 0;
      }
      StoreText(hwnd, text);
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, CBN_EDITUPDATE);
      Notify(hwnd, CBN_EDITCHANGE);
      return 0;
    }
    case WM_SETFOCUS:
      data->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      data->focused = false;
      SetDropped(hwnd, data, false);
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_SETTEXT: {
      // A drop-down list shows only its items: a text that is one of them selects it.
      if (ComboType(hwnd) == CBS_DROPDOWNLIST) {
        const LRESULT found = FindItem(*data, -1, reinterpret_cast<LPCWSTR>(lParam), true, CB_ERR);
        if (found == CB_ERR) return CB_ERR;
        data->selection = static_cast<int>(found);
        ShowComboSelection(hwnd, *data);
        return TRUE;
      }
      const LRESULT done = DefWindowProcW(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return done;
    }
    case WM_PAINT:
      PaintCombo(hwnd, *data, data->focused);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case CB_SHOWDROPDOWN:
      SetDropped(hwnd, data, wParam != 0);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return data->dropped ? TRUE : FALSE;
    case CB_LIMITTEXT:
      data->editLimit = wParam == 0 ? kLiftedEditLimit : wParam;
      return TRUE;
    case CB_GETITEMHEIGHT:
      return static_cast<INT>(wParam) == -1 ? kComboFieldHeight - 6 : kItemHeight;
    default:
      return CommonMessage(hwnd, message, wParam, lParam, &data->font);
  }
}

struct ListBoxData : ListData {
  bool focused = false;
};

int VisibleRows(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  return std::max<int>(1, (client.bottom - client.top) / kItemHeight);
}

void ScrollToSelection(HWND hwnd, ListData* list) {
  if (list->selection < 0) return;
  const int rows = VisibleRows(hwnd);
  if (list->selection < list->top)
    list->top = list->selection;
  else if (list->selection >= list->top + rows)
    list->top = list->selection - rows + 1;
}

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    if (!Attach<ListBoxData>(hwnd)) return FALSE;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  ListBoxData* data = DataOf<ListBoxData>(hwnd);
  if (!data) return DefWindowProcW(hwnd, message, wParam, lParam);
  LRESULT answer = 0;
  bool selectionChanged = false;
  if (ListMessage(hwnd, data, kListMessages, StyleOf(hwnd) & LBS_SORT, message, wParam, lParam, &answer,
                  &selectionChanged)) {
    if (selectionChanged) ScrollToSelection(hwnd, data);
    return answer;
  }
  switch (message) {
    case WM_NCDESTROY:
      Detach<ListBoxData>(hwnd);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (!(data = DataOf<ListBoxData>(hwnd))) return 0;
      const int y = GET_Y_LPARAM(lParam);
      const int index = y < 0 ? -1 : data->top + y / kItemHeight;
      if (InRange(*data, index) && index != data->selection) SelectByUser(hwnd, data, index, false);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN: {
      const int next = KeySelection(*data, wParam, VisibleRows(hwnd));
      if (next >= 0) {
        data->selection = next;
        ScrollToSelection(hwnd, data);
        SelectByUser(hwnd, data, next, false);
      } else {
        ForwardDialogKey(hwnd, wParam);
      }
      return 0;
    }
    case WM_CHAR: {
      const int next = CharSelection(*data, wParam);
      if (next >= 0) {
        data->selection = next;
        ScrollToSelection(hwnd, data);
        SelectByUser(hwnd, data, next, false);
      }
      return 0;
    }
    case WM_SETFOCUS:
      data->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      data->focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_PAINT: {
      ControlPaint paint(hwnd, data->font, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
      if (!paint.dc()) return 0;
      paint.FillBackground(paint.client());
      PaintItems(paint.dc(), *data, paint.client(), data->focused);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case LB_GETSEL:
      if (!InRange(*data, static_cast<INT>(wParam))) return LB_ERR;
      return static_cast<INT>(wParam) == data->selection ? 1 : 0;
    case LB_GETTOPINDEX:
      return data->top;
    case LB_SETTOPINDEX:
      if (!InRange(*data, static_cast<INT>(wParam))) return LB_ERR;
      data->top = static_cast<INT>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETITEMHEIGHT:
      return kItemHeight;
    default:
      return CommonMessage(hwnd, message, wParam, lParam, &data->font);
  }
}

struct SystemClass {
  LPCWSTR name;
  WNDPROC proc;
  UINT style;
  int background;  // system colour index of the class brush
};

const SystemClass kSystemClasses[] = {
    {WC_BUTTONW, ButtonProc, CS_DBLCLKS | CS_PARENTDC, COLOR_BTNFACE},
    {WC_EDITW, EditProc, CS_DBLCLKS | CS_PARENTDC, COLOR_WINDOW},
    {WC_STATICW, StaticProc, CS_DBLCLKS | CS_PARENTDC, COLOR_BTNFACE},
    {WC_COMBOBOXW, ComboProc, CS_DBLCLKS | CS_PARENTDC, COLOR_WINDOW},
    {WC_LISTBOXW, ListBoxProc, CS_DBLCLKS | CS_PARENTDC, COLOR_WINDOW},
};

}  // namespace

namespace platform {

bool RegisterSystemClass(LPCWSTR className) {
  if (!className || IS_INTRESOURCE(className)) return false;
  if (SameName(className, WC_DIALOG)) return RegisterDialogClass();
  for (const SystemClass& c : kSystemClasses) {
    if (!SameName(className, c.name)) continue;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = c.style | CS_GLOBALCLASS;
    wc.lpfnWndProc = c.proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorW(nullptr, c.proc == EditProc ? IDC_IBEAM : IDC_ARROW);
    wc.hbrBackground = SysBrush(c.background);
    wc.lpszClassName = c.name;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  return false;
}

bool ChooseListItem(HWND control, int index) {
  WCHAR name[16];
  if (!GetClassNameW(control, name, 16)) return false;
  const bool combo = SameName(name, WC_COMBOBOXW);
  if (!combo && !SameName(name, WC_LISTBOXW)) return false;
  const int count = static_cast<int>(SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  if (index < -1 || index >= count) return false;
  SendMessageW(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (combo) {
    Notify(control, CBN_SELCHANGE);
    if (IsWindow(control) && SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0))
      SendMessageW(control, CB_SHOWDROPDOWN, FALSE, 0);
  } else if (StyleOf(control) & LBS_NOTIFY) {
    Notify(control, LBN_SELCHANGE);
  }
  return true;
}

}  // namespace platform
