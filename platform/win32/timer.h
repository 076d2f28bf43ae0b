// Timers and the clock they run on. The clock only moves when a test (or the kymora program's
// script) advances it, so tooltips, hover and repeat delays are exact and never flaky.
#pragma once

#include "platform/win32/window.h"

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// A window timer is named by (hwnd, id): setting it again restarts its count-down and answers
// id. A timer without a window gets a new id unless id names one of them. The interval is
// kept within USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM. Each time it comes due, one WM_TIMER
// (wParam the id, lParam the procedure) waits for the pump; a timer due again before its last
// WM_TIMER was retrieved still has only one waiting.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Milliseconds on the test clock.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// Sleep(): waits ms on the test clock. The clock moves on by ms and each timer that comes due
// meanwhile has its one WM_TIMER waiting; nothing is pumped, as a sleeping thread handles no
// messages (hover waits come due at the next AdvanceClock).
void Sleep(DWORD ms);

namespace platform {

// The clock's value after ResetWindowingForTesting: not 0, so that code treating 0 as "never"
// is not fooled.
constexpr ULONGLONG kClockStart = 1000000;

// AdvanceClock(): moves the clock forward by ms. Every timer and hover wait that comes due
// within that span fires at its own time, in time order (timers due together in the order they
// were set), and the queue is pumped right then, so each WM_TIMER sees the clock at its due
// time and posted messages are delivered in between. The queue is pumped once more at the end.
void AdvanceClock(DWORD ms);

}  // namespace platform
