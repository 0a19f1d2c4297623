// Starting the device's own processes, which lie beside the platform library
// (in the build's bin folder, and in a staged program folder), and the
// forked start through which their starters wait only until they serve.

#include "device/ServiceStarter.h"

#include "device/RootFiles.h"
#include "device/ServiceLock.h"
#include "file/HostFd.h"
#include "process/ChildEnvironment.h"

#include <vocel/device.h>
#include <vocel/deviceprocess.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

const char kServing = 'R';
const char kFailed = 'F';
// Longer than any start of a device process; one that takes longer counts
// as failed.
constexpr int kStartLimitMs = 10000;

std::atomic<bool> s_withoutScreen{false};

// The program beside the library that holds this code.
std::string ProgramPath(const char* program) {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&StartDeviceProgram), &info) || !info.dli_fname)
    return std::string();
  std::string library = info.dli_fname;
  size_t slash = library.rfind('/');
  return (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) + "/" + program;
}

// Standard input and output go nowhere; the process's reports (and those of
// the programs it starts) go to its log, opened here through the run
// folder's descriptor (a link planted as the log is refused). It keeps no
// other descriptor of its starter: a pipe it held open would never end for
// the starter's reader.
bool SetUpFiles(posix_spawn_file_actions_t* actions, int log) {
  return posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
         posix_spawn_file_actions_addopen(actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
         posix_spawn_file_actions_adddup2(actions, log, 2) == 0 &&
         posix_spawn_file_actions_addclosefrom_np(actions, 3) == 0;
}

// Runs the program and waits for its first process, which ends as soon as
// the device process serves (exit code 0) or failed.
bool Spawn(const std::string& program, const char* name, const std::string& logName) {
  HostFd run(OpenRootFolder(kRunFolderName, true));
  HostFd log(run.IsOpen() ? OpenAppendFile(run.Get(), logName, 0644) : -1);
  const std::string logPath = device::RunFolder() + "/" + logName;
  if (!log.IsOpen()) {
    std::fprintf(stderr, "%s: cannot open its log %s: %s\n", name, logPath.c_str(), std::strerror(errno));
    return false;
  }
  std::vector<std::string> environment = ChildEnvironment({});
  std::vector<char*> environmentPointers = TextPointers(environment);
  std::string argument0 = name;
  char* arguments[] = {&argument0[0], nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // A session of its own: the process outlives its starter and its
  // starter's terminal.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int result = SetUpFiles(&actions, log.Get())
                   ? posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environmentPointers.data())
                   : ENOMEM;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) {
    std::fprintf(stderr, "%s: cannot start %s: %s\n", name, program.c_str(), std::strerror(result));
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return true;
  std::fprintf(stderr, "%s did not start (see %s)\n", name, logPath.c_str());
  return false;
}

int WaitForServing(int readFd) {
  pollfd watched = {readFd, POLLIN, 0};
  int ready;
  while ((ready = poll(&watched, 1, kStartLimitMs)) < 0 && errno == EINTR) {}
  char state = 0;
  if (ready <= 0 || read(readFd, &state, 1) != 1)
    return 1;
  return state == kServing ? 0 : 1;
}

}  // namespace

bool StartDeviceProgram(const char* program, const char* lockName) {
  // One start at a time per process; another process's start is settled
  // by the lock.
  static std::mutex* starting = new std::mutex;
  std::lock_guard<std::mutex> guard(*starting);
  if (ServiceLock::IsHeld(lockName))
    return true;
  const std::string path = ProgramPath(program);
  struct stat status;
  if (path.empty() || stat(path.c_str(), &status) != 0) {
    std::fprintf(stderr, "%s: the program %s is missing\n", program, path.c_str());
    return false;
  }
  return Spawn(path, program, std::string(lockName) + ".log");
}

}  // namespace platform

namespace device {

int ServeInBackground(DeviceProcessBody body) {
  // The reason goes to the process's log; the starter sees it fail.
  if (!AcceptRootOrSay(program_invocation_short_name))
    return 1;
  int channel[2];
  if (pipe(channel) != 0)
    return 1;
  pid_t child = fork();
  if (child < 0)
    return 1;
  if (child > 0) {
    close(channel[1]);
    return platform::WaitForServing(channel[0]);
  }
  close(channel[0]);
  return body(channel[1]);
}

void TellStarter(int* readyFd, bool serving) {
  if (*readyFd < 0)
    return;
  const char state = serving ? platform::kServing : platform::kFailed;
  (void)!write(*readyFd, &state, 1);
  close(*readyFd);
  *readyFd = -1;
}

void RunWithoutScreen() {
  platform::s_withoutScreen = true;
}

bool RunsWithoutScreen() {
  return platform::s_withoutScreen;
}

}  // namespace device
