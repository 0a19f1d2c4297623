// Files of the run folder through which the device's processes share
// named objects (named mutexes, named events).
#pragma once

#include <string>

namespace platform::ipc {

// The hex spelling of a name's UTF-8 bytes, so that no name can reach
// outside its folder; false for an empty name or one over 120 bytes.
bool RunFileStem(const char16_t* name, std::string* stem);

// <run>/<subfolder>, made when missing (owner only); false unless it is a
// folder of this user.
bool EnsureRunSubfolder(const char* subfolder, std::string* folder);

// flock, again after a signal.
int LockRetrying(int file, int operation);

}  // namespace platform::ipc
