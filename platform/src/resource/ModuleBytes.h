// Where a module's resource blob lives in memory.
#pragma once

#include <windows.h>

#include <cstddef>

namespace platform {

// The blob of a module: the program's linked resources for null (or the
// program's own handle), a data-file module's whole file otherwise.
bool ModuleBlobBytes(HMODULE module, const unsigned char** data, size_t* size);

}  // namespace platform
