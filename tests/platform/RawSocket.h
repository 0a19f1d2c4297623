// Raw host connections to the sockets of the device's processes, as any
// program of the user could open them. Apart from the tests themselves:
// the Bluetooth tests see the platform's socket API under the host's names.
#pragma once

#include <string>

#include <sys/types.h>

namespace platform_tests {

// A connection to the Unix socket at path, made without waiting; -1 when it
// cannot be made at once (the listen queue is full).
int ConnectRaw(const std::string& path);
void CloseRaw(int connection);

// The process listening at path; -1 when none answers.
pid_t ListeningProcess(const std::string& path);

}  // namespace platform_tests
