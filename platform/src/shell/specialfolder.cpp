// The shell's special folders: fixed places of the device file system.

#include <shlobj.h>

#include <cstring>
#include <string>

namespace {

// Looks up a folder id in a constant table of paths, checks that the folder exists, creates it on
// request and copies its path to the caller; ids absent from the table are rejected.
struct SpecialFolder {
  int id;
  const char16_t* path;
};

const SpecialFolder kFolders[] = {
    {CSIDL_PROGRAMS, u"\\Windows\\Start Menu\\Programs"},
    {CSIDL_PERSONAL, u"\\My Documents"},
    {CSIDL_FAVORITES, u"\\Windows\\Favorites"},
    {CSIDL_STARTUP, u"\\Windows\\StartUp"},
    {CSIDL_RECENT, u"\\Windows\\Recent"},
    {CSIDL_STARTMENU, u"\\Windows\\Start Menu"},
    {CSIDL_DESKTOPDIRECTORY, u"\\Windows\\Desktop"},
    {CSIDL_FONTS, u"\\Windows\\Fonts"},
    {CSIDL_APPDATA, u"\\Application Data"},
    {CSIDL_WINDOWS, u"\\Windows"},
    {CSIDL_PROGRAM_FILES, u"\\Program Files"},
};

const char16_t* PathOf(int id) {
  for (const SpecialFolder& folder : kFolders) {
    if (folder.id == id)
      return folder.path;
  }
  return nullptr;
}

bool IsFolder(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes each missing folder on the way down.
bool MakeFolders(const std::u16string& path) {
  // Starts at index 1 to skip the leading backslash. "\Windows\Start Menu\Programs" is tried as
  // "\Windows", then "\Windows\Start Menu", then whole, when find returns npos.
  for (size_t separator = path.find(u'\\', 1);; separator = path.find(u'\\', separator + 1)) {
    std::u16string prefix = path.substr(0, separator);
    // Another thread or process may create the folder between the check and the call, so an
    // existing one is accepted.
    if (!IsFolder(prefix) && !CreateDirectoryW(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
    if (separator == std::u16string::npos)
      return true;
  }
}

}  // namespace

// --- SHGetSpecialFolderPath -----------------------------------------------------
BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int folder, BOOL create) {
  const char16_t* known = PathOf(folder);
  if (!path || !known) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Leaves an empty string for the failures below.
  path[0] = 0;
  const std::u16string wanted(known);
  if (!IsFolder(wanted)) {
    if (!create) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    if (!MakeFolders(wanted))
      return FALSE;
  }
  // No buffer size is passed in, so the caller must provide room for the path and its terminator.
  std::memcpy(path, wanted.c_str(), (wanted.size() + 1) * sizeof(WCHAR));
  return TRUE;
}
