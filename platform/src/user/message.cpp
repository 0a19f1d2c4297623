// Posting, sending, retrieving and dispatching messages.

#include "ipc/RemoteWindows.h"
#include "process/InputIdle.h"
#include "user/Input.h"
#include "user/MessageQueue.h"
#include "user/user_private.h"

#include <vector>

using platform::WaitCore;
using platform::user::MessageQueue;
using platform::user::SentMessage;

namespace platform::user {

namespace {

// Stamps the message with the time and cursor position of the moment it is posted, not of the
// moment it is retrieved.
MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return MSG{window, message, wParam, lParam, TickNow(), CursorPoint()};
}

// Puts a message into another thread's queue, or its own. The queue is looked up and filled under
// one hold of the mutex, and the thread is woken after the mutex is released, by which time the
// message is there to be found.
bool PostToThread(DWORD threadId, const MSG& msg) {
  {
    std::lock_guard<std::mutex> guard(WaitCore::Mutex());
    std::shared_ptr<MessageQueue> queue = MessageQueue::ForThreadLocked(threadId);
    if (!queue) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return false;
    }
    if (!queue->PostLocked(msg))
      return false;
  }
  WaitCore::NotifyThread(threadId);
  return true;
}

// Answers 0 when the window is not known in this process. The lock is let go on return, so the
// thread may have ended by the time the caller uses the id; callers therefore still check that a
// queue was found.
DWORD ThreadOfWindow(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  return found ? found->threadId : 0;
}

std::vector<HWND> LocalTopLevelWindows() {
  std::lock_guard<std::mutex> guard(State().lock);
  // Answers a copy, so that callers can send to each window without holding the lock. Window
  // procedures called on the way may then create or destroy windows without upsetting the loop.
  return State().topLevel;
}

// A filter window must be a live window of this process; -1 (thread
// messages only) and null (everything) are filters too.
bool FilterIsValid(HWND filter) {
  if (!filter || filter == reinterpret_cast<HWND>(-1))
    return true;
  return Find(filter) != nullptr;
}

// The core of PeekMessageW and GetMessageW; serves sent messages first. A
// stylus press that is taken activates its window first, which may drop it.
bool PeekLocked(MessageQueue* queue, std::unique_lock<std::mutex>& lock, MSG* msg, HWND filter, UINT first,
                UINT last, bool remove) {
  for (;;) {
    queue->ServeSent(lock);
    bool fromInput = false;
    if (!queue->FindMessageLocked(msg, filter, first, last, remove, &fromInput))
      return false;
    // A message that is only looked at stays in the queue; it neither becomes the last message nor
    // activates a window.
    if (!remove)
      return true;
    queue->SetLastMessage(*msg);
    if (!fromInput)
      return true;
    // The mutex cannot be locked twice by one thread, and posting and sending take it, so it is
    // released while the activation runs.
    lock.unlock();
    const bool keep = ActivateForPress(*msg);
    lock.lock();
    // When the press is dropped it is already out of the queue, so the loop starts over and looks
    // for the next message that passes the filter.
    if (keep)
      return true;
  }
}

// Sends to a window of another thread of this process and waits for the
// answer, serving what is sent to this thread meanwhile.
bool SendToThread(DWORD threadId, HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
                  LRESULT* result, const std::function<void(LRESULT)>& answer = nullptr) {
  MessageQueue* self = MessageQueue::Current();
  auto sent = std::make_shared<SentMessage>();
  // The sender needs a queue of its own because it waits in it, serving incoming sends until the
  // answer is there.
  if (!self || !sent) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  sent->window = window;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->senderThreadId = GetCurrentThreadId();
  sent->answer = answer;
  std::unique_lock<std::mutex> lock(WaitCore::Mutex());
  std::shared_ptr<MessageQueue> target = MessageQueue::ForThreadLocked(threadId);
  if (!target) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  // Both sides hold the SentMessage through a shared_ptr, so it stays valid for whichever of them
  // lets go last.
  target->AddSentLocked(sent);
  // Serving while waiting is what keeps two threads that send to each other from blocking for
  // good. The wait ends when done is set, which ReplyMessage can do before the window procedure
  // has returned.
  if (!self->WaitServing(lock, [&] { return sent->done; }, timeoutMs)) {
    // After a timeout the message is withdrawn from the target's list, and the caller's result is
    // left unwritten.
    target->RemoveSentLocked(sent.get());
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  *result = sent->result;
  return true;
}

// A send to a window of this process: called at once on the window's own
// thread, else sent to it.
bool SendLocal(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs, LRESULT* result,
               const std::function<void(LRESULT)>& answer = nullptr) {
  DWORD threadId = ThreadOfWindow(window);
  // Fails with an invalid window error when the window does not exist here, before any queue is
  // touched.
  if (!threadId) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  // On the window's own thread the procedure is a plain call: the queue is not involved, the
  // timeout has no effect, and InSendMessage does not see it as a send.
  if (threadId == GetCurrentThreadId()) {
    *result = CallProcedure(window, message, wParam, lParam);
    return true;
  }
  return SendToThread(threadId, window, message, wParam, lParam, timeoutMs, result, answer);
}

bool SendLocalOrRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs, LRESULT* result) {
  *result = 0;
  // A window of another process is never waited for without limit: INFINITE is replaced by the
  // remote send timeout. Local sends keep INFINITE as it is.
  if (IsRemoteHandle(window))
    return ipc::SendRemote(window, message, wParam, lParam, timeoutMs == INFINITE ? ipc::kRemoteSendTimeoutMs : timeoutMs,
                           result);
  return SendLocal(window, message, wParam, lParam, timeoutMs, result);
}

}  // namespace

// Carries out a send that came from another process. The answer function is handed on only when
// the window belongs to another thread, where ReplyMessage can answer early; on the window's own
// thread the value comes back through result alone.
bool SendForAnotherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                           const std::function<void(LRESULT)>& answer, LRESULT* result) {
  *result = 0;
  return SendLocal(window, message, wParam, lParam, INFINITE, result, answer);
}

}  // namespace platform::user

using namespace platform::user;

// ---- PostMessageW ----
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null window means a message to the calling thread itself, which arrives with no window and
  // which DispatchMessageW then ignores.
  if (!window)
    return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
  // Each local top-level window gets its own copy, then the other processes are told. The answer
  // is TRUE even if some of the posts failed.
  if (window == HWND_BROADCAST) {
    for (HWND each : LocalTopLevelWindows())
      PostMessageW(each, message, wParam, lParam);
    platform::ipc::BroadcastRemote(message, wParam, lParam);
    return TRUE;
  }
  if (IsRemoteHandle(window))
    return platform::ipc::PostRemote(window, message, wParam, lParam);
  DWORD threadId = ThreadOfWindow(window);
  if (!threadId) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return PostToThread(threadId, MakeMessage(window, message, wParam, lParam));
}

// ---- PostThreadMessageW ----
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  // A thread that posts to itself gets its queue through Current() first. If that fails, the cause
  // is reported as lack of memory and not as a bad thread id.
  if (threadId == GetCurrentThreadId() && !MessageQueue::Current()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return PostToThread(threadId, MakeMessage(nullptr, message, wParam, lParam));
}

// ---- PostQuitMessage ----
VOID PostQuitMessage(int exitCode) {
  MessageQueue* queue = MessageQueue::Current();
  if (!queue)
    return;
  std::lock_guard<std::mutex> guard(WaitCore::Mutex());
  // Hands the exit code to the queue. GetMessageW answers FALSE once it retrieves the WM_QUIT.
  queue->PostQuitLocked(exitCode);
}

// ---- SendMessageW ----
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A broadcast send stays within this process and goes window by window, each one answering
  // before the next is called. There is no single answer to give, so the result is 0.
  if (window == HWND_BROADCAST) {
    for (HWND each : LocalTopLevelWindows())
      SendMessageW(each, message, wParam, lParam);
    return 0;
  }
  LRESULT result = 0;
  // The success flag is dropped here: a failed send to a local window answers 0, just like a
  // procedure that returned 0, and only the last error tells them apart.
  SendLocalOrRemote(window, message, wParam, lParam, INFINITE, &result);
  return result;
}

// ---- SendMessageTimeoutW ----
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                            PDWORD_PTR result) {
  // The timeout applies to each window separately, so with 5 windows on other threads and 100 ms
  // the whole call can take 500 ms.
  if (window == HWND_BROADCAST) {
    for (HWND each : LocalTopLevelWindows())
      SendMessageTimeoutW(each, message, wParam, lParam, 0, timeoutMs, nullptr);
    return 1;
  }
  LRESULT answer = 0;
  BOOL ok = SendLocalOrRemote(window, message, wParam, lParam, timeoutMs, &answer);
  // Written after a failure as well; for a local window that timed out the value is the 0 that
  // answer started with.
  if (result)
    *result = static_cast<DWORD_PTR>(answer);
  return ok;
}

// ---- SendNotifyMessageW ----
BOOL SendNotifyMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Broadcasts and windows of other processes are posted instead, as neither needs the sender to
  // wait.
  if (window == HWND_BROADCAST || IsRemoteHandle(window))
    return PostMessageW(window, message, wParam, lParam);
  DWORD threadId = ThreadOfWindow(window);
  if (!threadId) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // On the window's own thread there is nothing to queue, so the message is handled before this
  // returns. For another thread the call returns at once.
  if (threadId == GetCurrentThreadId()) {
    CallProcedure(window, message, wParam, lParam);
    return TRUE;
  }
  auto sent = std::make_shared<SentMessage>();
  sent->window = window;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  // Marks the message as one nobody waits for; InSendMessageEx reports it to the receiver as
  // ISMEX_NOTIFY.
  sent->wantsReply = false;
  std::lock_guard<std::mutex> guard(WaitCore::Mutex());
  std::shared_ptr<MessageQueue> target = MessageQueue::ForThreadLocked(threadId);
  if (!target) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  target->AddSentLocked(sent);
  return TRUE;
}

// ---- ReplyMessage ----
BOOL ReplyMessage(LRESULT result) {
  // Tested before Current() is called: a thread that has no queue cannot be serving a sent
  // message.
  if (!MessageQueue::CurrentExists())
    return FALSE;
  MessageQueue* queue = MessageQueue::Current();
  std::lock_guard<std::mutex> guard(WaitCore::Mutex());
  SentMessage* sent = queue->Serving();
  // Fails outside a sent message and also on a second reply, so the first answer given is the one
  // that stands.
  if (!sent || sent->done)
    return FALSE;
  sent->result = result;
  // result is stored before done is set, and both under the mutex, so a sender that sees done
  // reads the right value. The window procedure goes on running after this while the sender is
  // already free.
  sent->done = true;
  sent->Answer(result);
  sent->NotifyDone();
  return TRUE;
}

// ---- InSendMessage ----
BOOL InSendMessage() {
  // True only while the thread is serving a message sent by another thread or process; a direct
  // call on the same thread does not count.
  return MessageQueue::CurrentExists() && MessageQueue::Current()->Serving() != nullptr;
}

// ---- InSendMessageEx ----
DWORD InSendMessageEx(LPVOID) {
  if (!InSendMessage())
    return ISMEX_NOSEND;
  // InSendMessage has just shown that a message is being served, so Serving() is not null here.
  return MessageQueue::Current()->Serving()->wantsReply ? ISMEX_SEND : ISMEX_NOTIFY;
}

// ---- PeekMessageW ----
BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  MessageQueue* queue = MessageQueue::Current();
  if (!queue || !msg) {
    // Two failures share this branch: without a queue the error is lack of memory, and with one it
    // must be the null msg.
    SetLastError(queue ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (!FilterIsValid(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::unique_lock<std::mutex> lock(WaitCore::Mutex());
  // Does not wait: it answers FALSE when nothing passes the filter. Without PM_REMOVE the message
  // stays queued and can be retrieved again.
  return PeekLocked(queue, lock, msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
}

// ---- GetMessageW ----
BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  MessageQueue* queue = MessageQueue::Current();
  if (!queue || !msg) {
    SetLastError(queue ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    // Errors answer -1, which a loop that only tests for non-zero would take for a message.
    return -1;
  }
  if (!FilterIsValid(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  std::unique_lock<std::mutex> lock(WaitCore::Mutex());
  // The queue is searched again after each wake, as the wake may have been for a message the
  // filter does not let through. The wait ends at the latest when the next timer falls due, so
  // that the new search can find its WM_TIMER.
  while (!PeekLocked(queue, lock, msg, window, filterMin, filterMax, true)) {
    platform::ReportInputIdle();
    WaitCore::WaitUntil(lock, queue->MsUntilNextTimerLocked(), platform::MonotonicMs());
  }
  // FALSE only for WM_QUIT, which is what ends the usual message loop.
  return msg->message != WM_QUIT;
}

// ---- WaitMessage ----
BOOL WaitMessage() {
  MessageQueue* queue = MessageQueue::Current();
  if (!queue)
    return FALSE;
  std::unique_lock<std::mutex> lock(WaitCore::Mutex());
  // Returns as soon as the queue has anything of any kind, but takes nothing out. As in
  // GetMessageW, the wait is cut at the next timer.
  while (!queue->HasWakeLocked(QS_ALLINPUT)) {
    platform::ReportInputIdle();
    WaitCore::WaitUntil(lock, queue->MsUntilNextTimerLocked(), platform::MonotonicMs());
  }
  return TRUE;
}

// ---- GetQueueStatus ----
DWORD GetQueueStatus(UINT flags) {
  MessageQueue* queue = MessageQueue::Current();
  if (!queue)
    return 0;
  std::lock_guard<std::mutex> guard(WaitCore::Mutex());
  DWORD present = 0;
  // Tries one QS_ bit at a time, because HasWakeLocked only says whether something in a mask is
  // present, not which kind.
  for (DWORD bit = 1; bit <= QS_ALLPOSTMESSAGE; bit <<= 1) {
    if ((flags & bit) && queue->HasWakeLocked(bit))
      present |= bit;
  }
  // The same bits go into both halves: if only 0x0008 is present the answer is 0x00080008.
  return present << 16 | present;
}

// ---- GetMessagePos ----
DWORD GetMessagePos() {
  if (!MessageQueue::CurrentExists())
    return 0;
  POINT point = MessageQueue::Current()->LastPoint();
  // x goes into the low word and y into the high word: (10, 20) becomes 0x0014000A. Callers must
  // read both words as signed.
  return static_cast<DWORD>(MAKELONG(point.x, point.y));
}

// ---- GetMessageTime ----
LONG GetMessageTime() {
  if (!MessageQueue::CurrentExists())
    return 0;
  return static_cast<LONG>(MessageQueue::Current()->LastTime());
}

// ---- DispatchMessageW ----
LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg)
    return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a live timer's own procedure is called: a WM_TIMER posted by
    // anyone else must not make this thread jump to an address it names.
    TIMERPROC procedure = reinterpret_cast<TIMERPROC>(msg->lParam);
    MessageQueue* queue = MessageQueue::Current();
    bool live;
    {
      std::lock_guard<std::mutex> guard(WaitCore::Mutex());
      // The window, the timer id and the procedure must all match a timer of this thread. The
      // mutex is released before the procedure is called, so the procedure can post and send.
      live = queue && queue->IsTimerLocked(msg->hwnd, msg->wParam, procedure);
    }
    if (live)
      procedure(msg->hwnd, WM_TIMER, msg->wParam, TickNow());
    // A timer message that names a procedure ends here even if its timer is gone; it is not handed
    // to the window procedure instead.
    return 0;
  }
  // Messages posted to a thread have no window and so no procedure to call; the program's loop
  // must pick them out before dispatching.
  if (!msg->hwnd)
    return 0;
  // The window may have been destroyed between the retrieval of the message and this call.
  if (!Find(msg->hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return CallProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Characters of the keys that type one: digits, letters (upper case while
// Shift is held), the number pad, the phone pad's '*' and '#', and the
// control characters.
static WCHAR CharacterOfKey(WPARAM key) {
  if (key >= '0' && key <= '9')
    return static_cast<WCHAR>(key);
  // The key codes of letters are the upper case characters, so only the unshifted case needs work:
  // 65 becomes 65 - 65 + 97 = 97, 'a'. GetKeyState is negative while the key is held down.
  if (key >= 'A' && key <= 'Z')
    return static_cast<WCHAR>(GetKeyState(VK_SHIFT) < 0 ? key : key - 'A' + 'a');
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
    return static_cast<WCHAR>('0' + key - VK_NUMPAD0);
  switch (key) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_BACK: return 8;
    case VK_TAB: return u'\t';
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return u'*';
    case VK_ADD: return u'+';
    case VK_SUBTRACT: return u'-';
    case VK_DECIMAL: return u'.';
    case VK_DIVIDE: return u'/';
    case VK_TSTAR: return u'*';
    case VK_TPOUND: return u'#';
    // Zero means the key types nothing, and TranslateMessage then posts no character.
    default: return 0;
  }
}

// ---- TranslateMessage ----
BOOL TranslateMessage(const MSG* msg) {
  if (!msg)
    return FALSE;
  switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      WCHAR character = CharacterOfKey(msg->wParam);
      if (character) {
        // The character is the next message the thread retrieves.
        MSG charMessage = *msg;
        // The copy keeps the window, lParam and time of the key press; only the message and wParam
        // change. A system key gives WM_SYSCHAR, so the two kinds stay apart.
        charMessage.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        charMessage.wParam = character;
        MessageQueue* queue = MessageQueue::Current();
        if (queue) {
          std::lock_guard<std::mutex> guard(WaitCore::Mutex());
          queue->PostLocked(charMessage, true);
        }
      }
      // TRUE says that this was a key message, not that a character was posted: an arrow key
      // answers TRUE as well.
      return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- MsgWaitForMultipleObjectsEx ----
// The wait core does not know when a timer falls due, so a wait that also
// watches timers goes in steps that end at the next due time.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeoutMs, DWORD wakeMask, DWORD flags) {
  MessageQueue* queue = MessageQueue::Current();
  if (!queue) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return WAIT_FAILED;
  }
  BOOL waitAll = (flags & MWMO_WAITALL) ? TRUE : FALSE;
  unsigned long long start = platform::MonotonicMs();
  std::unique_lock<std::mutex> lock(WaitCore::Mutex());
  // The wait core calls this while the mutex is held, which HasWakeLocked needs.
  auto inputReady = [queue, wakeMask] { return queue->HasWakeLocked(wakeMask); };
  if (!queue->HasWakeLocked(QS_ALLINPUT))
    platform::ReportInputIdle();
  for (;;) {
    DWORD step = timeoutMs;
    unsigned long long elapsed = platform::MonotonicMs() - start;
    // The time left is worked out afresh on each round from the start, so that several timer steps
    // do not lengthen the wait. Once the time is used up the step is 0, which makes a last check
    // without waiting.
    if (timeoutMs != INFINITE)
      step = elapsed >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - elapsed);
    DWORD timerMs = (wakeMask & QS_TIMER) ? queue->MsUntilNextTimerLocked() : INFINITE;
    // Only a timer that falls due before the caller's timeout shortens the step. With a timeout of
    // 1000 ms and a timer due in 300, the first step is 300 and the next round has 700 left.
    bool stepsForTimer = timerMs != INFINITE && (step == INFINITE || timerMs < step);
    if (stepsForTimer)
      step = timerMs;
    DWORD result = platform::WaitForObjectsLocked(lock, count, handles, waitAll, step, inputReady);
    // A timeout is the caller's own only if the step was not cut for a timer. Otherwise the loop
    // goes round again, and the next wait finds the timer ready through inputReady.
    if (result != WAIT_TIMEOUT || !stepsForTimer)
      return result;
  }
}

// ---- MsgWaitForMultipleObjects ----
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask) {
  return MsgWaitForMultipleObjectsEx(count, handles, timeoutMs, wakeMask, waitAll ? MWMO_WAITALL : 0);
}
