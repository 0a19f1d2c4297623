// Local times of the scheduler as numbers: a SYSTEMTIME read as a FILETIME
// without any time-zone conversion, in 100-ns ticks. Comparing and adding
// local times goes through these.
#pragma once

#include <windows.h>

constexpr LONGLONG kTicksPerSecond = 10000000;
constexpr LONGLONG kTicksPerDay = 86400 * kTicksPerSecond;

// FALSE for a time out of range.
BOOL LocalTicks(const SYSTEMTIME& time, LONGLONG* ticks);
// FALSE for ticks out of range; wDayOfWeek is filled.
BOOL LocalTimeOf(LONGLONG ticks, SYSTEMTIME* time);

// The time of day of time placed on the date of day.
SYSTEMTIME OnDateOf(const SYSTEMTIME& time, const SYSTEMTIME& day);

// The current local time as ticks.
LONGLONG LocalNowTicks();
