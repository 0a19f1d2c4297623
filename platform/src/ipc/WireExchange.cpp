// The asking end's exchange over the device's window channel.

#include "ipc/WireExchange.h"

#include "ipc/SocketIo.h"

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace platform::ipc {

namespace {

// The connection that this thread's last look-up found a window on, kept
// for the request about that window that follows (WindowWire.h,
// kWireKeepsConnection). Any other request lets it go, so that the peer's
// thread ends at once.
class KeptConnection {
 public:
  ~KeptConnection() { Drop(); }
  void Keep(const std::string& path, int socket) {
    Drop();
    m_path = path;
    m_socket = socket;
  }
  bool Holds(const std::string& path) const { return m_socket >= 0 && m_path == path; }
  // The kept connection when it leads to path; -1 (and none kept) otherwise.
  int Take(const std::string& path) {
    if (m_socket < 0 || m_path != path) {
      Drop();
      return -1;
    }
    const int socket = m_socket;
    m_socket = -1;
    return socket;
  }

 private:
  void Drop() {
    if (m_socket >= 0)
      close(m_socket);
    m_socket = -1;
  }

  std::string m_path;
  int m_socket = -1;
};

thread_local KeptConnection t_kept;

enum class Answered { Yes, No, NotRead };

// NotRead: the peer closed the connection before it took the request (a
// kept connection it had let go), so asking anew cannot run it twice.
Answered ExchangeOn(int connection, const WireRequest& request, const std::vector<char>& payload, WireReply* reply) {
  if (!WriteAllOf(connection, &request, sizeof(request), payload.data(), payload.size()))
    return errno == EPIPE || errno == ECONNRESET ? Answered::NotRead : Answered::No;
  ssize_t got;
  while ((got = recv(connection, reply, sizeof(*reply), 0)) < 0 && errno == EINTR) {
  }
  if (got == 0 || (got < 0 && errno == ECONNRESET))
    return Answered::NotRead;
  if (got < 0)
    return Answered::No;
  const bool whole = static_cast<size_t>(got) == sizeof(*reply) ||
                     ReadAll(connection, reinterpret_cast<char*>(reply) + got, sizeof(*reply) - got);
  return whole && reply->magic == kWireMagic ? Answered::Yes : Answered::No;
}

}  // namespace

bool Exchange(const std::string& path, const WireRequest& request, const std::vector<char>& payload, WireReply* reply,
              DWORD timeoutMs, bool keepIfFound) {
  const int kept = t_kept.Take(path);
  if (kept >= 0) {
    SetTimeouts(kept, timeoutMs);
    const Answered answered = ExchangeOn(kept, request, payload, reply);
    close(kept);
    if (answered != Answered::NotRead)
      return answered == Answered::Yes;
  }
  int connection = ConnectToPeer(path, timeoutMs);
  if (connection < 0)
    return false;
  WireRequest sent = request;
  if (keepIfFound)
    sent.flags |= kWireKeepsConnection;
  const bool ok = ExchangeOn(connection, sent, payload, reply) == Answered::Yes;
  if (ok && keepIfFound && reply->error == 0 && reply->result != 0)
    t_kept.Keep(path, connection);
  else
    close(connection);
  return ok;
}

bool KeepsConnectionTo(const std::string& path) {
  return t_kept.Holds(path);
}

WireRequest NewWireRequest(WireKind kind, uint64_t window) {
  WireRequest request = {};
  request.magic = kWireMagic;
  request.kind = static_cast<uint32_t>(kind);
  request.window = window;
  request.classLength = kAnyText;
  request.titleLength = kAnyText;
  return request;
}

uint64_t FindPeerWindow(const WireRequest& request, const std::vector<char>& payload, bool keepIfFound,
                        std::string* peer) {
  for (const auto& [process, path] : PeerSockets()) {
    WireReply reply;
    if (!Exchange(path, request, payload, &reply, kQuickTimeoutMs, keepIfFound) || reply.error || !reply.result)
      continue;
    const uint64_t window = static_cast<uint64_t>(reply.result);
    if (window >> 32 == process) {
      *peer = path;
      return window;
    }
  }
  return 0;
}

}  // namespace platform::ipc
