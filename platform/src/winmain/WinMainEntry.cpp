// The host's entry point of every program of the platform: builds the
// platform's command line and calls the program's WinMain with the
// program's module.

#include "../kernel/GivenUpThreads.h"
#include "../process/CommandLine.h"

#include <vocel/device.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// How a program's first window is shown: normally.
constexpr int kShowNormal = 1;
// How long the end of a program waits for threads that it gave up.
constexpr DWORD kGivenUpThreadsWaitMs = 5000;

}  // namespace

int main(int argc, char** argv) {
  // Nothing of a device root that another user could have changed is
  // opened, loaded or run.
  if (!device::AcceptRootOrSay(program_invocation_short_name))
    return 1;
  std::u16string commandLine = platform::TakeProcessCommandLine(argc, argv);
  // WinMain may write into its command line (parsers put NULs into it).
  std::vector<WCHAR> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(0);
  const int exitCode = WinMain(GetModuleHandleW(nullptr), nullptr, buffer.data(), kShowNormal);
  // A thread given up by TerminateThread still runs: the process ends only
  // after it, and when it does not end, without running the exit's
  // destructors under it.
  if (!platform::WaitForGivenUpThreads(kGivenUpThreadsWaitMs)) {
    std::fflush(nullptr);
    _exit(exitCode);
  }
  return exitCode;
}
