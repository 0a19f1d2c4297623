// What the device's own processes share while they serve.

#include "device/DeviceProcessSupport.h"

#include "device/RootFiles.h"
#include "device/ServiceLock.h"
#include "file/HostFd.h"
#include "file/PathMap.h"

#include <vocel/deviceprocess.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A device process serves for as long as the device runs and reports what
// its peers do (every refused connection, say); its log keeps the newest
// reports within this size.
constexpr off_t kLogCapBytes = 128 * 1024;
constexpr off_t kLogKeptBytes = kLogCapBytes / 2;

// A reading descriptor of the process's own log, once standard error is
// known to be that file; -1 while it is not (a file the user handed over
// as standard error is never cut).
int s_logReader = -1;

bool IsSameFile(int first, int second) {
  struct stat a;
  struct stat b;
  return fstat(first, &a) == 0 && fstat(second, &b) == 0 && S_ISREG(a.st_mode) && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// Standard error is <run>/<lock>.log, the log its starter opened for it.
void AdoptLog(const char* lockName) {
  HostFd run(OpenRootFolder(kRunFolderName, false));
  if (!run.IsOpen())
    return;
  HostFd reader(OpenBeneath(run.Get(), std::string(lockName) + ".log", O_RDONLY | O_NONBLOCK, 0));
  if (reader.IsOpen() && IsSameFile(reader.Get(), STDERR_FILENO))
    s_logReader = reader.Release();
}

}  // namespace

// Past the cap the log starts again with its newest half, from a whole
// line on. Every writer appends, so what comes next follows it.
void KeepDeviceLogWithinCap() {
  if (s_logReader < 0)
    return;
  // Reports come from several threads; one cuts the log at a time.
  static std::mutex* cutting = new std::mutex;
  std::lock_guard<std::mutex> guard(*cutting);
  struct stat log;
  if (fstat(STDERR_FILENO, &log) != 0 || log.st_size <= kLogCapBytes)
    return;
  std::string kept(static_cast<size_t>(kLogKeptBytes), '\0');
  const ssize_t got = pread(s_logReader, &kept[0], kept.size(), log.st_size - kLogKeptBytes);
  if (got <= 0)
    return;
  kept.resize(static_cast<size_t>(got));
  const size_t lineStart = kept.find('\n');
  kept.erase(0, lineStart == std::string::npos ? kept.size() : lineStart + 1);
  if (ftruncate(STDERR_FILENO, 0) != 0)
    return;
  std::fprintf(stderr, "%s[%d]: the log grew past %lld KB; its older lines were dropped\n",
               program_invocation_short_name, static_cast<int>(getpid()), static_cast<long long>(kLogCapBytes / 1024));
  std::fwrite(kept.data(), 1, kept.size(), stderr);
  std::fflush(stderr);
}

bool TakeTheRoot(ServiceLock* lock, int* readyFd) {
  signal(SIGPIPE, SIG_IGN);
  device::RunWithoutScreen();
  if (!lock->TryAcquire()) {
    device::TellStarter(readyFd, true);
    return false;
  }
  AdoptLog(lock->Name());
  return true;
}

void ReportFromDeviceProcess(const std::string& text) {
  // The starter names the process after its program (vservices, vshell ...).
  std::fprintf(stderr, "%s[%d]: %s\n", program_invocation_short_name, static_cast<int>(getpid()), text.c_str());
  std::fflush(stderr);
  KeepDeviceLogWithinCap();
}

bool HostPathExists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

}  // namespace platform
