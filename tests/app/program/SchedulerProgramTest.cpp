// The staged program's scheduler from outside: a schedule file holding two
// events that meet across midnight (a daily recording from 23:59 for two
// minutes and a one-shot recording at midnight) is loaded with the first
// one only, and only it is armed, so that the second can never cut the
// first short.
#include <gtest/gtest.h>

#include <windows.h>

#include <notify.h>

#include <map>
#include <string>
#include <vector>

#include "app/window/MainWindow.h"
#include "app/program/StagedProgram.h"
#include "scheduler/RecordEventAction.h"
#include "scheduler/ScheduleEvent.h"
#include "scheduler/ScheduleFormat.h"
#include "support/DeviceTime.h"
#include "support/TestDevice.h"

namespace {

using testing_support::kStagedAppId;
using testing_support::MakeTime;
using testing_support::StagedProgram;
using testing_support::WaitUntil;

// A record event's bytes in the schedule file.
std::string RecordEventBytes(const WCHAR* name, const SYSTEMTIME& start, DWORD lengthSeconds, BYTE weekdays) {
  RecordEventAction action;
  BYTE params[kRecordEventParamsSize];
  DWORD size = sizeof params;
  EXPECT_TRUE(action.GetParams(params, &size));
  ScheduleEvent event;
  event.SetName(name);
  event.enabled = 1;
  event.start = start;
  event.lengthSeconds = lengthSeconds;
  event.weekdays = weekdays;
  event.actionTypeId = kRecordEventTypeId;
  EXPECT_TRUE(event.SetParams(params, sizeof params));
  DWORD bytes = 0;
  EXPECT_TRUE(event.Serialize(nullptr, &bytes));
  std::string record(bytes, '\0');
  EXPECT_TRUE(event.Serialize(reinterpret_cast<BYTE*>(record.data()), &bytes));
  return record;
}

// The events armed on the device, by the names they start the program with.
std::vector<std::u16string> ArmedEvents() {
  DWORD count = 0;
  CeGetUserNotificationHandles(nullptr, 0, &count);
  std::vector<HANDLE> handles(count);
  std::vector<std::u16string> names;
  if (count && !CeGetUserNotificationHandles(handles.data(), count, &count))
    return names;
  for (HANDLE handle : handles) {
    DWORD needed = 0;
    CeGetUserNotification(handle, 0, &needed, nullptr);
    std::vector<BYTE> buffer(needed);
    if (CeGetUserNotification(handle, needed, &needed, buffer.data()))
      names.push_back(reinterpret_cast<CE_NOTIFICATION_INFO_HEADER*>(buffer.data())->pcent->lpszArguments);
  }
  return names;
}

TEST(SchedulerProgram, EventsThatMeetAcrossMidnightAreNotBothArmed) {
  ASSERT_NO_FATAL_FAILURE(testing_support::StageProgramWithWavPreset());
  // Wednesday 2026-03-04, 09:00.
  ASSERT_TRUE(testing_support::StopDeviceClockAt(MakeTime(2026, 3, 4, 9, 0)));
  const std::string file = std::string(kScheduleMagic, kScheduleMagic + sizeof kScheduleMagic) + '\x02' +
                           RecordEventBytes(u"Late", MakeTime(2026, 3, 4, 23, 59), 120, 127) +
                           RecordEventBytes(u"Midnight", MakeTime(2026, 3, 6, 0, 0), 60, 0);
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Program Files\\Vocel\\Vocel.sch"), file));

  StagedProgram program(u"");
  ASSERT_TRUE(program.Started());
  HWND window = program.WaitForWindow();
  ASSERT_NE(window, nullptr);
  // The scheduler loads the schedule, arms its events and shows the list.
  ASSERT_TRUE(PostMessageW(window, WM_COMMAND, kCmdScheduler, 0));
  HWND list = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (list = FindWindowW(nullptr, u"Scheduler")) != nullptr; }));
  EXPECT_EQ(ArmedEvents(), std::vector<std::u16string>{u"Late"});
  EXPECT_TRUE(testing_support::ReadHostFile(testing_support::HostPath("\\Program Files\\Vocel\\Vocel.sch.bak")) ==
              file)
      << "the refused event is kept in the copy";
  PostMessageW(list, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(list); }));
  ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
  EXPECT_EQ(program.ExitCode(), 0u);
}

}  // namespace
