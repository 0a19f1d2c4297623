/*
 * Builds the fixed inputs the scheduler's tests share: filled events, two type descriptors and
 * actions whose parameters survive a round trip. A descriptor carries the create function for its
 * fake action, which reports a failed allocation as FALSE with a null pointer. FakeRecordAction
 * writes and reads its two items in the same order, so a block from GetParams can go straight to
 * SetParams.
 */
#include "SchedulerTestSupport.h"

#include "scheduler/ParamItem.h"

#include <new>

namespace scheduler_tests {

int FakeRecordAction::s_live = 0;

namespace {

BOOL CreateRecord(EventAction** action) {
  *action = new (std::nothrow) FakeRecordAction;
  return *action != nullptr;
}

BOOL CreatePlay(EventAction** action) {
  *action = new (std::nothrow) FakePlayAction;
  return *action != nullptr;
}

const WORD kFolderBytes = sizeof(FakeRecordAction::folder);

}  // namespace

void Fill(ScheduleEvent* event, const WCHAR* name, const SYSTEMTIME& start, DWORD lengthSeconds, BYTE weekdays,
          DWORD typeId) {
  event->SetName(name);
  event->enabled = 1;
  event->start = start;
  event->lengthSeconds = lengthSeconds;
  event->weekdays = weekdays;
  event->actionTypeId = typeId;
}

const EventActionType& RecordType() {
  static const EventActionType type(kRecordType, u"Record", u"", TRUE, TRUE, CreateRecord);
  return type;
}

const EventActionType& PlayType() {
  static const EventActionType type(kPlayType, u"Play", u"", FALSE, FALSE, CreatePlay);
  return type;
}

// Without a buffer, remaining starts at 0 and is stored in *size once both items are put. With
// one, it starts at the caller's *size, which stays unchanged.
BOOL FakeRecordAction::GetParams(BYTE* buffer, DWORD* size) {
  if (!size)
    return FALSE;
  BYTE* cursor = buffer;
  DWORD remaining = buffer ? *size : 0;
  if (!PutParamItem(&cursor, &remaining, &quality, sizeof quality) ||
      !PutParamItem(&cursor, &remaining, folder, kFolderBytes))
    return FALSE;
  if (!buffer)
    *size = remaining;
  return TRUE;
}

BOOL FakeRecordAction::SetParams(const BYTE* buffer, DWORD size) {
  const BYTE* cursor = buffer;
  DWORD remaining = size;
  return GetParamItem(&cursor, &remaining, &quality, sizeof quality) &&
         GetParamItem(&cursor, &remaining, folder, kFolderBytes);
}

}  // namespace scheduler_tests
