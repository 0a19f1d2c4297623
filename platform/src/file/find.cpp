// Listing folders: FindFirstFileW, FindNextFileW, FindClose.

#include "file/FolderFind.h"
#include "file/NameCompare.h"
#include "file/file_private.h"
#include "text/Utf.h"

#include <algorithm>
#include <dirent.h>

namespace platform {

namespace {

// The host names in folder that match pattern, in byte order so that a
// listing does not depend on the host file system's order.
bool ListMatches(int folder, const std::u16string& pattern, std::vector<std::string>* names) {
  DIR* dir = OpenListing(folder);
  if (!dir)
    return false;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    if (NameMatchesPattern(FromUtf8(name), pattern))
      names->push_back(name);
  }
  closedir(dir);
  std::sort(names->begin(), names->end());
  return true;
}

HANDLE FailFind(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

}  // namespace platform

using namespace platform;

// --- FindFirstFileW -----------------------------------------------------------
HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  if (!findData)
    return FailFind(ERROR_INVALID_PARAMETER);
  MappedPath mapped;
  DWORD error = ERROR_SUCCESS;
  if (!ResolveDevicePath(fileName, LastComponent::Pattern, &mapped, &error))
    return FailFind(error);
  if (mapped.isRoot)
    return FailFind(ERROR_FILE_NOT_FOUND);

  std::vector<std::string> names;
  struct stat info;
  bool stated = false;
  if (HasWildcards(mapped.name)) {
    if (!ListMatches(mapped.parent.Get(), mapped.name, &names))
      return FailFind(ERROR_PATH_NOT_FOUND);
  } else {
    // One name: looked up in the folder just reached, as a walk would; what
    // that look-up saw of it describes it.
    std::string found;
    if (FindEntryWithoutCase(mapped.parent.Get(), mapped.name, &found, &info, &stated))
      names.push_back(found);
  }
  if (names.empty())
    return FailFind(ERROR_FILE_NOT_FOUND);

  return FolderFind::Start(std::move(mapped.parent), mapped.isTopLevel, std::move(names), findData,
                           ERROR_FILE_NOT_FOUND, stated ? &info : nullptr);
}

// --- FindNextFileW ------------------------------------------------------------
BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData) {
  ObjectRef<FindObject> find(static_cast<FindObject*>(ReferenceHandle(findFile, ObjectKind::Find)));
  if (!find)
    return FailWith(ERROR_INVALID_HANDLE);
  if (!findData)
    return FailWith(ERROR_INVALID_PARAMETER);
  return find->Next(findData) ? TRUE : FALSE;
}

// --- FindClose ----------------------------------------------------------------
BOOL FindClose(HANDLE findFile) {
  ObjectRef<KernelObject> find(ReferenceHandle(findFile, ObjectKind::Find));
  if (!find || !CloseHandleEntry(findFile))
    return FailWith(ERROR_INVALID_HANDLE);
  return TRUE;
}
