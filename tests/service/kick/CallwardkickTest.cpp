// The service starter activates the registered call service and ends with 0
// whatever the device offers.

#include "../callward/ProgramStarts.h"
#include "app/settings/ServiceInstaller.h"
#include "platform/module/StagedHelper.h"
#include "support/DeviceTool.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Runs the starter as a process of its own and judges it by its exit code and by the service list
// the device tool prints. Both tests first prepare the program folder, since the starter is
// launched from its device path there. RunStarter turns a failed launch and an overlong run into
// STILL_ACTIVE, which is not 0, so the expectation of 0 fails in either case instead of hanging.
constexpr DWORD kEndsWithinMs = 20000;

DWORD RunStarter() {
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(u"\\Program Files\\Vocel\\Callwardkick.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, nullptr, &process))
    return STILL_ACTIVE;
  DWORD exitCode = STILL_ACTIVE;
  // The exit code is fetched only once the process has ended; after a timeout exitCode keeps
  // STILL_ACTIVE.
  if (WaitForSingleObject(process.hProcess, kEndsWithinMs) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return exitCode;
}

// Staged as the device's installer leaves it, with the service registered
// as the program registers it.
TEST(Callwardkick, ActivatesTheRegisteredService) {
  ASSERT_EQ(testing_support::RunDeviceTool({"stage", testing_support::BuildBinFolder()}).exitCode, 0);
  ASSERT_TRUE(service_tests::InstallStandInProgram());
  ServiceInstaller().RegisterService();
  EXPECT_EQ(RunStarter(), 0u);
  EXPECT_EQ(testing_support::RunDeviceTool({"services"}).output,
            "Callward\tCWD0:\t\\Program Files\\Vocel\\Callward.dll\n");
  // The second run must leave one line for the service, not a second instance.
  EXPECT_EQ(RunStarter(), 0u) << "again: the running service stays";
  EXPECT_EQ(testing_support::RunDeviceTool({"services"}).output,
            "Callward\tCWD0:\t\\Program Files\\Vocel\\Callward.dll\n");
}

// Nothing is staged here: the folder holds just a copy of the starter, which still has to end with
// 0.
TEST(Callwardkick, EndsWithZeroWithoutTheServiceManager) {
  module_tests::MakeDeviceFolder("\\Program Files\\Vocel");
  std::string target = testing_support::HostPath("\\Program Files\\Vocel") + "/Callwardkick.exe";
  ASSERT_TRUE(testing_support::WriteHostFile(
      target, testing_support::ReadHostFile(testing_support::BuildBinFolder() + "/Callwardkick.exe")));
  // The copy is a newly written host file, so it is given execute permission before it is
  // launched.
  ASSERT_EQ(chmod(target.c_str(), 0755), 0);
  EXPECT_EQ(RunStarter(), 0u);
}

}  // namespace
