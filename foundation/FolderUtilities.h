// Folder helpers built on FileFinder: emptiness, listing into an array of
// find records, and deleting a whole folder tree.
#pragma once

#include "foundation/RecordArray.h"

#include <windows.h>

// Whole find records by value; adding follows the array rules (a list that
// cannot grow is cleared).
typedef RecordArray<WIN32_FIND_DATAW> FindDataArray;

// True when path does not exist or a search of path + "\*" finds nothing
// but "." and "..".
BOOL IsFolderEmpty(const WCHAR* path);

// Appends the find record of every entry of the search folder + pattern
// (except "." and "..") whose attributes share a bit with attributeMask.
void ListFolder(FindDataArray* array, const WCHAR* folder, const WCHAR* pattern, DWORD attributeMask);

// Deletes a file, or a folder with everything in it. Entries that cannot be
// deleted stay, with their folders; the result is then FALSE. A missing
// path gives FALSE. Links are deleted as the entries they are: a deletion
// never follows one out of the tree.
BOOL DeleteTree(const WCHAR* path);
