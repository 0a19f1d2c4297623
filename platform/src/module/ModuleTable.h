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

// Adds an export of a system library the platform stands for
// ("coredll.dll", "aygshell.dll", "imgdecmp.dll"), found by GetProcAddressW
// by its exact name. Parts of the layer call this from a static
// initialiser. False for another library, out of memory or a taken name.
bool RegisterSystemExport(const char16_t* library, const char* name, FARPROC address);
// The same for "coredll.dll".
bool RegisterCoreDllExport(const char* name, FARPROC address);

}  // namespace platform

using platform::ModuleResourceBytes;
