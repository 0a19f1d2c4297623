// Shared pieces of the scheduler's tests: a stopped device clock, events
// built in one line, and two fake action types in place of Record and Play.
#pragma once

#include "scheduler/EventAction.h"
#include "scheduler/EventActionType.h"
#include "scheduler/ScheduleEvent.h"
#include "support/DeviceTime.h"

#include <windows.h>

namespace scheduler_tests {

constexpr DWORD kRecordType = 1218;  // has a length and properties
constexpr DWORD kPlayType = 1219;    // has neither

using testing_support::MakeTime;
using testing_support::StopDeviceClockAt;

// An enabled event.
void Fill(ScheduleEvent* event, const WCHAR* name, const SYSTEMTIME& start, DWORD lengthSeconds, BYTE weekdays,
          DWORD typeId);

// The fake types' descriptors.
const EventActionType& RecordType();
const EventActionType& PlayType();

// A record action keeps a quality number and a folder; its block is two
// ParamItems (u32, then the folder's UTF-16 bytes with terminator).
class FakeRecordAction final : public EventAction {
 public:
  FakeRecordAction() : EventAction(kRecordType) { ++s_live; }
  ~FakeRecordAction() override { --s_live; }
  BOOL GetParams(BYTE* buffer, DWORD* size) override;
  BOOL SetParams(const BYTE* buffer, DWORD size) override;

  DWORD quality = 3;
  WCHAR folder[16] = u"\\Rec";
  static int s_live;  // actions not yet released
};

// A play action keeps no parameters (the base's defaults).
class FakePlayAction final : public EventAction {
 public:
  FakePlayAction() : EventAction(kPlayType) {}
};

}  // namespace scheduler_tests
