// The "Edit" class: a field of text with a selection and a caret, typing and editing keys,
// a length limit, and the styles that shape what may be typed (digits, case, read-only).
#include "platform/win32/internal/control_state.h"

#include <algorithm>
#include <string>

#include "platform/com/codepage.h"
#include "platform/win32/input.h"

namespace platform::controls {
namespace {

// A single-line edit starts with this limit, as on Windows; EM_LIMITTEXT 0 lifts it.
constexpr size_t kDefaultEditLimit = 32767;

// The text itself is not kept here: it is read with TextOf and written with StoreText. These
// offsets can therefore outlast the text they were made for, so the methods clamp them to its size
// before indexing with them.
struct EditData : ControlData {
  size_t selStart = 0;  // selStart <= selEnd; the caret is at selEnd
  size_t selEnd = 0;
  // Counted in UTF-16 units and enforced in ReplaceSelection; WM_SETTEXT does not consult it.
  size_t limit = kDefaultEditLimit;
  bool modified = false;
};

// Both codes are sent synchronously, EN_UPDATE first, so the parent's handlers run, and may even
// change this edit, before the call returns.
void NotifyEditChanged(HWND hwnd) {
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
}

// Replaces the selection with text, cut so that the whole stays within the limit.
void ReplaceSelection(HWND hwnd, EditData* data, std::u16string insert) {
  std::u16string text = TextOf(hwnd);
  const size_t start = std::min(data->selStart, text.size());
  const size_t end = std::clamp(data->selEnd, start, text.size());
  // The part of the text that survives. The limit applies to this plus the insertion, so replacing
  // a selection frees its room first.
  const size_t kept = text.size() - (end - start);
  bool cut = false;
  if (kept + insert.size() > data->limit) {
    // The comparison avoids unsigned wrap-around when the text is already longer than the limit.
    // With limit 5, text "abcd", the caret at 4 and "xyz" inserted, kept is 4, room is 1 and only
    // "x" goes in.
    size_t room = data->limit > kept ? data->limit - kept : 0;
    // A cut must not leave half a surrogate pair, so if the last unit that fits is a high
    // surrogate, it is dropped as well.
    if (room > 0 && room < insert.size() && IsHighSurrogate(insert[room - 1])) --room;
    insert.resize(room);
    cut = true;
  }
  // With nothing to remove and nothing to add, the text, the modified flag and EN_CHANGE are left
  // alone. An empty insertion over a real selection goes on, which is how deleting works.
  if (end == start && insert.empty()) {
    if (cut) Notify(hwnd, EN_MAXTEXT);
    return;
  }
  text.replace(start, end - start, insert);
  // StoreText goes straight to DefWindowProcW, so the WM_SETTEXT case below, which would reset the
  // selection and clear modified, does not run.
  StoreText(hwnd, text);
  data->selStart = data->selEnd = start + insert.size();
  data->modified = true;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyEditChanged(hwnd);
  // The decision rests on a local, so data is not read after the parent's handlers have run.
  if (cut) Notify(hwnd, EN_MAXTEXT);
}

// Collapses the selection to one point. The position is not checked here; callers pass one taken
// from the current text.
void MoveCaret(HWND hwnd, EditData* data, size_t to) {
  data->selStart = data->selEnd = to;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Filters one typed character and hands what is left to ReplaceSelection. EM_REPLACESEL skips this
// method, so the read-only, digit and case rules bind typing but not text inserted by program.
void EditChar(HWND hwnd, EditData* data, WPARAM wParam) {
  const DWORD style = StyleOf(hwnd);
  if (style & ES_READONLY) return;
  char16_t c = static_cast<char16_t>(wParam);
  const std::u16string text = TextOf(hwnd);
  // The end is clamped before the start so that selStart <= selEnd still holds, and
  // PreviousPosition gets an index inside the text.
  data->selEnd = std::min(data->selEnd, text.size());
  data->selStart = std::min(data->selStart, data->selEnd);
  if (c == VK_BACK) {
    if (data->selStart == data->selEnd) {
      if (data->selStart == 0) return;
      // Backspace without a selection first selects the character before the caret, a surrogate
      // pair as one, then deletes it as a selection. In "ab" with the caret at 2, selStart becomes
      // 1 and "b" goes.
      data->selStart = PreviousPosition(text, data->selStart);
    }
    ReplaceSelection(hwnd, data, {});
    return;
  }
  // Enter is stored as CR LF, whose LF is what EM_GETLINECOUNT counts. Without both styles it
  // falls to the control-character test below and is dropped.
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
      // With a selection, an arrow only collapses it to the side it points to: from 2..5, Left
      // goes to 2 and Right to 5.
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
      // At the end of the text NextPosition returns the same place, so the selection stays empty
      // and ReplaceSelection returns without notifying.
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
  // Only this local copy is masked. There is one star per UTF-16 unit, so a surrogate pair shows
  // as two.
  if (style & ES_PASSWORD) text.assign(text.size(), u'*');
  RECT r = paint.client();
  r.left += 1;
  r.right -= 1;
  const UINT align = (style & ES_RIGHT) ? DT_RIGHT : (style & ES_CENTER) ? DT_CENTER : DT_LEFT;
  DrawTextW(paint.dc(), text.c_str(), -1, &r,
            align | DT_NOPREFIX | ((style & ES_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE));
}

LRESULT EditMessage(HWND hwnd, EditData* data, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // Both styles must be set, hence the comparison with the whole mask. The dialog is then
      // asked to leave Enter to the edit, where EditChar turns it into a line break.
      if ((StyleOf(hwnd) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN))
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT: {
      const LRESULT done = DefWindowProcW(hwnd, message, wParam, lParam);
      data->selStart = data->selEnd = 0;
      data->modified = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      // As on Windows, a multiline edit sends no change notification when its text is set by
      // message.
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
      // SetFocus runs other handlers before it returns, so the state is fetched again and tested
      // before use.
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
    case EM_GETSEL: {
      const size_t size = TextOf(hwnd).size();
      const size_t start = std::min(data->selStart, size);
      const size_t end = std::min(data->selEnd, size);
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      // The packed answer has 16 bits for each offset. Beyond 65535 it is -1, while the two
      // pointers above still receive the full values.
      if (end > 0xFFFF) return -1;
      return MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end));
    }
    case EM_SETSEL: {
      const size_t size = TextOf(hwnd).size();
      // Going through INT restores the sign, so a -1 passed as a 32-bit value is recognised in a
      // 64-bit parameter.
      const auto start = static_cast<intptr_t>(static_cast<INT>(wParam));
      const auto end = static_cast<intptr_t>(static_cast<INT>(lParam));
      // A start of -1 drops the selection and leaves the caret where it was.
      if (start == -1) {
        data->selStart = data->selEnd = std::min(data->selEnd, size);
      } else {
        // A negative end means the end of the text, so 0 and -1 select everything. The bounds may
        // come reversed: 5 and 2 are stored as 2..5.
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
      // A lower limit does not shorten text already present; it only restrains later insertions.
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
      // The style bit is the only record of the read-only state; typing, Delete and painting each
      // look it up afresh.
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
      return DefControlProc(hwnd, data, message, wParam, lParam);
  }
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProc<EditData>(hwnd, message, wParam, lParam, EditMessage);
}

}  // namespace platform::controls
