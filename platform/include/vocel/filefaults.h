// Makes the device's file calls fail on purpose, so that tests can check
// what an operation leaves behind when the storage fails at any step. The
// layer's own interface, not the platform's: the system never calls it.
#pragma once

#include <windows.h>

namespace device {

// Called before every counted file call of the process (opening, reading,
// writing, flushing, setting times or attributes, making and removing
// folders, deleting, moving, copying, replacing) with its ordinal (1, 2,
// ...) and the call's name. A non-zero answer makes that call fail with it
// as the last error, before it does anything.
typedef DWORD (*FileCallHook)(unsigned long ordinal, const char* call, void* context);

// Sets the hook (null: none) and restarts the count.
void SetFileCallHook(FileCallHook hook, void* context);

// Counted file calls since the last SetFileCallHook.
unsigned long FileCallCount();

// Makes the storage behave as one that cannot hold a file without a name
// (true) or as it is (false): new files are then made under their names
// from the start, so that tests cover both ways.
void RefuseUnnamedFiles(bool refuse);

}  // namespace device
