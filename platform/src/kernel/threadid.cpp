// Thread ids: small numbers handed out on a thread's first ask, never reused
// within the process, so a stale id cannot reach a new thread's queue.

#include <windows.h>

#include <atomic>

DWORD GetCurrentThreadId() {
  static std::atomic<DWORD> s_nextId{0x100};
  thread_local DWORD t_id = s_nextId.fetch_add(4);
  return t_id;
}
