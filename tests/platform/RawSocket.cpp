/*
 * Opens non-blocking connections to Unix sockets and uses one, in ListeningProcess, to learn the
 * pid of the process on the other end from the kernel.
 */
#include "platform/RawSocket.h"

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform_tests {

int ConnectRaw(const std::string& path) {
  // Without SOCK_NONBLOCK a full listen queue would block connect and hang the test.
  int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(connection);
    return -1;
  }
  return connection;
}

void CloseRaw(int connection) {
  close(connection);
}

pid_t ListeningProcess(const std::string& path) {
  int connection = ConnectRaw(path);
  if (connection < 0)
    return -1;
  ucred credentials = {};
  socklen_t length = sizeof credentials;
  // The credentials come from the kernel, so a pid is found even if the listener never accepts.
  const bool known = getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0;
  close(connection);
  return known ? credentials.pid : -1;
}

}  // namespace platform_tests
