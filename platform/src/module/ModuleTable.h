// The layer's own view of loaded modules, for the other parts of the layer
// (resources, services). Nothing above platform/ includes this.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// The resource bytes of a module (null: the program). A data-file module
// answers its whole file; a code module answers the blob it links in under
// the C symbols VocelResources (const unsigned char[]) and VocelResourcesSize
// (const size_t), when that module itself defines them (the program must
// export its symbols for them to be found). False when there are none. The
// bytes stay valid until the module is freed. mapping gets the loading's
// identity (LoadedModule::Mapping), which the checks of the bytes are kept by.
bool ModuleResourceBytes(HMODULE module, const unsigned char** data, size_t* size, uint64_t* mapping);

// The resource bytes of whichever loaded module holds address; false when
// address lies in none of them.
bool ModuleResourceBytesContaining(const void* address, const unsigned char** data, size_t* size,
                                   uint64_t* mapping);

// Adds an export of the "coredll.dll" pseudo-module while running, found by
// GetProcAddressW by its exact name. The layer's own exports are constant
// (module/PseudoModules.cpp). False when out of memory or the name is taken.
bool RegisterCoreDllExport(const char* name, FARPROC address);

}  // namespace platform

using platform::ModuleResourceBytes;
