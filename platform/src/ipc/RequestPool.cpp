// Control requests read side by side.

#include "ipc/RequestPool.h"

#include "ipc/SocketIo.h"

#include <algorithm>
#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace platform::ipc {

// Connections still waiting are closed without an answer.
RequestPool::~RequestPool() {
  for (const Waiting& waiting : m_waiting)
    close(waiting.socket);
}

void RequestPool::Accept(int listening) {
  int connection = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (connection < 0)
    return;
  // This check precedes the eviction below, so a peer of another user cannot push out a waiting
  // connection.
  if (!PeerIsSameUser(connection)) {
    close(connection);
    return;
  }
  if (m_waiting.size() >= m_limits.maxPending) {
    // A peer that asks sends its request at once: the one that waited
    // longest is the likeliest to send nothing.
    close(m_waiting.front().socket);
    m_waiting.erase(m_waiting.begin());
  }
  // Appending with the same allowance for each keeps the list in deadline order, which TimeoutMs
  // and the eviction above rely on.
  m_waiting.push_back(Waiting{connection, MonotonicMs() + m_limits.requestMs, std::string()});
}

void RequestPool::AddWatches(std::vector<pollfd>* watched) const {
  for (const Waiting& waiting : m_waiting)
    watched->push_back({waiting.socket, POLLIN, 0});
}

int RequestPool::TimeoutMs(int longest) const {
  if (m_waiting.empty())
    return longest;
  const uint64_t now = MonotonicMs();
  const uint64_t first = m_waiting.front().deadlineMs;  // all have the same time, so the oldest ends first
  // With 300 ms left and longest 1000 this gives 300. Comparing first keeps the unsigned
  // subtraction from wrapping, and a longest of -1 converts to a huge value, so the deadline wins.
  return first <= now ? 0 : static_cast<int>(std::min<uint64_t>(first - now, static_cast<uint64_t>(longest)));
}

void RequestPool::Collect(const std::vector<pollfd>& watched, const Serve& serve) {
  const uint64_t now = MonotonicMs();
  for (size_t i = 0; i < m_waiting.size();) {
    Waiting& waiting = m_waiting[i];
    // Matched by descriptor, because erasing shifts positions and a connection may have no entry
    // in watched.
    auto seen = std::find_if(watched.begin(), watched.end(),
                             [&waiting](const pollfd& each) { return each.fd == waiting.socket; });
    const bool ready = seen != watched.end() && seen->revents != 0;
    // Any event counts, hang-ups and errors included, since recv in Read then finds out what
    // happened. Without one, only the deadline decides.
    const bool open = ready ? Read(&waiting, serve) : waiting.deadlineMs > now;
    if (open) {
      ++i;
      continue;
    }
    close(waiting.socket);
    // The next connection moves into this index, so i stays put.
    m_waiting.erase(m_waiting.begin() + static_cast<long>(i));
  }
}

bool RequestPool::Read(Waiting* waiting, const Serve& serve) {
  char block[1024];
  for (;;) {
    // One byte over the limit is let in to expose a request that is too long: with a limit of
    // 4096, byte 4097 gets it refused. Room therefore never reaches 0, where recv would return 0
    // and look like the peer's end.
    const size_t room = m_limits.maxRequestBytes + 1 - waiting->bytes.size();
    ssize_t got = recv(waiting->socket, block, std::min(sizeof block, room), MSG_DONTWAIT);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return waiting->deadlineMs > MonotonicMs();
    if (got <= 0)
      return false;  // the peer ended before its request was whole
    waiting->bytes.append(block, static_cast<size_t>(got));
    bool bad = false;
    const size_t whole = m_frameEnd(waiting->bytes, &bad);
    if (bad || (!whole && waiting->bytes.size() > m_limits.maxRequestBytes))
      return false;
    if (whole) {
      // Bytes after the first whole request are dropped; returning false makes Collect close the
      // connection, so each carries one request.
      Send(waiting->socket, serve(waiting->bytes.substr(0, whole)));
      return false;
    }
  }
}

void RequestPool::Send(int socket, const std::string& answer) {
  size_t sent = 0;
  while (sent < answer.size()) {
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that could end the
    // process.
    ssize_t written = send(socket, answer.data() + sent, answer.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return;
    sent += static_cast<size_t>(written);
  }
}

}  // namespace platform::ipc
