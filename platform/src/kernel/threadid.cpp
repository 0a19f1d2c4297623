// Thread ids: small numbers, never reused within the process, so a stale id
// cannot reach a new thread's queue. Threads the layer starts get theirs from
// CreateThread; any other thread gets one on its first ask.

#include "kernel/ThreadObject.h"

namespace platform {

namespace {

thread_local DWORD t_id = 0;

}  // namespace

DWORD NewThreadId() {
  static std::atomic<DWORD> s_nextId{0x100};
  return s_nextId.fetch_add(4);
}

void AdoptThreadId(DWORD id) {
  t_id = id;
}

}  // namespace platform

DWORD GetCurrentThreadId() {
  if (platform::t_id == 0)
    platform::t_id = platform::NewThreadId();
  return platform::t_id;
}
