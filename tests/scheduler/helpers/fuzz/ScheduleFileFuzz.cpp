// Fuzz target of the schedule file's reader: any bytes load some events or
// none, never crash, leak or read outside the input; every loaded event is
// whole and writes back to the same record.
#include "scheduler/ScheduleParser.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

BOOL CreateAction1218(EventAction** action) {
  *action = new (std::nothrow) EventAction(1218);
  return *action != nullptr;
}

BOOL CreateAction1219(EventAction** action) {
  *action = new (std::nothrow) EventAction(1219);
  return *action != nullptr;
}

const EventActionType kWithLength(1218, u"Record", u"", TRUE, TRUE, CreateAction1218);
const EventActionType kWithoutLength(1219, u"Play", u"", FALSE, FALSE, CreateAction1219);

void Check(bool condition) {
  if (!condition)
    abort();
}

// Serialising a loaded event and reading it back gives the same event.
void CheckRoundTrip(const ScheduleEvent& event) {
  DWORD size = 0;
  Check(event.Serialize(nullptr, &size));
  std::vector<BYTE> record(size);
  Check(event.Serialize(record.data(), &size) && size == record.size());
  ScheduleEvent back;
  const BYTE* cursor = record.data();
  DWORD remaining = size;
  Check(back.Deserialize(&cursor, &remaining) && remaining == 0);
  Check(std::memcmp(back.name, event.name, sizeof event.name) == 0);
  Check(back.enabled == event.enabled && back.lengthSeconds == event.lengthSeconds && back.weekdays == event.weekdays &&
        back.actionTypeId == event.actionTypeId && back.paramsSize == event.paramsSize);
  Check(std::memcmp(&back.start, &event.start, sizeof event.start) == 0);
  Check(event.paramsSize == 0 || std::memcmp(back.params, event.params, event.paramsSize) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  ScheduleEventList list;
  Check(list.AddType(&kWithLength) && list.AddType(&kWithoutLength));
  ScheduleParseReport report;
  const BOOL parsed = ParseSchedule(data, static_cast<DWORD>(size), &list, &report);
  Check(parsed == !report.damaged);
  Check(list.Count() == report.loaded && list.Count() <= ScheduleEventList::kMaxEvents);
  for (int i = 0; i < list.Count(); ++i) {
    const ScheduleEvent& event = *list.EventAt(i);
    Check(event.name[0] != 0 && wcslen(event.name) <= ScheduleEvent::kMaxNameChars);
    Check((event.params != nullptr) == (event.paramsSize > 0));
    CheckRoundTrip(event);
    ScheduledTask* task = nullptr;
    if (list.CreateTask(i, &task))
      task->Release();
  }
  return 0;
}
