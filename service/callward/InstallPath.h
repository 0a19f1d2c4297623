// Where the program the call watcher starts lives: the program's
// installation key names its folder.
#pragma once

#include <windows.h>

// HKEY_LOCAL_MACHINE key and value written by the program's installation.
constexpr WCHAR kInstallKey[] = u"SOFTWARE\\Apps\\Tarvo Vocello";
constexpr WCHAR kInstallDirValue[] = u"InstallDir";
constexpr WCHAR kProgramFileName[] = u"Vocel.exe";

// Fills path (MAX_PATH characters) with InstallDir + "\" + "Vocel.exe".
// False when the value is missing, not text, or names no folder inside a
// program folder (an absolute path without "." or ".." parts below the
// device's "\Program Files" or a storage card's own "\<card>\Program
// Files"), or when the path would not fit.
[[nodiscard]] bool ReadInstallPath(WCHAR* path);
