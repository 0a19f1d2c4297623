// Lets one thread give up an open of a source that another thread has under
// way (a player ending while its worker waits on a server that does not
// answer). The opening thread names the stream it waits on; Cancel ends
// that stream's blocked calls (kStreamQueryAbortRead) and fails every later
// step of the open, until Reset.
#pragma once

#include <windows.h>

class Stream;

class OpenCancel {
 public:
  OpenCancel() { InitializeCriticalSection(&m_lock); }
  ~OpenCancel() { DeleteCriticalSection(&m_lock); }
  OpenCancel(const OpenCancel&) = delete;
  OpenCancel& operator=(const OpenCancel&) = delete;

  // From any thread.
  void Cancel();
  void Reset();
  bool IsCancelled();

  // By the opening thread: the stream its next steps wait on (null: none,
  // before that stream is released). False, naming nothing, once cancelled.
  [[nodiscard]] bool Watch(Stream* stream);

 private:
  CRITICAL_SECTION m_lock;  // keeps a watched stream alive while Cancel uses it
  Stream* m_stream = nullptr;
  bool m_cancelled = false;
};
