// Recycling, restoring and trimming the bins.

#include "filemanager/RecycleOperations.h"

#include "filemanager/ActionFailed.h"
#include "filemanager/FileOp.h"
#include "filemanager/ProgressMsg.h"
#include "filemanager/RecycleBin.h"
#include "filemanager/RecycleBinStore.h"
#include "filemanager/ShellLibrary.h"
#include "filemanager/ZipFolderSupport.h"
#include "foundation/GeneralHelpers.h"
#include "resources/resource.h"

namespace {

// Characters no name of an origin path may hold ('\' separates them).
constexpr WCHAR kBadNameCharacters[] = u"/:*?\"<>|";

// The folder part of path (without the last '\') into folder (MAX_PATH).
BOOL FolderPart(const WCHAR* path, WCHAR* folder) {
  const WCHAR* name = wcsrchr(path, u'\\');
  // A bare name has no folder part and fails. The length must stay below MAX_PATH to leave room
  // for the closing null; "\a\b.txt" gives "\a".
  if (!name || static_cast<size_t>(name - path) >= MAX_PATH)
    return FALSE;
  size_t length = static_cast<size_t>(name - path);
  wcsncpy(folder, path, length);
  folder[length] = 0;
  return TRUE;
}


// A name for the file in the bin that neither a file there nor an entry
// of the index uses, so that every entry keeps a file of its own.
BOOL ChooseBinName(const RecycleBinStore& store, const WCHAR* bin, const WCHAR* name, WCHAR* binName,
                   WCHAR* binPath) {
  // The first round, one below kFirstBinSuffix, tries the name unchanged; the later ones try it
  // with each suffix up to kLastBinSuffix.
  for (int suffix = kFirstBinSuffix - 1; suffix <= kLastBinSuffix; ++suffix) {
    if (suffix < kFirstBinSuffix)
      wcscpy(binName, name);
    else if (!MakeSuffixedBinName(name, suffix, binName))
      return FALSE;
    if (!JoinPathIfFits(binPath, bin, binName))
      return FALSE;
    // The index file's own name is refused too, as a recycled file must not take its place. A name
    // that only a leftover entry uses counts as taken, because Find could otherwise return the
    // wrong origin.
    if (!IsRecycleIndexFile(binName) && GetFileAttributesW(binPath) == INVALID_FILE_ATTRIBUTES &&
        store.Find(binName, nullptr, 0) < 0)
      return TRUE;
  }
  return FALSE;
}

BOOL EnsureBinFolder(const WCHAR* bin) {
  if (GetFileAttributesW(bin) != INVALID_FILE_ATTRIBUTES)
    return TRUE;
  if (!CreateDirectoryW(bin, nullptr))
    return FALSE;
  // Only a bin made here is hidden; one that already exists keeps its attributes.
  SetFileAttributesW(bin, FILE_ATTRIBUTE_HIDDEN);
  return TRUE;
}

RecycleResult DeleteFromBin(const WCHAR* path) {
  // DeleteFileW refuses a read-only file, so the attributes are cleared first.
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  if (!DeleteFileW(path))
    return RecycleResult::Failed;
  // The entry goes only after the file has gone, so a failed delete keeps its way back.
  ForgetRecycled(path);
  return RecycleResult::Deleted;
}

// An origin the index names is used only when it is a plain path on the
// bin's own storage, outside the bin: an index on a card may have been
// written by anything.
BOOL IsSafeOrigin(const WCHAR* origin, const WCHAR* bin) {
  if (origin[0] != u'\\')
    return FALSE;
  for (const WCHAR* part = origin + 1;;) {
    const WCHAR* end = wcschr(part, u'\\');
    size_t length = end ? static_cast<size_t>(end - part) : wcslen(part);
    // An empty part comes from a doubled or trailing '\'. "." and ".." are refused because with
    // them the path could lead elsewhere than its text says: "\a\..\b" fails at its second part.
    if (!length || (part[0] == u'.' && (length == 1 || (length == 2 && part[1] == u'.'))))
      return FALSE;
    for (size_t i = 0; i < length; ++i) {
      if (part[i] < 0x20 || wcschr(kBadNameCharacters, part[i]))
        return FALSE;
    }
    if (!end)
      break;
    part = end + 1;
  }
  WCHAR originBin[MAX_PATH];
  size_t binLength = wcslen(bin);
  // The origin must belong to the same bin, whatever the case of the letters. The '\' after the
  // bin's length keeps lookalikes usable: with a bin "\Bin", "\Bin\x" is refused but "\Bin2\x" is
  // not.
  return GetRecycleBinFolder(origin, originBin) && _wcsicmp(originBin, bin) == 0 &&
         !(_wcsnicmp(origin, bin, binLength) == 0 && origin[binLength] == u'\\');
}

// Makes every missing folder on the way to path, telling the owner of each.
BOOL MakeFoldersFor(CommandState& state, const WCHAR* path) {
  WCHAR folder[MAX_PATH];
  if (!FolderPart(path, folder))
    return FALSE;
  // The folder is cut at one '\' after another, so parents are made before their children: for
  // "\a\b\c.txt" it reads "\a", then "\a\b". The last round, with next null, handles the whole
  // folder.
  for (WCHAR* next = wcschr(folder + 1, u'\\');; next = wcschr(next + 1, u'\\')) {
    if (next)
      *next = 0;
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (folder[0] && !CreateDirectoryW(folder, nullptr))
        return FALSE;
      state.Notify(kEventFolderMade, folder, nullptr);
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // GetFileAttributesW succeeded here, so the reason for the failure has to be set by hand.
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    if (!next)
      return TRUE;
    *next = u'\\';
  }
}

BOOL IsArchivePath(const WCHAR* path) {
  const WCHAR* dot = wcsrchr(NamePartOrPath(path), u'.');
  ZipFolderSupport* zip = GetZipFolderSupport();
  // Without a dot in the name, or while the library has no zip support object, nothing counts as
  // an archive.
  return dot && zip && zip->IsArchive(dot);
}

void PurgeBin(const WCHAR* bin, DWORD percent) {
  RecycleBinStore store;
  // A bin whose index does not open is skipped, and the walk over the other bins is not told.
  if (store.Open(bin, RecycleBinStore::OpenMode::ReadWrite))
    store.Purge(percent);
}

}  // namespace

// Recycled means moved and indexed, Deleted means the file was in the bin already and is gone for
// good. NoRoom comes back only before anything is moved, so the file is still at path.
RecycleResult RecycleFile(CommandState& state, const WCHAR* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data))
    return RecycleResult::Failed;
  WCHAR bin[MAX_PATH];
  WCHAR folder[MAX_PATH];
  // The index is given only the low 32 bits of the size, so a file of 4 GB or more is turned away,
  // as is a path that does not start at the root.
  if (data.nFileSizeHigh || path[0] != u'\\' || !GetRecycleBinFolder(path, bin) || !FolderPart(path, folder))
    return RecycleResult::NoRoom;
  // Deleting from the bin itself cannot recycle again. This is settled before the store is opened,
  // since DeleteFromBin opens the index on its own through ForgetRecycled.
  if (_wcsicmp(folder, bin) == 0)
    return DeleteFromBin(path);
  if (!EnsureBinFolder(bin))
    return RecycleResult::Failed;
  RecycleBinStore store;
  // The index is opened before the move, so a bin without a usable index never receives the file.
  if (!store.Open(bin, RecycleBinStore::OpenMode::Create))
    return RecycleResult::Failed;
  WCHAR binName[MAX_PATH];
  WCHAR binPath[MAX_PATH];
  // The file must be smaller than the limit; one of exactly that size is NoRoom.
  if (RecycleLimit(bin, state.recycleLimit) <= data.nFileSizeLow ||
      !ChooseBinName(store, bin, NamePartOrPath(path), binName, binPath))
    return RecycleResult::NoRoom;
  if (!MoveFileW(path, binPath))
    return RecycleResult::Failed;
  if (!store.Add(data.nFileSizeLow, path, binName)) {
    // Without its entry the file would be in the bin with no way home.
    DWORD error = GetLastError();
    // Moving the file back can change the last error, so the one from Add is kept and set again
    // for the caller.
    MoveFileW(binPath, path);
    SetLastError(error);
    return RecycleResult::Failed;
  }
  // Trimming comes after Add, when the index already holds the new entry.
  store.Purge(state.recycleLimit);
  return RecycleResult::Recycled;
}

// Gives 1 when the file is restored or the overwrite is declined, 0 when the user cancelled, and
// otherwise what ReportActionFailed returns. The entry is removed only after the move, so until
// then the file can still be restored.
int RestoreRecycled(FileOp& operation, const WCHAR* recycledPath) {
  CommandState& state = operation.State();
  WCHAR bin[MAX_PATH];
  WCHAR origin[MAX_PATH];
  RecycleBinStore store;
  int index = -1;
  if (FolderPart(recycledPath, bin) && store.Open(bin, RecycleBinStore::OpenMode::ReadWrite))
    index = store.Find(NamePartOrPath(recycledPath), origin, MAX_PATH);
  // One test covers a path without a folder, an index that does not open and a file without an
  // entry.
  if (index < 0)
    return ReportActionFailed(IDS_FM_CANNOT_MOVE, recycledPath, ERROR_FILE_NOT_FOUND, TRUE);
  if (!IsSafeOrigin(origin, bin))
    return ReportActionFailed(IDS_FM_CANNOT_MOVE, recycledPath, ERROR_BAD_PATHNAME, TRUE);
  // The original folder may have been deleted since, so it is made again before the overwrite
  // check and the move.
  if (!MakeFoldersFor(state, origin))
    return ReportActionFailed(IDS_FM_CANNOT_MOVE, recycledPath, 0, TRUE);
  const WCHAR* temp = nullptr;
  if (operation.PrepareOverwrite(recycledPath, origin, &temp, IDS_FM_CANNOT_MOVE, FALSE) != kOverwriteProceed)
    return state.cancelled ? 0 : 1;
  operation.StepTotal(kProgressStep, 0);
  BOOL moved = MoveFileW(recycledPath, origin);
  // Read at once, because the calls inside FinishOverwrite could replace it.
  DWORD error = GetLastError();
  // Runs after success and failure alike, so that whatever PrepareOverwrite began is brought to an
  // end before any return.
  operation.FinishOverwrite(origin, temp, !moved);
  if (!moved)
    return ReportActionFailed(IDS_FM_CANNOT_MOVE, recycledPath, error, TRUE);
  if (IsArchivePath(origin))
    state.Notify(kEventFolderChanged, origin, nullptr);
  (void)store.Remove(index, index);
  return 1;
}

void ForgetRecycled(const WCHAR* recycledPath) {
  WCHAR bin[MAX_PATH];
  RecycleBinStore store;
  // Nothing is reported: without a readable index there is no entry to drop.
  if (!FolderPart(recycledPath, bin) || !store.Open(bin, RecycleBinStore::OpenMode::ReadWrite))
    return;
  int index = store.Find(NamePartOrPath(recycledPath), nullptr, 0);
  if (index >= 0)
    (void)store.Remove(index, index);
}

int LookUpRecycledOrigin(const WCHAR* recycledPath, WCHAR* origin, int length) {
  WCHAR bin[MAX_PATH];
  RecycleBinStore store;
  // ReadOnly is enough, as a lookup changes nothing in the index.
  if (!FolderPart(recycledPath, bin) || !store.Open(bin, RecycleBinStore::OpenMode::ReadOnly))
    return 0;
  return store.Find(NamePartOrPath(recycledPath), origin, length) >= 0 ? 1 : 0;
}

void ApplyRecycleLimits() {
  RecycleSettings settings = ReadRecycleSettings();
  // The same rule as in RecycleBinDialog::OnDone: a limit under 1 percent means no bin, so
  // everything goes instead of being trimmed.
  if (settings.disabled || settings.percent < 1) {
    EmptyRecycleBin();
    return;
  }
  ForEachRecycleBinFolder(PurgeBin, settings.percent);
}
