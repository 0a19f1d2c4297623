// A program started by CreateProcessW.

#include "process/ProcessObject.h"

#include <cerrno>

#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <sys/wait.h>

namespace platform {

namespace {

// The watcher only waits; a small stack is plenty.
constexpr size_t kWatcherStackSize = 64 * 1024;
// Exit code of a process ended by a signal, as shells report it.
constexpr DWORD kSignalExitBase = 128;

DWORD ExitCodeOf(int status) {
  if (WIFEXITED(status))
    return static_cast<DWORD>(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return kSignalExitBase + static_cast<DWORD>(WTERMSIG(status));
  return kSignalExitBase;
}

}  // namespace

bool ProcessObject::StartWatcher() {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0)
    return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, kWatcherStackSize);
  AddRef();  // the watcher's reference
  pthread_t thread;
  bool started = pthread_create(&thread, &attributes, &ProcessObject::Watch, this) == 0;
  pthread_attr_destroy(&attributes);
  if (!started)
    Release();
  return started;
}

void* ProcessObject::Watch(void* self) {
  ProcessObject* process = static_cast<ProcessObject*>(self);
  int status = 0;
  pid_t result;
  do {
    result = waitpid(process->m_pid, &status, 0);
  } while (result < 0 && errno == EINTR);
  {
    std::lock_guard<std::mutex> guard(WaitCore::Mutex());
    process->FinishLocked(result == process->m_pid ? ExitCodeOf(status) : kSignalExitBase);
  }
  WaitCore::NotifyAll();
  process->Release();
  return nullptr;
}

ProcessObject::~ProcessObject() {
  if (m_idleDescriptor >= 0)
    close(m_idleDescriptor);
}

bool ProcessObject::WaitUntilIdle(DWORD timeoutMs) {
  if (m_idle.load())
    return true;
  if (m_idleDescriptor < 0)
    return false;
  pollfd wait = {m_idleDescriptor, POLLIN, 0};
  unsigned long long deadline = timeoutMs == INFINITE ? 0 : MonotonicMs() + timeoutMs;
  for (;;) {
    int waitMs = -1;
    if (timeoutMs != INFINITE) {
      unsigned long long now = MonotonicMs();
      waitMs = now >= deadline ? 0 : static_cast<int>(deadline - now);
    }
    int ready = poll(&wait, 1, waitMs);
    if (ready > 0) {
      m_idle.store(true);  // a byte (idle) or the end of the stream (the program is gone)
      return true;
    }
    if (ready == 0 || errno != EINTR)
      return false;
  }
}

void ProcessObject::FinishLocked(DWORD exitCode) {
  m_finished = true;
  m_exitCode = exitCode;
}

}  // namespace platform
