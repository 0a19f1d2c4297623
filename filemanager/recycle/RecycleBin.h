// The Recycle Bin's settings and its emptying. The bin is the hidden
// "~Recycled" folder at the top of the device and of every storage card.
#pragma once

#include <windows.h>

constexpr DWORD kDefaultRecyclePercent = 10;
constexpr WCHAR kRecycleFolderName[] = u"~Recycled";

struct RecycleSettings {
  BOOL disabled;   // deleted files are removed at once
  DWORD percent;   // the bin of each storage may take this many percent of it
};

// The settings; missing or unreadable values keep their defaults.
RecycleSettings ReadRecycleSettings();
// Writes both values, creating the key when needed.
BOOL WriteRecycleSettings(const RecycleSettings& settings);

// Calls action with the bin folder of the device, then with that of every
// card ("\<card>\~Recycled"), whether the folder exists or not.
void ForEachRecycleBinFolder(void (*action)(const WCHAR* binFolder, DWORD value), DWORD value);

// Deletes the bins of the device and of every card; 1.
int EmptyRecycleBin();
