// The message queue of one thread: posted messages, messages sent to it by
// other threads, the quit flag and the thread's timers.
//
// A thread gets its queue on first use (PeekMessageW, GetMessageW, creating
// a window, SetTimer, a cross-thread send); the queue dies with its thread.
// Everything in it is guarded by WaitCore::Mutex(), so waits on kernel
// objects and on messages share one condition and lose no wake-up.
#pragma once

#include "kernel/KernelObject.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::user {

// A message sent to a window of another thread. The sender keeps a reference
// while it waits; the receiver keeps one while it serves. After a time-out
// the sender leaves and the receiver's late result goes nowhere.
struct SentMessage {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;        // result is valid (or the receiver is gone)
  bool wantsReply = true;   // false for SendNotifyMessageW
  DWORD senderThreadId = 0;  // the thread that waits for the result; 0 when none does
  // Called by the receiving thread with the result once it is known, before
  // the sender wakes to it, when set: the sending thread serves a process
  // that waits for the result itself.
  std::function<void(LRESULT)> answer;

  // Wakes the thread that waits for the result (every waiter when that is
  // not known): the answer matters to nobody else, and waking every waiting
  // thread of the process would delay the one that needs it.
  void NotifyDone() const;
  // Gives the result to answer, once: the first result given counts (that
  // of ReplyMessage, when the procedure calls it).
  void Answer(LRESULT result);

 private:
  std::atomic<bool> m_answerGiven{false};
};

// One stylus or key event on its way to a window. Where it goes is decided
// when its thread takes it (the focus window then, the window under the
// point then), so input typed ahead follows the focus the program sets.
struct InputEvent {
  enum class Route : uint8_t {
    Focus,   // keys and characters: the focus window, else the active one
    Point,   // the stylus: the capturing window, else the window under msg.pt
    Window,  // a fixed window (msg.hwnd): hot keys
  };
  Route route = Route::Focus;
  MSG msg = {};
  BYTE key = 0;         // the key whose state the event changes, 0 for none
  bool keyDown = false;  // its new state
};

struct Timer {
  HWND window = nullptr;
  UINT_PTR id = 0;
  UINT intervalMs = 0;
  TIMERPROC procedure = nullptr;
  unsigned long long dueTick = 0;
};

class MessageQueue {
 public:
  explicit MessageQueue(DWORD threadId) : m_threadId(threadId) {}

  // The calling thread's queue, created on first use; null only when out of
  // memory.
  static MessageQueue* Current();
  // Does the calling thread have a queue yet?
  static bool CurrentExists();
  // The queue of a thread, or null when the thread has none (lock held).
  static std::shared_ptr<MessageQueue> ForThreadLocked(DWORD threadId);

  DWORD ThreadId() const { return m_threadId; }

  // ---- With WaitCore::Mutex() held ----
  bool IsAliveLocked() const { return m_alive; }
  // Fails (ERROR_NOT_ENOUGH_QUOTA) when the queue is full. The caller wakes
  // the thread (WaitCore::NotifyThread) once it has left the lock, so that
  // the thread does not wake only to wait for the lock.
  bool PostLocked(const MSG& msg, bool atFront = false);
  void AddSentLocked(const std::shared_ptr<SentMessage>& sent);
  bool HasSentLocked() const { return !m_sent.empty(); }
  std::shared_ptr<SentMessage> TakeSentLocked();
  void RemoveSentLocked(const SentMessage* sent);
  void PostQuitLocked(int exitCode);

  // Finds the next message for GetMessageW / PeekMessageW: posted messages
  // in order, then input, then WM_QUIT, then WM_PAINT, then a due timer.
  // Sent messages must have been served by the caller first. fromInput
  // (optional) tells whether the message came from the stylus or the keys.
  bool FindMessageLocked(MSG* msg, HWND filter, UINT first, UINT last, bool remove, bool* fromInput = nullptr);
  // Queues input for this thread. Fails when the queue is full, unless
  // always is set (releases: a key or the stylus must never stay down).
  bool AddInputLocked(const InputEvent& event, bool always);
  // Would a wait with this wake mask return now?
  bool HasWakeLocked(DWORD wakeMask) const;
  // Milliseconds until the next timer is due (INFINITE when none).
  DWORD MsUntilNextTimerLocked() const;

  UINT_PTR SetTimerLocked(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure);
  bool KillTimerLocked(HWND window, UINT_PTR id);
  bool IsTimerLocked(HWND window, UINT_PTR id, TIMERPROC procedure) const;
  // Drops the window's timers and posted messages; the messages go into
  // *dropped, for the caller to free what they own outside the lock.
  void ForgetWindowLocked(HWND window, std::vector<MSG>* dropped);

  // ---- Without the lock ----
  // Serves messages sent to this thread (the calling thread must own the
  // queue) until none is left.
  void ServeSent(std::unique_lock<std::mutex>& lock);
  // Waits, serving sent messages, until done() holds (checked with the lock
  // held) or timeoutMs passes. Returns false on time-out.
  bool WaitServing(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done, DWORD timeoutMs);

  // The message being served for another thread, if any (InSendMessage).
  SentMessage* Serving() const { return m_serving; }
  void SetLastMessage(const MSG& msg) {
    m_lastTime = msg.time;
    m_lastPoint = msg.pt;
  }
  DWORD LastTime() const { return m_lastTime; }
  POINT LastPoint() const { return m_lastPoint; }

  // The owning thread ends: pending senders are released with result 0 and
  // the thread's windows disappear.
  void OnThreadEnd();

 private:
  bool PostedMatches(const MSG& msg, HWND filter, UINT first, UINT last) const;
  bool TakeTimerLocked(MSG* msg, HWND filter, UINT first, UINT last, bool remove);
  bool TakeInputLocked(MSG* msg, HWND filter, UINT first, UINT last, bool remove);
  bool TakePaintLocked(MSG* msg, HWND filter, UINT first, UINT last);

  const DWORD m_threadId;
  bool m_alive = true;
  std::deque<MSG> m_posted;
  std::deque<std::shared_ptr<SentMessage>> m_sent;
  bool m_quit = false;
  int m_quitCode = 0;
  std::vector<Timer> m_timers;
  std::deque<InputEvent> m_input;
  SentMessage* m_serving = nullptr;
  DWORD m_lastTime = 0;
  POINT m_lastPoint = {};
};

// Does a message filter (first..last, 0..0 for all) take this message?
bool InRange(UINT message, UINT first, UINT last);
DWORD TickNow();

}  // namespace platform::user
