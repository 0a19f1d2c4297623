#include "support/ChildProgram.h"

#include <cstdlib>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

ToolRun RunTool(const std::vector<std::string>& arguments) {
  ToolRun run;
  const std::string tool = std::string(VOCEL_BUILD_DIR) + "/tools/vdevice";
  std::vector<std::string> copies(arguments);
  std::vector<char*> argv = ArgumentVector(tool, &copies);
  int output[2];
  if (pipe(output) != 0)
    return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  pid_t pid;
  int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  char buffer[4096];
  for (ssize_t got; spawned == 0 && (got = read(output[0], buffer, sizeof buffer)) > 0;)
    run.output.append(buffer, got);
  close(output[0]);
  int status = 0;
  if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  return run;
}

}  // namespace testing_support
