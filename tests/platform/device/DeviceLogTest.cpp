// The logs of the device's own processes: a process that serves for the
// device's whole life and reports every refused peer keeps its log small,
// and never cuts a file that is not its own log.

#include "device/DeviceProcessSupport.h"
#include "device/RootFiles.h"
#include "device/ServiceLock.h"
#include "file/HostFd.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <vocel/device.h>
#include <windows.h>

#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kReports = 5000;
constexpr size_t kCapBytes = 128 * 1024;

std::string Report(int number) {
  return "a connection to Phone is refused: 16 receivers serve already (" + std::to_string(number) + ")";
}

// In a child (the reports go to its standard error): standard error is
// <run>/<name>, the process takes the lock "logtest" and reports kReports
// times, as its own reports or as debug output (a service's).
void ReportInChild(const std::string& standardError, bool asDebugOutput = false) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::HostFd run(platform::OpenRootFolder(platform::kRunFolderName, true));
    platform::HostFd log(platform::OpenAppendFile(run.Get(), standardError, 0644));
    if (!log.IsOpen() || dup2(log.Get(), STDERR_FILENO) < 0)
      _exit(2);
    platform::ServiceLock lock("logtest");
    int readyFd = -1;
    if (!platform::TakeTheRoot(&lock, &readyFd))
      _exit(3);
    for (int i = 0; i < kReports; ++i) {
      if (asDebugOutput) {
        const std::string line = std::string(program_invocation_short_name) + "[0]: " + Report(i) + "\n";
        OutputDebugStringW(std::u16string(line.begin(), line.end()).c_str());
      } else {
        platform::ReportFromDeviceProcess(Report(i));
      }
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

bool EveryLineIsWhole(const std::string& text) {
  const std::string start = std::string(program_invocation_short_name) + "[";
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, start.size(), start) != 0)
      return false;
    const size_t end = text.find('\n', at);
    if (end == std::string::npos)
      return false;
    at = end + 1;
  }
  return true;
}

class DeviceLog : public testing::TestWithParam<bool> {};

TEST_P(DeviceLog, AProcessLogKeepsItsNewestReportsWithinItsCap) {
  ASSERT_NO_FATAL_FAILURE(ReportInChild("logtest.log", GetParam()));
  const std::string log = testing_support::ReadHostFile(device::RunFolder() + "/logtest.log");
  EXPECT_LE(log.size(), kCapBytes);
  EXPECT_GE(log.size(), kCapBytes / 4);
  EXPECT_NE(log.find("older lines were dropped"), std::string::npos);
  const std::string last = Report(kReports - 1) + "\n";
  ASSERT_GE(log.size(), last.size());
  EXPECT_EQ(log.substr(log.size() - last.size()), last);
  EXPECT_TRUE(EveryLineIsWhole(log));
}

INSTANTIATE_TEST_SUITE_P(Writers, DeviceLog, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "DebugOutput" : "Reports");
                         });

// Standard error that only looks like a log (another file of the run
// folder) is the user's: it gets every line.
TEST(DeviceLogElsewhere, StandardErrorThatIsNotTheLogIsNeverCut) {
  ASSERT_NO_FATAL_FAILURE(ReportInChild("elsewhere.txt"));
  const std::string text = testing_support::ReadHostFile(device::RunFolder() + "/elsewhere.txt");
  EXPECT_GT(text.size(), kCapBytes);
  EXPECT_NE(text.find(Report(0) + "\n"), std::string::npos);
  EXPECT_TRUE(EveryLineIsWhole(text));
}

}  // namespace
