// Threads that TerminateThread gave up: a host thread cannot be stopped from
// outside, so it runs out on its own, and the process waits for it.
#pragma once

#include <windows.h>

namespace platform {

// Waits up to timeoutMs until every thread that TerminateThread gave up has
// run out; false when one still runs. A process must not end (its static
// objects destroyed, its libraries unloaded) under such a thread.
bool WaitForGivenUpThreads(DWORD timeoutMs);

}  // namespace platform
