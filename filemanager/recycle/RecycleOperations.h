// Moving files into the Recycle Bin and back, dropping and looking up
// their entries, and keeping every bin within its limit. UI thread only.
#pragma once

#include <windows.h>

#include "filemanager/recycle/RecycleSession.h"

class CommandState;
class FileOp;

// Moves the file into the bin of its storage (under a name of its own when
// the bin holds its name already) and trims the bin to state's limit, as
// an operation of its own (RecycleSession serves the files of one).
RecycleResult RecycleFile(CommandState& state, const WCHAR* path);

// Moves a recycled file back to its origin path, making the folders on the
// way; 1 go on, 0 stop. Origins outside the bin's own storage, or with "."
// or ".." components, are refused.
int RestoreRecycled(FileOp& operation, const WCHAR* recycledPath);

// Drops the entry of a recycled file (its name and origin must match).
void ForgetRecycled(const WCHAR* recycledPath);

// The origin path of a recycled file into origin (length characters); 1
// when found.
int LookUpRecycledOrigin(const WCHAR* recycledPath, WCHAR* origin, int length);

// Trims every bin to the settings' limit, or empties them all when the bin
// is switched off.
void ApplyRecycleLimits();
