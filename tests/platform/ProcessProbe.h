// Looks at other processes of the device from outside, as any program of
// the user could: raw connections to their sockets, and their status in
// /proc. Apart from the tests themselves: the Bluetooth tests see the
// platform's socket API under the host's names.
#pragma once

#include <string>

#include <sys/types.h>

namespace platform_tests {

enum class Connect { Waiting, AtOnce };

// A connection to the Unix socket at path; -1 when it fails (AtOnce: also
// when it would wait because the listen queue is full).
int ConnectRaw(const std::string& path, Connect how = Connect::AtOnce);
void CloseRaw(int connection);

// The process listening at path; -1 when none answers.
pid_t ListeningProcess(const std::string& path);

// A number from /proc/<pid>/status ("Threads", "VmRSS" in kB); -1 if absent.
long ProcessStatus(pid_t process, const std::string& field);

}  // namespace platform_tests
