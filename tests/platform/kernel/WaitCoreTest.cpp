// The private wait that the message queue builds on.
#include <gtest/gtest.h>
#include <windows.h>

#include "kernel/KernelObject.h"

namespace {

struct QueueStandIn {
  bool hasMessage = false;  // under WaitCore::Mutex()
};

DWORD WINAPI PostLater(void* parameter) {
  auto* queue = static_cast<QueueStandIn*>(parameter);
  {
    // The waiter tests its condition under this same mutex, so the change cannot slip in between
    // its test and its sleep and be missed.
    std::lock_guard<std::mutex> guard(platform::WaitCore::Mutex());
    queue->hasMessage = true;
  }
  platform::WaitCore::NotifyAll();
  return 0;
}

TEST(WaitCore, AlsoReadyWakesTheWaitWithIndexCount) {
  // Never signalled, so only the extra condition can end the wait before its timeout.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  QueueStandIn queue;
  HANDLE thread = CreateThread(nullptr, 0, PostLater, &queue, 0, nullptr);
  DWORD result;
  {
    std::unique_lock<std::mutex> lock(platform::WaitCore::Mutex());
    result = platform::WaitForObjectsLocked(lock, 1, &event, FALSE, 10000, [&] { return queue.hasMessage; });
  }
  // With one object, index 0 belongs to the event and the next index, 1, stands for the condition.
  EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
  // The routine uses queue, which must outlive it.
  WaitForSingleObject(thread, 10000);
  CloseHandle(thread);
  CloseHandle(event);
}

TEST(WaitCore, ObjectsComeBeforeAlsoReadyAndZeroObjectsAreAllowed) {
  // Auto-reset and signalled: the first wait below takes the signal although its condition is true
  // as well. The second finds the event empty and falls through to the condition.
  HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  std::unique_lock<std::mutex> lock(platform::WaitCore::Mutex());
  EXPECT_EQ(platform::WaitForObjectsLocked(lock, 1, &event, FALSE, 0, [] { return true; }), WAIT_OBJECT_0);
  EXPECT_EQ(platform::WaitForObjectsLocked(lock, 1, &event, FALSE, 0, [] { return true; }), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(platform::WaitForObjectsLocked(lock, 0, nullptr, FALSE, 0, [] { return true; }), WAIT_OBJECT_0);
  EXPECT_EQ(platform::WaitForObjectsLocked(lock, 0, nullptr, FALSE, 5, [] { return false; }), WAIT_TIMEOUT);
  // With no objects and an empty function, nothing could ever end the wait, so it fails instead of
  // timing out.
  EXPECT_EQ(platform::WaitForObjectsLocked(lock, 0, nullptr, FALSE, 0, {}), WAIT_FAILED);
  lock.unlock();
  CloseHandle(event);
}

}  // namespace
