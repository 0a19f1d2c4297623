// The layout of "bookmarks.bin", little-endian without padding: the magic,
// then one record per recording until the end of the file. A record is the
// recording's path (UTF-16 characters and a 0), an i32 count of bookmarks,
// and per bookmark a u16 second and its text (UTF-16 characters and a 0).
#pragma once

#include <windows.h>

constexpr WORD kBookmarkFileMagic = 100;
// Characters of a name or text before its 0: the reader refuses more.
constexpr int kBookmarkStringMaxChars = MAX_PATH - 1;
constexpr DWORD kBookmarkCountBytes = 4;
constexpr DWORD kBookmarkPositionBytes = 2;
constexpr DWORD kBookmarkCharBytes = 2;
