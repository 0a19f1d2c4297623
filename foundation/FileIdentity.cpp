/*
 * Reads a file's object id and creation time, by path or from an open handle, compares such pairs
 * and converts them to and from a fixed-width text. StillSameFile reads the path afresh and
 * compares the result with a stored identity. The formatter and the parser share one layout, so a
 * change to either needs the same change in the other.
 */
#include "foundation/FileIdentity.h"

#include <cwchar>

namespace {

constexpr int kHexDigits = 8;

bool HasWildcard(const WCHAR* path) { return wcschr(path, u'*') || wcschr(path, u'?'); }

// The find record names the entry itself: its name is the path's last part.
bool NamesLastPart(const WCHAR* path, const WCHAR* foundName) {
  // A path ending in a backslash leaves an empty last part, which matches no found name.
  const WCHAR* slash = wcsrchr(path, u'\\');
  return _wcsicmp(slash ? slash + 1 : path, foundName) == 0;
}

// Takes exactly eight upper-case digits, as %08X prints them, so "0000001F" gives 1 * 16 + 15 =
// 31. A terminator is no digit and ends the reading; value is written only on success.
bool ParseHex(const WCHAR* text, DWORD* value) {
  DWORD result = 0;
  for (int i = 0; i < kHexDigits; ++i) {
    const WCHAR c = text[i];
    DWORD digit;
    if (c >= u'0' && c <= u'9')
      digit = static_cast<DWORD>(c - u'0');
    else if (c >= u'A' && c <= u'F')
      digit = static_cast<DWORD>(c - u'A' + 10);
    else
      return false;
    result = result << 4 | digit;
  }
  *value = result;
  return true;
}

}  // namespace

BOOL ReadFileIdentity(const WCHAR* path, FileIdentity* identity) {
  // FindFirstFileW would accept a wildcard and return whichever entry matched first.
  if (!path || path[0] != u'\\' || HasWildcard(path))
    return FALSE;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path, &found);
  if (search == INVALID_HANDLE_VALUE)
    return FALSE;
  // Only the record is needed, so the search is closed before the checks that can return early.
  FindClose(search);
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !NamesLastPart(path, found.cFileName))
    return FALSE;
  identity->objectId = found.dwOID;
  identity->created = found.ftCreationTime;
  return TRUE;
}

BOOL ReadFileIdentityOfHandle(HANDLE file, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file, &information))
    return FALSE;
  identity->objectId = information.dwOID;
  identity->created = information.ftCreationTime;
  return TRUE;
}

BOOL IsSameFile(const FileIdentity& first, const FileIdentity& second) {
  return first.objectId == second.objectId && first.created.dwLowDateTime == second.created.dwLowDateTime &&
         first.created.dwHighDateTime == second.created.dwHighDateTime;
}

// Also FALSE when the path can no longer be read as a plain file.
BOOL StillSameFile(const WCHAR* path, const FileIdentity& identity) {
  FileIdentity now;
  return ReadFileIdentity(path, &now) && IsSameFile(now, identity);
}

void FormatFileIdentity(const FileIdentity& identity, WCHAR* out) {
  swprintf(out, kFileIdentityChars, u"%08X-%08X%08X", identity.objectId, identity.created.dwHighDateTime,
           identity.created.dwLowDateTime);
}

BOOL ParseFileIdentity(const WCHAR* text, FileIdentity* identity) {
  FileIdentity parsed;
  // The length is tested first so that the fixed offsets stay inside the text: object id at 0,
  // dash at 8, high half of the time at 9, low half at 17. Parsing into a local leaves the
  // caller's identity untouched on failure.
  if (!text || wcslen(text) != kFileIdentityChars - 1 || text[kHexDigits] != u'-' ||
      !ParseHex(text, &parsed.objectId) || !ParseHex(text + kHexDigits + 1, &parsed.created.dwHighDateTime) ||
      !ParseHex(text + 2 * kHexDigits + 1, &parsed.created.dwLowDateTime))
    return FALSE;
  *identity = parsed;
  return TRUE;
}
