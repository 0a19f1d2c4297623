// Free helpers used across the program: paths and URLs, small file tests, a
// move with copy fallback and CRC-32. Paths are UTF-16 in buffers of
// MAX_PATH (260) characters.
#pragma once

#include <windows.h>

// The text after the last separator of path, or null for a null or empty
// path or one without separator. The separator is '/' for an "http://"
// address (any case), else '\'.
const WCHAR* GetFileNamePart(const WCHAR* path);
// The text after the last '\' of a device path, or the whole path when it
// has none.
const WCHAR* NamePartOrPath(const WCHAR* path);
// TRUE for "." and "..", which name a folder itself or its parent.
BOOL IsDotName(const WCHAR* name);
// TRUE when path is folder itself or lies anywhere below it (no case; a
// name's beginning is no folder: "\Storage" holds nothing of
// "\Storage Card").
BOOL LiesInFolder(const WCHAR* path, const WCHAR* folder);
// Whether the first folder of a device path ("\Card" of "\Card\a.wav") is
// there (TRUE for a path in the root): what lies on a storage card that is
// out is not gone, only out of reach.
BOOL TopFolderExists(const WCHAR* path);

// A copy of text in a new[] array the caller deletes; null for null text or
// when memory runs out.
WCHAR* CopyText(const WCHAR* text);

// out = folder joined to name with the folder's separator (see
// GetFileNamePart): a name that begins with the separator stands alone; an
// empty folder gives just the separator before the name. Cut to fit
// MAX_PATH. out may not overlap the inputs.
WCHAR* JoinPath(WCHAR* out, const WCHAR* folder, const WCHAR* name);
// As JoinPath, but a result that does not fit MAX_PATH is no result: FALSE
// and an empty out, where a cut path could name another entry.
BOOL JoinPathIfFits(WCHAR* out, const WCHAR* folder, const WCHAR* name);

// out = path with the text after its last '\' replaced by name (path as it
// stands when it has no '\'); a name beginning with '\' is taken whole.
// Null and an empty out when the result would not fit MAX_PATH.
WCHAR* ReplaceFileName(WCHAR* out, const WCHAR* path, const WCHAR* name);

// out = the module's own path with its file name replaced by fileName.
// FALSE and an empty out when the module path has no '\' or the result
// does not fit. A null module is the program.
BOOL GetModulePath(WCHAR* out, const WCHAR* fileName, HMODULE module = nullptr);

// out = the shell's special folder csidl (not created). Where the shell has
// none, the programs, favourites and start menu folders fall back to
// "\Windows\Start Menu", the documents to "\My Documents" and the start-up
// folder to "\Windows\StartUp", below the storage prefix (MakeStoragePath);
// any other folder is FALSE with an empty out.
BOOL GetSpecialFolder(int csidl, WCHAR* out);
// out = the storage prefix joined to tail with one backslash: the first
// component of the application-data folder (made when missing), else
// "\Storage" when that is a mounted volume, else "\IPSM". Empty when it
// would not fit MAX_PATH.
WCHAR* MakeStoragePath(WCHAR* out, const WCHAR* tail);

// Starts the separate updater, "TUpdate.exe" beside the program or else in
// "\Windows", with "-app=<appId> -lang=<language> -version=<version>
// -showall" (and " -skins"), without waiting for it; a value with blanks is
// put in double quotes, so each stays one argument. FALSE for a null appId
// or language, a value with a double quote or a line break, or one with
// blanks that ends in a backslash, or a version below 1
// (ERROR_INVALID_PARAMETER), when neither updater exists
// (ERROR_FILE_NOT_FOUND) or when it cannot be started.
BOOL StartUpdater(const WCHAR* appId, const WCHAR* language, int version, BOOL skins);

// Whether the path (or pattern) finds an entry; findData gets it.
BOOL FindFile(const WCHAR* path, WIN32_FIND_DATAW* findData);
// The low 32 bits of the file's size; 0 when not found.
DWORD GetFileSizeByName(const WCHAR* path);
// Whether an entry matching the pattern is a folder.
BOOL HasSubfolder(const WCHAR* pattern);

// Moves from to to, replacing a file of another name at to; a move that
// fails is done as copy and delete; a folder that cannot be moved is
// created at to (its contents are the caller's to move). When the source
// cannot be deleted after the copy, the copy is removed again and FALSE
// returned with the delete's error.
BOOL MoveFileOrCopy(const WCHAR* from, const WCHAR* to);

// Copies path beside itself as path + suffix, or, while that name is taken
// (by an earlier copy the user may still want), path + suffix + "2" up to
// "99"; the name used goes into kept (MAX_PATH characters). Nothing is ever
// copied over. FALSE when no copy was made.
BOOL CopyBesideWithoutReplacing(const WCHAR* path, const WCHAR* suffix, WCHAR* kept);

// Converts a file time to a SYSTEMTIME, first to local time when toLocal is
// set (a failed local conversion takes the time as it is).
BOOL FileTimeToLocalSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime, BOOL toLocal);
// "date time" of a file time into out (at least 30 characters); empty for a
// zero time or a failed conversion. The date is the locale's short date (at
// most 20 characters), the time the locale's without seconds (at most 9);
// where the locale's does not fit, "%02d/%02d/%02d" (day, month, year mod
// 100) and "%02d:%02d".
WCHAR* FormatFileTime(const FILETIME* fileTime, WCHAR* out, BOOL toLocal);
// The date part alone.
WCHAR* FormatFileDate(const FILETIME* fileTime, WCHAR* out, BOOL toLocal);

// Facts about the platform, computed once.
struct SystemInfo {
  DWORD osVersion;  // major x 100 + minor; 0 when it cannot be read
  DWORD isVga;      // the longer screen side is 640 pixels
};
SystemInfo GetSystemInfoCached();
// The major version is 5 or more (FALSE when it cannot be read).
BOOL IsOsVersion5();
// The major version is 4 or more, or it cannot be read.
BOOL IsOsVersion4();

// The standard CRC-32 (reflected polynomial 0xEDB88320, initial and final
// inversion), continued from crc: pass 0 first, then the previous result.
// Null data gives 0; length 0 gives crc.
DWORD Crc32(const void* data, DWORD length, DWORD crc);
