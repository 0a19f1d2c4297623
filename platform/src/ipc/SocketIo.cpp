// Socket helpers of the device's window channel.

#include "ipc/SocketIo.h"

#include "ipc/RunFiles.h"

#include <vocel/device.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::ipc {

namespace {

// Names each process's Unix stream socket after its process id in one folder of the run folder,
// and moves whole buffers over the connections. A listening process gets the folder from
// EnsurePrivateFolder, its path from SocketPathOf and its descriptor from BindListening; a caller
// takes a path from PeerSockets or SocketPathOf to ConnectToPeer. The descriptors returned belong
// to the caller, who must close them. The functions keep no state between calls except the socket
// files themselves.
constexpr char kWindowsFolder[] = "windows";

}  // namespace

bool EnsurePrivateFolder(std::string* folder) {
  return EnsureRunSubfolder(kWindowsFolder, folder);
}

std::string PrivateFolderPath() {
  return device::RunFolder() + "/" + kWindowsFolder;
}

std::string SocketPathOf(const std::string& folder, DWORD processId) {
  return folder + "/" + std::to_string(processId) + ".sock";
}

bool SocketAddressOf(const std::string& path, sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  // The path needs room for its terminating zero, so a path exactly as long as sun_path is refused
  // too. The zeroed address supplies that terminator, which is why the copy below leaves it out.
  if (path.size() >= sizeof(address->sun_path))
    return false;
  std::memcpy(address->sun_path, path.c_str(), path.size());
  return true;
}

int ConnectToPeer(const std::string& path, DWORD timeoutMs) {
  sockaddr_un address;
  if (!SocketAddressOf(path, &address))
    return -1;
  int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connection < 0)
    return -1;
  // Set before connecting, because on Linux the send time-out also bounds a connect that waits on
  // a full listen queue.
  SetTimeouts(connection, timeoutMs);
  if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    // Only a refusal shows that nobody listens; after any other error, such as a time-out, the
    // file stays. errno is read before close can change it.
    if (errno == ECONNREFUSED)
      unlink(path.c_str());
    close(connection);
    return -1;
  }
  if (!PeerIsSameUser(connection)) {
    close(connection);
    return -1;
  }
  return connection;
}

std::vector<std::pair<DWORD, std::string>> PeerSockets() {
  std::vector<std::pair<DWORD, std::string>> peers;
  std::string folder;
  if (!EnsurePrivateFolder(&folder))
    return peers;
  DIR* listing = opendir(folder.c_str());
  if (!listing)
    return peers;
  while (dirent* entry = readdir(listing)) {
    char* end = nullptr;
    unsigned long process = std::strtoul(entry->d_name, &end, 10);
    // Keeps names that are a number followed by exactly ".sock": "412.sock" passes, while
    // "412.new", a socket still being set up, does not. This process's own socket is skipped as
    // well.
    if (end == entry->d_name || std::strcmp(end, ".sock") != 0 || process == static_cast<unsigned long>(getpid()))
      continue;
    peers.push_back({static_cast<DWORD>(process), folder + "/" + entry->d_name});
  }
  closedir(listing);
  return peers;
}

// Binds under a temporary name and renames once listening, so a peer never
// sees the final name refuse a connection (it would clean it as stale).
int BindListening(const std::string& folder, const std::string& finalPath, int backlog) {
  std::string temporary = folder + "/" + std::to_string(getpid()) + ".new";
  sockaddr_un address;
  // The final path is never bound, only renamed to, so its length is checked here; otherwise peers
  // could not address it.
  if (finalPath.size() >= sizeof(address.sun_path) || !SocketAddressOf(temporary, &address))
    return -1;
  int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listening < 0)
    return -1;
  // A file left by an earlier process with the same id would make bind fail.
  unlink(temporary.c_str());
  if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listening, backlog) != 0 ||
      rename(temporary.c_str(), finalPath.c_str()) != 0) {
    close(listening);
    unlink(temporary.c_str());
    return -1;
  }
  return listening;
}

bool PeerIsSameUser(int socket) {
  struct ucred credentials;
  socklen_t length = sizeof(credentials);
  // The kernel supplies these credentials, so nothing the peer writes can alter them.
  if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
    return false;
  return credentials.uid == getuid();
}

void SetTimeouts(int socket, DWORD timeoutMs) {
  struct timeval limit;
  // 2500 ms becomes 2 s and 500000 us. A value of 0 means no time-out at all to the kernel.
  limit.tv_sec = timeoutMs / 1000;
  limit.tv_usec = (timeoutMs % 1000) * 1000;
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

bool WriteAll(int socket, const void* data, size_t count) {
  const char* bytes = static_cast<const char*>(data);
  while (count > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the process.
    ssize_t written = send(socket, bytes, count, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

bool WriteAllOf(int socket, const void* head, size_t headCount, const void* rest, size_t restCount) {
  iovec parts[2] = {{const_cast<void*>(head), headCount}, {const_cast<void*>(rest), restCount}};
  msghdr message = {};
  message.msg_iov = parts;
  message.msg_iovlen = restCount ? 2 : 1;
  const ssize_t written = sendmsg(socket, &message, MSG_NOSIGNAL);
  if (written < 0 && errno != EINTR)
    return false;
  // What a full buffer or a signal left goes out piece by piece.
  const size_t sent = written < 0 ? 0 : static_cast<size_t>(written);
  if (sent < headCount)
    return WriteAll(socket, static_cast<const char*>(head) + sent, headCount - sent) &&
           WriteAll(socket, rest, restCount);
  // With a 40-byte head, a 100-byte rest and 60 bytes sent, this goes on from byte 20 of the rest
  // with 80 to go. When everything has left, the count is 0 and WriteAll succeeds at once.
  return WriteAll(socket, static_cast<const char*>(rest) + (sent - headCount), restCount - (sent - headCount));
}

bool ReadAll(int socket, void* data, size_t count) {
  char* bytes = static_cast<char*>(data);
  while (count > 0) {
    ssize_t got = recv(socket, bytes, count, 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    bytes += got;
    count -= static_cast<size_t>(got);
  }
  return true;
}

uint64_t MonotonicMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

ReadEnd ReadBefore(int socket, void* data, size_t count, uint64_t deadlineMs, size_t* got) {
  char* bytes = static_cast<char*>(data);
  *got = 0;
  while (*got < count) {
    uint64_t now = MonotonicMs();
    // Checked on every pass, so interruptions and small pieces cannot extend the deadline. A count
    // of 0 never gets here and is Complete even after it.
    if (now >= deadlineMs)
      return ReadEnd::Failed;
    pollfd watched{socket, POLLIN, 0};
    int ready = poll(&watched, 1, static_cast<int>(deadlineMs - now));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
      return ReadEnd::Failed;
    if (ready == 0)
      continue;  // the deadline is checked above
    // Does not block even if the readiness poll reported has gone, since a blocking read could
    // outlast the deadline.
    ssize_t received = recv(socket, bytes + *got, count - *got, MSG_DONTWAIT);
    if (received < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    if (received < 0)
      return ReadEnd::Failed;
    if (received == 0)
      return ReadEnd::Closed;
    *got += static_cast<size_t>(received);
  }
  return ReadEnd::Complete;
}

}  // namespace platform::ipc
