// The count of calls that block on a server, and the test hook that waits
// for it.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "vocel/internet.h"
#include "wininet/wininet_private.h"

namespace {

struct BlockedCalls {
  std::mutex mutex;
  std::condition_variable changed;
  unsigned count = 0;
};

BlockedCalls& Calls() {
  static BlockedCalls* calls = new BlockedCalls;  // never destroyed: calls may still end while the process exits
  return *calls;
}

void Add(int delta) {
  BlockedCalls& calls = Calls();
  std::lock_guard<std::mutex> guard(calls.mutex);
  calls.count += delta;
  calls.changed.notify_all();
}

}  // namespace

namespace platform {
namespace wininet {

void BlockedCall::Begin() {
  if (m_counted) return;
  m_counted = true;
  Add(1);
}

BlockedCall::~BlockedCall() {
  if (m_counted) Add(-1);
}

}  // namespace wininet
}  // namespace platform

bool device::WaitForBlockedHttpCalls(unsigned count, unsigned timeoutMs) {
  BlockedCalls& calls = Calls();
  std::unique_lock<std::mutex> lock(calls.mutex);
  return calls.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return calls.count >= count; });
}
