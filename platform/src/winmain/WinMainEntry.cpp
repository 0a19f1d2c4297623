// The host's entry point of every program of the platform: builds the
// platform's command line and calls the program's WinMain with the
// program's module.

#include "../process/CommandLine.h"

#include <vocel/device.h>
#include <windows.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// How a program's first window is shown: normally.
constexpr int kShowNormal = 1;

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
  return WinMain(GetModuleHandleW(nullptr), nullptr, buffer.data(), kShowNormal);
}
