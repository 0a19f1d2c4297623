// What the saveloop helper saves over and over, and what a test that kills it
// expects to find: two generations of the settings, the bookmarks and the
// schedule, saved by turns through the program's own code.
#pragma once

#include <windows.h>

#include <string>

#include "app/settings/SettingsStore.h"

namespace saveloop {

constexpr WCHAR kSettingsKey[] = u"\\Software\\Tarvo\\SaveLoop";
constexpr WCHAR kBookmarksPath[] = u"\\My Documents\\bookmarks.bin";
constexpr WCHAR kSchedulePath[] = u"\\My Documents\\Vocel.sch";
// The preset rows' size, as the store keeps them.
constexpr DWORD kBinaryBytes = 84;

// Every setting, in the store's order.
inline const WCHAR* const kSettings[kSettingCount] = {
    kSettingRecDir,         kSettingFileName,      kSettingDateDir,        kSettingSpeechLow,     kSettingSpeechMid,
    kSettingSpeechHigh,     kSettingMusicLow,      kSettingMusicHigh,      kSettingRecID,         kSettingLock,
    kSettingGotoLast,       kSettingNoiseOn,       kSettingVASOn,          kSettingGainOn,        kSettingLast,
    kSettingDateDirFormat,  kSettingModif,         kSettingFirstTime,      kSettingAppID,         kSettingAppTitle,
    kSettingVolume,         kSettingBeepBegin,     kSettingBeepEnd,        kSettingFlashLED,      kSettingLiveMonitor,
    kSettingTurnOffAfter,   kSettingPhoneAutoRec,  kSettingPhonePutInSub,  kSettingPhoneSub,      kSettingPhoneFileName,
    kSettingNoise,          kSettingGain,          kSettingShowFolders,    kSettingSortBy,        kSettingSecondColumn,
    kSettingAutoPlayNext,   kSettingPhoneBackground, kSettingBMAsk,        kSettingBMShow,
};

// A row's value in a generation (0 or 1), in each of the three types: the
// store saves the one of the row's type.
inline DWORD SettingNumber(int generation, int row) {
  return 1000u * static_cast<DWORD>(generation + 1) + static_cast<DWORD>(row);
}
inline std::u16string SettingText(int generation, int row) {
  std::string text = "Generation " + std::to_string(generation) + " row " + std::to_string(row);
  return std::u16string(text.begin(), text.end());
}
inline std::string SettingBytes(int generation, int row) {
  return std::string(kBinaryBytes, static_cast<char>(0x40 + 16 * generation + row % 16));
}

// The copy of a file's content of a generation, which the helper writes
// through the same code before it starts the loop.
inline std::u16string ReferencePath(const WCHAR* path, int generation) {
  return std::u16string(path) + (generation ? u".b" : u".a");
}

}  // namespace saveloop
