#include "support/DeviceTool.h"

#include "support/TestDevice.h"

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

// The environment names the device root, so the tool works in this test's.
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
