// What the program and its starter agree on to find a running instance: the
// program's key is this root and the name of the folder the program lies
// in (a folder whose path leaves no room for the bookmarks file beside the
// program gives none), and the AppID (the main window's class) is cut to
// this many characters with its NUL.
#pragma once

#include <windows.h>

inline constexpr WCHAR kProgramKeyRoot[] = u"\\Software\\Tarvo";
inline constexpr int kAppIdChars = 64;
inline constexpr WCHAR kProgramBookmarksFile[] = u"bookmarks.bin";
