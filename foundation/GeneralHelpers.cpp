/*
 * Builds paths in fixed buffers, tests, copies and moves files, and computes checksums. The
 * joining functions share Append, which never writes past MAX_PATH and reports a cut; JoinPath
 * keeps the cut text, while JoinPathIfFits and ReplaceFileName empty the buffer instead. The file
 * functions are thin layers over Win32 calls that close their own search handles. Apart from the
 * CRC table, built on first use, nothing is remembered between calls.
 */
#include "foundation/GeneralHelpers.h"

#include <cstring>
#include <new>

namespace {

constexpr WCHAR kBackslash = u'\\';
constexpr WCHAR kSlash = u'/';
constexpr WCHAR kHttpPrefix[] = u"http://";
constexpr size_t kHttpPrefixLength = 7;

WCHAR SeparatorOf(const WCHAR* path) {
  return path && _wcsnicmp(path, kHttpPrefix, kHttpPrefixLength) == 0 ? kSlash : kBackslash;
}

// Appends text to out (holding length characters) within MAX_PATH; returns
// false when it had to cut.
bool Append(WCHAR* out, size_t* length, const WCHAR* text) {
  for (; *text; ++text) {
    // The last place is kept for the NUL: with 258 characters in out, adding "ab" stores the "a"
    // at index 258, then stops and ends the text at 259.
    if (*length >= MAX_PATH - 1) {
      out[*length] = 0;
      return false;
    }
    out[(*length)++] = *text;
  }
  out[*length] = 0;
  return true;
}

// JoinPath's work; false when the result had to be cut.
bool JoinInto(WCHAR* out, const WCHAR* folder, const WCHAR* name) {
  WCHAR separator = SeparatorOf(folder);
  size_t length = 0;
  out[0] = 0;
  if (name[0] == separator)
    return Append(out, &length, name);
  if (!Append(out, &length, folder))
    return false;
  // A separator is added only where the folder lacks one, so "\Card" and "\Card\" both give
  // "\Card\a.wav".
  if (length == 0 || out[length - 1] != separator) {
    const WCHAR separatorText[2] = {separator, 0};
    if (!Append(out, &length, separatorText))
      return false;
  }
  return Append(out, &length, name);
}

}  // namespace

const WCHAR* GetFileNamePart(const WCHAR* path) {
  if (!path || !*path)
    return nullptr;
  const WCHAR* last = wcsrchr(path, SeparatorOf(path));
  // A path ending in its separator gives an empty text, not null.
  return last ? last + 1 : nullptr;
}

const WCHAR* NamePartOrPath(const WCHAR* path) {
  const WCHAR* last = wcsrchr(path, kBackslash);
  return last ? last + 1 : path;
}

BOOL IsDotName(const WCHAR* name) {
  return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

BOOL LiesInFolder(const WCHAR* path, const WCHAR* folder) {
  const size_t length = wcslen(folder);
  if (length == 0 || _wcsnicmp(path, folder, length) != 0)
    return FALSE;
  // The match must end at a folder boundary. For "\Storage" the length is 8, and "\Storage Card"
  // has a blank at index 8, so it is refused, while "\Storage\a" has a backslash there. A folder
  // already ending in a backslash has matched its boundary.
  return path[length] == 0 || path[length] == u'\\' || folder[length - 1] == u'\\';
}

BOOL TopFolderExists(const WCHAR* path) {
  // Looks for the second backslash: in "\Card\a.wav" it is at index 5, so "\Card" is tested. A
  // path without a leading backslash also counts as reachable.
  const WCHAR* end = path[0] == u'\\' ? wcschr(path + 1, u'\\') : nullptr;
  if (!end)
    return TRUE;
  const size_t length = static_cast<size_t>(end - path);
  if (length >= MAX_PATH)
    return FALSE;
  WCHAR top[MAX_PATH];
  wcsncpy(top, path, length);
  top[length] = 0;
  const DWORD attributes = GetFileAttributesW(top);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

WCHAR* CopyText(const WCHAR* text) {
  if (!text)
    return nullptr;
  const size_t length = wcslen(text);
  WCHAR* copy = new (std::nothrow) WCHAR[length + 1];
  if (copy)
    memcpy(copy, text, (length + 1) * sizeof(WCHAR));
  return copy;
}

WCHAR* JoinPath(WCHAR* out, const WCHAR* folder, const WCHAR* name) {
  JoinInto(out, folder, name);
  return out;
}

BOOL JoinPathIfFits(WCHAR* out, const WCHAR* folder, const WCHAR* name) {
  if (JoinInto(out, folder, name))
    return TRUE;
  out[0] = 0;
  return FALSE;
}

WCHAR* ReplaceFileName(WCHAR* out, const WCHAR* path, const WCHAR* name) {
  size_t length = 0;
  out[0] = 0;
  bool fits = true;
  if (name[0] == kBackslash) {
    fits = Append(out, &length, name);
  } else {
    const WCHAR* last = wcsrchr(path, kBackslash);
    // The backslash is kept with the folder: in "\Music\a.mp3" it is at index 6, so 7 characters
    // stay before the name is added.
    size_t keep = last ? static_cast<size_t>(last - path) + 1 : wcslen(path);
    if (keep >= MAX_PATH) {
      fits = false;
    } else {
      wcsncpy(out, path, keep);
      out[keep] = 0;
      length = keep;
      fits = !last || Append(out, &length, name);
    }
  }
  if (!fits) {
    out[0] = 0;
    return nullptr;
  }
  return out;
}

BOOL GetModulePath(WCHAR* out, const WCHAR* fileName, HMODULE module) {
  WCHAR modulePath[MAX_PATH];
  DWORD length = GetModuleFileNameW(module, modulePath, MAX_PATH);
  out[0] = 0;
  // A length of MAX_PATH means the path was cut, and a name put after it could point to the wrong
  // folder.
  if (length == 0 || length >= MAX_PATH || !wcschr(modulePath, kBackslash))
    return FALSE;
  return ReplaceFileName(out, modulePath, fileName) ? TRUE : FALSE;
}

BOOL FindFile(const WCHAR* path, WIN32_FIND_DATAW* findData) {
  HANDLE find = FindFirstFileW(path, findData);
  if (find == INVALID_HANDLE_VALUE)
    return FALSE;
  FindClose(find);
  return TRUE;
}

DWORD GetFileSizeByName(const WCHAR* path) {
  WIN32_FIND_DATAW findData;
  return FindFile(path, &findData) ? findData.nFileSizeLow : 0;
}

BOOL HasSubfolder(const WCHAR* pattern) {
  WIN32_FIND_DATAW findData;
  HANDLE find = FindFirstFileW(pattern, &findData);
  if (find == INVALID_HANDLE_VALUE)
    return FALSE;
  BOOL found = FALSE;
  do {
    found = (findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  } while (!found && FindNextFileW(find, &findData));
  FindClose(find);
  return found;
}

BOOL CopyBesideWithoutReplacing(const WCHAR* path, const WCHAR* suffix, WCHAR* kept) {
  constexpr int kMaxCopies = 99;
  for (int number = 1; number <= kMaxCopies; ++number) {
    WCHAR numbered[8] = {};
    // The first try has no number, so with suffix ".bak" the names run ".bak", ".bak2", ".bak3".
    if (number > 1)
      swprintf(numbered, 8, u"%d", number);
    if (!path || wcslen(path) + wcslen(suffix) + wcslen(numbered) >= MAX_PATH)
      return FALSE;
    swprintf(kept, MAX_PATH, u"%s%s%s", path, suffix, numbered);
    // TRUE makes the copy fail if the name exists, so checking and creating are one step and no
    // other program's file is overwritten in between.
    if (CopyFileW(path, kept, TRUE))
      return TRUE;
    const DWORD error = GetLastError();
    // Only a taken name is worth another try; a full disk or missing source would fail the same
    // way again.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
      return FALSE;
  }
  return FALSE;
}

BOOL MoveFileOrCopy(const WCHAR* from, const WCHAR* to) {
  DWORD targetAttributes = GetFileAttributesW(to);
  // The names are compared without case because, when only the case changes, the file found at to
  // may be the source itself, and deleting it would lose the data.
  if (targetAttributes != INVALID_FILE_ATTRIBUTES &&
      !(targetAttributes & FILE_ATTRIBUTE_DIRECTORY) && _wcsicmp(from, to) != 0)
    DeleteFileW(to);
  if (MoveFileW(from, to))
    return TRUE;
  DWORD sourceAttributes = GetFileAttributesW(from);
  if (sourceAttributes != INVALID_FILE_ATTRIBUTES &&
      (sourceAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (!CreateDirectoryW(to, nullptr))
      return FALSE;
    RemoveDirectoryW(from);  // only when empty; the caller moves the contents
    return TRUE;
  }
  // Step 1 removed whatever file held the name; one that is still there is
  // another file whose name differs only in case, which a move never replaces.
  if (!CopyFileW(from, to, TRUE))
    return FALSE;
  if (DeleteFileW(from))
    return TRUE;
  // The source stays (open elsewhere, read-only): this was no move, and a
  // second copy of the file is not what the caller asked for.
  DWORD error = GetLastError();
  SetFileAttributesW(to, FILE_ATTRIBUTE_NORMAL);  // the copy took the source's read-only mark
  DeleteFileW(to);
  // The two cleanup calls may change the last error, so the one from the failed delete is put back
  // for the caller.
  SetLastError(error);
  return FALSE;
}

DWORD Crc32(const void* data, DWORD length, DWORD crc) {
  static const struct Table {
    DWORD value[256];
    Table() {
      for (DWORD i = 0; i < 256; ++i) {
        DWORD entry = i;
        // Each entry is its index run through eight single-bit steps: 128 is shifted to 1 in
        // seven, and the eighth gives 0 ^ 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit)
          entry = (entry & 1) ? (entry >> 1) ^ 0xEDB88320u : entry >> 1;
        value[i] = entry;
      }
    }
  } table;
  if (!data)
    return 0;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  // Undoes the final inversion of the previous call, so data may be fed in pieces with the same
  // result as in one call.
  crc = ~crc;
  for (DWORD i = 0; i < length; ++i)
    crc = table.value[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
