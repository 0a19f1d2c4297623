// Special folders with fallbacks for devices whose shell does not know them,
// and the start of the separate updater program.

#include "foundation/GeneralHelpers.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

namespace {

constexpr WCHAR kStorageVolume[] = u"\\Storage";
constexpr WCHAR kObjectStoreVolume[] = u"\\IPSM";
constexpr DWORD kMountedVolumeAttribute = 0x100;

constexpr WCHAR kUpdaterName[] = u"TUpdate.exe";
constexpr WCHAR kSystemUpdater[] = u"\\Windows\\TUpdate.exe";
constexpr int kUpdaterArgumentChars = 3 * MAX_PATH;

// Where a folder the shell does not know is kept, below the storage prefix.
const WCHAR* FallbackTail(int csidl) {
  switch (csidl) {
    case CSIDL_PROGRAMS:
    case CSIDL_FAVORITES:
    case CSIDL_STARTMENU:
      return u"\\Windows\\Start Menu";
    case CSIDL_PERSONAL:
      return u"\\My Documents";
    case CSIDL_STARTUP:
      return u"\\Windows\\StartUp";
    default:
      return nullptr;
  }
}

// The first component of the application-data folder ("\Storage" of
// "\Storage\Application Data"), or the volume that holds the user's data.
void StoragePrefix(WCHAR* out) {
  WCHAR appData[MAX_PATH];
  if (SHGetSpecialFolderPath(nullptr, appData, CSIDL_APPDATA, TRUE) && appData[0] == u'\\') {
    WCHAR* next = wcschr(appData + 1, u'\\');
    if (next)
      *next = 0;
    wcscpy(out, appData);
    return;
  }
  const DWORD attributes = GetFileAttributesW(kStorageVolume);
  const bool mounted = attributes != INVALID_FILE_ATTRIBUTES && (attributes & kMountedVolumeAttribute);
  wcscpy(out, mounted ? kStorageVolume : kObjectStoreVolume);
}

bool FileExists(const WCHAR* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

BOOL GetSpecialFolder(int csidl, WCHAR* out) {
  out[0] = 0;
  if (SHGetSpecialFolderPath(nullptr, out, csidl, FALSE) && out[0])
    return TRUE;
  const WCHAR* tail = FallbackTail(csidl);
  if (!tail) {
    out[0] = 0;
    return FALSE;
  }
  MakeStoragePath(out, tail);
  return out[0] != 0;
}

WCHAR* MakeStoragePath(WCHAR* out, const WCHAR* tail) {
  WCHAR prefix[MAX_PATH];
  StoragePrefix(prefix);
  while (*tail == u'\\')
    ++tail;
  if (!JoinPathIfFits(out, prefix, tail))
    out[0] = 0;
  return out;
}

namespace {

// A value of the updater's command line as one argument: in double quotes
// when it holds a blank or a tab. False for a value no quoting keeps whole:
// one with a double quote or a line break, or a quoted one ending in a
// backslash (which would escape the closing quote).
bool QuoteUpdaterValue(const WCHAR* value, WCHAR* out, size_t outChars) {
  if (wcspbrk(value, u"\"\r\n"))
    return false;
  const bool blanks = wcspbrk(value, u" \t") != nullptr;
  const size_t length = wcslen(value);
  if (blanks && value[length - 1] == u'\\')
    return false;
  const int written = swprintf(out, outChars, blanks ? u"\"%s\"" : u"%s", value);
  return written >= 0 && static_cast<size_t>(written) < outChars;
}

}  // namespace

BOOL StartUpdater(const WCHAR* appId, const WCHAR* language, int version, BOOL skins) {
  WCHAR app[MAX_PATH];
  WCHAR lang[MAX_PATH];
  if (!appId || !language || version < 1 || !QuoteUpdaterValue(appId, app, MAX_PATH) ||
      !QuoteUpdaterValue(language, lang, MAX_PATH)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR updater[MAX_PATH];
  if (!GetModulePath(updater, kUpdaterName) || !FileExists(updater))
    wcscpy(updater, kSystemUpdater);
  if (!FileExists(updater)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  WCHAR arguments[kUpdaterArgumentChars];
  swprintf(arguments, kUpdaterArgumentChars, u"-app=%s -lang=%s -version=%i -showall%s", app, lang, version,
           skins ? u" -skins" : u"");
  SHELLEXECUTEINFOW execute = {};
  execute.cbSize = sizeof execute;
  execute.fMask = SEE_MASK_FLAG_NO_UI;
  execute.lpFile = updater;
  execute.lpParameters = arguments;
  execute.nShow = SW_SHOWNORMAL;
  execute.hInstApp = GetModuleHandleW(nullptr);
  return ShellExecuteExW(&execute);
}
