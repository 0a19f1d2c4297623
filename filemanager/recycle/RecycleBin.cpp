// The Recycle Bin's settings and emptying.

#include "filemanager/recycle/RecycleBin.h"

#include "foundation/FileFinder.h"
#include "foundation/RegKey.h"
#include "foundation/SavedCursor.h"
#include "foundation/StorageCards.h"

namespace {

// Reads and writes the Recycle Bin's two registry values and runs an action over the bin folder of
// each storage. Emptying is such an action, a tree deletion, so it shares the walk over the device
// and the cards.
constexpr WCHAR kSettingsKey[] = u"Software\\TARVO\\Shell";
constexpr WCHAR kDisableValue[] = u"RecycleBinDisable";
constexpr WCHAR kPercentValue[] = u"RecycleBinPercDrive";

}  // namespace

RecycleSettings ReadRecycleSettings() {
  RecycleSettings settings = {FALSE, kDefaultRecyclePercent};
  RegKey key(kSettingsKey, HKEY_LOCAL_MACHINE);
  // Without the key the defaults stand: bin in use, 10 percent.
  if (!key.Open(nullptr, FALSE))
    return settings;
  DWORD disabled = 0;
  if (key.QueryDword(kDisableValue, &disabled))
    settings.disabled = disabled != 0;
  key.QueryDword(kPercentValue, &settings.percent);
  return settings;
}

BOOL WriteRecycleSettings(const RecycleSettings& settings) {
  RegKey key(kSettingsKey, HKEY_LOCAL_MACHINE);
  // The steps stop at the first failure, so FALSE can also mean that the first value was written
  // and the second was not.
  return key.Open(nullptr, TRUE) && key.SetDword(kDisableValue, settings.disabled ? 1 : 0) &&
         key.SetDword(kPercentValue, settings.percent);
}

void ForEachRecycleBinFolder(void (*action)(const WCHAR* binFolder, DWORD value), DWORD value) {
  WCHAR bin[MAX_PATH];
  wsprintfW(bin, u"\\%s", kRecycleFolderName);
  action(bin, value);
  WIN32_FIND_DATAW card = {};
  HANDLE search = FindFirstStorageCard(&card);
  if (search == INVALID_HANDLE_VALUE)
    return;
  do {
    // The 3 covers two backslashes and the terminator. With the 9 characters of "~Recycled", a
    // card name of up to 247 characters passes; a longer one is skipped.
    if (wcslen(card.cFileName) + wcslen(kRecycleFolderName) + 3 < MAX_PATH) {
      wsprintfW(bin, u"\\%s\\%s", card.cFileName, kRecycleFolderName);
      action(bin, value);
    }
  } while (FindNextStorageCard(search, &card));
  FindClose(search);
}

// Deleting every bin may take a while on a full card.
int EmptyRecycleBin() {
  SavedCursor waiting;
  waiting.ShowWait();
  ForEachRecycleBinFolder([](const WCHAR* bin, DWORD) { DeleteTree(bin); }, 0);
  return 1;
}
