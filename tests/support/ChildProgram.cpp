/*
 * Starts helper programs for tests and collects how they end. ChildProgram forks a child whose
 * standard input and output are pipes held by the object, while the free functions spawn programs
 * that keep the test's own streams. A process from StartInRoot must later go to ExitCodeOf, which
 * FailuresStartedTogether does for whole groups; RunToEnd starts and waits in one call.
 */
#include "support/ChildProgram.h"

#include <cstdlib>
#include <string>

#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

namespace {

constexpr int kLineGuardMs = 20000;

// The vector holds pointers into program and *arguments, so both must stay alive and unchanged
// until the program has been started.
std::vector<char*> ArgumentVector(const std::string& program, std::vector<std::string>* arguments) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& argument : *arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& deviceRoot, const char* screen) {
  int input[2];
  int output[2];
  if (pipe(input) != 0 || pipe(output) != 0)
    return;
  std::vector<std::string> copies(arguments);
  std::vector<char*> argv = ArgumentVector(program, &copies);
  m_process = fork();
  if (m_process == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    // Without this the child would hold a writing end of its own input and never see the end of it
    // after CloseInput.
    close(input[1]);
    close(output[0]);
    setenv("VOCEL_DEVICE_ROOT", deviceRoot.c_str(), 1);
    if (screen)
      setenv("VOCEL_SCREEN", screen, 1);
    execv(program.c_str(), argv.data());
    // Reached only when execv failed; _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  m_input = input[1];
  m_output = output[0];
}

ChildProgram::~ChildProgram() {
  CloseInput();
  if (m_process > 0)
    Kill();
  if (m_output >= 0)
    close(m_output);
}

// Reads a byte at a time so that nothing after the newline is taken from the pipe. A child that
// prints "ok\nhal" and ends gives "ok", then "hal", then "<no answer>".
std::string ChildProgram::ReadLine() {
  std::string line;
  char byte;
  for (;;) {
    pollfd watched{m_output, POLLIN, 0};
    if (poll(&watched, 1, kLineGuardMs) <= 0 || read(m_output, &byte, 1) != 1)
      return line.empty() ? "<no answer>" : line;
    if (byte == '\n')
      return line;
    line.push_back(byte);
  }
}

void ChildProgram::CloseInput() {
  if (m_input >= 0)
    close(m_input);
  m_input = -1;
}

void ChildProgram::Kill() {
  kill(m_process, SIGKILL);
  waitpid(m_process, nullptr, 0);
  // The process is reaped and its number may be reused, so the destructor must not signal it
  // again.
  m_process = -1;
}

std::string HelperProgram(const std::string& name) {
  return std::string(VOCEL_BUILD_DIR) + "/tests/helpers/" + name;
}

int RunToEnd(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> copies(arguments);
  std::vector<char*> argv = ArgumentVector(program, &copies);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  return ExitCodeOf(pid);
}

pid_t StartInRoot(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& deviceRoot) {
  const std::string variable = "VOCEL_DEVICE_ROOT=";
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    if (std::string(*entry).compare(0, variable.size(), variable) != 0)
      entries.push_back(*entry);
  }
  entries.push_back(variable + deviceRoot);
  // Pointers are taken only once entries is complete, since push_back can move the strings.
  std::vector<char*> environment;
  for (std::string& entry : entries)
    environment.push_back(entry.data());
  environment.push_back(nullptr);
  std::vector<std::string> copies(arguments);
  std::vector<char*> argv = ArgumentVector(program, &copies);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environment.data()) != 0)
    return -1;
  return pid;
}

int ExitCodeOf(pid_t process) {
  int status = 0;
  if (waitpid(process, &status, 0) != process)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int FailuresStartedTogether(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& parentFolder, int rounds, int together) {
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    const std::string root = parentFolder + "/new-" + std::to_string(round);
    std::vector<pid_t> started;
    for (int copy = 0; copy < together; ++copy)
      started.push_back(StartInRoot(program, arguments, root));
    for (pid_t process : started) {
      // A failed start counts too, and must not reach waitpid, where -1 means any child.
      if (process <= 0 || ExitCodeOf(process) != 0)
        ++failures;
    }
  }
  return failures;
}

}  // namespace testing_support
