// SendMessageW within a thread and across threads.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

constexpr UINT kWhoAreYou = WM_USER + 1;  // answers the serving thread's id
constexpr UINT kRelay = WM_USER + 2;      // sends kAddOne to the window in wParam, answers that + 1
constexpr UINT kAddOne = WM_USER + 3;     // answers lParam + 1
constexpr UINT kInSend = WM_USER + 4;     // answers InSendMessage()

std::atomic<int> g_served{0};

LRESULT CALLBACK ServingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kWhoAreYou:
      ++g_served;
      return static_cast<LRESULT>(GetCurrentThreadId());
    case kRelay:
      return SendMessageW(reinterpret_cast<HWND>(wParam), kAddOne, 0, lParam) + 1;
    case kAddOne:
      return lParam + 1;
    case kInSend:
      return InSendMessage();
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

class SendMessageTest : public testing::Test {
 protected:
  void SetUp() override {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // the tests of one process share the main thread's queue
    }
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ServingProc;
    windowClass.lpszClassName = u"Serving";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    g_served = 0;
  }
  void TearDown() override {
    if (m_worker.joinable())
      Stop();
    EXPECT_TRUE(UnregisterClassW(u"Serving", nullptr));
  }

  HWND MakeWindow() { return CreateWindowExW(0, u"Serving", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr); }

  // A worker thread with a window. pumps: runs a message loop until WM_QUIT;
  // otherwise it only waits for Stop (it never serves).
  void StartWorker(bool pumps) {
    m_pumps = pumps;
    std::promise<HWND> made;
    m_worker = std::thread([this, pumps, &made] {
      HWND window = MakeWindow();
      m_workerId = GetCurrentThreadId();
      made.set_value(window);
      if (pumps) {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0))
          DispatchMessageW(&msg);
      } else {
        m_release.get_future().wait();
      }
      DestroyWindow(window);
    });
    m_workerWindow = made.get_future().get();
  }

  void Stop() {
    if (m_pumps)
      PostThreadMessageW(m_workerId, WM_QUIT, 0, 0);
    else
      m_release.set_value();
    m_worker.join();
  }

  std::thread m_worker;
  std::promise<void> m_release;
  bool m_pumps = false;
  DWORD m_workerId = 0;
  HWND m_workerWindow = nullptr;
};

TEST_F(SendMessageTest, SameThreadSendCallsTheProcedureDirectly) {
  HWND window = MakeWindow();
  EXPECT_EQ(SendMessageW(window, kWhoAreYou, 0, 0), static_cast<LRESULT>(GetCurrentThreadId()));
  EXPECT_FALSE(SendMessageW(window, kInSend, 0, 0));
  DestroyWindow(window);
}

TEST_F(SendMessageTest, CrossThreadSendRunsOnTheOwnerThread) {
  StartWorker(true);
  EXPECT_EQ(SendMessageW(m_workerWindow, kWhoAreYou, 0, 0), static_cast<LRESULT>(m_workerId));
  EXPECT_TRUE(SendMessageW(m_workerWindow, kInSend, 0, 0));
  Stop();
}

TEST_F(SendMessageTest, SenderServesMessagesSentBackWhileItWaits) {
  StartWorker(true);
  HWND mine = MakeWindow();
  // The worker's procedure sends back to this thread's window while this
  // thread is blocked in its own send.
  EXPECT_EQ(SendMessageW(m_workerWindow, kRelay, reinterpret_cast<WPARAM>(mine), 40), 42);
  Stop();
  DestroyWindow(mine);
}

TEST_F(SendMessageTest, TwoThreadsSendingToEachOtherAtOnceDoNotDeadlock) {
  HWND mine = MakeWindow();
  DWORD self = GetCurrentThreadId();
  StartWorker(true);
  constexpr int kRounds = 200;
  constexpr UINT kOtherDone = WM_USER + 20;
  std::thread other([&] {
    // Sends to this thread's window, whose procedure sends back to the other
    // thread's window, while this thread sends to the worker, whose procedure
    // sends to this thread's window.
    HWND theirs = MakeWindow();
    for (int round = 0; round < kRounds; ++round)
      EXPECT_EQ(SendMessageW(mine, kRelay, reinterpret_cast<WPARAM>(theirs), round), round + 2);
    DestroyWindow(theirs);
    PostThreadMessageW(self, kOtherDone, 0, 0);
  });
  for (int round = 0; round < kRounds; ++round)
    EXPECT_EQ(SendMessageW(m_workerWindow, kRelay, reinterpret_cast<WPARAM>(mine), round), round + 2);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) && msg.message != kOtherDone) {
  }
  other.join();
  Stop();
  DestroyWindow(mine);
}

TEST_F(SendMessageTest, SendTimesOutOnAThreadThatDoesNotServe) {
  StartWorker(false);
  DWORD_PTR result = 99;
  SetLastError(0);
  EXPECT_FALSE(SendMessageTimeoutW(m_workerWindow, kWhoAreYou, 0, 0, SMTO_NORMAL, 30, &result));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  Stop();
  EXPECT_EQ(g_served, 0) << "a timed-out send must not be served later";
}

TEST_F(SendMessageTest, SenderIsReleasedWhenTheReceiverThreadEnds) {
  std::promise<HWND> made;
  std::thread quitter([&] {
    HWND window = MakeWindow();
    made.set_value(window);
    // Returns once the send is queued, and ends without serving it.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE);
  });
  HWND window = made.get_future().get();
  EXPECT_EQ(SendMessageW(window, kWhoAreYou, 0, 0), 0);
  quitter.join();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(g_served, 0);
}

TEST_F(SendMessageTest, SentMessagesAreServedBeforePostedOnes) {
  HWND mine = MakeWindow();
  PostMessageW(mine, WM_USER + 9, 0, 0);
  std::thread sender([mine] { SendMessageW(mine, kWhoAreYou, 0, 0); });
  ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE), WAIT_OBJECT_0);
  MSG msg;
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  // The sent message was served inside GetMessageW, before it returned the
  // posted one.
  EXPECT_EQ(g_served, 1);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
  sender.join();
  DestroyWindow(mine);
}

TEST_F(SendMessageTest, SendToAnUnknownWindowFails) {
  SetLastError(0);
  HWND made = MakeWindow();
  DestroyWindow(made);
  EXPECT_EQ(SendMessageW(made, kWhoAreYou, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(PostMessageW(made, WM_USER, 0, 0));
  EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(0x1234), kWhoAreYou, 0, 0), 0);
}

}  // namespace
