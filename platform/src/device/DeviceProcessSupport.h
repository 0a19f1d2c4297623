// What the device's own processes share while they serve.
#pragma once

#include <string>

namespace platform {

class ServiceLock;

// The first step of every device process: it shows no screen, a peer that
// goes away mid-answer does not end it, and it takes its lock. False when
// another process of its kind serves the root; the starter is then told
// that one serves.
bool TakeTheRoot(ServiceLock* lock, int* readyFd);

// A report of the running device process to its log (its standard error,
// <run>/<lock>.log): "<program>[<pid>]: <text>". A log past 128 KB keeps
// its newest half; standard error that is not the process's own log (found
// by TakeTheRoot) is only appended to.
void ReportFromDeviceProcess(const std::string& text);
// Brings the log back within its cap after other output to standard error
// (OutputDebugStringW); nothing outside a device process.
void KeepDeviceLogWithinCap();

// Whether path names something on the host. A device process whose root is
// gone ends at once, touching nothing: the root may be being removed.
bool HostPathExists(const std::string& path);

}  // namespace platform
