// The Recycle Bin side of one delete operation: the index of the bin in
// use is opened and read once, the bin's limit measured once, and the
// index's appends made durable once, when the operation ends and before it
// reports. A file goes into the bin only after its entry is counted, so a
// process killed at any moment leaves every file in its place or in the
// bin with its entry (RecycleBinStore.h). UI thread only.
#pragma once

#include <windows.h>

#include "filemanager/recycle/RecycleBinStore.h"

enum class RecycleResult {
  Recycled,  // in the bin, with its entry
  Deleted,   // it lay in the bin already and is gone for good
  NoRoom,    // the bin cannot take it (too large, no place, a full storage); left in place
  Failed,    // left in place; the last error tells why
};

class RecycleSession {
 public:
  // percent: how much of its storage a bin may take.
  explicit RecycleSession(DWORD percent);
  ~RecycleSession() { (void)Finish(); }
  RecycleSession(const RecycleSession&) = delete;
  RecycleSession& operator=(const RecycleSession&) = delete;

  // Moves the file at path, described by data, into the bin of its storage
  // (under a name of its own when the bin holds its name already) and
  // trims the bin to its limit. A file lying in the bin already is deleted
  // for good.
  RecycleResult Recycle(const WCHAR* path, const WIN32_FILE_ATTRIBUTE_DATA& data);
  // Drops the entry of a recycled file that was deleted.
  void Forget(const WCHAR* recycledPath);
  // Makes the index durable and closes it; FALSE when the storage failed to
  // keep it, now or when the operation went on to another bin (the last
  // error tells why, FailedPath names a file of that bin).
  [[nodiscard]] BOOL Finish();
  // The last file handed to the bin whose index the storage failed to keep.
  const WCHAR* FailedPath() const { return m_failedPath; }

 private:
  // The bin of path, the last one found when path lies on the same storage.
  BOOL FindBin(const WCHAR* path, WCHAR* bin);
  // Opens the index of bin, finishing the one in use before.
  BOOL UseBin(const WCHAR* bin);
  RecycleResult MoveIntoBin(const WCHAR* path, DWORD size);
  RecycleResult DeleteFromBin(const WCHAR* path);
  // Flushes and closes the index in use, keeping the first failure.
  void CloseBin();

  RecycleBinStore m_store;
  DWORD m_percent;
  ULONGLONG m_limit;
  WCHAR m_volume[MAX_PATH];    // the first component of the paths whose bin m_volumeBin is
  WCHAR m_volumeBin[MAX_PATH];
  WCHAR m_lastPath[MAX_PATH];    // the last file handed to the bin in use
  WCHAR m_failedPath[MAX_PATH];
  DWORD m_flushError;            // of the first index the storage failed to keep; 0 none
};

// The folder part of path (without the last '\') into folder (MAX_PATH);
// FALSE when path has no '\'.
BOOL GetFolderPart(const WCHAR* path, WCHAR* folder);
