// Texts of the file dialogs.

#include "filemanager/dialogs/FileDialogResults.h"

#include <shlobj.h>

#include <cstring>
#include <cwchar>

namespace {

// "All Files (*.*)" with the pattern "*".
const WCHAR kBuiltInFilter[] = u"All Files (*.*)\0*\0";
const WCHAR kEllipsis[] = u"...";
constexpr WCHAR kSeparator = u'\\';
constexpr WCHAR kPatternSeparator = u';';

// The length of the folder part of path (before its last '\'); *name is
// the part after it. A path without '\' is a bare name.
size_t SplitAtLastSeparator(const WCHAR* path, const WCHAR** name) {
  const WCHAR* last = wcsrchr(path, kSeparator);
  *name = last ? last + 1 : path;
  return last ? static_cast<size_t>(last - path) : 0;
}

// Appends text and its NUL at out[*used].
void PutEntry(WCHAR* out, DWORD* used, const WCHAR* text, size_t length) {
  memcpy(out + *used, text, length * sizeof(WCHAR));
  out[*used + length] = 0;
  *used += static_cast<DWORD>(length + 1);
}

}  // namespace

BOOL ResultFits(const WCHAR* path, DWORD capacity) {
  return path && wcslen(path) + 2 <= capacity;
}

int WriteMultipleResult(WCHAR* out, DWORD capacity, const WCHAR* const* paths, int count, BOOL* overflow) {
  *overflow = count > 0;
  if (!out || capacity == 0)
    return 0;
  const DWORD budget = capacity > kMultipleResultReserve ? capacity - kMultipleResultReserve : 0;
  DWORD used = 0;
  const WCHAR* groupFolder = nullptr;
  size_t groupLength = 0;
  int written = 0;
  for (; written < count; ++written) {
    const WCHAR* name = nullptr;
    size_t folderLength = SplitAtLastSeparator(paths[written], &name);
    // A file in the root names its folder "\".
    const WCHAR* folder = folderLength ? paths[written] : u"\\";
    folderLength = folderLength ? folderLength : 1;
    const bool newGroup =
        !groupFolder || groupLength != folderLength || wcsncmp(groupFolder, folder, folderLength) != 0;
    const size_t nameLength = wcslen(name);
    const size_t needed = nameLength + 1 + (newGroup ? folderLength + 1 : 0);
    if (used + needed > budget)
      break;
    if (newGroup) {
      PutEntry(out, &used, folder, folderLength);
      groupFolder = folder;
      groupLength = folderLength;
    }
    PutEntry(out, &used, name, nameLength);
  }
  // The final NUL, and a second one when nothing went in, within capacity.
  out[used] = 0;
  if (!used && capacity > 1)
    out[1] = 0;
  *overflow = written < count;
  return written;
}

WORD ResultNameOffset(const WCHAR* path) {
  const WCHAR* name = nullptr;
  SplitAtLastSeparator(path, &name);
  return static_cast<WORD>(name - path);
}

WORD ResultExtensionOffset(const WCHAR* path) {
  const WCHAR* name = path + ResultNameOffset(path);
  const WCHAR* dot = wcsrchr(name, u'.');
  return dot ? static_cast<WORD>(dot + 1 - path) : 0;
}

const WCHAR* FilterOrDefault(const WCHAR* filter) {
  return filter && filter[0] ? filter : kBuiltInFilter;
}

BOOL NextFilterPair(const WCHAR** cursor, const WCHAR** description, const WCHAR** pattern) {
  const WCHAR* at = *cursor;
  if (!at || !at[0])
    return FALSE;
  *description = at;
  *pattern = at + wcslen(at) + 1;
  *cursor = *pattern + wcslen(*pattern) + 1;
  return TRUE;
}

const WCHAR* FilterPattern(const WCHAR* filter, DWORD index) {
  const WCHAR* cursor = FilterOrDefault(filter);
  const WCHAR* description = nullptr;
  const WCHAR* pattern = nullptr;
  const WCHAR* first = nullptr;
  for (DWORD number = 1; NextFilterPair(&cursor, &description, &pattern); ++number) {
    if (!first)
      first = pattern;
    if (number == index || (index == 0 && number == 1))
      return pattern;
  }
  return first ? first : FilterPattern(nullptr, 1);
}

void PatternExtension(const WCHAR* pattern, WCHAR* out) {
  out[0] = 0;
  if (!pattern)
    return;
  const size_t length = wcscspn(pattern, u";");
  const WCHAR* dot = nullptr;
  for (const WCHAR* at = pattern; at < pattern + length; ++at) {
    if (*at == u'.')
      dot = at;
  }
  if (!dot)
    return;
  const size_t extensionLength = static_cast<size_t>(pattern + length - dot);
  if (extensionLength < 2 || extensionLength >= MAX_PATH)
    return;
  for (const WCHAR* at = dot; at < dot + extensionLength; ++at) {
    if (*at == u'*' || *at == u'?')
      return;
  }
  memcpy(out, dot, extensionLength * sizeof(WCHAR));
  out[extensionLength] = 0;
}

void ParentFolder(WCHAR* path) {
  WCHAR* last = wcsrchr(path, kSeparator);
  if (last)
    *last = 0;
  if (!path[0] || !last) {
    path[0] = kSeparator;
    path[1] = 0;
  }
}

void FolderOfFile(WCHAR* path) {
  if (wcschr(path, kSeparator))
    ParentFolder(path);
  else
    path[0] = 0;
}

BOOL IsExistingFolder(const WCHAR* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void InitialOpenFolder(const WCHAR* file, WCHAR* folder) {
  folder[0] = 0;
  if (!file || !file[0] || wcslen(file) >= MAX_PATH)
    return;
  wcscpy(folder, file);
  const size_t wildcard = wcscspn(folder, u"*?");
  const bool hasWildcard = folder[wildcard] != 0;
  if (hasWildcard)
    folder[wildcard] = 0;
  if (hasWildcard || (GetFileAttributesW(folder) != INVALID_FILE_ATTRIBUTES && !IsExistingFolder(folder)))
    FolderOfFile(folder);
  // "\*.wav" leaves "": the folder is "".
  size_t length = wcslen(folder);
  while (length > 1 && folder[length - 1] == kSeparator)
    folder[--length] = 0;
}

void ShortenFolderText(const WCHAR* path, WCHAR* out) {
  const size_t length = wcslen(path);
  if (length <= kFolderLineChars) {
    wcscpy(out, path);
    return;
  }
  const WCHAR* tail = wcschr(path + length - kFolderLineChars, kSeparator);
  if (!tail) {
    SplitAtLastSeparator(path, &tail);
  }
  wcscpy(out, kEllipsis);
  wcsncat(out, tail, MAX_PATH);
}

void MyDocumentsFolder(WCHAR* out) {
  if (!SHGetSpecialFolderPath(nullptr, out, CSIDL_PERSONAL, TRUE))
    wcscpy(out, u"\\My Documents");
}
