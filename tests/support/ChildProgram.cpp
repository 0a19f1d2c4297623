#include "support/ChildProgram.h"

#include <cstdlib>

#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

namespace {

constexpr int kLineGuardMs = 20000;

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
    close(input[1]);
    close(output[0]);
    setenv("VOCEL_DEVICE_ROOT", deviceRoot.c_str(), 1);
    if (screen)
      setenv("VOCEL_SCREEN", screen, 1);
    execv(program.c_str(), argv.data());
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
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
