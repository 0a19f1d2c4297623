// The call service on the device as installed: the program registered it and
// wrote its start-up shortcut; the device boots, the shortcut's starter
// activates the service in the device's service manager, and calls from the
// network start the program (a stand-in that records its command lines) with
// the call's options.

#include "ProgramStarts.h"
#include "app/settings/ServiceInstaller.h"
#include "platform/module/StagedHelper.h"
#include "support/DeviceTool.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using testing_support::RunDeviceTool;

TEST(CallServiceOnTheDevice, BootStartsItAndACallStartsTheProgramWithEachState) {
  ASSERT_EQ(RunDeviceTool({"stage", testing_support::BuildBinFolder()}).exitCode, 0);
  ASSERT_TRUE(service_tests::InstallStandInProgram());
  HANDLE started = CreateEventW(nullptr, FALSE, FALSE, u"FakeVocel started");
  ASSERT_NE(started, nullptr);
  // What installing the service leaves for the next boot: its registration
  // and the shortcut, in the bytes the program writes for its own folder.
  ServiceInstaller().RegisterService();
  char shortcut[MAX_PATH * 2];
  int length = 0;
  ASSERT_TRUE(FormatStarterShortcut(u"\\Program Files\\Vocel\\Vocel.exe", shortcut, sizeof shortcut, &length));
  module_tests::MakeDeviceFolder("\\Windows\\StartUp");
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Windows\\StartUp\\Callwardkick.lnk"),
                                             std::string(shortcut, length)));
  ASSERT_EQ(RunDeviceTool({"contact", "add", "Anne;;Smith", "+49 30 1234"}).exitCode, 0);

  const testing_support::ToolRun boot = RunDeviceTool({"boot"});
  EXPECT_EQ(boot.exitCode, 0);
  EXPECT_EQ(boot.output, "services running: 1\nstart-up programs started: 1\n");
  EXPECT_EQ(RunDeviceTool({"services"}).output, "Callward\tCWD0:\t\\Program Files\\Vocel\\Callward.dll\n");

  ASSERT_EQ(RunDeviceTool({"call", "in", "0049 30 1234"}).exitCode, 0);
  ASSERT_EQ(RunDeviceTool({"call", "answer"}).exitCode, 0);
  ASSERT_EQ(RunDeviceTool({"call", "hangup"}).exitCode, 0);
  EXPECT_EQ(service_tests::WaitForProgramStarts(started, 3),
            (std::vector<std::u16string>{u"-callprepare \"Anne;;Smith\"", u"-callstart", u"-callstop"}));
  CloseHandle(started);
}

}  // namespace
