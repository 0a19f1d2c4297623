// Thread message queues: posting between threads, order, filters, quit,
// queue life.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

// Makes the calling thread's queue, as the audio workers do before they
// report that they have started, and empties it: the tests of one process
// share the main thread's queue.
void MakeQueue() {
  // Peeking is what creates the queue, even when it finds nothing. Removing with no filter also
  // uses up a pending quit, which would otherwise reach the next test.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// Returns the ids in the order they are retrieved. It doesn't block, since PeekMessageW returns
// FALSE once the queue is empty.
std::vector<UINT> DrainMessages() {
  std::vector<UINT> messages;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    messages.push_back(msg.message);
  return messages;
}

// The four promises run the two threads in lockstep: the worker reports its id, waits until the
// first post has failed, makes its queue, then stays alive until the second post has succeeded.
TEST(MessageQueue, PostingToThreadWithoutQueueFailsUntilItPeeks) {
  std::promise<DWORD> started;
  std::promise<void> tryPost;
  std::promise<void> queueMade;
  std::promise<void> finish;
  std::thread worker([&] {
    started.set_value(GetCurrentThreadId());
    tryPost.get_future().wait();
    MakeQueue();
    queueMade.set_value();
    finish.get_future().wait();
  });
  DWORD workerId = started.get_future().get();

  // Cleared first, so the code checked below must come from the failed post and not from an
  // earlier call.
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageW(workerId, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  tryPost.set_value();
  queueMade.get_future().wait();
  EXPECT_TRUE(PostThreadMessageW(workerId, WM_USER, 0, 0));
  finish.set_value();
  worker.join();

  // The queue died with its thread.
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageW(workerId, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST(MessageQueue, MessagesPostedByWorkersArriveInOrder) {
  // Must come before the worker starts: a post to a thread that has no queue yet fails, and the
  // first numbers would be missing.
  MakeQueue();
  DWORD mainId = GetCurrentThreadId();
  constexpr int kCount = 500;
  std::thread worker([&] {
    for (int index = 0; index < kCount; ++index)
      PostThreadMessageW(mainId, WM_USER + 1, static_cast<WPARAM>(index), -index);
    // Posted last, so it arrives after all the numbered messages. GetMessageW returns zero for it,
    // which ends the loop with the quit message still in msg.
    PostThreadMessageW(mainId, WM_QUIT, 7, 0);
  });
  MSG msg;
  int expected = 0;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(expected));
    // The negative values check that lParam keeps its sign when int is widened to LPARAM.
    EXPECT_EQ(msg.lParam, -expected);
    ++expected;
  }
  EXPECT_EQ(expected, kCount);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  worker.join();
}

// One filter and the id it should find. Both bounds are inclusive, and 0 for both means no filter.
struct RangeCase {
  const char* name;
  UINT first;
  UINT last;
  UINT expected;  // 0: nothing matches
};

class MessageRange : public testing::TestWithParam<RangeCase> {};

TEST_P(MessageRange, PeekTakesFirstMatchAndKeepsTheRestInOrder) {
  const RangeCase& row = GetParam();
  DWORD self = GetCurrentThreadId();
  MakeQueue();
  // Out of numeric order and with 1027 twice, so that the earliest posted match differs from the
  // smallest id. The range 1026 to 1030 must give 1030, which was posted before 1027 and 1026.
  const std::vector<UINT> posted = {1024, 1030, 1027, 1026, 1027};
  for (UINT message : posted)
    ASSERT_TRUE(PostThreadMessageW(self, message, 0, 0));

  MSG msg;
  BOOL found = PeekMessageW(&msg, nullptr, row.first, row.last, PM_REMOVE);
  EXPECT_EQ(found != FALSE, row.expected != 0);
  std::vector<UINT> rest = posted;
  if (found) {
    EXPECT_EQ(msg.message, row.expected);
    // Erases only the first occurrence, as the peek should. After taking 1027 the rest is 1024,
    // 1030, 1026, 1027.
    rest.erase(std::find(rest.begin(), rest.end(), row.expected));
  }
  EXPECT_EQ(DrainMessages(), rest);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, MessageRange,
    testing::Values(RangeCase{"Everything", 0, 0, 1024}, RangeCase{"SingleMessage", 1027, 1027, 1027},
                    RangeCase{"RangeTakesEarliestPosted", 1026, 1030, 1030},
                    RangeCase{"LowerBoundIncluded", 1026, 1026, 1026}, RangeCase{"NoMatch", 1031, 1040, 0},
                    RangeCase{"UpperBoundIncluded", 1020, 1024, 1024}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(MessageQueue, PeekWithoutRemoveLeavesTheMessage) {
  MakeQueue();
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER + 3, 11, 22));
  MSG msg;
  // The second round finds the message only if the first one left it queued.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
  }
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 11u);
  EXPECT_EQ(msg.lParam, 22);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A queued close is found ahead of time and the commands before it are
// discarded, as the player's worker does.
TEST(MessageQueue, CommandsBeforeAQueuedCloseCanBeDiscarded) {
  MakeQueue();
  DWORD self = GetCurrentThreadId();
  for (UINT message : {1025u, 1028u, 1027u, 1029u})
    PostThreadMessageW(self, message, 0, 0);
  MSG msg;
  // Looks past 1025 and 1028 without removing anything. The loop below relies on 1027 being there;
  // without it, the loop would empty the whole queue.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 1027, 1027, PM_NOREMOVE));
  // Removes 1025 and 1028, then 1027 itself, and stops with 1029 still queued.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != 1027) {
  }
  EXPECT_EQ(msg.message, 1027u);
  EXPECT_EQ(DrainMessages(), std::vector<UINT>{1029u});
}

TEST(MessageQueue, QuitComesAfterPostedMessages) {
  MakeQueue();
  // Sets a quit state on the thread instead of queueing a message, so the WM_USER posted
  // afterwards is still delivered first. The exit code comes back in wParam.
  PostQuitMessage(3);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  // Retrieving WM_QUIT clears the quit state, so it is not delivered a second time.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, MsgWaitReturnsForPostedMessageAndTimesOutWhenEmpty) {
  MakeQueue();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  // The capture is evaluated on the test's thread. Calling GetCurrentThreadId inside the body
  // would give the poster's own id.
  std::thread poster([self = GetCurrentThreadId()] { PostThreadMessageW(self, WM_USER, 0, 0); });
  // With no handles, input is reported as WAIT_OBJECT_0 plus a count of zero. The post counts
  // whether it lands before or during the wait, since nothing has read the queue in between.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_POSTMESSAGE), WAIT_OBJECT_0);
  poster.join();
  // A wake mask without posted messages does not see it.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_KEY), static_cast<DWORD>(WAIT_TIMEOUT));
}

// The character must come right after its key, ahead of the WM_USER that was queued before
// translation took place. It is a lower-case 'a' because no Shift key is down, and F1 yields no
// character.
TEST(MessageQueue, TranslateMessagePutsTheCharacterNext) {
  MakeQueue();
  DWORD self = GetCurrentThreadId();
  PostThreadMessageW(self, WM_KEYDOWN, 'A', 1);
  PostThreadMessageW(self, WM_USER, 0, 0);
  PostThreadMessageW(self, WM_KEYDOWN, VK_F1, 1);
  MSG msg;
  std::vector<std::pair<UINT, WPARAM>> seen;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    seen.push_back({msg.message, msg.wParam});
    TranslateMessage(&msg);
  }
  std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_USER, 0}, {WM_KEYDOWN, VK_F1}};
  EXPECT_EQ(seen, expected);
}

}  // namespace

namespace {

TEST(MessageQueue, MsgWaitTellsAnObjectFromInput) {
  MakeQueue();
  // Manual reset, so the event stays signalled once set and a wait doesn't consume it.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
  // Input is reported as the index just past the handles: one handle, so WAIT_OBJECT_0 + 1.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  SetEvent(event);
  // WM_USER is still unread here, yet the signalled handle is the one reported.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  CloseHandle(event);
  SetLastError(0);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
  MakeQueue();
}

TEST(MessageQueue, MsgWaitWakesWhenATimerFallsDue) {
  MakeQueue();
  // Without a window the id passed in is ignored and a new one is returned, which KillTimer needs.
  // The WM_TIMER then arrives as a thread message.
  UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_TIMER), WAIT_OBJECT_0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  KillTimer(nullptr, timer);
}

}  // namespace

// Tokens passed round a ring of threads, each hop a post to the next thread
// while others post to it too: a wake-up lost anywhere stops a token for good.
namespace {

constexpr UINT kToken = WM_USER + 40;  // wParam: hops left; lParam: unused
constexpr UINT kRingEnd = WM_USER + 41;
constexpr int kRingThreads = 6;
constexpr int kTokens = 4;
constexpr int kHopsPerToken = 1500;

// Shared by all members. Each one fills only its own slot in the arrays, and the test posts no
// token until every slot is filled.
struct Ring {
  DWORD threads[kRingThreads] = {};
  HWND windows[kRingThreads] = {};
  HANDLE allHome = nullptr;  // set when every token has made all its hops
  std::atomic<int> tokensHome{0};
  HANDLE idle = nullptr;     // never set: some members wait on it besides their queue
};

// Points at a local of the test, so it is set before the first member starts and cleared only
// after all have been joined.
Ring* g_ring = nullptr;

// Odd hops go to the next thread's window, even ones to the thread itself.
void PassOn(int member, WPARAM hopsLeft) {
  // The token is home. The atomic increment gives each finisher a different count, so exactly one
  // of them sees kTokens and sets the event.
  if (hopsLeft == 0) {
    if (++g_ring->tokensHome == kTokens)
      SetEvent(g_ring->allHome);
    return;
  }
  const int next = (member + 1) % kRingThreads;
  // The count drops by one each hop, so the two kinds of post alternate: 1500 goes to the next
  // thread as 1499, which then goes to a window as 1498.
  if (hopsLeft % 2)
    PostMessageW(g_ring->windows[next], kToken, hopsLeft - 1, 0);
  else
    PostThreadMessageW(g_ring->threads[next], kToken, hopsLeft - 1, 0);
}

// Runs on the member that owns the window, called from its DispatchMessageW. The member number is
// read from the window's user data, stored there right after creation.
LRESULT CALLBACK RingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kToken) {
    PassOn(static_cast<int>(GetWindowLongPtrW(window, GWLP_USERDATA)), wParam);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Even members wait in GetMessageW, odd ones in MsgWaitForMultipleObjects
// with an object beside the queue.
void RunRingMember(int member, std::promise<void>* ready) {
  // Must be created on the member's own thread, because messages posted to a window go to the
  // queue of the thread that created it.
  HWND window = CreateWindowExW(0, u"RingMember", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(window, GWLP_USERDATA, member);
  g_ring->windows[member] = window;
  g_ring->threads[member] = GetCurrentThreadId();
  // The slots above must be filled before this. The promise belongs to one pass of the test's loop
  // and is not touched again here.
  ready->set_value();
  MSG msg;
  for (;;) {
    // The idle event is never set, so any result other than input means the wait failed.
    if (member % 2 && MsgWaitForMultipleObjects(1, &g_ring->idle, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0 + 1)
      break;
    // A wake-up with no message to take is not an end; the member goes back to waiting.
    if (member % 2 && !PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      continue;
    // Zero means WM_QUIT and a negative result means an error; both end the member.
    if (!(member % 2) && GetMessageW(&msg, nullptr, 0, 0) <= 0)
      break;
    if (msg.message == kRingEnd)
      break;
    // A thread message has no window, so DispatchMessageW would not bring it to RingProc. Tokens
    // posted to the window take that route instead.
    if (msg.message == kToken && !msg.hwnd)
      PassOn(member, msg.wParam);
    else
      DispatchMessageW(&msg);
  }
  // Only the creating thread can destroy a window, so each member does this itself.
  DestroyWindow(window);
}

TEST(MessageQueue, TokensRoundARingOfThreadsLoseNoWakeUp) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = RingProc;
  windowClass.lpszClassName = u"RingMember";
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  Ring ring;
  ring.allHome = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ring.idle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_ring = &ring;
  std::vector<std::thread> members;
  for (int i = 0; i < kRingThreads; ++i) {
    std::promise<void> ready;
    members.emplace_back(RunRingMember, i, &ready);
    // Waiting inside the loop keeps the promise alive until the member has used it, and ensures
    // that all ids and windows are known before the first token moves.
    ready.get_future().wait();
  }
  // Tokens 0 to 3 start at members 0 to 3. As 1500 is a multiple of 6, each one ends at the member
  // where it began.
  for (int token = 0; token < kTokens; ++token)
    PostThreadMessageW(ring.threads[token % kRingThreads], kToken, kHopsPerToken, 0);

  // The time limit turns a lost wake-up into a failure that tells how many tokens got home,
  // instead of a hang. The members are then still told to end, so the joins below can finish.
  EXPECT_EQ(WaitForSingleObject(ring.allHome, 120000), WAIT_OBJECT_0) << ring.tokensHome << " tokens home";
  for (int i = 0; i < kRingThreads; ++i)
    PostThreadMessageW(ring.threads[i], kRingEnd, 0, 0);
  for (std::thread& member : members)
    member.join();
  g_ring = nullptr;
  CloseHandle(ring.allHome);
  CloseHandle(ring.idle);
  // A class can't be unregistered while one of its windows exists, so this follows the joins.
  EXPECT_TRUE(UnregisterClassW(u"RingMember", nullptr));
}

// A thread's last waits can come from destructors of its thread-local
// objects, after the wait core's own per-thread state is gone.
struct WaitsAtThreadEnd {
  HANDLE event = nullptr;
  std::promise<void>* waiting = nullptr;
  std::promise<DWORD>* result = nullptr;
  ~WaitsAtThreadEnd() {
    // An object that was never given an event has nobody waiting for its result.
    if (!event)
      return;
    // Reported before the wait, because the test sets the event only after hearing this. The limit
    // on the wait makes a missed wake-up show as a timeout in the result.
    waiting->set_value();
    result->set_value(WaitForSingleObject(event, 60000));
  }
};

thread_local WaitsAtThreadEnd t_waitsAtEnd;

TEST(MessageQueue, AWaitInAThreadLocalDestructorIsStillWoken) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::promise<void> waiting;
  std::promise<DWORD> result;
  std::thread worker([&] {
    t_waitsAtEnd.event = event;  // made before the thread's first wait, so it ends after
    t_waitsAtEnd.waiting = &waiting;
    t_waitsAtEnd.result = &result;
    // The event is not set yet, so this returns at once. It is here to make the thread wait once
    // before its thread-local objects are destroyed.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  });
  waiting.get_future().wait();
  // May run just before the destructor begins its wait. That loses nothing, since an auto-reset
  // event stays signalled until a wait takes it.
  SetEvent(event);
  EXPECT_EQ(result.get_future().get(), WAIT_OBJECT_0);
  // The worker must be gone before the handle is closed and the promises it points to are
  // destroyed.
  worker.join();
  CloseHandle(event);
}

}  // namespace
