// The service starter ends with 0 whatever the device offers.

#include "platform/module/StagedHelper.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

constexpr DWORD kEndsWithinMs = 20000;

TEST(Callwardkick, EndsWithZeroWithoutTheServiceManager) {
  module_tests::MakeDeviceFolder("\\Program Files\\Vocel");
  std::string target = testing_support::HostPath("\\Program Files\\Vocel") + "/Callwardkick.exe";
  ASSERT_TRUE(testing_support::WriteHostFile(
      target, testing_support::ReadHostFile(testing_support::BuildBinFolder() + "/Callwardkick.exe")));
  ASSERT_EQ(chmod(target.c_str(), 0755), 0);
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(u"\\Program Files\\Vocel\\Callwardkick.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, nullptr, &process));
  ASSERT_EQ(WaitForSingleObject(process.hProcess, kEndsWithinMs), WAIT_OBJECT_0);
  DWORD exitCode = STILL_ACTIVE;
  EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace
