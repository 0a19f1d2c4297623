// Times and the device clock for tests: local times built in one line, a
// stopped device clock, and a time notification's trigger.
#pragma once

#include <notify.h>
#include <windows.h>

namespace testing_support {

// A local time with its day of the week filled in.
SYSTEMTIME MakeTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0);
// A SYSTEMTIME as ticks (read as a FILETIME, no zone), and back.
long long TicksOf(const SYSTEMTIME& time);
SYSTEMTIME TimeOfTicks(long long ticks);

// Stops the device clock at the given local time, in a zone at UTC.
bool StopDeviceClockAt(const SYSTEMTIME& local);

// A CNT_TIME trigger; the texts stay the caller's.
CE_NOTIFICATION_TRIGGER TimeTrigger(const WCHAR* application, const WCHAR* arguments, const SYSTEMTIME& start);

}  // namespace testing_support
