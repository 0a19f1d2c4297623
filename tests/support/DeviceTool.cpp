#include "support/DeviceTool.h"

#include "support/TestDevice.h"

#include <cstdio>
#include <cstdlib>

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

namespace {

void ReadAll(int fd, std::string* text) {
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
    text->append(buffer, static_cast<size_t>(got));
}

}  // namespace

// The environment names the device root, so the tool works in this test's.
// Standard error goes to a file of its own, read when the tool has ended.
ToolRun RunDeviceTool(const std::vector<std::string>& arguments) {
  ToolRun run;
  std::string tool = BuildToolFolder() + "/vdevice";
  std::vector<char*> argv{tool.data()};
  std::vector<std::string> copies(arguments);
  for (std::string& argument : copies)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  int output[2];
  // Close-on-exec: only the tool gets the writing end, as its output.
  if (pipe2(output, O_CLOEXEC) != 0)
    return run;
  const char* temporary = std::getenv("TMPDIR");
  std::string errorsName = std::string(temporary && *temporary ? temporary : "/tmp") + "/vdevice-errors-XXXXXX";
  int errors = mkostemp(errorsName.data(), O_CLOEXEC);
  if (errors >= 0)
    unlink(errorsName.c_str());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  if (errors >= 0)
    posix_spawn_file_actions_adddup2(&actions, errors, 2);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  pid_t pid;
  int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  if (spawned == 0)
    ReadAll(output[0], &run.output);
  close(output[0]);
  int status = 0;
  if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  if (errors >= 0) {
    lseek(errors, 0, SEEK_SET);
    ReadAll(errors, &run.errors);
    close(errors);
    std::fputs(run.errors.c_str(), stderr);  // still in the test's log
  }
  return run;
}

}  // namespace testing_support
