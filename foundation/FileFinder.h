// A find-file search with the program's standard filter, and the folder
// operations built on it: is a folder empty, list a folder, delete a tree.
#pragma once

#include <windows.h>

#include "foundation/RecordArray.h"

class FileFinder {
 public:
  FileFinder() : findData(), reserved(0), handle(nullptr) {}
  ~FileFinder() { Close(); }
  FileFinder(const FileFinder&) = delete;
  FileFinder& operator=(const FileFinder&) = delete;

  // Closes an open search and starts one on pattern; true with the first
  // entry in findData.
  BOOL First(const WCHAR* pattern);
  // The next entry into findData.
  BOOL Next();
  void Close();
  // The standard filter on the current entry: never "." or ".."; with
  // skipRom no entries in ROM; with skipSystem no hidden entries and no
  // "*.dll", "*.cpl" or "*.drv" (names of at least four characters).
  BOOL IsWanted(BOOL skipRom, BOOL skipSystem) const;

  WIN32_FIND_DATAW findData;
  DWORD reserved;
  HANDLE handle;  // 0 while no search is open
};

// Whole find records of a listing, copied by value.
struct FindDataArray : RecordArray<WIN32_FIND_DATAW> {};

// True when the path does not exist or holds nothing but "." and "..".
BOOL IsFolderEmpty(const WCHAR* path);
// Appends the find record of every entry of JoinPath(folder, pattern)
// (but "." and "..") whose attributes share a bit with attributeMask.
// A record that cannot be added is skipped; a search path that does not
// fit MAX_PATH lists nothing.
void ListFolder(FindDataArray* list, const WCHAR* folder, const WCHAR* pattern, DWORD attributeMask);
// Deletes a file, or a folder with everything in it (read-only files
// inside included). What cannot be deleted stays with its parent folders,
// and the result is FALSE.
BOOL DeleteTree(const WCHAR* path);
