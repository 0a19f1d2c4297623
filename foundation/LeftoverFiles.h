// Files that a failed operation could not remove because their storage had
// gone: the hidden partial file of an export whose storage card was pulled
// in the middle. Each is removed as soon as it can be reached again, when
// its storage card comes back.
#pragma once

#include <windows.h>

#include "foundation/RecordArray.h"

class LeftoverFiles {
 public:
  LeftoverFiles();
  ~LeftoverFiles();
  LeftoverFiles(const LeftoverFiles&) = delete;
  LeftoverFiles& operator=(const LeftoverFiles&) = delete;

  // Remembers a hidden file to remove; from any thread. FALSE when it
  // cannot be remembered (no memory, a path too long).
  BOOL Add(const WCHAR* path);
  // Removes every remembered file that can be reached now; forgets those
  // that are gone, or visible (someone else's by now). The number still
  // waiting: their storage is away. While some wait, the calling thread,
  // which must run a message loop, watches the device's root and sweeps
  // again when a folder appears there (a storage card is inserted).
  int Sweep();
  int Count();

 private:
  struct Entry {
    WCHAR path[MAX_PATH];
  };

  static LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Watch(BOOL on);

  CRITICAL_SECTION m_lock;  // guards m_entries
  RecordArray<Entry> m_entries;
  HWND m_watch = nullptr;  // of the thread that swept last with files waiting
};

// The program's one list.
extern LeftoverFiles TheLeftoverFiles;
