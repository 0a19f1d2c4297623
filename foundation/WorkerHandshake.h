// The state query of a worker thread that runs commands from its message
// queue: the caller posts a numbered question behind the commands, waits
// until the worker reaches it, reads the state while the worker waits, and
// then lets the worker go on. So the answer reflects every command posted
// before the question.
//
// A caller that gives up waiting withdraws its question: a worker that
// reaches a withdrawn question goes on at once, and no late signal is taken
// for the answer to a later question. One question is asked at a time.
#pragma once

#include <windows.h>

class WorkerHandshake {
 public:
  // How long either side waits for the other, unless set otherwise.
  static constexpr DWORD kDefaultWaitMs = 30000;

  WorkerHandshake();
  ~WorkerHandshake();
  WorkerHandshake(const WorkerHandshake&) = delete;
  WorkerHandshake& operator=(const WorkerHandshake&) = delete;

  // Creates the two signals (again after a failure); FALSE when it cannot.
  [[nodiscard]] BOOL Init();
  // For tests: a shorter wait than kDefaultWaitMs.
  void SetWaitMs(DWORD waitMs) { m_waitMs = waitMs; }

  // Caller: post(sequence) posts the question to the worker (true when it
  // could); the answer is read() once the worker has reached it, or once the
  // wait ran out or the post failed.
  template <typename Post, typename Read>
  auto Ask(Post post, Read read) {
    const DWORD sequence = BeginQuestion();
    if (post(sequence))
      WaitForSingleObject(m_reached, m_waitMs);
    const bool answered = WithdrawQuestion();
    const auto value = read();
    EndQuestion(answered);
    return value;
  }

  // Worker: the question with this sequence is reached; 0 answers whichever
  // question waits (for a command that dropped the question's message).
  // Holds the worker until the caller has read, unless the question was
  // withdrawn or already answered.
  void Answer(DWORD sequence);

 private:
  DWORD BeginQuestion();
  bool WithdrawQuestion();
  void EndQuestion(bool answered);

  HANDLE m_reached = nullptr;   // worker -> caller
  HANDLE m_released = nullptr;  // caller -> worker
  CRITICAL_SECTION m_callers;   // one question at a time
  CRITICAL_SECTION m_lock;      // guards the three fields below
  DWORD m_sequence = 0;
  DWORD m_pending = 0;          // the question a caller waits for, 0 = none
  bool m_answered = false;
  DWORD m_waitMs = kDefaultWaitMs;
};
