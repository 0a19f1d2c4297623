// Window timers and thread timers.

#include "WindowFixture.h"

#include <chrono>
#include <thread>

namespace {

using user_test::WindowFixture;

// Sets real timers on a logging window or on the thread itself, then reads the queue by hand to
// see when WM_TIMER arrives and what it carries. Messages are dispatched only where the effect of
// the dispatch is being checked. The tests measure real time, so short periods must pass and long
// ones must not. The two tests around CountingProc share g_procedureCalls and clear it first.
class Timer : public WindowFixture {};

// Blocks until a message comes, so a timer that never fires shows up as a hang. WM_QUIT makes
// GetMessageW return 0, which fails the expectation.
MSG NextMessage() {
  MSG msg = {};
  EXPECT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  return msg;
}

// Keeps the thread busy (not pumping) long enough for timers to fall due.
void StayBusy(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST_F(Timer, FiresTheEarlierDueTimerFirst) {
  HWND window = MakeWindow();
  ASSERT_EQ(SetTimer(window, 1, 60, nullptr), 1u);
  // Timer 1 is set first but is due at 60 ms, timer 2 at 20 ms, so neither id nor setting order
  // can explain the result.
  ASSERT_EQ(SetTimer(window, 2, 20, nullptr), 2u);
  MSG msg = NextMessage();
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.hwnd, window);
  EXPECT_EQ(msg.wParam, 2u);
  // With no timer procedure, dispatching hands the message to LogProc, which is how it gets into
  // m_log.
  DispatchMessageW(&msg);
  m_log.KeepOnly({WM_TIMER});
  EXPECT_SEQUENCE(m_log, {{window, WM_TIMER, user_test::kWParam, 2, 0}});
  EXPECT_TRUE(KillTimer(window, 1));
  EXPECT_TRUE(KillTimer(window, 2));
}

TEST_F(Timer, DoesNotPileUpWhileTheThreadIsBusy) {
  HWND window = MakeWindow();
  ASSERT_NE(SetTimer(window, 5, USER_TIMER_MINIMUM, nullptr), 0u);
  StayBusy(100);  // ten periods
  MSG msg;
  int timers = 0;
  // Counts without dispatching. The result stays 1 only if the loop ends before the timer falls
  // due again.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    timers += msg.message == WM_TIMER;
  EXPECT_EQ(timers, 1);
  KillTimer(window, 5);
}

TEST_F(Timer, ComesOnlyWhenNoPostedMessageWaits) {
  HWND window = MakeWindow();
  SetTimer(window, 7, USER_TIMER_MINIMUM, nullptr);
  StayBusy(30);
  // The timer is already due when this is posted, yet the posted message must be read first.
  PostMessageW(window, WM_USER, 0, 0);
  EXPECT_EQ(NextMessage().message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(NextMessage().message, static_cast<UINT>(WM_TIMER));
  KillTimer(window, 7);
}

TEST_F(Timer, NoRemovePeekLeavesTheTimerDue) {
  HWND window = MakeWindow();
  SetTimer(window, 3, USER_TIMER_MINIMUM, nullptr);
  StayBusy(20);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  KillTimer(window, 3);
}

std::vector<UINT_PTR> g_procedureCalls;

VOID CALLBACK CountingProc(HWND window, UINT message, UINT_PTR id, DWORD) {
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(message, static_cast<UINT>(WM_TIMER));
  g_procedureCalls.push_back(id);
}

TEST_F(Timer, ThreadTimerProcedureRunsThroughDispatch) {
  g_procedureCalls.clear();
  // Without a window the id argument is ignored and the system picks one. The second timer needs
  // 500 seconds, so it cannot fall due here.
  UINT_PTR first = SetTimer(nullptr, 0, 15, CountingProc);
  UINT_PTR second = SetTimer(nullptr, 0, 500000, CountingProc);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  MSG msg = NextMessage();
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.wParam, first);
  EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(&CountingProc));
  // Fetching the message only delivers the procedure's address in lParam; the call is made by
  // DispatchMessageW.
  EXPECT_TRUE(g_procedureCalls.empty());
  DispatchMessageW(&msg);
  EXPECT_EQ(g_procedureCalls, std::vector<UINT_PTR>{first});
  EXPECT_TRUE(KillTimer(nullptr, first));
  EXPECT_TRUE(KillTimer(nullptr, second));
  EXPECT_FALSE(KillTimer(nullptr, first));
}

TEST_F(Timer, ForgedTimerMessageDoesNotCallItsAddress) {
  g_procedureCalls.clear();
  // Looks like a thread timer's message, but no SetTimer call stands behind id 1, so dispatching
  // must not call the address in lParam.
  PostThreadMessageW(GetCurrentThreadId(), WM_TIMER, 1, reinterpret_cast<LPARAM>(&CountingProc));
  MSG msg = NextMessage();
  DispatchMessageW(&msg);
  EXPECT_TRUE(g_procedureCalls.empty());
}

TEST_F(Timer, DestroyedWindowLosesItsTimers) {
  HWND window = MakeWindow();
  SetTimer(window, 4, USER_TIMER_MINIMUM, nullptr);
  DestroyWindow(window);
  // Two periods pass, enough for a surviving timer to fall due.
  StayBusy(20);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  SetLastError(0);
  EXPECT_FALSE(KillTimer(window, 4));
  EXPECT_EQ(SetTimer(window, 4, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Timer, SettingAnExistingTimerAgainReplacesIt) {
  HWND window = MakeWindow();
  // If the second call did not replace this period, NextMessage would wait 500 seconds. The
  // failing second KillTimer shows that id 8 named a single timer.
  SetTimer(window, 8, 500000, nullptr);
  SetTimer(window, 8, USER_TIMER_MINIMUM, nullptr);
  MSG msg = NextMessage();
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.wParam, 8u);
  EXPECT_TRUE(KillTimer(window, 8));
  EXPECT_FALSE(KillTimer(window, 8));
}

}  // namespace
