// Files of the run folder through which the device's processes share
// named objects (named mutexes, named events).
#pragma once

#include <string>

namespace platform::ipc {

// The hex spelling of a name's UTF-8 bytes, so that no name can reach
// outside its folder; false for an empty name or one over 120 bytes.
bool RunFileStem(const char16_t* name, std::string* stem);

// <run>/<subfolder> for sockets, which are bound and reached by name: made
// and checked from the root's descriptor (platform::OpenRunSubfolder);
// false unless it is a folder of this user that nobody else may enter.
bool EnsureRunSubfolder(const char* subfolder, std::string* folder);

// The file name in a folder of the run folder (platform::OpenRunSubfolder),
// opened read-write and made owner-only when missing, never through a link.
// -1 with errno set.
[[nodiscard]] int OpenRunFile(int folder, const std::string& name);

// flock, again after a signal.
int LockRetrying(int file, int operation);

}  // namespace platform::ipc
