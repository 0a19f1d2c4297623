// Small host-file helpers of the layer's device state files (clock, power).
#pragma once

#include <string>

namespace device {

// Writes bytes to a temporary beside path, then renames it over path, so a
// reader never sees half a file. False on a host error (path unchanged).
bool ReplaceHostFile(const std::string& path, const std::string& bytes);

// The whole file, up to maxBytes; false when it cannot be read or is longer.
bool ReadSmallHostFile(const std::string& path, size_t maxBytes, std::string* bytes);

}  // namespace device
