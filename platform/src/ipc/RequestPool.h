// The control requests of a device process (the Bluetooth process, the
// service manager), read side by side on the process's one thread: each
// connection's bytes are taken as they arrive, never waiting for the rest,
// and a request is served as soon as it is whole. A peer that sends nothing
// or trickles holds up nobody: its connection is dropped when its time is
// up, and when too many wait at once the one that waited longest goes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <poll.h>

namespace platform::ipc {

class RequestPool {
 public:
  // How much of a request has arrived: its whole length once complete, 0
  // while more is needed; *bad when the bytes can be no request.
  typedef size_t (*FrameEnd)(const std::string& bytes, bool* bad);
  // The answer to one whole request (bytes sent as they are).
  typedef std::function<std::string(const std::string& request)> Serve;

  struct Limits {
    size_t maxPending;       // connections read at once
    size_t maxRequestBytes;  // a longer request is refused
    uint32_t requestMs;      // from the connect to the whole request
  };

  RequestPool(const Limits& limits, FrameEnd frameEnd) : m_limits(limits), m_frameEnd(frameEnd) {}
  ~RequestPool();
  RequestPool(const RequestPool&) = delete;
  RequestPool& operator=(const RequestPool&) = delete;

  // Takes the next connection of listening (a peer of this user only).
  void Accept(int listening);
  // Appends a watch for each connection that waits for its request.
  void AddWatches(std::vector<pollfd>* watched) const;
  // Milliseconds until the first connection's time is up, at most longest.
  int TimeoutMs(int longest) const;
  // Reads what arrived on the connections that watched reports, serves each
  // request that is whole (the answer goes out without waiting: a peer that
  // does not read loses it) and drops the connections whose time is up.
  void Collect(const std::vector<pollfd>& watched, const Serve& serve);

 private:
  struct Waiting {
    int socket;
    uint64_t deadlineMs;
    std::string bytes;
  };

  // False when the connection is done with (answered, refused or gone).
  bool Read(Waiting* waiting, const Serve& serve);
  static void Send(int socket, const std::string& answer);

  const Limits m_limits;
  const FrameEnd m_frameEnd;
  std::vector<Waiting> m_waiting;  // oldest first
};

}  // namespace platform::ipc
