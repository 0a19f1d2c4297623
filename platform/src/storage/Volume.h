// Storage cards opened as volumes ("\<card>\Vol:"), for formatting.
#pragma once

#include <windows.h>

namespace platform {

// Whether CreateFileW was asked for a volume rather than a file.
bool IsVolumePath(LPCWSTR fileName);

// CreateFileW of a volume: a handle that only DeviceIoControl and
// CloseHandle take. INVALID_HANDLE_VALUE with the last error set when the
// name is no inserted card.
HANDLE OpenVolume(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, DWORD creationDisposition);

}  // namespace platform
