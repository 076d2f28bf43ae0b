/*
 * Each box, menu, file dialog or modal dialog follows one path: its request is added to the record
 * under a sequence number, the installed script is asked if there is one for it, and the final
 * answer is written into the record under that number. The script, the record and the last file
 * dialog error share one mutex, held only to copy or change them and not while a script runs, so a
 * script may show further boxes or install another script. File dialogs also resolve the path and
 * fill in the caller's structure.
 */
#include "platform/win32/ui_script.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/com/codepage.h"
#include "platform/win32/input.h"
#include "platform/win32/message_box.h"

namespace {

// The sequence ties a record to the answer that arrives later. A position in the deque could not,
// since records may be cleared or added while the script runs.
struct Entry {
  uint64_t sequence;
  platform::UiRecord record;
};

struct ScriptState {
  std::mutex mutex;
  platform::UiScript script;
  std::deque<Entry> records;
  // Not reset when the records are cleared, so a late answer cannot land on a newer record.
  uint64_t nextSequence = 1;
  DWORD dialogError = 0;
};

// Never destroyed: a box may be shown while the process winds down.
ScriptState& TheScript() {
  static auto* state = new ScriptState;
  return *state;
}

// Answers a copy, so callers run the script without the lock and it stays whole even if
// SetUiScript replaces it meanwhile.
platform::UiScript CurrentScript() {
  ScriptState& state = TheScript();
  std::lock_guard lock(state.mutex);
  return state.script;
}

// Records what is shown before it is answered, so boxes shown from inside a script's answer
// come after it in the record.
uint64_t AddRecord(platform::UiRecord record) {
  ScriptState& state = TheScript();
  std::lock_guard lock(state.mutex);
  const uint64_t sequence = state.nextSequence++;
  try {
    state.records.push_back(Entry{sequence, std::move(record)});
  } catch (const std::bad_alloc&) {
    // The answer still goes out; only its record is lost.
  }
  return sequence;
}

// Does nothing when the record is gone, either cleared while the script ran or not stored by
// AddRecord.
void SetAnswer(uint64_t sequence, int answer, const std::u16string& path = {}) {
  ScriptState& state = TheScript();
  std::lock_guard lock(state.mutex);
  for (Entry& entry : state.records) {
    if (entry.sequence == sequence) {
      entry.record.answer = answer;
      entry.record.path = path;
      return;
    }
  }
}

void SetDialogError(DWORD error) {
  ScriptState& state = TheScript();
  std::lock_guard lock(state.mutex);
  state.dialogError = error;
}

// Looks through nested submenus too. An item that opens a submenu is not a choice itself, whatever
// its id.
bool IsChoosable(const std::vector<platform::PopupMenuItem>& items, UINT command) {
  for (const platform::PopupMenuItem& item : items) {
    if (!item.submenu.empty()) {
      if (IsChoosable(item.submenu, command)) return true;
    } else if (item.id == command && !item.separator && !item.grayed) {
      return true;
    }
  }
  return false;
}

// The text of a NUL-terminated field, at most limit units.
std::u16string Bounded(LPCWSTR text, size_t limit) {
  if (!text) return {};
  size_t n = 0;
  while (n < limit && text[n]) ++n;
  return std::u16string(text, n);
}

std::vector<platform::FileFilter> ParseFilters(LPCWSTR filter) {
  std::vector<platform::FileFilter> filters;
  if (!filter) return filters;
  const WCHAR* p = filter;
  while (*p) {
    platform::FileFilter f;
    f.name = p;
    p += f.name.size() + 1;
    f.pattern = p;
    // A name without a pattern: its terminator was the end of the list.
    const bool last = f.pattern.empty();
    p += f.pattern.size() + 1;
    filters.push_back(std::move(f));
    // After an empty pattern p already points past the final terminator, so testing the loop
    // condition again would read outside the list.
    if (last) break;
  }
  return filters;
}

std::filesystem::path ToPath(const std::u16string& path) {
  return std::filesystem::path(platform::Utf16ToUtf8(path));
}

bool Exists(const std::u16string& path) {
  std::error_code error;
  return std::filesystem::exists(ToPath(path), error);
}

bool ParentExists(const std::u16string& path) {
  std::error_code error;
  const std::filesystem::path parent = ToPath(path).parent_path();
  return parent.empty() || std::filesystem::is_directory(parent, error);
}

size_t NameOffset(const std::u16string& path) {
  const size_t slash = path.find_last_of(u'/');
  return slash == std::u16string::npos ? 0 : slash + 1;
}

// With initialDir "/data" and defaultExt ".nex", the answer "run" becomes "/data/run.nex". A path
// starting with a slash keeps its folder, and a name that has a dot in it gets no extension.
std::u16string ResolvePath(std::u16string path, const platform::FileDialogRequest& request) {
  if (!path.empty() && path.front() != u'/' && !request.initialDir.empty()) {
    std::u16string dir = request.initialDir;
    if (dir.back() != u'/') dir += u'/';
    path = dir + path;
  }
  std::u16string ext = request.defaultExt;
  ext.erase(0, ext.find_first_not_of(u'.') == std::u16string::npos ? ext.size() : ext.find_first_not_of(u'.'));
  // The search starts at the name, so the folder's dot in "/data.d/run" does not count as an
  // extension and the default one is still added.
  if (!ext.empty() && path.find(u'.', NameOffset(path)) == std::u16string::npos) path += u"." + ext;
  return path;
}

bool SameText(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return platform::AsciiLower(x) == platform::AsciiLower(y); });
}

BOOL RunFileDialog(OPENFILENAMEW* ofn, platform::UiKind kind) {
  SetDialogError(0);
  if (!ofn) {
    SetDialogError(CDERR_INITIALIZATION);
    return FALSE;
  }
  // Both sizes will do because nothing here reads or writes pvReserved or the members after it.
  if (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W) {
    SetDialogError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    SetDialogError(CDERR_INITIALIZATION);
    return FALSE;
  }
  const bool save = kind == platform::UiKind::kSaveFileDialog;
  platform::FileDialogRequest request;
  request.owner = ofn->hwndOwner;
  request.title = ofn->lpstrTitle ? std::u16string(ofn->lpstrTitle) : (save ? u"Save As" : u"Open");
  request.filters = ParseFilters(ofn->lpstrFilter);
  request.filterIndex = ofn->nFilterIndex;
  request.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : u"";
  // The buffer may hold no terminator within nMaxFile units, so the read stops there.
  request.initialFile = Bounded(ofn->lpstrFile, ofn->nMaxFile);
  request.defaultExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : u"";
  request.flags = ofn->Flags;

  platform::UiRecord record;
  record.kind = kind;
  record.fileDialog = request;
  // Holds for each later return that gives no path, and when the script throws; only success
  // replaces it.
  record.answer = IDCANCEL;
  const uint64_t sequence = AddRecord(std::move(record));

  std::optional<platform::FileDialogAnswer> answer;
  if (const auto script = CurrentScript().fileDialog) answer = script(kind, request);
  if (!answer || answer->path.empty()) return FALSE;
  const std::u16string path = ResolvePath(answer->path, request);

  // What a person could not have chosen in the dialog is refused.
  if ((ofn->Flags & OFN_FILEMUSTEXIST) && !save && !Exists(path)) return FALSE;
  if ((ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !ParentExists(path)) return FALSE;
  // The confirmation is a message box with its own record. Its default button is No, so with no
  // message box script an existing file is not replaced.
  if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && Exists(path)) {
    const std::u16string text =
        path.substr(NameOffset(path)) + u" already exists.\nDo you want to replace it?";
    if (MessageBoxW(ofn->hwndOwner, text.c_str(), request.title.c_str(),
                    MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      return FALSE;
  }
  // The terminator needs a unit too: a path of 300 units with nMaxFile 260 is refused and 301 is
  // put in lpstrFile[0]. The 0xFFFF bound keeps that length and the offsets below within 16 bits.
  if (path.size() + 1 > ofn->nMaxFile || path.size() + 1 > 0xFFFF) {
    ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(path.size() + 1, 0xFFFF));
    SetDialogError(FNERR_BUFFERTOOSMALL);
    return FALSE;
  }
  std::copy(path.begin(), path.end(), ofn->lpstrFile);
  ofn->lpstrFile[path.size()] = 0;
  // For "/data/run.nex" the name starts at 6 and the extension at 10. In "/data.d/run" the last
  // dot, at 5, lies before the name at 8, so there is no extension and nFileExtension is 11, the
  // terminator's place.
  const size_t nameOffset = NameOffset(path);
  const size_t dot = path.find_last_of(u'.');
  const bool hasExtension = dot != std::u16string::npos && dot >= nameOffset;
  ofn->nFileOffset = static_cast<WORD>(nameOffset);
  ofn->nFileExtension = static_cast<WORD>(hasExtension ? dot + 1 : path.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    const std::u16string name = path.substr(nameOffset);
    // A long name is cut without an error: with nMaxFileTitle 4, "run.nex" gives "run" and the
    // terminator.
    const size_t n = std::min<size_t>(name.size(), ofn->nMaxFileTitle - 1);
    std::copy_n(name.begin(), n, ofn->lpstrFileTitle);
    ofn->lpstrFileTitle[n] = 0;
  }
  // An index outside the filters, 0 included, leaves the caller's nFilterIndex as it was.
  if (answer->filterIndex >= 1 && answer->filterIndex <= request.filters.size())
    ofn->nFilterIndex = answer->filterIndex;
  // Flags is input as well, so a structure used again may still carry this bit from its last
  // dialog.
  ofn->Flags &= ~OFN_EXTENSIONDIFFERENT;
  if (!request.defaultExt.empty() &&
      !(hasExtension && SameText(path.substr(dot + 1), request.defaultExt)))
    ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  SetAnswer(sequence, IDOK, path);
  return TRUE;
}

}  // namespace

namespace platform {

void SetUiScript(UiScript script) {
  ScriptState& state = TheScript();
  std::lock_guard lock(state.mutex);
  state.script = std::move(script);
}

void ClearUiScript() { SetUiScript(UiScript{}); }

// Copies the old script before installing the new one. Nested scopes have to end in reverse order,
// or the wrong script would come back.
ScopedUiScript::ScopedUiScript(UiScript script) : previous_(CurrentScript()) {
  SetUiScript(std::move(script));
}

ScopedUiScript::~ScopedUiScript() { SetUiScript(std::move(previous_)); }

std::vector<UiRecord> UiRecords() {
  ScriptState& state = TheScript();
  std::lock_guard lock(state.mutex);
  std::vector<UiRecord> records;
  records.reserve(state.records.size());
  for (const Entry& entry : state.records) records.push_back(entry.record);
  return records;
}

void ClearUiRecords() {
  ScriptState& state = TheScript();
  std::lock_guard lock(state.mutex);
  state.records.clear();
}

void ClearUiRecords(UiKind kind) {
  ScriptState& state = TheScript();
  std::lock_guard lock(state.mutex);
  std::erase_if(state.records, [kind](const Entry& e) { return e.record.kind == kind; });
}

UINT ScriptPopupMenuChoice(const PopupMenuRequest& request) {
  UiRecord record;
  record.kind = UiKind::kPopupMenu;
  record.popupMenu = request;
  const uint64_t sequence = AddRecord(std::move(record));
  PopupMenuAnswer answer;
  if (const auto script = CurrentScript().popupMenu) answer = script(request);
  // An answer that cannot be chosen becomes 0, which the caller sees as a menu closed without a
  // choice.
  const UINT command = IsChoosable(request.items, answer.command) ? answer.command : 0;
  if (answer.cursorAt) SetCursorPosForTesting(*answer.cursorAt);
  // The cursor has been moved by now, so the click lands where the script left it. Once a command
  // was chosen the menu was not closed by a click outside, and closingClick is ignored.
  if (answer.closingClick && command == 0) {
    POINT cursor;
    GetCursorPos(&cursor);
    PostMouseInput(WM_LBUTTONDOWN, cursor);
  }
  SetAnswer(sequence, static_cast<int>(command));
  return command;
}

INT_PTR ScriptModalDialog(const DialogRequest& request, const std::function<INT_PTR()>& conclude) {
  UiRecord record;
  record.kind = UiKind::kDialog;
  record.dialog = request;
  record.answer = IDCANCEL;
  const uint64_t sequence = AddRecord(std::move(record));
  // A null dialog has no live window for the script to work on, so only conclude runs and the
  // record still gets its result.
  const auto script = request.dialog ? CurrentScript().dialog : nullptr;
  if (script) {
    try {
      script(request);
    } catch (...) {
      // The dialog still ends before the failure goes on to the caller.
      SetAnswer(sequence, static_cast<int>(conclude()));
      throw;
    }
  }
  const INT_PTR answer = conclude();
  // The caller gets the full INT_PTR, while the record keeps it as an int.
  SetAnswer(sequence, static_cast<int>(answer));
  return answer;
}

int ScriptMessageBoxAnswer(const MessageBoxRequest& request, int defaultAnswer,
                           const std::vector<int>& buttons) {
  UiRecord record;
  record.kind = UiKind::kMessageBox;
  record.messageBox = request;
  record.answer = defaultAnswer;
  const uint64_t sequence = AddRecord(std::move(record));
  int answer = defaultAnswer;
  if (const auto script = CurrentScript().messageBox) {
    const int chosen = script(request);
    // A button the box does not have, such as IDYES for a box with only OK, leaves the default
    // answer in place.
    if (std::find(buttons.begin(), buttons.end(), chosen) != buttons.end()) answer = chosen;
  }
  SetAnswer(sequence, answer);
  return answer;
}

}  // namespace platform

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) { return RunFileDialog(ofn, platform::UiKind::kOpenFileDialog); }

BOOL GetSaveFileNameW(OPENFILENAMEW* ofn) { return RunFileDialog(ofn, platform::UiKind::kSaveFileDialog); }

// One value for the whole process, not one for each thread.
DWORD CommDlgExtendedError() {
  ScriptState& state = TheScript();
  std::lock_guard lock(state.mutex);
  return state.dialogError;
}
