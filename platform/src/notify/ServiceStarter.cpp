// Starting the notification service of a device root: the program vnotifyd,
// which lies beside the platform library (in the build's bin folder, and in
// a staged program folder).

#include "notify/ServiceLock.h"
#include "process/ChildEnvironment.h"

#include <vocel/device.h>
#include <vocel/notifyservice.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace device {

namespace {

const char kServiceProgram[] = "vnotifyd";

// The service program beside the library that holds this code.
std::string ServiceProgramPath() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&StartNotificationService), &info) || !info.dli_fname)
    return std::string();
  std::string library = info.dli_fname;
  size_t slash = library.rfind('/');
  return (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) + "/" + kServiceProgram;
}

// Standard input and output go nowhere; the service's reports (and those
// of the programs it starts) go to <root>/run/notify.log.
bool SetUpFiles(posix_spawn_file_actions_t* actions) {
  const std::string log = RunFolder() + "/notify.log";
  return posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
         posix_spawn_file_actions_addopen(actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
         posix_spawn_file_actions_addopen(actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644) == 0;
}

// Runs the service program and waits for its first process, which ends as
// soon as the service serves (exit code 0) or failed.
bool SpawnService(const std::string& program) {
  std::vector<std::string> environment = platform::ChildEnvironment({});
  std::vector<char*> environmentPointers = platform::TextPointers(environment);
  std::string name = kServiceProgram;
  char* arguments[] = {&name[0], nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // A session of its own: the service outlives its starter and its
  // starter's terminal.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int result = SetUpFiles(&actions)
                   ? posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environmentPointers.data())
                   : ENOMEM;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) {
    std::fprintf(stderr, "notifications: cannot start %s: %s\n", program.c_str(), std::strerror(result));
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return true;
  std::fprintf(stderr, "notifications: %s did not start (see %s/notify.log)\n", program.c_str(), RunFolder().c_str());
  return false;
}

}  // namespace

std::string NotificationStorePath() {
  return Root() + "/notify.db";
}

bool NotificationServiceRunning() {
  return platform::ServiceLock::IsHeld();
}

bool StartNotificationService() {
  // One start at a time per process; another process's start is settled
  // by the service's lock.
  static std::mutex* starting = new std::mutex;
  std::lock_guard<std::mutex> guard(*starting);
  if (NotificationServiceRunning())
    return true;
  const std::string program = ServiceProgramPath();
  struct stat status;
  if (program.empty() || stat(program.c_str(), &status) != 0) {
    std::fprintf(stderr, "notifications: the service program %s is missing\n", program.c_str());
    return false;
  }
  mkdir(RunFolder().c_str(), 0755);
  return SpawnService(program);
}

}  // namespace device
