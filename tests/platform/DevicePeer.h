// Starts the tests' helper programs as other processes of the test's device
// (they inherit VOCEL_DEVICE_ROOT) and collects their exit codes.
#pragma once

#include "support/ChildProgram.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace device_peer {

// Starts build/tests/helpers/<program> (or any path holding a '/') with
// the arguments; the process id, or -1.
inline pid_t Start(const std::string& program, std::vector<std::string> arguments) {
  std::string path = program.find('/') == std::string::npos ? testing_support::HelperProgram(program) : program;
  std::vector<char*> argv{path.data()};
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// The exit code of a started process, once it ends; -1 when it did not end normally.
inline int ExitCodeOf(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

inline int Run(const std::string& program, std::vector<std::string> arguments) {
  return ExitCodeOf(Start(program, std::move(arguments)));
}

}  // namespace device_peer
