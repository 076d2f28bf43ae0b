// A window class for the window-layer tests whose procedure records every message, and lets a
// test answer messages for a window (or for every window) before DefWindowProc does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/win32/input.h"
#include "platform/win32/timer.h"
#include "platform/win32/window.h"

namespace window_testing {

struct Logged {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

inline std::vector<Logged>& Log() {
  static std::vector<Logged> log;
  return log;
}

inline std::map<HWND, Handler>& Handlers() {
  static std::map<HWND, Handler> handlers;
  return handlers;
}

// Asked for windows without a handler of their own (and during creation).
inline Handler& AnyHandler() {
  static Handler handler;
  return handler;
}

inline LRESULT LoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Log().push_back(Logged{hwnd, message, wParam, lParam});
  auto it = Handlers().find(hwnd);
  if (it != Handlers().end() && it->second) {
    if (auto answer = it->second(hwnd, message, wParam, lParam)) return *answer;
  } else if (AnyHandler()) {
    if (auto answer = AnyHandler()(hwnd, message, wParam, lParam)) return *answer;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

inline constexpr const char16_t* kLogged = u"Logged";
inline constexpr const char16_t* kLoggedDblClk = u"LoggedDblClk";
inline constexpr const char16_t* kLoggedRedraw = u"LoggedRedraw";

// Resets the window layer around each test and registers the logging classes.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetWindowingForTesting();
    Log().clear();
    Handlers().clear();
    AnyHandler() = nullptr;
    Register(kLogged, 0, nullptr);
    Register(kLoggedDblClk, CS_DBLCLKS, nullptr);
    Register(kLoggedRedraw, CS_HREDRAW | CS_VREDRAW, nullptr);
  }
  // Handlers go first: they may capture the test's locals.
  void TearDown() override {
    Handlers().clear();
    AnyHandler() = nullptr;
    platform::ResetWindowingForTesting();
  }

  static void Register(LPCWSTR name, UINT style, HBRUSH background) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = LoggingProc;
    wc.cbWndExtra = 16;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    ASSERT_NE(RegisterClassExW(&wc), 0);
  }

  static HWND Create(DWORD style, RECT r, HWND parent = nullptr, int id = 0, DWORD exStyle = 0,
                     LPCWSTR className = kLogged) {
    return CreateWindowExW(exStyle, className, u"", style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                           nullptr, nullptr);
  }

  static HWND Child(HWND parent, RECT r, int id = 0, DWORD style = WS_VISIBLE) {
    return Create(WS_CHILD | style, r, parent, id);
  }

  // The messages among `wanted` that went to hwnd (any window when null), in order.
  static std::vector<UINT> Sent(HWND hwnd, std::initializer_list<UINT> wanted) {
    std::vector<UINT> out;
    for (const Logged& m : Log()) {
      if ((!hwnd || m.hwnd == hwnd) && std::find(wanted.begin(), wanted.end(), m.message) != wanted.end())
        out.push_back(m.message);
    }
    return out;
  }

  // The (window, message) pairs among `wanted`, in order.
  static std::vector<std::pair<HWND, UINT>> SentAny(std::initializer_list<UINT> wanted) {
    std::vector<std::pair<HWND, UINT>> out;
    for (const Logged& m : Log()) {
      if (std::find(wanted.begin(), wanted.end(), m.message) != wanted.end()) out.emplace_back(m.hwnd, m.message);
    }
    return out;
  }

  // The last message of that kind to hwnd; fails the test when there is none.
  static Logged Last(HWND hwnd, UINT message) {
    for (auto it = Log().rbegin(); it != Log().rend(); ++it) {
      if (it->hwnd == hwnd && it->message == message) return *it;
    }
    ADD_FAILURE() << "no message " << std::hex << message;
    return Logged{};
  }

  static POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }
};

}  // namespace window_testing
