// Per-thread message queues.

#include "user/MessageQueue.h"

#include "user/Input.h"
#include "user/Painting.h"
#include "user/user_private.h"

#include <algorithm>
#include <new>
#include <unordered_map>

namespace platform::user {

namespace {

// A runaway poster cannot eat the memory: the platform refuses posts beyond
// its queue limit too.
constexpr size_t kMaxPosted = 10000;
// Input a thread has not taken yet: far more than a person types ahead; a
// flood from outside is refused beyond it (releases still pass).
constexpr size_t kMaxInput = 4096;

// Read and changed only under WaitCore::Mutex(). The map is never destroyed, so a thread that ends
// after static destructors have run can still take its queue out.
std::unordered_map<DWORD, std::shared_ptr<MessageQueue>>& QueuesLocked() {
  static auto* queues = new std::unordered_map<DWORD, std::shared_ptr<MessageQueue>>;
  return *queues;
}

// Ends the queue when its thread ends.
struct QueueHolder {
  // This reference keeps the queue alive while OnThreadEnd removes the map's own reference.
  std::shared_ptr<MessageQueue> queue;
  ~QueueHolder() {
    if (queue)
      queue->OnThreadEnd();
  }
};

thread_local QueueHolder t_holder;

}  // namespace

// Zero for both ends means no filter; otherwise both ends are included, so 0 to 5 is an ordinary
// range.
bool InRange(UINT message, UINT first, UINT last) {
  if (first == 0 && last == 0)
    return true;
  return message >= first && message <= last;
}

// The 32-bit value wraps after about 49.7 days, so it serves as a message's time stamp only;
// timers compare the full MonotonicMs value.
DWORD TickNow() {
  return static_cast<DWORD>(MonotonicMs());
}

// Makes the queue on the thread's first call and returns null when memory is short. The map and
// t_holder share ownership, so the pointer stays good for the calling thread until it ends.
MessageQueue* MessageQueue::Current() {
  if (t_holder.queue)
    return t_holder.queue.get();
  DWORD threadId = GetCurrentThreadId();
  MessageQueue* made = new (std::nothrow) MessageQueue(threadId);
  if (!made)
    return nullptr;
  std::shared_ptr<MessageQueue> queue(made);
  {
    // Taken here, so a caller that may be the thread's first must not already hold this mutex.
    std::lock_guard<std::mutex> guard(WaitCore::Mutex());
    QueuesLocked()[threadId] = queue;
  }
  t_holder.queue = queue;
  return made;
}

bool MessageQueue::CurrentExists() {
  return t_holder.queue != nullptr;
}

// The shared pointer keeps the queue's memory valid after the mutex is released, but not its
// thread: m_alive has to be checked again under the mutex.
std::shared_ptr<MessageQueue> MessageQueue::ForThreadLocked(DWORD threadId) {
  auto& queues = QueuesLocked();
  auto found = queues.find(threadId);
  if (found == queues.end() || !found->second->m_alive)
    return nullptr;
  return found->second;
}

// Unlike AddSentLocked and PostQuitLocked this notifies nobody; waking the receiving thread is
// left to the caller. The limit also holds for messages put at the front.
bool MessageQueue::PostLocked(const MSG& msg, bool atFront) {
  if (!m_alive) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return false;
  }
  if (m_posted.size() >= kMaxPosted) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  if (atFront)
    m_posted.push_front(msg);
  else
    m_posted.push_back(msg);
  return true;
}

void SentMessage::NotifyDone() const {
  // With a known sender only that thread is woken; without one every waiter is, to check its own
  // condition.
  if (senderThreadId)
    WaitCore::NotifyThread(senderThreadId);
  else
    WaitCore::NotifyAll();
}

void SentMessage::Answer(LRESULT result) {
  // The exchange lets one caller through, so the callback runs at most once even if two threads
  // answer at the same moment.
  if (answer && !m_answerGiven.exchange(true))
    answer(result);
}

void MessageQueue::AddSentLocked(const std::shared_ptr<SentMessage>& sent) {
  m_sent.push_back(sent);
  WaitCore::NotifyThread(m_threadId);
}

std::shared_ptr<SentMessage> MessageQueue::TakeSentLocked() {
  if (m_sent.empty())
    return nullptr;
  std::shared_ptr<SentMessage> sent = m_sent.front();
  m_sent.pop_front();
  return sent;
}

// Compares by identity and does nothing if the message was already taken for serving.
void MessageQueue::RemoveSentLocked(const SentMessage* sent) {
  auto found = std::find_if(m_sent.begin(), m_sent.end(),
                            [sent](const std::shared_ptr<SentMessage>& each) { return each.get() == sent; });
  if (found != m_sent.end())
    m_sent.erase(found);
}

// Quitting is a flag, not a queue entry: a second call just replaces the exit code, and WM_QUIT
// shows up only once no posted message or input matches.
void MessageQueue::PostQuitLocked(int exitCode) {
  m_quit = true;
  m_quitCode = exitCode;
  WaitCore::NotifyThread(m_threadId);
}

// The filter value -1 accepts only messages without a window; a real window also accepts messages
// for its descendants.
bool MessageQueue::PostedMatches(const MSG& msg, HWND filter, UINT first, UINT last) const {
  if (!InRange(msg.message, first, last))
    return false;
  if (!filter)
    return true;
  if (filter == reinterpret_cast<HWND>(-1))
    return msg.hwnd == nullptr;
  if (msg.hwnd == filter)
    return true;
  // WaitCore::Mutex() is already held and the user lock comes second. Code taking the two in the
  // opposite order could deadlock with this.
  std::lock_guard<std::mutex> guard(State().lock);
  return IsDescendantLocked(filter, msg.hwnd);
}

// Posted messages to windows that are gone are dropped as they are met.
static bool TargetIsGone(HWND window) {
  // A null window marks a message for the thread itself, which has no target that could vanish.
  if (!window)
    return false;
  std::lock_guard<std::mutex> guard(State().lock);
  return FindLocked(window) == nullptr;
}

// Tries posted messages, input, quit, paint and timers in that order, so a later kind waits while
// an earlier one matches. Sent messages are not looked at here; ServeSent handles them. With
// remove false the match stays available for the next call.
bool MessageQueue::FindMessageLocked(MSG* msg, HWND filter, UINT first, UINT last, bool remove, bool* fromInput) {
  if (fromInput)
    *fromInput = false;
  for (auto each = m_posted.begin(); each != m_posted.end();) {
    if (TargetIsGone(each->hwnd)) {
      each = m_posted.erase(each);
      continue;
    }
    if (PostedMatches(*each, filter, first, last)) {
      *msg = *each;
      if (remove)
        m_posted.erase(each);
      return true;
    }
    ++each;
  }
  if (TakeInputLocked(msg, filter, first, last, remove)) {
    if (fromInput)
      *fromInput = true;
    return true;
  }
  // Only the message range decides here; a window filter does not hold back WM_QUIT.
  if (m_quit && InRange(WM_QUIT, first, last)) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(m_quitCode), 0, TickNow(), CursorPoint()};
    if (remove)
      m_quit = false;
    return true;
  }
  // A window that never empties its update area keeps matching here, and the timers behind it then
  // wait.
  if (TakePaintLocked(msg, filter, first, last))
    return true;
  return TakeTimerLocked(msg, filter, first, last, remove);
}

// Each event is routed now; one that belongs to another thread's window
// moves to that thread's queue.
bool MessageQueue::TakeInputLocked(MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
  for (auto each = m_input.begin(); each != m_input.end();) {
    MSG routed;
    DWORD threadId = 0;
    // An event that leads nowhere is discarded even when the caller is only peeking, but its key
    // state is still applied.
    if (!RouteInputLocked(*each, &routed, &threadId)) {
      InputDroppedLocked(*each);
      each = m_input.erase(each);
      continue;
    }
    // The event is added with always set, so a full queue cannot lose it on the way. If the other
    // thread has no live queue, only the key state is kept.
    if (threadId != m_threadId) {
      std::shared_ptr<MessageQueue> other = ForThreadLocked(threadId);
      if (other)
        other->AddInputLocked(*each, true);
      else
        InputDroppedLocked(*each);
      each = m_input.erase(each);
      continue;
    }
    if (!PostedMatches(routed, filter, first, last)) {
      ++each;
      continue;
    }
    *msg = routed;
    if (remove) {
      // Key state follows removal, not peeking, so looking at the same event twice does not apply
      // it twice. It must run before the erase, which invalidates each.
      InputTakenLocked(*each, routed);
      m_input.erase(each);
    }
    return true;
  }
  return false;
}

// WM_PAINT stays until the window's update area is emptied.
bool MessageQueue::TakePaintLocked(MSG* msg, HWND filter, UINT first, UINT last) {
  // WM_PAINT always names a window, so the filter for windowless messages can never match it.
  if (!InRange(WM_PAINT, first, last) || filter == reinterpret_cast<HWND>(-1))
    return false;
  HWND window = NextWindowToPaint(m_threadId, filter);
  if (!window)
    return false;
  *msg = MSG{window, WM_PAINT, 0, 0, TickNow(), CursorPoint()};
  return true;
}

bool MessageQueue::AddInputLocked(const InputEvent& event, bool always) {
  if (!m_alive) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return false;
  }
  // A stylus drag is a path: only its latest point matters while the
  // thread is busy.
  const bool move = event.route == InputEvent::Route::Point && event.msg.message == WM_MOUSEMOVE;
  // Only the newest event can be replaced, which keeps the order around presses: move A, move B,
  // press, move C leaves B, press, C. As this comes before the limit test, a drag still advances
  // in a full queue.
  if (move && !m_input.empty() && m_input.back().route == InputEvent::Route::Point &&
      m_input.back().msg.message == WM_MOUSEMOVE) {
    m_input.back() = event;
    WaitCore::NotifyThread(m_threadId);
    return true;
  }
  if (!always && m_input.size() >= kMaxInput) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  m_input.push_back(event);
  WaitCore::NotifyThread(m_threadId);
  return true;
}

// WM_TIMER is made when the timer is due and nothing else is waiting; it is
// then re-armed from now, so a slow receiver never sees a backlog.
bool MessageQueue::TakeTimerLocked(MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
  if (!InRange(WM_TIMER, first, last))
    return false;
  unsigned long long now = MonotonicMs();
  // Points into m_timers, which must not grow or shrink until the message is built and the timer
  // re-armed.
  Timer* earliest = nullptr;
  for (Timer& timer : m_timers) {
    if (timer.dueTick > now)
      continue;
    MSG probe{timer.window, WM_TIMER, 0, 0, 0, {}};
    if (!PostedMatches(probe, filter, first, last))
      continue;
    // The strict comparison lets the timer earlier in the list win when two are due at the same
    // tick.
    if (!earliest || timer.dueTick < earliest->dueTick)
      earliest = &timer;
  }
  if (!earliest)
    return false;
  *msg = MSG{earliest->window, WM_TIMER, earliest->id, reinterpret_cast<LPARAM>(earliest->procedure),
             static_cast<DWORD>(now), {}};
  // A 100 ms timer due at 1000 but taken at 1350 is next due at 1450, and the missed ticks are not
  // made up.
  if (remove)
    earliest->dueTick = now + earliest->intervalMs;
  return true;
}

static DWORD WakeBitsOf(UINT message) {
  if (message >= WM_KEYFIRST && message <= WM_KEYLAST)
    return QS_KEY;
  // Must come before the range test below, because WM_MOUSEMOVE lies inside that range and would
  // count as a button.
  if (message == WM_MOUSEMOVE)
    return QS_MOUSEMOVE;
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST)
    return QS_MOUSEBUTTON;
  if (message == WM_HOTKEY)
    return QS_HOTKEY;
  return QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
}

// Classifies posted messages by what they are, not by how they arrived: a posted key message
// answers to QS_KEY and not to QS_POSTMESSAGE.
bool MessageQueue::HasWakeLocked(DWORD wakeMask) const {
  if ((wakeMask & QS_SENDMESSAGE) && !m_sent.empty())
    return true;
  for (const MSG& msg : m_posted) {
    if (WakeBitsOf(msg.message) & wakeMask)
      return true;
  }
  // Events are judged before routing, so this may report one that FindMessageLocked then drops or
  // hands to another thread; a woken caller has to be ready to find nothing.
  for (const InputEvent& event : m_input) {
    if (WakeBitsOf(event.msg.message) & wakeMask)
      return true;
  }
  if (m_quit && (wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)))
    return true;
  if ((wakeMask & QS_PAINT) && NextWindowToPaint(m_threadId, nullptr))
    return true;
  if (wakeMask & QS_TIMER) {
    unsigned long long now = MonotonicMs();
    for (const Timer& timer : m_timers) {
      if (timer.dueTick <= now)
        return true;
    }
  }
  return false;
}

DWORD MessageQueue::MsUntilNextTimerLocked() const {
  if (m_timers.empty())
    return INFINITE;
  unsigned long long now = MonotonicMs();
  unsigned long long next = m_timers.front().dueTick;
  for (const Timer& timer : m_timers)
    next = std::min(next, timer.dueTick);
  // At tick 1000 with the next timer due at 1250 the wait is 250; an overdue timer gives 0. The
  // cap keeps a long wait from being cut to 32 bits or read as INFINITE.
  return next <= now ? 0 : static_cast<DWORD>(std::min<unsigned long long>(next - now, 0x7FFFFFFF));
}

UINT_PTR MessageQueue::SetTimerLocked(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure) {
  // One counter for all threads' queues, protected by the mutex the caller holds.
  static UINT_PTR s_nextThreadTimerId = 0x7FFF;
  // The limits are applied before the due time is computed, so the first tick and the later ones
  // use the same interval.
  elapseMs = std::max<UINT>(elapseMs, USER_TIMER_MINIMUM);
  elapseMs = std::min<UINT>(elapseMs, USER_TIMER_MAXIMUM);
  unsigned long long due = MonotonicMs() + elapseMs;
  for (Timer& timer : m_timers) {
    // A matching timer is restarted in place. A thread timer with id 0 matches nothing, so each
    // such call makes a new timer.
    if (timer.window == window && timer.id == id && (window || id != 0)) {
      timer.intervalMs = elapseMs;
      timer.procedure = procedure;
      timer.dueTick = due;
      WaitCore::NotifyThread(m_threadId);
      // A window timer with id 0 is reported as 1, because SetTimer's callers take 0 as failure;
      // the stored id remains 0.
      return window ? (id ? id : 1) : id;
    }
  }
  // A new thread timer gets a number of its own and the id passed in is ignored, so the caller
  // needs the returned value to kill it.
  if (!window)
    id = s_nextThreadTimerId++;
  m_timers.push_back(Timer{window, id, elapseMs, procedure, due});
  WaitCore::NotifyThread(m_threadId);  // a waiting GetMessageW must shorten its wait
  return window ? (id ? id : 1) : id;
}

// Due timers are not queued as messages, so removing the entry also cancels a tick that was due
// but not yet taken.
bool MessageQueue::KillTimerLocked(HWND window, UINT_PTR id) {
  auto found = std::find_if(m_timers.begin(), m_timers.end(),
                            [&](const Timer& timer) { return timer.window == window && timer.id == id; });
  if (found == m_timers.end())
    return false;
  m_timers.erase(found);
  return true;
}

// All three values must agree: once SetTimerLocked has replaced the procedure, the old one no
// longer matches.
bool MessageQueue::IsTimerLocked(HWND window, UINT_PTR id, TIMERPROC procedure) const {
  return std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& timer) {
    return timer.window == window && timer.id == id && timer.procedure == procedure;
  });
}

void MessageQueue::ForgetWindowLocked(HWND window, std::vector<MSG>* dropped) {
  m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(),
                                [window](const Timer& timer) { return timer.window == window; }),
                 m_timers.end());
  // The stable partition keeps both groups in posting order; the window's messages are appended to
  // *dropped before they are erased, so the caller can still deal with what they carry.
  const auto kept = std::stable_partition(m_posted.begin(), m_posted.end(),
                                          [window](const MSG& msg) { return msg.hwnd != window; });
  dropped->insert(dropped->end(), kept, m_posted.end());
  m_posted.erase(kept, m_posted.end());
}

// Enter with the lock held; it is held again on return but released around each window procedure,
// so anything read from the queue before the call may be out of date.
void MessageQueue::ServeSent(std::unique_lock<std::mutex>& lock) {
  while (std::shared_ptr<SentMessage> sent = TakeSentLocked()) {
    lock.unlock();
    // The procedure may itself wait and serve further messages, so the outer one is saved and put
    // back for when the nested call returns.
    SentMessage* outer = m_serving;
    m_serving = sent.get();
    LRESULT result = CallProcedure(sent->window, sent->message, sent->wParam, sent->lParam);
    m_serving = outer;
    sent->Answer(result);
    lock.lock();
    if (!sent->done) {  // ReplyMessage may have answered already
      sent->result = result;
      sent->done = true;
      sent->NotifyDone();
    }
  }
}

// done is evaluated with the lock held. Serving sent messages during the wait keeps two threads
// that send to each other from blocking forever.
bool MessageQueue::WaitServing(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done, DWORD timeoutMs) {
  // Taken once, so time spent serving messages counts against the timeout instead of restarting
  // it.
  unsigned long long start = MonotonicMs();
  while (!done()) {
    if (HasSentLocked()) {
      ServeSent(lock);
      continue;
    }
    // The condition is checked one last time after a timeout, since it may have come true just as
    // the wait ended.
    if (!WaitCore::WaitUntil(lock, timeoutMs, start))
      return done();
  }
  return true;
}

void MessageQueue::OnThreadEnd() {
  {
    std::lock_guard<std::mutex> guard(WaitCore::Mutex());
    // Cleared under the mutex before the lists are emptied, so a thread still holding the queue
    // gets a refusal from PostLocked and AddInputLocked.
    m_alive = false;
    for (const std::shared_ptr<SentMessage>& sent : m_sent)
      sent->done = true;  // result 0: the receiver is gone
    m_sent.clear();
    m_posted.clear();
    m_timers.clear();
    for (const InputEvent& event : m_input)
      InputDroppedLocked(event);  // keys it never took are up again
    m_input.clear();
    auto& queues = QueuesLocked();
    auto found = queues.find(m_threadId);
    // The identity check protects a newer queue registered under the same thread id.
    if (found != queues.end() && found->second.get() == this)
      queues.erase(found);
    // Wakes the senders whose messages were just marked done; without it they could go on waiting
    // for an answer.
    WaitCore::NotifyAll();
  }
  // Runs after the mutex is released, so that work on the windows is free to take it again;
  // std::mutex cannot be locked twice by one thread.
  DropWindowsOfThread(m_threadId);
}

}  // namespace platform::user
