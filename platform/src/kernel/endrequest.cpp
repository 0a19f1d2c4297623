// The host's requests to end a program (SIGINT, SIGHUP, SIGTERM) handed to
// the program's handlers, as requests it can act on in its own time.
//
// The signal handler only writes the signal's number into a pipe, which is
// all a signal handler may safely do; a thread of the platform reads the
// pipe and calls the program's handlers, free to take locks and post
// messages. Nothing changes for a program that adds no handler.

#include <windows.h>

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGHUP, SIGTERM};
constexpr int kMaxHandlers = 8;

std::mutex s_lock;
PHANDLER_ROUTINE s_handlers[kMaxHandlers] = {};
int s_handlerCount = 0;
bool s_watching = false;
int s_pipe[2] = {-1, -1};
pid_t s_owner = 0;

DWORD EventOf(int signalNumber) {
  switch (signalNumber) {
    case SIGINT: return CTRL_C_EVENT;
    case SIGHUP: return CTRL_CLOSE_EVENT;
    default: return CTRL_SHUTDOWN_EVENT;
  }
}

// Ends the process the way the signal would have without a handler, so
// that whoever waits for it sees the signal.
[[noreturn]] void EndBySignal(int signalNumber) {
  signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

void OnEndSignal(int signalNumber) {
  // A child between its fork and its exec still has this handler; the
  // request is not its parent's.
  if (getpid() != s_owner)
    EndBySignal(signalNumber);
  const int savedError = errno;
  const unsigned char number = static_cast<unsigned char>(signalNumber);
  if (write(s_pipe[1], &number, 1) != 1)
    EndBySignal(signalNumber);  // the pipe is full: requests come faster than any program could act
  errno = savedError;
}

// The newest handler first; whether one took the request over.
bool HandledByProgram(int signalNumber) {
  PHANDLER_ROUTINE handlers[kMaxHandlers];
  int count = 0;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    count = s_handlerCount;
    for (int i = 0; i < count; ++i)
      handlers[i] = s_handlers[i];
  }
  for (int i = count - 1; i >= 0; --i) {
    if (handlers[i](EventOf(signalNumber)))
      return true;
  }
  return false;
}

DWORD WINAPI WatchEndRequests(LPVOID) {
  bool taken = false;
  for (;;) {
    unsigned char number = 0;
    const ssize_t got = read(s_pipe[0], &number, 1);
    if (got < 0 && errno == EINTR)
      continue;
    if (got != 1)
      return 0;
    // A request that comes while the program is ending already ends it now.
    if (taken || !HandledByProgram(number))
      EndBySignal(number);
    taken = true;
  }
}

bool IsIgnored(int signalNumber) {
  struct sigaction current = {};
  return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Called under s_lock, once.
bool StartWatching() {
  if (pipe2(s_pipe, O_CLOEXEC) != 0)
    return false;
  fcntl(s_pipe[1], F_SETFL, fcntl(s_pipe[1], F_GETFL) | O_NONBLOCK);
  HANDLE watcher = CreateThread(nullptr, 0, WatchEndRequests, nullptr, 0, nullptr);
  if (!watcher) {
    close(s_pipe[0]);
    close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
    return false;
  }
  CloseHandle(watcher);
  s_owner = getpid();
  struct sigaction action = {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signalNumber : kEndSignals) {
    if (!IsIgnored(signalNumber))
      sigaction(signalNumber, &action, nullptr);
  }
  return true;
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (!handler) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(s_lock);
  if (!add) {
    for (int i = s_handlerCount - 1; i >= 0; --i) {
      if (s_handlers[i] != handler)
        continue;
      for (int j = i + 1; j < s_handlerCount; ++j)
        s_handlers[j - 1] = s_handlers[j];
      --s_handlerCount;
      return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (s_handlerCount == kMaxHandlers) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (!s_watching && !(s_watching = StartWatching())) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  s_handlers[s_handlerCount++] = handler;
  return TRUE;
}
