#include "platform/win32/timer.h"

#include <gtest/gtest.h>

#include "tests/platform/window_test_support.h"

namespace {

using window_testing::Handlers;
using window_testing::Log;
using window_testing::Logged;
using window_testing::WindowTest;

class TimerTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    hwnd = Create(WS_POPUP, {0, 0, 10, 10});
    start = GetTickCount64();
    Handlers()[hwnd] = [this](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_TIMER) ticks.push_back({wParam, GetTickCount64() - start, GetMessageTime()});
      return std::nullopt;
    };
  }

  struct Tick {
    UINT_PTR id;
    ULONGLONG at;  // ms after the test started
    LONG messageTime;
    friend bool operator==(const Tick& a, const Tick& b) { return a.id == b.id && a.at == b.at; }
  };
  std::vector<Tick> TicksAt(std::initializer_list<std::pair<UINT_PTR, ULONGLONG>> expected) {
    std::vector<Tick> out;
    for (auto [id, at] : expected) out.push_back({id, at, 0});
    return out;
  }

  HWND hwnd = nullptr;
  ULONGLONG start = 0;
  std::vector<Tick> ticks;
};

TEST_F(TimerTest, TimersFireAtTheirTimesOnTheTestClock) {
  EXPECT_EQ(start, platform::kClockStart);
  EXPECT_EQ(SetTimer(hwnd, 1, 500, nullptr), 1u);
  EXPECT_EQ(SetTimer(hwnd, 2, 200, nullptr), 2u);
  struct Step {
    DWORD advance;
    size_t ticksSoFar;
  };
  const Step kSteps[] = {{199, 0}, {1, 1}, {299, 2}, {1, 3}, {500, 7}};
  for (const Step& s : kSteps) {
    platform::AdvanceClock(s.advance);
    EXPECT_EQ(ticks.size(), s.ticksSoFar) << "after " << GetTickCount64() - start;
  }
  // Due together at 1000: in the order they were set.
  EXPECT_EQ(ticks, TicksAt({{2, 200}, {2, 400}, {1, 500}, {2, 600}, {2, 800}, {1, 1000}, {2, 1000}}));
  // Each WM_TIMER sees the clock at its own due time.
  for (const Tick& t : ticks) {
    EXPECT_EQ(static_cast<DWORD>(t.messageTime), static_cast<DWORD>(start + t.at));
  }
  EXPECT_EQ(GetTickCount(), static_cast<DWORD>(start + 1000));
}

TEST_F(TimerTest, SettingAgainRestartsAndKillingStops) {
  SetTimer(hwnd, 7, 500, nullptr);
  platform::AdvanceClock(400);
  SetTimer(hwnd, 7, 500, nullptr);  // restarts the count-down, as a tooltip timer on each move
  platform::AdvanceClock(400);
  EXPECT_TRUE(ticks.empty());
  platform::AdvanceClock(100);
  EXPECT_EQ(ticks, TicksAt({{7, 900}}));
  EXPECT_TRUE(KillTimer(hwnd, 7));
  EXPECT_FALSE(KillTimer(hwnd, 7));
  platform::AdvanceClock(5000);
  EXPECT_EQ(ticks.size(), 1u);
  // Intervals below the minimum are raised to it; a timer of a destroyed window is gone.
  SetTimer(hwnd, 8, 0, nullptr);
  platform::AdvanceClock(10);
  EXPECT_EQ(ticks.back(), (Tick{8, 5910, 0}));
  DestroyWindow(hwnd);
  EXPECT_FALSE(KillTimer(hwnd, 8));
  EXPECT_EQ(SetTimer(hwnd, 9, 100, nullptr), 0u);
}

TEST_F(TimerTest, TimerProceduresAndThreadTimers) {
  static std::vector<std::pair<HWND, UINT_PTR>> calls;
  calls.clear();
  const TIMERPROC proc = [](HWND h, UINT message, UINT_PTR id, DWORD) {
    if (message == WM_TIMER) calls.emplace_back(h, id);
  };
  const UINT_PTR a = SetTimer(nullptr, 0, 100, proc);
  const UINT_PTR b = SetTimer(nullptr, 0, 150, proc);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(SetTimer(nullptr, a, 300, proc), a);  // names an existing one: reset
  SetTimer(hwnd, 3, 100, proc);  // a window timer with a procedure: the procedure, not the window
  platform::AdvanceClock(300);
  EXPECT_EQ(calls, (std::vector<std::pair<HWND, UINT_PTR>>{
                       {hwnd, 3}, {nullptr, b}, {hwnd, 3}, {nullptr, b}, {nullptr, a}, {hwnd, 3}}));
  EXPECT_TRUE(ticks.empty());
  // A WM_TIMER posted with some address calls nothing that is not a timer's procedure.
  const TIMERPROC stranger = [](HWND, UINT, UINT_PTR, DWORD) { ADD_FAILURE() << "called"; };
  PostMessageW(hwnd, WM_TIMER, 3, reinterpret_cast<LPARAM>(stranger));
  platform::PumpMessages();
  KillTimer(nullptr, a);
  KillTimer(nullptr, b);
}

TEST_F(TimerTest, SleepMovesTheClockAndLeavesTheTimersWaiting) {
  SetTimer(hwnd, 1, 100, nullptr);
  SetTimer(hwnd, 2, 1000, nullptr);
  Sleep(350);
  EXPECT_EQ(GetTickCount64(), start + 350);
  EXPECT_TRUE(ticks.empty()) << "a sleeping thread handles no messages";
  // Due three times over: one message waits.
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_FALSE(PeekMessageW(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
  // The count-down goes on from the due times, not from the end of the sleep.
  platform::AdvanceClock(50);
  EXPECT_EQ(ticks, TicksAt({{1, 400}}));
}

TEST_F(TimerTest, MessagesPostedByATickArriveBeforeTheNextTick) {
  Handlers()[hwnd] = [this](HWND h, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_TIMER) {
      ticks.push_back({wParam, GetTickCount64() - start, 0});
      PostMessageW(h, WM_USER, 0, 0);
    }
    return std::nullopt;
  };
  SetTimer(hwnd, 1, 100, nullptr);
  platform::AdvanceClock(200);
  EXPECT_EQ(Sent(hwnd, {WM_TIMER, WM_USER}), (std::vector<UINT>{WM_TIMER, WM_USER, WM_TIMER, WM_USER}));
}

}  // namespace
