/*
 * Checks, lists and deletes folders through FileFinder searches. DeleteTree first collects a
 * folder's entries with ListFolder, then deletes them, calling itself for subfolders, and removes
 * the folder last. Because the list is complete before the first deletion, no search is running in
 * a folder while its contents change.
 */
#include "foundation/FolderUtilities.h"

#include "foundation/FileFinder.h"
#include "foundation/GeneralHelpers.h"

namespace {

const WCHAR kAllEntries[] = u"*";
const DWORD kAllAttributes = 0xFFFFFFFF;

// folder + "\" + name, or false when it would not fit: a cut path would name
// another entry.
bool JoinFitting(WCHAR* out, const WCHAR* folder, const WCHAR* name) {
  // The sum leaves room for the NUL: 250 + 1 + 8 = 259 characters fit, 260 do not.
  if (wcslen(folder) + 1 + wcslen(name) >= MAX_PATH)
    return false;
  JoinPath(out, folder, name);
  return true;
}

}  // namespace

BOOL IsFolderEmpty(const WCHAR* path) {
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
    return TRUE;
  WCHAR pattern[MAX_PATH];
  // A path too long to search is reported as not empty, since nothing is known about its contents.
  if (!JoinFitting(pattern, path, kAllEntries))
    return FALSE;
  FileFinder finder;
  for (BOOL found = finder.First(pattern); found; found = finder.Next()) {
    if (!IsDotEntry(finder.findData.cFileName))
      return FALSE;
  }
  return TRUE;
}

void ListFolder(FindDataArray* array, const WCHAR* folder, const WCHAR* pattern, DWORD attributeMask) {
  WCHAR search[MAX_PATH];
  JoinPath(search, folder, pattern);
  FileFinder finder;
  for (BOOL found = finder.First(search); found; found = finder.Next()) {
    if (IsDotEntry(finder.findData.cFileName) || !(finder.findData.dwFileAttributes & attributeMask))
      continue;
    if (WIN32_FIND_DATAW* record = array->Add(1))
      *record = finder.findData;
  }
}

BOOL DeleteTree(const WCHAR* path) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return FALSE;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return DeleteFileW(path);
  if (!IsFolderEmpty(path)) {
    FindDataArray list;
    ListFolder(&list, path, kAllEntries, kAllAttributes);
    bool allDeleted = true;
    for (int i = 0; i < list.count; ++i) {
      const WIN32_FIND_DATAW& entry = list.items[i];
      WCHAR child[MAX_PATH];
      if (!JoinFitting(child, path, entry.cFileName)) {
        allDeleted = false;
        // The remaining entries are still deleted; the failure only keeps this folder and the ones
        // above it.
        continue;
      }
      bool deleted;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        deleted = DeleteTree(child) != FALSE;
      } else {
        // A read-only file cannot be deleted, so its attributes are reset first.
        SetFileAttributesW(child, FILE_ATTRIBUTE_NORMAL);
        deleted = DeleteFileW(child) != FALSE;
      }
      allDeleted = allDeleted && deleted;
    }
    list.Clear();
    if (!allDeleted)
      return FALSE;
  }
  // Removes only an empty folder, so entries absent from the list make this fail instead of being
  // lost.
  return RemoveDirectoryW(path);
}
