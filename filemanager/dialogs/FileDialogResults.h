// The texts of the file dialogs: results written into the caller's buffer
// within its size, filters and their patterns, and the folder texts the
// dialogs start from or show. No windows: the dialogs and the tests share
// them.
#pragma once

#include <windows.h>

// Characters of lpstrFile a multiple result leaves unused.
constexpr DWORD kMultipleResultReserve = 4;
// A shown folder path longer than this is shortened to "..." and a tail.
constexpr size_t kFolderLineChars = 40;

// TRUE when path, its NUL and a second NUL fit a buffer of capacity
// characters.
BOOL ResultFits(const WCHAR* path, DWORD capacity);

// Writes the multiple result of the full paths (sorted by the caller) into
// out (capacity characters; see FileDialogs.h). The number of files
// written; *overflow is set when some did not fit. Writes nothing at all
// when out is null or capacity is 0.
int WriteMultipleResult(WCHAR* out, DWORD capacity, const WCHAR* const* paths, int count, BOOL* overflow);

// The index after the last '\' of path, and after the last '.' of that
// name (0 without one).
WORD ResultNameOffset(const WCHAR* path);
WORD ResultExtensionOffset(const WCHAR* path);

// The filter's pattern number index (1-based, 0 counts as 1; the first
// pattern when the index is beyond the list). A null filter is the
// built-in "All Files" one. Points into the filter or a static text.
const WCHAR* FilterPattern(const WCHAR* filter, DWORD index);
// The filter's next description/pattern pair after *cursor (start: the
// filter); FALSE at the end.
BOOL NextFilterPair(const WCHAR** cursor, const WCHAR** description, const WCHAR** pattern);
// The filter to use for a caller's one (null: the built-in filter).
const WCHAR* FilterOrDefault(const WCHAR* filter);

// The extension (with its dot) a typed name gets from the pattern: from its
// last '.', the first of several ';'-separated ones, none for "*" or ".*".
// out holds MAX_PATH characters; empty when the pattern gives none.
void PatternExtension(const WCHAR* pattern, WCHAR* out);

// The Open dialog's folder from the initial file text (MAX_PATH): cut
// before a wildcard and at the last '\', or at the last '\' of an existing
// file; empty when nothing usable is left.
void InitialOpenFolder(const WCHAR* file, WCHAR* folder);
// The text of the folder line: the path, or when it has more than
// kFolderLineChars characters "..." and its longest tail from a '\' of at
// most kFolderLineChars, or "..." and its last component. out holds
// MAX_PATH + 4 characters.
void ShortenFolderText(const WCHAR* path, WCHAR* out);
// The folder path cut at its last '\' ("\" when nothing is left).
void ParentFolder(WCHAR* path);
// The file path cut to its folder: as ParentFolder, but a bare name leaves
// nothing.
void FolderOfFile(WCHAR* path);
// The My Documents folder (MAX_PATH), made when missing.
void MyDocumentsFolder(WCHAR* out);
// TRUE when path names an existing folder.
BOOL IsExistingFolder(const WCHAR* path);
