// Where a module's resource blob lives in memory.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// The blob of a module: the program's linked resources for null (or the
// program's own handle), a data-file module's whole file otherwise.
// mapping: the module's loading (see ModuleResourceBytes).
bool ModuleBlobBytes(HMODULE module, const unsigned char** data, size_t* size, uint64_t* mapping);

}  // namespace platform
