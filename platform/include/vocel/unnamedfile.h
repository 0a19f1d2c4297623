// Files that nobody sees until they are whole. A file is made without a
// name, written through its handle, and takes its name only at the end;
// closed before that, or left by a crash or a pulled card, it is gone with
// its last handle and nothing of it remains on the storage.
#pragma once

#include <windows.h>

namespace device {

// A new file for the name path, made without a name in path's folder and
// opened for reading and writing with no sharing, carrying the attributes
// of flagsAndAttributes. Whether path's name is free is not asked now: the
// naming answers that. INVALID_HANDLE_VALUE with the last error set;
// ERROR_NOT_SUPPORTED where the folder's storage cannot hold a file without
// a name (the caller then writes under a name of its own).
HANDLE CreateUnnamedFileW(LPCWSTR path, DWORD flagsAndAttributes);

// Gives the file made by CreateUnnamedFileW the name it was made for. A
// file that holds the name meanwhile is never replaced: FALSE with
// ERROR_FILE_EXISTS. FALSE with ERROR_INVALID_PARAMETER for a handle that
// was not made so or is named already.
BOOL NameUnnamedFile(HANDLE file);

}  // namespace device
