/*
 * Exercises events, semaphores and mutexes through the Win32 wait functions, on one thread and
 * between several. Most checks use a wait with timeout 0 as a probe: it tells at once whether an
 * object is signalled, but also consumes an auto-reset signal or a semaphore count, so the order
 * of the probes matters. Helper threads get a struct of borrowed handles, or a bare handle, and
 * the tests wait for them to end before those go out of scope. Waits that should succeed mostly
 * have a ten-second limit, so a lost signal fails instead of hanging.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

namespace {

// Closes a handle at the end of a scope.
class Handle {
 public:
  // Takes over the handle and accepts null, so a test can wrap a failed creation and then assert
  // on get().
  explicit Handle(HANDLE handle) : m_handle(handle) {}
  ~Handle() {
    if (m_handle)
      CloseHandle(m_handle);
  }
  // A copy would close the same handle twice, and the second close could hit a new object that had
  // been given the same value.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return m_handle; }

 private:
  HANDLE m_handle;
};

// With flags 0 the thread runs at once, perhaps before this returns, so what parameter points to
// must be filled in beforehand. The caller closes the handle.
HANDLE StartThread(LPTHREAD_START_ROUTINE routine, void* parameter, DWORD flags = 0) {
  return CreateThread(nullptr, 0, routine, parameter, flags, nullptr);
}

struct EventReset {
  const char* name;
  BOOL manualReset;
  DWORD secondWait;  // result of a second wait after one satisfied wait
};

class EventResetTest : public testing::TestWithParam<EventReset> {};

// The event starts signalled, so the first wait succeeds for both kinds. A manual-reset event
// stays signalled for the second wait; an auto-reset one was cleared by the first. After
// ResetEvent both must time out.
TEST_P(EventResetTest, SatisfiedWaitConsumesOnlyAutoResetSignal) {
  Handle event(CreateEventW(nullptr, GetParam().manualReset, TRUE, nullptr));
  ASSERT_NE(event.get(), nullptr);
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), GetParam().secondWait);
  ASSERT_TRUE(ResetEvent(event.get()));
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);
}

INSTANTIATE_TEST_SUITE_P(Event, EventResetTest,
                         testing::Values(EventReset{"Manual", TRUE, WAIT_OBJECT_0},
                                         EventReset{"Auto", FALSE, WAIT_TIMEOUT}),
                         [](const testing::TestParamInfo<EventReset>& info) { return info.param.name; });

TEST(Event, WaitTimesOutOnNonSignalledEvent) {
  Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  EXPECT_EQ(WaitForSingleObject(event.get(), 30), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);
}

// Shared by the test and its echo thread; the handles stay owned by the test.
struct Relay {
  HANDLE request;
  HANDLE reply;
  std::atomic<int> rounds{0};
};

DWORD WINAPI EchoRequests(void* parameter) {
  auto* relay = static_cast<Relay*>(parameter);
  for (int i = 0; i < 100; ++i) {
    // A request that fails to come in ten seconds ends the thread with code 1, which the test
    // would see as its exit code.
    if (WaitForSingleObject(relay->request, 10000) != WAIT_OBJECT_0)
      return 1;
    // Counted before the reply is signalled, because the test reads the count as soon as its wait
    // for the reply returns.
    relay->rounds++;
    SetEvent(relay->reply);
  }
  return 0;
}

// Setting an auto-reset event that is already signalled would merge two signals into one. Here
// each side waits for the other's answer before it signals again, so each of the 100 rounds must
// arrive on its own.
TEST(Event, AutoResetEventsPingPongBetweenThreadsWithoutLosingSignals) {
  Relay relay;
  Handle request(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  Handle reply(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  relay.request = request.get();
  relay.reply = reply.get();
  Handle thread(StartThread(EchoRequests, &relay));
  ASSERT_NE(thread.get(), nullptr);
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(SetEvent(request.get()));
    ASSERT_EQ(WaitForSingleObject(reply.get(), 10000), WAIT_OBJECT_0);
    ASSERT_EQ(relay.rounds.load(), i + 1);
  }
  ASSERT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
  // No path of the thread returns 99, so a code that was not filled in cannot pass for success.
  DWORD code = 99;
  EXPECT_TRUE(GetExitCodeThread(thread.get(), &code));
  EXPECT_EQ(code, 0u);
}

TEST(Event, NamedEventIsSharedWithinTheProcess) {
  // A creation that succeeds also sets the last error, to success for a new object or to
  // ERROR_ALREADY_EXISTS for a shared one. It has to be read before another call changes it.
  Handle first(CreateEventW(nullptr, TRUE, FALSE, u"PowerManager/ReloadActivityTimeouts"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  Handle second(CreateEventW(nullptr, FALSE, FALSE, u"PowerManager/ReloadActivityTimeouts"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  Handle opened(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"PowerManager/ReloadActivityTimeouts"));
  ASSERT_NE(opened.get(), nullptr);
  EXPECT_NE(first.get(), second.get());
  ASSERT_TRUE(SetEvent(second.get()));
  // The first creation's kind (manual reset) holds for every handle.
  EXPECT_EQ(WaitForSingleObject(first.get(), 0), WAIT_OBJECT_0);
  // Had the second creation's auto-reset kind won, the wait above would have used the signal up
  // and this one would time out.
  EXPECT_EQ(WaitForSingleObject(opened.get(), 0), WAIT_OBJECT_0);
}

TEST(Event, NameIsFreedWhenLastHandleCloses) {
  // Created signalled and closed at once. The later event of this name starts unsignalled, so its
  // timeout shows a new object and not this one's leftover state.
  CloseHandle(CreateEventW(nullptr, TRUE, TRUE, u"Transient"));
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Transient"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  Handle fresh(CreateEventW(nullptr, TRUE, FALSE, u"Transient"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(fresh.get(), 0), WAIT_TIMEOUT);
}

// Events and mutexes share one space of names, so a name held by a mutex cannot be used for an
// event.
TEST(Event, NameOfAnotherKindIsRefused) {
  Handle mutex(CreateMutexW(nullptr, FALSE, u"Taken"));
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"Taken"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

struct PulseWaiters {
  HANDLE event;
  HANDLE ready;  // semaphore released by each waiter before it waits
  std::atomic<int> released{0};
};

DWORD WINAPI WaitForPulse(void* parameter) {
  auto* waiters = static_cast<PulseWaiters*>(parameter);
  // Tells the test that this thread has started; the wait itself begins a moment later, so a
  // single pulse could still miss it.
  ReleaseSemaphore(waiters->ready, 1, nullptr);
  if (WaitForSingleObject(waiters->event, 10000) == WAIT_OBJECT_0)
    waiters->released++;
  return 0;
}

struct PulseCase {
  const char* name;
  BOOL manualReset;
  int expectedReleased;  // of three waiters, by one pulse
};

class PulseTest : public testing::TestWithParam<PulseCase> {};

TEST_P(PulseTest, PulseReleasesCurrentWaitersAndLeavesEventClear) {
  Handle event(CreateEventW(nullptr, GetParam().manualReset, FALSE, nullptr));
  Handle ready(CreateSemaphoreW(nullptr, 0, 3, nullptr));
  PulseWaiters waiters;
  waiters.event = event.get();
  waiters.ready = ready.get();
  // A plain array, as WaitForMultipleObjects needs one, so these handles are closed by hand at the
  // end.
  HANDLE threads[3];
  for (HANDLE& thread : threads)
    thread = StartThread(WaitForPulse, &waiters);
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(WaitForSingleObject(ready.get(), 10000), WAIT_OBJECT_0);
  // A waiter has released the semaphore but may not be blocked on the event
  // yet; pulse until the expected number got through.
  while (waiters.released.load() < GetParam().expectedReleased) {
    ASSERT_TRUE(PulseEvent(event.get()));
    Sleep(1);
  }
  // PulseEvent clears the event even when it found nobody waiting, so no signal may be left over.
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);
  // For the manual-reset case all three are already through and this loop does nothing. For the
  // auto-reset one, two sets in quick succession may merge, so it goes by the number released, not
  // the number of sets.
  while (waiters.released.load() < 3) {  // lets the rest go, one by one for an auto-reset event
    ASSERT_TRUE(SetEvent(event.get()));
    Sleep(1);
  }
  ASSERT_EQ(WaitForMultipleObjects(3, threads, TRUE, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(waiters.released.load(), 3);
  for (HANDLE thread : threads)
    CloseHandle(thread);
}

INSTANTIATE_TEST_SUITE_P(Event, PulseTest,
                         testing::Values(PulseCase{"Manual", TRUE, 3}, PulseCase{"Auto", FALSE, 1}),
                         [](const testing::TestParamInfo<PulseCase>& info) { return info.param.name; });

// SetEvent would keep the signal for the next wait; a pulse is gone if nobody waits at that
// moment.
TEST(Event, PulseWithoutWaitersIsLost) {
  Handle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  ASSERT_TRUE(PulseEvent(event.get()));
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);
}

// The first event is clear, so index 1 is reported, then index 2 once the second event's signal is
// used up. A wait that also consumed the third would time out on the second call.
TEST(Wait, WaitAnyReportsLowestSignalledIndexAndConsumesOnlyIt) {
  Handle first(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  Handle second(CreateEventW(nullptr, FALSE, TRUE, nullptr));
  Handle third(CreateEventW(nullptr, FALSE, TRUE, nullptr));
  HANDLE handles[] = {first.get(), second.get(), third.get()};
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_TIMEOUT);
}

TEST(Wait, WaitAllTakesNothingUntilEveryObjectIsSignalled) {
  Handle autoEvent(CreateEventW(nullptr, FALSE, TRUE, nullptr));
  Handle manualEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE handles[] = {autoEvent.get(), manualEvent.get()};
  EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 10), WAIT_TIMEOUT);
  // The auto-reset event kept its signal through the failed wait.
  ASSERT_TRUE(SetEvent(manualEvent.get()));
  EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_OBJECT_0);
  // Success consumes all the objects together: the auto-reset event is now clear, while the
  // manual-reset one stays signalled.
  EXPECT_EQ(WaitForSingleObject(autoEvent.get(), 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(manualEvent.get(), 0), WAIT_OBJECT_0);
}

struct LateSignal {
  HANDLE event;
  HANDLE go;
};

// Returning signals the thread's own handle, the third object the test waits for.
DWORD WINAPI SignalWhenTold(void* parameter) {
  auto* signal = static_cast<LateSignal*>(parameter);
  WaitForSingleObject(signal->go, INFINITE);
  SetEvent(signal->event);
  return 7;
}

// The wait also covers the thread's handle, so it returns after the thread has ended and the
// struct on this stack is no longer in use.
TEST(Wait, WaitAllWakesWhenTheLastObjectIsSignalledByAnotherThread) {
  Handle ready(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  Handle late(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  Handle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  LateSignal signal{late.get(), go.get()};
  Handle thread(StartThread(SignalWhenTold, &signal));
  SetEvent(go.get());
  HANDLE handles[] = {ready.get(), late.get(), thread.get()};
  EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, INFINITE), WAIT_OBJECT_0);
}

TEST(Wait, BadHandlesAndCountsFail) {
  Handle event(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  // The first handle is signalled, so a wait that stopped at the first match would succeed. The
  // unknown second handle must make the whole call fail.
  HANDLE handles[] = {event.get(), reinterpret_cast<HANDLE>(4000)};
  SetLastError(0);
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForMultipleObjects(0, handles, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The array holds two handles, so the count has to be refused before the handles are read.
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, handles, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), WAIT_FAILED);
}

// The count goes from 1 to 0 by the first wait, and releasing 2 brings it to the maximum, 2, with
// 0 reported as the previous count. One more would make 3 and is refused. A semaphore cannot start
// above its maximum either.
TEST(Semaphore, CountsWaitsAndRefusesToPassItsMaximum) {
  Handle semaphore(CreateSemaphoreW(nullptr, 1, 2, nullptr));
  EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_TIMEOUT);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(semaphore.get(), 2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(semaphore.get(), 1, &previous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
}

// Runs on a thread that does not own the mutex: it must neither get it nor be able to release it.
// The exit code tells which of the two checks failed.
DWORD WINAPI TryTakeMutex(void* parameter) {
  HANDLE mutex = parameter;
  if (WaitForSingleObject(mutex, 0) != WAIT_TIMEOUT)
    return 1;
  if (ReleaseMutex(mutex) || GetLastError() != ERROR_NOT_OWNER)
    return 2;
  return 0;
}

// Creation already gives this thread the mutex, so the wait makes it owned twice and two releases
// are needed; a third fails. The other thread must finish before the first release, or it might
// find the mutex free.
TEST(Mutex, OwnerReentersAndOthersWaitUntilFullyReleased) {
  Handle mutex(CreateMutexW(nullptr, TRUE, nullptr));
  EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0);  // counts twice now
  Handle blocked(StartThread(TryTakeMutex, mutex.get()));
  ASSERT_EQ(WaitForSingleObject(blocked.get(), 10000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeThread(blocked.get(), &code);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(ReleaseMutex(mutex.get()));
  EXPECT_TRUE(ReleaseMutex(mutex.get()));
  EXPECT_FALSE(ReleaseMutex(mutex.get()));
}

}  // namespace
