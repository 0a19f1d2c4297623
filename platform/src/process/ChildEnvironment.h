// The environment of a program the layer starts: this process's own, with
// the device root in force and without what this process was told of its
// own start (its command line and program path).
#pragma once

#include <string>
#include <vector>

namespace platform {

// extraEntries ("NAME=value") are appended.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extraEntries);

// Pointers to the texts, null-terminated, for exec and spawn calls; valid
// while texts lives unchanged.
std::vector<char*> TextPointers(std::vector<std::string>& texts);

}  // namespace platform
