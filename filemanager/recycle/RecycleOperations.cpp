// Recycling, restoring and trimming the bins.

#include "filemanager/recycle/RecycleOperations.h"

#include "filemanager/operations/ActionFailed.h"
#include "filemanager/operations/FileOp.h"
#include "filemanager/dialogs/ProgressMsg.h"
#include "filemanager/recycle/RecycleBin.h"
#include "filemanager/recycle/RecycleBinStore.h"
#include "filemanager/items/ShellLibrary.h"
#include "filemanager/items/ZipFolderSupport.h"
#include "foundation/GeneralHelpers.h"
#include "resources/resource.h"

namespace {

// Characters no name of an origin path may hold ('\' separates them).
constexpr WCHAR kBadNameCharacters[] = u"/:*?\"<>|";

// An origin the index names is used only when it is a plain path on the
// bin's own storage, outside the bin: an index on a card may have been
// written by anything.
BOOL IsSafeOrigin(const WCHAR* origin, const WCHAR* bin) {
  if (origin[0] != u'\\')
    return FALSE;
  for (const WCHAR* part = origin + 1;;) {
    const WCHAR* end = wcschr(part, u'\\');
    size_t length = end ? static_cast<size_t>(end - part) : wcslen(part);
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
  return GetRecycleBinFolder(origin, originBin) && _wcsicmp(originBin, bin) == 0 &&
         !(_wcsnicmp(origin, bin, binLength) == 0 && origin[binLength] == u'\\');
}

// Makes every missing folder on the way to path, telling the owner of each.
BOOL MakeFoldersFor(CommandState& state, const WCHAR* path) {
  WCHAR folder[MAX_PATH];
  if (!GetFolderPart(path, folder))
    return FALSE;
  for (WCHAR* next = wcschr(folder + 1, u'\\');; next = wcschr(next + 1, u'\\')) {
    if (next)
      *next = 0;
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (folder[0] && !CreateDirectoryW(folder, nullptr))
        return FALSE;
      state.Notify(kEventFolderMade, folder, nullptr);
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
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
  return dot && zip && zip->IsArchive(dot);
}

// The error of an index that did not open: the storage's, or "not found".
DWORD OpenError() {
  const DWORD error = GetLastError();
  return error ? error : ERROR_FILE_NOT_FOUND;
}

void PurgeBin(const WCHAR* bin, DWORD percent) {
  RecycleBinStore store;
  if (store.Open(bin, RecycleBinStore::OpenMode::ReadWrite))
    store.Purge(percent);
}

}  // namespace

RecycleResult RecycleFile(CommandState& state, const WCHAR* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data))
    return RecycleResult::Failed;
  RecycleSession session(state.recycleLimit);
  const RecycleResult result = session.Recycle(path, data);
  const DWORD error = GetLastError();
  // The file is where the result says, durable or not.
  (void)session.Finish();
  SetLastError(error);
  return result;
}

int RestoreRecycled(FileOp& operation, const WCHAR* recycledPath) {
  CommandState& state = operation.State();
  WCHAR bin[MAX_PATH];
  WCHAR origin[MAX_PATH];
  RecycleBinStore store;
  if (!GetFolderPart(recycledPath, bin))
    return ReportActionFailed(IDS_FM_CANNOT_MOVE, recycledPath, ERROR_BAD_PATHNAME, TRUE);
  // An index that cannot be read is no proof that the file has no entry.
  if (!store.Open(bin, RecycleBinStore::OpenMode::ReadWrite))
    return ReportActionFailed(IDS_FM_CANNOT_MOVE, recycledPath, OpenError(), TRUE);
  const int index = store.Find(NamePartOrPath(recycledPath), origin, MAX_PATH);
  if (index < 0)
    return ReportActionFailed(IDS_FM_CANNOT_MOVE, recycledPath, ERROR_FILE_NOT_FOUND, TRUE);
  if (!IsSafeOrigin(origin, bin))
    return ReportActionFailed(IDS_FM_CANNOT_MOVE, recycledPath, ERROR_BAD_PATHNAME, TRUE);
  if (!MakeFoldersFor(state, origin))
    return ReportActionFailed(IDS_FM_CANNOT_MOVE, recycledPath, 0, TRUE);
  const WCHAR* temp = nullptr;
  if (operation.PrepareOverwrite(recycledPath, origin, &temp, IDS_FM_CANNOT_MOVE, FALSE) != kOverwriteProceed)
    return state.cancelled ? 0 : 1;
  operation.StepTotal(kProgressStep, 0);
  BOOL moved = MoveFileW(recycledPath, origin);
  DWORD error = GetLastError();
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
  if (!GetFolderPart(recycledPath, bin) || !store.Open(bin, RecycleBinStore::OpenMode::ReadWrite))
    return;
  int index = store.Find(NamePartOrPath(recycledPath), nullptr, 0);
  if (index >= 0)
    (void)store.Remove(index, index);
}

int LookUpRecycledOrigin(const WCHAR* recycledPath, WCHAR* origin, int length) {
  WCHAR bin[MAX_PATH];
  RecycleBinStore store;
  if (!GetFolderPart(recycledPath, bin) || !store.Open(bin, RecycleBinStore::OpenMode::ReadOnly))
    return 0;
  return store.Find(NamePartOrPath(recycledPath), origin, length) >= 0 ? 1 : 0;
}

void ApplyRecycleLimits() {
  RecycleSettings settings = ReadRecycleSettings();
  if (settings.disabled || settings.percent < 1) {
    EmptyRecycleBin();
    return;
  }
  ForEachRecycleBinFolder(PurgeBin, settings.percent);
}
