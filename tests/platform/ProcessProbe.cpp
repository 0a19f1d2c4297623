/*
 * Probes a running process from outside through its Unix socket and its entry in /proc.
 * ListeningProcess makes a throwaway connection with ConnectRaw and asks the kernel who is on the
 * other end. The pid it returns is what ProcessStatus needs to pick the right status file.
 * Failures are reported as -1 throughout.
 */
#include "platform/ProcessProbe.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform_tests {

int ConnectRaw(const std::string& path, Connect how) {
  int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (how == Connect::AtOnce ? SOCK_NONBLOCK : 0), 0);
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
  // The kernel fills in the peer's pid, so the listener need not accept the connection or send
  // anything.
  const bool known = getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0;
  close(connection);
  return known ? credentials.pid : -1;
}

long ProcessStatus(pid_t process, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon is part of the match, so a field does not match a longer name that begins with it.
    // strtol skips the blanks after it and stops at a unit: "VmRSS:  1234 kB" gives 1234.
    if (line.compare(0, field.size() + 1, field + ":") == 0)
      return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  }
  return -1;
}

}  // namespace platform_tests
