// A fixture with a window class whose procedure logs every message and then
// leaves it to DefWindowProcW.
#pragma once

#include "MessageLog.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace user_test {

class WindowFixture : public testing::Test {
 public:
  static constexpr const WCHAR* kClass = u"LogWindow";

  static LRESULT CALLBACK LogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (s_log)
      s_log->Add(window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
  }

 protected:
  void SetUp() override {
    Pump();  // the tests of one process share the main thread's queue
    s_log = &m_log;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = LogProc;
    windowClass.cbWndExtra = 4;
    windowClass.lpszClassName = kClass;
    ASSERT_NE(RegisterClassW(&windowClass), 0);
  }

  void TearDown() override {
    for (HWND window : m_windows) {
      if (IsWindow(window))
        DestroyWindow(window);
    }
    s_log = nullptr;
    EXPECT_TRUE(UnregisterClassW(kClass, nullptr));
  }

  HWND MakeWindow(DWORD style = WS_OVERLAPPED, HWND parent = nullptr, int id = 0, const WCHAR* title = u"",
                  RECT rect = RECT{0, 0, 100, 80}) {
    HWND window = CreateWindowExW(0, kClass, title, style, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                                  nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    m_windows.push_back(window);
    return window;
  }

  // Drains the calling thread's queue, dispatching everything.
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  MessageLog m_log;
  std::vector<HWND> m_windows;

 private:
  static inline MessageLog* s_log = nullptr;
};

}  // namespace user_test
