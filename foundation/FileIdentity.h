// What tells one file from another that later takes its name: the file
// system's object id and the creation time. Code that cleans up or mends
// after a crash keeps the identity of each file it makes, and acts on a
// file only while the path still names that very file; a user's file that
// merely sits at the same path, or a look-alike, never matches.
#pragma once

#include <windows.h>

struct FileIdentity {
  DWORD objectId;
  FILETIME created;
};

// The identity as text, for a registry value: 25 characters and the
// terminator.
constexpr int kFileIdentityChars = 26;

// The identity of the plain file at path (a full device path, no
// wildcards); FALSE for a folder, a missing file or a path that is no
// single file's.
BOOL ReadFileIdentity(const WCHAR* path, FileIdentity* identity);
// The same for the file open in file, whatever its name is now.
BOOL ReadFileIdentityOfHandle(HANDLE file, FileIdentity* identity);
BOOL IsSameFile(const FileIdentity& first, const FileIdentity& second);
// Whether the plain file at path is the one identity was taken from.
BOOL StillSameFile(const WCHAR* path, const FileIdentity& identity);

// "OOOOOOOO-HHHHHHHHLLLLLLLL" (hex object id, creation time); out holds
// kFileIdentityChars.
void FormatFileIdentity(const FileIdentity& identity, WCHAR* out);
// The text FormatFileIdentity made, and nothing else; FALSE for any other
// text (an empty one among them).
BOOL ParseFileIdentity(const WCHAR* text, FileIdentity* identity);
