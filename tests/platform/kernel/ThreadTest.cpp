/*
 * Runs the Win32 thread, critical section, interlocked, thread-local storage and tick count calls
 * with real threads. A test hands its data to a routine through the single void pointer and gets
 * the outcome back as an exit code or in a struct on its own stack. A test that lets its thread
 * run therefore waits for the routine to end before it reads the outcome or leaves the scope.
 * Where the order of events matters, the thread is created suspended or held at an event.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

namespace {

DWORD WINAPI ReturnParameter(void* parameter) {
  // The number travels in the pointer itself and nothing is dereferenced: 42 goes in as an address
  // and comes out as exit code 42. The cast to DWORD keeps the low 32 bits.
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
}

TEST(Thread, HandleIsSignalledWithExitCodeWhenRoutineReturns) {
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<void*>(42), 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  // The limit of ten seconds turns a thread that never ends into a failure instead of a hang. A
  // timeout stops the test here, because the exit code means nothing before the end.
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(thread));
}

struct IdCheck {
  // Stays 0 until the routine has run, so 0 doubles as the sign that it never did.
  DWORD seenInside = 0;
};

DWORD WINAPI RecordOwnId(void* parameter) {
  static_cast<IdCheck*>(parameter)->seenInside = GetCurrentThreadId();
  return 0;
}

TEST(Thread, SuspendedThreadRunsOnlyAfterResumeAndKnowsTheReportedId) {
  IdCheck check;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, RecordOwnId, &check, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  // The routine would end almost at once if it ran, so a handle still unsignalled after 20 ms
  // shows that the thread is held.
  EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // ResumeThread returns the suspend count from before the call. CREATE_SUSPENDED made it 1, so
  // this one call brings it to 0 and lets the routine start.
  EXPECT_EQ(ResumeThread(thread), 1u);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  // Read only after the wait, which orders the routine's write before this read.
  EXPECT_EQ(check.seenInside, id);
  CloseHandle(thread);
}

DWORD WINAPI ExitEarly(void*) {
  // ExitThread does not come back, so the routine has no return statement and 5 becomes the exit
  // code.
  ExitThread(5);
}

TEST(Thread, ExitThreadEndsWithItsCode) {
  HANDLE thread = CreateThread(nullptr, 0, ExitEarly, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 5u);
  CloseHandle(thread);
}

struct Stuck {
  // Set by the routine once it is running, so that the test terminates a thread inside its routine
  // and not one that has yet to start.
  HANDLE entered;
  HANDLE release;
  // Atomic because the test polls it while the routine may be writing it. The thread handle cannot
  // serve here, as it is already signalled by the termination.
  std::atomic<bool> ended{false};
};

DWORD WINAPI WaitForRelease(void* parameter) {
  auto* stuck = static_cast<Stuck*>(parameter);
  SetEvent(stuck->entered);
  WaitForSingleObject(stuck->release, INFINITE);
  // Must stay the last use of stuck: once the test sees true, it closes both events and the struct
  // goes out of scope.
  stuck->ended = true;
  return 1;
}

TEST(Thread, TerminatedThreadIsSignalledAtOnceAndKeepsTheGivenCode) {
  Stuck stuck;
  // Both events are manual-reset and start unsignalled. Once set they stay set, so it does not
  // matter whether the wait or the SetEvent comes first.
  stuck.entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  stuck.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, &stuck, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(stuck.entered, 10000), WAIT_OBJECT_0);  // the routine runs
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(TerminateThread(thread, 77));
  // With a timeout of 0 this is a poll: the handle has to be signalled by the time TerminateThread
  // returns, although the routine is still blocked on release.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  CloseHandle(thread);  // the host thread still runs and holds its own reference
  // The routine outlives its termination here, so it is let go and watched to its end. Otherwise
  // it would write to a stack frame that is gone.
  SetEvent(stuck.release);
  while (!stuck.ended)
    Sleep(1);
  CloseHandle(stuck.release);
  CloseHandle(stuck.entered);
}

TEST(Thread, TerminatedSuspendedThreadNeverRunsItsRoutine) {
  IdCheck check;
  HANDLE thread = CreateThread(nullptr, 0, RecordOwnId, &check, CREATE_SUSPENDED, nullptr);
  EXPECT_TRUE(TerminateThread(thread, 3));
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 3u);
  // Resuming is what would normally start the routine. The check below expects seenInside still to
  // be 0 after it.
  ResumeThread(thread);
  CloseHandle(thread);
  EXPECT_EQ(check.seenInside, 0u);
}

DWORD WINAPI ReadOwnPriority(void*) {
  // The exit code carries the priority out. The test casts its expected constant in the same way,
  // so the comparison would hold for a negative value too.
  return static_cast<DWORD>(GetThreadPriority(GetCurrentThread()));
}

TEST(Thread, PriorityIsKeptPerThreadAndValidated) {
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
  EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 8));
  // Suspended, so that the new priority is in place before the routine reads it.
  HANDLE thread = CreateThread(nullptr, 0, ReadOwnPriority, nullptr, CREATE_SUSPENDED, nullptr);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL));
  ResumeThread(thread);
  WaitForSingleObject(thread, 10000);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, static_cast<DWORD>(THREAD_PRIORITY_BELOW_NORMAL));
  CloseHandle(thread);
  // The test's own thread goes on to run other tests, and this test itself expects to start from
  // normal priority.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

struct Counter {
  CRITICAL_SECTION lock;
  // A plain long: the lock alone keeps increments of different threads from being lost.
  long value = 0;
};

DWORD WINAPI AddUnderNestedLock(void* parameter) {
  auto* counter = static_cast<Counter*>(parameter);
  for (int i = 0; i < 20000; ++i) {
    EnterCriticalSection(&counter->lock);
    EnterCriticalSection(&counter->lock);  // the owner enters again
    counter->value++;
    LeaveCriticalSection(&counter->lock);
    // Still inside the section, since the inner leave only took the depth from 2 to 1. If that
    // leave released the section, this increment would race with the other threads.
    counter->value++;
    LeaveCriticalSection(&counter->lock);
  }
  return 0;
}

TEST(CriticalSection, RecursiveEntryStillExcludesOtherThreads) {
  Counter counter;
  InitializeCriticalSection(&counter.lock);
  HANDLE threads[4];
  for (HANDLE& thread : threads)
    thread = CreateThread(nullptr, 0, AddUnderNestedLock, &counter, 0, nullptr);
  // TRUE waits for all four threads, so the count is final and the section unused when it is
  // deleted below.
  ASSERT_EQ(WaitForMultipleObjects(4, threads, TRUE, 60000), WAIT_OBJECT_0);
  // 4 threads, 20000 rounds and 2 increments a round make 160000. A lost update would leave less.
  EXPECT_EQ(counter.value, 4 * 20000 * 2);
  for (HANDLE thread : threads)
    CloseHandle(thread);
  DeleteCriticalSection(&counter.lock);
}

DWORD WINAPI TryEnterFromOtherThread(void* parameter) {
  auto* section = static_cast<CRITICAL_SECTION*>(parameter);
  LeaveCriticalSection(section);  // not the owner: must not release it
  if (TryEnterCriticalSection(section)) {
    LeaveCriticalSection(section);
    return 1;
  }
  return 0;
}

TEST(CriticalSection, TryEnterFailsWhileAnotherThreadOwnsIt) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  // The owner may try again and succeed, which brings the depth to 2 and is why two leaves follow
  // below.
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  HANDLE thread = CreateThread(nullptr, 0, TryEnterFromOtherThread, &section, 0, nullptr);
  WaitForSingleObject(thread, 10000);
  // 99 is neither of the routine's results, so a code that was never filled in cannot pass for 0.
  DWORD code = 99;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(thread);
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  EXPECT_EQ(section.RecursionCount, 0u);
  DeleteCriticalSection(&section);
}

TEST(Interlocked, OperationsReturnThePlatformsValues) {
  LONG volatile value = 5;
  // The value runs through 5, 6, 5, 15, 1, 1 and 9. Increment and decrement return the new value,
  // while the exchange calls return the one from before.
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&value, 10), 5);  // the old value
  EXPECT_EQ(InterlockedExchange(&value, 1), 15);
  EXPECT_EQ(InterlockedCompareExchange(&value, 9, 2), 1);  // no match, unchanged
  EXPECT_EQ(value, 1);
  EXPECT_EQ(InterlockedCompareExchange(&value, 9, 1), 1);
  EXPECT_EQ(value, 9);
}

struct TlsCheck {
  DWORD index;
  void* seenBeforeSet;
};

DWORD WINAPI ReadSlotInNewThread(void* parameter) {
  auto* check = static_cast<TlsCheck*>(parameter);
  check->seenBeforeSet = TlsGetValue(check->index);
  // Writes this thread's own slot. The test later checks that its own value under the same index
  // is untouched.
  TlsSetValue(check->index, check);
  return TlsGetValue(check->index) == check ? 0 : 1;
}

TEST(Tls, SlotsArePerThreadAndAReusedIndexStartsEmpty) {
  DWORD index = TlsAlloc();
  ASSERT_NE(index, TLS_OUT_OF_INDEXES);
  int mine = 0;
  EXPECT_TRUE(TlsSetValue(index, &mine));
  // seenBeforeSet starts out non-null, so a null afterwards must have been written by the new
  // thread.
  TlsCheck check{index, &mine};
  HANDLE thread = CreateThread(nullptr, 0, ReadSlotInNewThread, &check, 0, nullptr);
  WaitForSingleObject(thread, 10000);
  CloseHandle(thread);
  EXPECT_EQ(check.seenBeforeSet, nullptr);
  EXPECT_EQ(TlsGetValue(index), &mine);
  EXPECT_TRUE(TlsFree(index));
  EXPECT_EQ(TlsAlloc(), index);  // the lowest free index again
  EXPECT_EQ(TlsGetValue(index), nullptr);
  // A null from TlsGetValue can be an empty slot or an error. The last error tells them apart.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  TlsFree(index);
  EXPECT_FALSE(TlsSetValue(index, &mine));
}

TEST(TickCount, AdvancesAcrossSleep) {
  DWORD before = GetTickCount();
  Sleep(20);
  // Unsigned subtraction stays right when the 32-bit counter wraps: from 0xFFFFFFF0 to 0x10 gives
  // 32.
  EXPECT_GE(GetTickCount() - before, 20u);
}

}  // namespace
