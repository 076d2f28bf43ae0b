/*
 * Runs timers on a simulated clock that Sleep and AdvanceClock move. A timer that falls due is
 * only marked pending; TakeTimerMessageLocked turns the mark into a WM_TIMER message when one is
 * asked for, so a timer has at most one message waiting. Sleep jumps straight to its target and
 * dispatches nothing, while AdvanceClock stops at each due time and pumps messages there.
 * Functions ending in Locked expect the caller to hold the state's mutex.
 */
#include "platform/win32/timer.h"

#include <algorithm>

#include "platform/com/sync.h"
#include "platform/win32/internal/window_state.h"

namespace platform::windowing {

void ResetTimersLocked(State& state) {
  state.timers.clear();
  state.timerOrder = 0;
  state.nextThreadTimer = 0x7FF0;
}

void KillWindowTimersLocked(State& state, HWND hwnd) {
  std::erase_if(state.timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

bool TakeTimerMessageLocked(State& state, HWND filter, UINT filterMin, UINT filterMax, bool remove,
                            MSG* msg) {
  if (!((filterMin == 0 && filterMax == 0) || (WM_TIMER >= filterMin && WM_TIMER <= filterMax)))
    return false;
  // This filter value selects only timers without a window; a null filter takes every timer.
  const HWND threadOnly = reinterpret_cast<HWND>(-1);
  Timer* next = nullptr;
  for (Timer& t : state.timers) {
    if (!t.pending) continue;
    if (filter == threadOnly ? t.hwnd != nullptr
                             : (filter && t.hwnd != filter && !IsDescendantLocked(state, filter, t.hwnd)))
      continue;
    // The timer that fired first wins, and equal times go to the one set earlier.
    if (!next || t.firedAt < next->firedAt || (t.firedAt == next->firedAt && t.order < next->order))
      next = &t;
  }
  if (!next) return false;
  *msg = MakeMessageLocked(state, next->hwnd, WM_TIMER, next->id, reinterpret_cast<LPARAM>(next->proc));
  if (remove) next->pending = false;
  return true;
}

}  // namespace platform::windowing

using namespace platform::windowing;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  State& state = TheState();
  Lock lock(state.mutex);
  if (hwnd && !FindLocked(state, hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Sleep divides by elapse and AdvanceClock steps by it, so it must not be 0.
  elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  auto it = std::find_if(state.timers.begin(), state.timers.end(), [&](const Timer& t) {
    return t.hwnd == hwnd && (hwnd || id != 0) && t.id == id;
  });
  if (it == state.timers.end()) {
    Timer timer;
    timer.hwnd = hwnd;
    if (hwnd) {
      timer.id = id;
    } else {
      // Ids of timers without a window are the system's to choose.
      auto used = [&](UINT_PTR candidate) {
        return std::any_of(state.timers.begin(), state.timers.end(),
                           [&](const Timer& t) { return !t.hwnd && t.id == candidate; });
      };
      do {
        timer.id = state.nextThreadTimer++;
      } while (timer.id == 0 || used(timer.id));
    }
    state.timers.push_back(timer);
    it = state.timers.end() - 1;
  }
  it->elapse = elapse;
  it->proc = proc;
  it->due = state.clock + elapse;
  it->order = ++state.timerOrder;
  it->pending = false;
  // A window timer set with id 0 reports 1, since 0 means failure, but is stored and killed under
  // 0.
  return hwnd ? (id ? id : 1) : it->id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  State& state = TheState();
  Lock lock(state.mutex);
  const auto removed = std::erase_if(state.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (!removed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

DWORD GetTickCount() {
  State& state = TheState();
  Lock lock(state.mutex);
  return static_cast<DWORD>(state.clock);
}

ULONGLONG GetTickCount64() {
  State& state = TheState();
  Lock lock(state.mutex);
  return state.clock;
}

void Sleep(DWORD ms) {
  State& state = TheState();
  Lock lock(state.mutex);
  const ULONGLONG target = state.clock + ms;
  // With due 1050, elapse 50 and target 1170, firedAt becomes 1050 and due moves by (120 / 50 + 1)
  // * 50 = 150 to 1200, the first step past the target.
  for (Timer& t : state.timers) {
    if (t.due > target) continue;
    if (!t.pending) {
      t.pending = true;
      t.firedAt = t.due;
    }
    // Due several times over: still one message waiting.
    t.due += ((target - t.due) / t.elapse + 1) * t.elapse;
  }
  state.clock = target;
}

namespace platform {

void AdvanceClock(DWORD ms) {
  State& state = TheState();
  ULONGLONG target;
  {
    Lock lock(state.mutex);
    target = state.clock + ms;
  }
  for (;;) {
    {
      // The lock is released before messages are pumped, and the search starts afresh each pass,
      // because handlers may set or kill timers.
      Lock lock(state.mutex);
      Timer* next = nullptr;
      for (Timer& t : state.timers) {
        if (t.due > target) continue;
        if (!next || t.due < next->due || (t.due == next->due && t.order < next->order)) next = &t;
      }
      const bool hoverDue = state.hoverTrack && state.hoverDue <= target;
      if (!next && !hoverDue) break;
      if (next && (!hoverDue || next->due <= state.hoverDue)) {
        // A handler may itself have called Sleep, so the clock can already be past this due time
        // and must not go back.
        state.clock = std::max(state.clock, next->due);
        if (!next->pending) {
          next->pending = true;
          next->firedAt = state.clock;
        }
        // One period per pass: going from 1000 to 1120, a timer due at 1050 with elapse 50 fires
        // at 1050 and 1100.
        next->due += next->elapse;
      } else {
        state.clock = std::max(state.clock, state.hoverDue);
      }
    }
    FireHoverIfDue();
    PumpMessages();
  }
  {
    Lock lock(state.mutex);
    state.clock = std::max(state.clock, target);
  }
  // Reached even when nothing was due, so AdvanceClock(0) still pumps.
  FireHoverIfDue();
  PumpMessages();
}

}  // namespace platform
