// An open line's socket and telephony thread.

#include "tapi/TelephonyLine.h"

#include "ipc/SocketIo.h"
#include "tapi/CallRecords.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::tapi {

namespace {

// Gives an open line a datagram socket and a thread that turns arriving notices into callbacks.
// Create binds the socket and starts the thread, Serve waits and filters, and Deliver records the
// call and calls the program. Stop wakes the thread through a pipe. Caller and thread each hold a
// reference, and the last one released deletes the line.
std::atomic<unsigned> s_socketNumber{0};

}  // namespace

TelephonyLine* TelephonyLine::Create(HLINE handle, DWORD device, LINECALLBACK callback, DWORD_PTR instance) {
  TelephonyLine* line = new (std::nothrow) TelephonyLine(handle, device, callback, instance);
  if (!line)
    return nullptr;
  if (!line->Bind()) {
    line->Release();
    return nullptr;
  }
  // Taken before the thread starts, because the thread may run and release it before CreateThread
  // returns.
  line->AddRef();  // the thread's
  line->m_thread = CreateThread(nullptr, 0, &TelephonyLine::ThreadMain, line, 0, &line->m_threadId);
  if (!line->m_thread) {
    // No thread will release its reference, so that is done here. Stop then removes the socket's
    // file, and the second Release deletes the line.
    line->Release();
    line->Stop();
    line->Release();
    return nullptr;
  }
  return line;
}

bool TelephonyLine::Bind() {
  std::string folder;
  if (!LineSocketFolder(&folder) || pipe2(m_wake, O_CLOEXEC) != 0)
    return false;
  // Process id and counter keep names apart, as in "812-0.sock" and "812-1.sock". BroadcastNotice
  // finds sockets by the ".sock" ending.
  m_path = folder + "/" + std::to_string(getpid()) + "-" + std::to_string(s_socketNumber.fetch_add(1)) + ".sock";
  sockaddr_un address;
  if (!ipc::SocketAddressOf(m_path, &address))
    return false;
  m_socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (m_socket < 0)
    return false;
  unlink(m_path.c_str());  // a leftover of an ended process with the same id
  if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    return true;
  m_path.clear();
  return false;
}

TelephonyLine::~TelephonyLine() {
  if (m_thread)
    CloseHandle(m_thread);
  for (int file : {m_socket, m_wake[0], m_wake[1]}) {
    if (file >= 0)
      close(file);
  }
}

void TelephonyLine::Release() {
  if (m_references.fetch_sub(1) == 1)
    delete this;
}

void TelephonyLine::Stop() {
  if (m_stopping.exchange(true))
    return;
  if (!m_path.empty())
    unlink(m_path.c_str());  // the switch stops sending here
  // The byte is never read, so the pipe stays readable and even a poll that starts later returns
  // at once.
  char wake = 0;
  ssize_t ignored = write(m_wake[1], &wake, 1);
  (void)ignored;
  // The telephony thread must not wait for itself: a callback that closes its own line would never
  // return.
  if (m_thread && GetCurrentThreadId() != m_threadId)
    WaitForSingleObject(m_thread, INFINITE);
}

DWORD WINAPI TelephonyLine::ThreadMain(LPVOID self) {
  TelephonyLine* line = static_cast<TelephonyLine*>(self);
  line->Serve();
  line->Release();
  return 0;
}

void TelephonyLine::Serve() {
  CallNotice notice;
  while (!m_stopping.load()) {
    pollfd waits[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    // Looked at before the socket, so notices still queued when Stop was called are dropped.
    if (waits[1].revents)
      return;
    // MSG_DONTWAIT keeps the thread from blocking here, where the pipe could not wake it. Notices
    // for other devices arrive too and are ignored.
    ssize_t got = recv(m_socket, &notice, sizeof notice, MSG_DONTWAIT);
    if (got > 0 && IsValidNotice(notice, static_cast<size_t>(got)) && notice.lineDevice == m_device)
      Deliver(notice);
  }
}

void TelephonyLine::Deliver(const CallNotice& notice) {
  // Recorded first, so that lineGetCallInfo already knows the call when the callback asks.
  RememberCall(notice, m_handle);
  if (!m_stopping.load())
    m_callback(notice.callId, LINE_CALLSTATE, m_instance, notice.state, 0, 0);
}

}  // namespace platform::tapi
