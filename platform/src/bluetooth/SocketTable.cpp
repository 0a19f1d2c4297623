// The device's sockets on the host. Only Bluetooth RFCOMM streams exist: a
// connect reaches the peer's receiver through its socket in the run folder
// while the radio is on.

#include "bluetooth/SocketTable.h"

#include "bluetooth/BluetoothWire.h"
#include "device/ServiceStarter.h"
#include "ipc/SocketIo.h"

#include <vocel/bluetooth.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::bluetooth {

namespace {

// Turns the device's stream socket calls into poll, send and recv on host descriptors. A handle
// from OpenSocket names a Socket record in Table; ConnectToDevice gives that record its
// descriptor, SendBytes and ReceiveBytes need it, and CloseSocket takes the record out and closes
// it. A transfer finds its record under the table's mutex, then holds only the record's own io
// mutex, so a slow peer on one socket does not hold up the others. Failure answers -1, or all ones
// from OpenSocket, with a code in *error.
constexpr int kBluetoothFamily = 32;
constexpr int kRfcommProtocol = 3;
constexpr int kStreamType = 1;
constexpr int kFailed = -1;
constexpr UINT_PTR kInvalidSocket = ~static_cast<UINT_PTR>(0);
constexpr DWORD kConnectMs = 5000;

constexpr DWORD kNotSocket = 10038;
constexpr DWORD kProtocolNotSupported = 10043;
constexpr DWORD kFamilyNotSupported = 10047;
constexpr DWORD kNetworkDown = 10050;
constexpr DWORD kConnectionReset = 10054;
constexpr DWORD kIsConnected = 10056;
constexpr DWORD kNotConnected = 10057;
constexpr DWORD kTimedOut = 10060;
constexpr DWORD kHostUnreachable = 10065;
constexpr DWORD kInvalid = 10022;

struct Socket {
  int fd = -1;  // connected stream, or -1 before connect
  // Both limits are milliseconds for one WaitReady call; 0, the value of a new socket, waits
  // without end.
  DWORD receiveMs = 0;
  DWORD sendMs = 0;
  std::mutex io;  // one call at a time on one socket
};

// SOCKET values count up from a base no descriptor reaches, so a stale
// value is never taken for a new socket.
class Table {
 public:
  static Table& Instance() {
    static Table* table = new Table;  // sockets may be closed while the process exits
    return *table;
  }

  UINT_PTR Add() {
    std::lock_guard<std::mutex> guard(m_mutex);
    UINT_PTR handle = m_next++;
    m_sockets[handle] = std::make_shared<Socket>();
    return handle;
  }

  // The shared pointer keeps the record and its mutex alive for the caller even when another
  // thread removes the handle meanwhile.
  std::shared_ptr<Socket> Find(UINT_PTR handle) {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_sockets.find(handle);
    return found == m_sockets.end() ? nullptr : found->second;
  }

  std::shared_ptr<Socket> Remove(UINT_PTR handle) {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_sockets.find(handle);
    if (found == m_sockets.end())
      return nullptr;
    std::shared_ptr<Socket> socket = found->second;
    m_sockets.erase(found);
    return socket;
  }

 private:
  std::mutex m_mutex;
  std::unordered_map<UINT_PTR, std::shared_ptr<Socket>> m_sockets;
  UINT_PTR m_next = 0x10000;
};

int Fail(DWORD code, DWORD* error) {
  *error = code;
  return kFailed;
}

// Waits until fd is ready for events within limitMs (0: no limit).
bool WaitReady(int fd, short events, DWORD limitMs) {
  pollfd watched = {fd, events, 0};
  // A fixed end time keeps signals from lengthening the wait: with limitMs 500 and an interruption
  // after 200 ms, the next poll gets about 300.
  const uint64_t deadline = ipc::MonotonicMs() + limitMs;
  for (;;) {
    int wait = -1;
    if (limitMs) {
      uint64_t now = ipc::MonotonicMs();
      if (now >= deadline)
        return false;
      wait = static_cast<int>(deadline - now);
    }
    int ready = poll(&watched, 1, wait);
    // A hang-up or stream error also counts as ready, since poll reports those unasked; the send
    // or recv that follows then finds out which.
    if (ready > 0)
      return true;
    // Only an interrupted poll goes round again. Any other poll error answers false like an
    // elapsed limit, so callers report both as a time-out.
    if (ready == 0 || errno != EINTR)
      return false;
  }
}

}  // namespace

UINT_PTR OpenSocket(int family, int type, int protocol, DWORD* error) {
  if (family != kBluetoothFamily) {
    *error = kFamilyNotSupported;
    return kInvalidSocket;
  }
  if (type != kStreamType || protocol != kRfcommProtocol) {
    *error = kProtocolNotSupported;
    return kInvalidSocket;
  }
  if (!device::BluetoothStackPresent()) {
    *error = kNetworkDown;
    return kInvalidSocket;
  }
  return Table::Instance().Add();
}

int ConnectToDevice(UINT_PTR handle, uint64_t address, DWORD* error) {
  std::shared_ptr<Socket> socket = Table::Instance().Find(handle);
  if (!socket)
    return Fail(kNotSocket, error);
  // Held through the whole connect, so two threads cannot both see fd as -1 and connect the same
  // socket twice.
  std::lock_guard<std::mutex> guard(socket->io);
  if (socket->fd >= 0)
    return Fail(kIsConnected, error);
  // The peers listen only while the radio is on and their process runs.
  if (!StartDeviceProgram(kBluetoothProgram, kBluetoothLock))
    return Fail(kNetworkDown, error);
  int fd = ipc::ConnectToPeer(device::BluetoothPeerSocket(address), kConnectMs);
  if (fd < 0)
    return Fail(kHostUnreachable, error);
  ipc::SetTimeouts(fd, 0);
  // Set only on success: after a failed connect fd is still -1, and the same handle can try again.
  socket->fd = fd;
  return 0;
}

int SendBytes(UINT_PTR handle, const char* data, int length, DWORD* error) {
  std::shared_ptr<Socket> socket = Table::Instance().Find(handle);
  if (!socket)
    return Fail(kNotSocket, error);
  if (length < 0 || (length && !data))
    return Fail(kInvalid, error);
  std::lock_guard<std::mutex> guard(socket->io);
  if (socket->fd < 0)
    return Fail(kNotConnected, error);
  int sent = 0;
  // The stream may take fewer bytes than offered, so the rest is sent in further rounds: of 1000
  // bytes with 600 taken, the next round offers 400 from data + 600. Each round waits up to sendMs
  // anew, and a failure answers -1 even when earlier rounds sent something.
  while (sent < length) {
    if (!WaitReady(socket->fd, POLLOUT, socket->sendMs))
      return Fail(kTimedOut, error);
    // MSG_NOSIGNAL turns a write to a closed stream into an error here instead of a SIGPIPE, which
    // would end the process by default.
    ssize_t count = ::send(socket->fd, data + sent, length - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return Fail(kConnectionReset, error);
    sent += static_cast<int>(count);
  }
  return sent;
}

int ReceiveBytes(UINT_PTR handle, char* data, int length, DWORD* error) {
  std::shared_ptr<Socket> socket = Table::Instance().Find(handle);
  if (!socket)
    return Fail(kNotSocket, error);
  if (length <= 0 || !data)
    return Fail(kInvalid, error);
  std::lock_guard<std::mutex> guard(socket->io);
  if (socket->fd < 0)
    return Fail(kNotConnected, error);
  for (;;) {
    if (!WaitReady(socket->fd, POLLIN, socket->receiveMs))
      return Fail(kTimedOut, error);
    ssize_t count = ::recv(socket->fd, data, length, 0);
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0)
      return Fail(kConnectionReset, error);
    // One successful recv is enough: the count may be less than length, and 0 means the peer has
    // ended the stream.
    return static_cast<int>(count);
  }
}

int SetSocketTimeout(UINT_PTR handle, bool receiving, DWORD milliseconds, DWORD* error) {
  std::shared_ptr<Socket> socket = Table::Instance().Find(handle);
  if (!socket)
    return Fail(kNotSocket, error);
  (receiving ? socket->receiveMs : socket->sendMs) = milliseconds;
  return 0;
}

int CloseSocket(UINT_PTR handle, DWORD* error) {
  // Removed first, so later calls no longer find the handle. The lock below then waits for a
  // transfer in progress, and the descriptor is not closed under it.
  std::shared_ptr<Socket> socket = Table::Instance().Remove(handle);
  if (!socket)
    return Fail(kNotSocket, error);
  std::lock_guard<std::mutex> guard(socket->io);
  if (socket->fd >= 0)
    close(socket->fd);
  // A call that found the record before its removal may still be waiting for io; it then sees -1
  // and answers kNotConnected instead of using a closed descriptor number.
  socket->fd = -1;
  return 0;
}

}  // namespace platform::bluetooth
