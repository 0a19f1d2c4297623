// Window timers and thread timers. A timer lives in the queue of the thread
// that owns its window (thread timers: of the calling thread); its WM_TIMER
// is made only when that queue has nothing else for the retriever.

#include "user/MessageQueue.h"
#include "user/user_private.h"

using platform::WaitCore;
using namespace platform::user;

namespace {

// The thread whose queue holds the timers of a window; 0 when the window is
// not a live window of this process.
DWORD TimerThreadOf(HWND window) {
  if (!window)
    return GetCurrentThreadId();
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  return found ? found->threadId : 0;
}

}  // namespace

// ---- SetTimer ----
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC timerProc) {
  DWORD threadId = TimerThreadOf(window);
  if (!threadId) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (threadId == GetCurrentThreadId() && !MessageQueue::Current()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::lock_guard<std::mutex> guard(WaitCore::Mutex());
  std::shared_ptr<MessageQueue> queue = MessageQueue::ForThreadLocked(threadId);
  if (!queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return queue->SetTimerLocked(window, id, elapseMs, timerProc);
}

// ---- KillTimer ----
BOOL KillTimer(HWND window, UINT_PTR id) {
  DWORD threadId = TimerThreadOf(window);
  if (!threadId) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(WaitCore::Mutex());
  std::shared_ptr<MessageQueue> queue = MessageQueue::ForThreadLocked(threadId);
  if (!queue || !queue->KillTimerLocked(window, id)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
