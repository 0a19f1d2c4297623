// The layer's own view of loaded modules, for the other parts of the layer
// (resources, services). Nothing above platform/ includes this.
#pragma once

#include <windows.h>

#include <cstddef>

namespace platform {

// The resource bytes of a module (null: the program). A data-file module
// answers its whole file; a code module answers the blob it links in under
// the C symbols VocelResources (const unsigned char[]) and VocelResourcesSize
// (const size_t), when that module itself defines them (the program must
// export its symbols for them to be found). False when there are none. The
// bytes stay valid until the module is freed.
bool ModuleResourceBytes(HMODULE module, const unsigned char** data, size_t* size);

// The resource bytes of whichever loaded module holds address; false when
// address lies in none of them.
bool ModuleResourceBytesContaining(const void* address, const unsigned char** data, size_t* size);

// Adds an export of the "coredll.dll" pseudo-module, found by
// GetProcAddressW by its exact name. Parts of the layer call this from a
// static initialiser. False when out of memory or the name is taken.
bool RegisterCoreDllExport(const char* name, FARPROC address);

// Adds an export of one of the layer's pseudo-modules ("coredll.dll",
// "note_prj.dll", "aygshell.dll", "imgdecmp.dll"): by its exact name, or by ordinal when
// name is null. False for an unknown module or a taken name or ordinal.
bool RegisterPseudoExport(const char16_t* module, const char* name, WORD ordinal, FARPROC address);

}  // namespace platform

using platform::ModuleResourceBytes;
