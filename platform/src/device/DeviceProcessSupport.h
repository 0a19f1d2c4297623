// What the device's own processes share while they serve.
#pragma once

#include <string>

namespace platform {

// A report of the running device process to its log (its standard error,
// <run>/<lock>.log): "<program>[<pid>]: <text>".
void ReportFromDeviceProcess(const std::string& text);

// Whether path names something on the host. A device process whose root is
// gone ends at once, touching nothing: the root may be being removed.
bool HostPathExists(const std::string& path);

}  // namespace platform
