// The find iterator and the folder operations on top of it.

#include "foundation/FileFinder.h"

#include "foundation/GeneralHelpers.h"

namespace {

// "x.dll", "x.cpl" and "x.drv" belong to the system.
bool HasSystemExtension(const WCHAR* name) {
  // The length test keeps the index length - 4 in range. For "a.dll" the length is 5, the dot is
  // found at index 1 and the extension starts at index 2; case does not matter.
  size_t length = wcslen(name);
  if (length < 4 || name[length - 4] != u'.')
    return false;
  const WCHAR* extension = name + length - 3;
  return _wcsicmp(extension, u"dll") == 0 || _wcsicmp(extension, u"cpl") == 0 || _wcsicmp(extension, u"drv") == 0;
}

}  // namespace

// Closing first lets one finder run several searches without leaking a handle. After a failed
// start handle stays null, so Next answers FALSE.
BOOL FileFinder::First(const WCHAR* pattern) {
  Close();
  HANDLE found = FindFirstFileW(pattern, &findData);
  if (found == INVALID_HANDLE_VALUE)
    return FALSE;
  handle = found;
  return TRUE;
}

BOOL FileFinder::Next() {
  return handle && FindNextFileW(handle, &findData);
}

void FileFinder::Close() {
  if (handle && handle != INVALID_HANDLE_VALUE)
    FindClose(handle);
  // Nulling the handle makes a second Close harmless, such as the destructor's after an explicit
  // one.
  handle = nullptr;
}

BOOL FileFinder::IsWanted(BOOL skipRom, BOOL skipSystem) const {
  if (IsDotName(findData.cFileName))
    return FALSE;
  if (skipRom && (findData.dwFileAttributes & (FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE)))
    return FALSE;
  if (skipSystem && ((findData.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) || HasSystemExtension(findData.cFileName)))
    return FALSE;
  return TRUE;
}

BOOL IsFolderEmpty(const WCHAR* path) {
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
    return TRUE;
  WCHAR pattern[MAX_PATH];
  if (!JoinPathIfFits(pattern, path, u"*"))
    return FALSE;  // a cut pattern would search another folder
  FileFinder finder;
  // An existing folder whose search finds nothing, or cannot start, also counts as empty.
  for (BOOL more = finder.First(pattern); more; more = finder.Next()) {
    if (!IsDotName(finder.findData.cFileName))
      return FALSE;
  }
  return TRUE;
}

void ListFolder(FindDataArray* list, const WCHAR* folder, const WCHAR* pattern, DWORD attributeMask) {
  WCHAR search[MAX_PATH];
  if (!JoinPathIfFits(search, folder, pattern))
    return;  // a cut pattern would list another folder
  FileFinder finder;
  for (BOOL more = finder.First(search); more; more = finder.Next()) {
    // An entry must share a bit with the mask, so one with no attribute bits at all is left out
    // even by 0xFFFFFFFF.
    if (IsDotName(finder.findData.cFileName) || !(finder.findData.dwFileAttributes & attributeMask))
      continue;
    WIN32_FIND_DATAW* record = list->Add(1);
    if (record)
      *record = finder.findData;
  }
}

BOOL DeleteTree(const WCHAR* path) {
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return FALSE;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return DeleteFileW(path);
  if (!IsFolderEmpty(path)) {
    FindDataArray list;
    // The listing is complete and its search closed before anything is deleted, so deletions
    // cannot disturb the enumeration and no search handle stays open during the recursion.
    ListFolder(&list, path, u"*", 0xFFFFFFFFu);
    BOOL allDeleted = TRUE;
    for (int i = 0; i < list.count; ++i) {
      WCHAR child[MAX_PATH];
      BOOL deleted;
      if (!JoinPathIfFits(child, path, list.items[i].cFileName)) {
        deleted = FALSE;  // a cut path could name another entry
      } else if (list.items[i].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        deleted = DeleteTree(child);
      } else {
        // Clears the read-only attribute, which would make DeleteFileW fail.
        SetFileAttributesW(child, FILE_ATTRIBUTE_NORMAL);
        deleted = DeleteFileW(child);
      }
      // deleted is worked out before this line, so one failure does not stop the remaining entries
      // from being deleted.
      allDeleted = allDeleted && deleted;
    }
    list.Clear();
    if (!allDeleted)
      return FALSE;
  }
  // Entries that ListFolder had to skip are still in the folder; RemoveDirectoryW then refuses it
  // and the result is FALSE.
  return RemoveDirectoryW(path);
}
