// Small host-file helpers of the layer's device state files (clock, power,
// LED, the Bluetooth and phone state). A file in the device root is reached
// through the root's descriptor, never through a link (device/RootFiles.h).
#pragma once

#include <string>

#include <sys/types.h>

namespace device {

// Writes bytes to a fresh temporary beside path, then renames it over path,
// so a reader never sees half a file. False on a host error (path
// unchanged).
bool ReplaceHostFile(const std::string& path, const std::string& bytes);

// The whole file, up to maxBytes; false when it cannot be read, is no plain
// file or is longer.
bool ReadSmallHostFile(const std::string& path, size_t maxBytes, std::string* bytes);

// The same two on a name in an open folder, for a caller that holds the
// folder (and perhaps its lock) already.
bool ReplaceFileIn(int folder, const std::string& name, const std::string& bytes, mode_t mode);
bool ReadSmallFileIn(int folder, const std::string& name, size_t maxBytes, std::string* bytes);

}  // namespace device
