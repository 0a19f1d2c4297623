// The resource area's private interface for the rest of the layer (menus,
// dialogs, GDI, sounds): raw access to a module's resources.
#pragma once

#include <windows.h>

#include "resource/ResourceBlob.h"

namespace platform {

// Opens the resource blob of a module: null means the program itself; a
// language module opened as a data file is its whole file. False when the
// module has no resources or they are damaged (last error set).
bool OpenModuleResources(HMODULE module, ResourceBlob* blob);

// The bytes of one resource; valid while the module stays loaded.
bool FindModuleResource(HMODULE module, LPCWSTR type, LPCWSTR name, const unsigned char** data,
                        DWORD* size);

// When address lies inside a resource of a loaded module (a template that
// LockResource handed out), the bytes from address to that resource's end.
// False for memory of the caller's own, whose size only the caller knows.
bool ResourceBytesFrom(const void* address, DWORD* bytesLeft);

}  // namespace platform
