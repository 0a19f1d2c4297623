// Reading and checking the program's installation folder.

#include "service/callward/InstallPath.h"

#include <shlobj.h>

namespace {

constexpr WCHAR kSeparator = u'\\';
constexpr WCHAR kCardProgramFolder[] = u"\\Program Files";
// The attribute that marks a storage card's folder in the device's root.
constexpr DWORD kStorageCardAttribute = 0x100;

// The whole value, NUL-terminated; false when missing or not text.
bool ReadInstallDir(WCHAR* folder, DWORD folderChars) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0;
  DWORD bytes = (folderChars - 1) * sizeof(WCHAR);
  LONG result = RegQueryValueExW(key, kInstallDirValue, nullptr, &type, reinterpret_cast<BYTE*>(folder), &bytes);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  folder[bytes / sizeof(WCHAR)] = 0;  // the stored text need not end in one
  return true;
}

bool IsDotPart(const WCHAR* part, size_t length) {
  return (length == 1 && part[0] == u'.') || (length == 2 && part[0] == u'.' && part[1] == u'.');
}

// No empty, "." or ".." part between the separators.
bool HasOnlyPlainParts(const WCHAR* path) {
  const WCHAR* part = path + 1;
  for (;;) {
    const WCHAR* end = part;
    while (*end && *end != kSeparator)
      ++end;
    size_t length = static_cast<size_t>(end - part);
    if (length == 0 || IsDotPart(part, length))
      return false;
    if (!*end)
      return true;
    part = end + 1;
  }
}

// folder lies below programs (a folder of its own there, not programs itself).
bool IsBelow(const WCHAR* folder, const WCHAR* programs) {
  const size_t length = wcslen(programs);
  return length > 0 && _wcsnicmp(folder, programs, length) == 0 && folder[length] == kSeparator &&
         folder[length + 1] != 0;
}

// "\<card>\Program Files" of the storage card that folder begins with,
// into out (MAX_PATH); false when its first part is no storage card.
bool CardProgramFolder(const WCHAR* folder, WCHAR* out) {
  const WCHAR* end = wcschr(folder + 1, kSeparator);
  if (!end)
    return false;
  const size_t cardChars = static_cast<size_t>(end - folder);
  if (cardChars + wcslen(kCardProgramFolder) >= MAX_PATH)
    return false;
  wcsncpy(out, folder, cardChars);
  out[cardChars] = 0;
  const DWORD attributes = GetFileAttributesW(out);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & kStorageCardAttribute))
    return false;
  wcscpy(out + cardChars, kCardProgramFolder);
  return true;
}

// Below the device's program folder, or below the program folder of a
// storage card, where programs may be installed too.
bool IsInsideProgramFolder(const WCHAR* folder) {
  if (folder[0] != kSeparator || !HasOnlyPlainParts(folder))
    return false;
  WCHAR programs[MAX_PATH];
  if (SHGetSpecialFolderPath(nullptr, programs, CSIDL_PROGRAM_FILES, FALSE) && IsBelow(folder, programs))
    return true;
  return CardProgramFolder(folder, programs) && IsBelow(folder, programs);
}

}  // namespace

bool ReadInstallPath(WCHAR* path) {
  path[0] = 0;
  WCHAR folder[MAX_PATH + 1];
  if (!ReadInstallDir(folder, MAX_PATH + 1))
    return false;
  size_t length = wcslen(folder);
  if (length > 0 && folder[length - 1] == kSeparator)
    folder[--length] = 0;
  if (!IsInsideProgramFolder(folder) || length + 1 + wcslen(kProgramFileName) >= MAX_PATH)
    return false;
  wcscpy(path, folder);
  path[length] = kSeparator;
  wcscpy(path + length + 1, kProgramFileName);
  return true;
}
