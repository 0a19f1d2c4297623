// Recycling the files of one operation.

#include "filemanager/recycle/RecycleSession.h"

#include "filemanager/recycle/RecycleOperations.h"
#include "foundation/GeneralHelpers.h"

namespace {

// Recycle finds the bin of a path, deletes for good a file already lying there, and otherwise
// opens that bin's index and lets MoveIntoBin enter and move the file. One index is open at a time
// in m_store, and m_limit and m_lastPath belong to it. Changing bins and Finish both pass through
// CloseBin, which keeps the first flush failure, so an error from an earlier bin still reaches the
// caller at the end. Forget works on the open index when it is the right one.
BOOL EnsureBinFolder(const WCHAR* bin) {
  if (GetFileAttributesW(bin) != INVALID_FILE_ATTRIBUTES)
    return TRUE;
  if (!CreateDirectoryW(bin, nullptr))
    return FALSE;
  SetFileAttributesW(bin, FILE_ATTRIBUTE_HIDDEN);
  return TRUE;
}

// The first component of path ("\Card" of "\Card\x\y"); empty for a path
// with one component, whose bin is always the device's.
void VolumeOf(const WCHAR* path, WCHAR* volume) {
  // The search starts after the leading '\', so "\Card\x" ends at index 5 and gives "\Card", while
  // "\x.txt" finds no second '\' and gives an empty volume.
  const WCHAR* end = path[0] == u'\\' ? wcschr(path + 1, u'\\') : nullptr;
  const size_t length = end ? static_cast<size_t>(end - path) : 0;
  wcsncpy(volume, path, length);
  volume[length] = 0;
}

BOOL IsDiskFull(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

}  // namespace

// "\Card\x.txt" gives "\Card"; "\x.txt" gives an empty folder and still TRUE. A folder part of
// MAX_PATH characters or more is refused, which leaves room for the terminator.
BOOL GetFolderPart(const WCHAR* path, WCHAR* folder) {
  const WCHAR* name = wcsrchr(path, u'\\');
  if (!name || static_cast<size_t>(name - path) >= MAX_PATH)
    return FALSE;
  size_t length = static_cast<size_t>(name - path);
  wcsncpy(folder, path, length);
  folder[length] = 0;
  return TRUE;
}

RecycleSession::RecycleSession(DWORD percent)
    : m_percent(percent), m_limit(0), m_volume(), m_volumeBin(), m_lastPath(), m_failedPath(), m_flushError(0) {}

BOOL RecycleSession::Finish() {
  CloseBin();
  // m_flushError is never reset, so a second call, such as the destructor's, returns the same
  // result.
  if (!m_flushError)
    return TRUE;
  SetLastError(m_flushError);
  return FALSE;
}

void RecycleSession::CloseBin() {
  if (!m_store.IsOpen())
    return;
  if (!m_store.Flush() && !m_flushError) {
    m_flushError = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    wcscpy(m_failedPath, m_lastPath);
  }
  m_store.Close();
  m_lastPath[0] = 0;
}

BOOL RecycleSession::FindBin(const WCHAR* path, WCHAR* bin) {
  WCHAR volume[MAX_PATH];
  VolumeOf(path, volume);
  // An empty volume never matches, so paths with one component are looked up afresh each time.
  if (volume[0] && m_volumeBin[0] && _wcsicmp(volume, m_volume) == 0) {
    wcscpy(bin, m_volumeBin);
    return TRUE;
  }
  if (!GetRecycleBinFolder(path, bin))
    return FALSE;
  wcscpy(m_volume, volume);
  wcscpy(m_volumeBin, volume[0] ? bin : u"");
  return TRUE;
}

BOOL RecycleSession::UseBin(const WCHAR* bin) {
  if (m_store.IsOpen() && _wcsicmp(m_store.BinFolder(), bin) == 0)
    return TRUE;
  // A failure to keep the bin before is told when the operation ends.
  CloseBin();
  if (!EnsureBinFolder(bin) || !m_store.Open(bin, RecycleBinStore::OpenMode::Create))
    return FALSE;
  // Measured only when the bin changes; later files for the same bin return above and reuse it.
  m_limit = RecycleLimit(bin, m_percent);
  return TRUE;
}

RecycleResult RecycleSession::Recycle(const WCHAR* path, const WIN32_FILE_ATTRIBUTE_DATA& data) {
  WCHAR bin[MAX_PATH];
  WCHAR folder[MAX_PATH];
  // Sizes are kept in a DWORD, so a file of 4 GiB or more is left in place.
  if (data.nFileSizeHigh || path[0] != u'\\' || !FindBin(path, bin) || !GetFolderPart(path, folder))
    return RecycleResult::NoRoom;
  if (_wcsicmp(folder, bin) == 0)
    return DeleteFromBin(path);
  if (!UseBin(bin))
    return IsDiskFull(GetLastError()) ? RecycleResult::NoRoom : RecycleResult::Failed;
  if (m_limit <= data.nFileSizeLow)
    return RecycleResult::NoRoom;
  // Set before the move, so that a failed flush can name this file.
  wcscpy(m_lastPath, path);
  return MoveIntoBin(path, data.nFileSizeLow);
}

// The entry comes first, the move second: a name the bin's folder holds
// already (a file without entry) makes the move fail, and the next name is
// tried.
RecycleResult RecycleSession::MoveIntoBin(const WCHAR* path, DWORD size) {
  const WCHAR* name = NamePartOrPath(path);
  // The first round, one below kFirstBinSuffix, tries the file's own name; later rounds try
  // suffixed ones.
  for (int suffix = kFirstBinSuffix - 1; suffix <= kLastBinSuffix; ++suffix) {
    WCHAR binName[MAX_PATH];
    WCHAR binPath[MAX_PATH];
    if (suffix < kFirstBinSuffix)
      wcscpy(binName, name);
    else if (!MakeSuffixedBinName(name, suffix, binName))
      return RecycleResult::NoRoom;
    if (!JoinPathIfFits(binPath, m_store.BinFolder(), binName))
      return RecycleResult::NoRoom;
    if (IsRecycleIndexFile(binName) || m_store.Find(binName, nullptr, 0) >= 0)
      continue;
    if (!m_store.Add(size, path, binName))
      return IsDiskFull(GetLastError()) ? RecycleResult::NoRoom : RecycleResult::Failed;
    if (MoveFileW(path, binPath)) {
      m_store.PurgeTo(m_limit);
      return RecycleResult::Recycled;
    }
    // Saved first, because DropLast may change the last error.
    const DWORD error = GetLastError();
    // Another name is tried only if the new entry is gone again; otherwise the index would list a
    // file that never arrived.
    if (!m_store.DropLast() || error != ERROR_ALREADY_EXISTS) {
      SetLastError(error);
      return RecycleResult::Failed;
    }
  }
  return RecycleResult::NoRoom;
}

RecycleResult RecycleSession::DeleteFromBin(const WCHAR* path) {
  // DeleteFileW refuses read-only files.
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  if (!DeleteFileW(path))
    return RecycleResult::Failed;
  Forget(path);
  return RecycleResult::Deleted;
}

void RecycleSession::Forget(const WCHAR* recycledPath) {
  WCHAR bin[MAX_PATH];
  // DeleteFromBin may come here with no index open or with another bin's; ForgetRecycled then
  // takes over.
  if (!m_store.IsOpen() || !GetFolderPart(recycledPath, bin) || _wcsicmp(bin, m_store.BinFolder()) != 0) {
    ForgetRecycled(recycledPath);
    return;
  }
  const int index = m_store.Find(NamePartOrPath(recycledPath), nullptr, 0);
  wcscpy(m_lastPath, recycledPath);
  if (index >= 0)
    (void)m_store.Remove(index, index);
}
