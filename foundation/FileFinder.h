// A search of a folder (FindFirstFileW and the following entries) with the
// program's standard filter for what a listing shows.
#pragma once

#include <windows.h>

class FileFinder {
 public:
  FileFinder();
  ~FileFinder();
  FileFinder(const FileFinder&) = delete;
  FileFinder& operator=(const FileFinder&) = delete;

  // Closes an open search and starts one; true when it found an entry,
  // which is then in findData.
  BOOL First(const WCHAR* pattern);
  // The next entry into findData; false at the end.
  BOOL Next();
  void Close();
  // Whether the current entry passes the standard filter: never "." or
  // ".."; with skipRom no entry that lives in ROM; with skipSystem no hidden
  // entry and no "*.dll", "*.cpl" or "*.drv" (any case).
  BOOL IsWanted(BOOL skipRom, BOOL skipSystem) const;

  WIN32_FIND_DATAW findData;

 private:
  DWORD m_reserved;
  HANDLE m_handle;  // 0 when no search is open
};

// "." or "..".
bool IsDotEntry(const WCHAR* name);
