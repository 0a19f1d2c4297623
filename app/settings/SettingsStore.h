// The program's 39 settings: typed values under the application key
// (HKLM "\Software\Tarvo\<program folder>"), each with a built-in default.
// Loaded once at start-up, saved when the settings dialog closes with OK and
// at shutdown; everything else reads and changes them in memory only.
// UI thread only.
//
// A setting is named by its constant below (kSettingRecDir, ...). Look-ups
// compare the constant's address, never its text: another string with the
// same text is not a setting.
#pragma once

#include <windows.h>

// Registry value names, one per setting, in table order.
extern const WCHAR kSettingRecDir[];
extern const WCHAR kSettingFileName[];
extern const WCHAR kSettingDateDir[];
extern const WCHAR kSettingSpeechLow[];
extern const WCHAR kSettingSpeechMid[];
extern const WCHAR kSettingSpeechHigh[];
extern const WCHAR kSettingMusicLow[];
extern const WCHAR kSettingMusicHigh[];
extern const WCHAR kSettingRecID[];
extern const WCHAR kSettingLock[];
extern const WCHAR kSettingGotoLast[];
extern const WCHAR kSettingNoiseOn[];
extern const WCHAR kSettingVASOn[];
extern const WCHAR kSettingGainOn[];
extern const WCHAR kSettingLast[];
extern const WCHAR kSettingDateDirFormat[];
extern const WCHAR kSettingModif[];
extern const WCHAR kSettingFirstTime[];
extern const WCHAR kSettingAppID[];
extern const WCHAR kSettingAppTitle[];
extern const WCHAR kSettingVolume[];
extern const WCHAR kSettingBeepBegin[];
extern const WCHAR kSettingBeepEnd[];
extern const WCHAR kSettingFlashLED[];
extern const WCHAR kSettingLiveMonitor[];
extern const WCHAR kSettingTurnOffAfter[];
extern const WCHAR kSettingPhoneAutoRec[];
extern const WCHAR kSettingPhonePutInSub[];
extern const WCHAR kSettingPhoneSub[];
extern const WCHAR kSettingPhoneFileName[];
extern const WCHAR kSettingNoise[];
extern const WCHAR kSettingGain[];
extern const WCHAR kSettingShowFolders[];
extern const WCHAR kSettingSortBy[];
extern const WCHAR kSettingSecondColumn[];
extern const WCHAR kSettingAutoPlayNext[];
extern const WCHAR kSettingPhoneBackground[];
extern const WCHAR kSettingBMAsk[];
extern const WCHAR kSettingBMShow[];

enum class SettingType : BYTE { String = 0, Dword = 1, Binary = 2 };

constexpr int kSettingCount = 39;
// Characters of the buffer GetString fills.
constexpr int kSettingTextChars = MAX_PATH;

class SettingsStore {
 public:
  // Every value empty: strings read their defaults, DWORDs read 0.
  SettingsStore();
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Row 0-38 of a name constant, -1 for anything else.
  int FindEntry(const WCHAR* name) const;
  // Reads every row from HKLM\keyPath; missing or unreadable values take
  // their defaults. 0 only for a null path.
  BOOL Load(const WCHAR* keyPath);
  // One string setting straight from HKLM\keyPath into buffer
  // (kSettingTextChars), by the rules of Load, without loading the store: a
  // start that only hands its command line over needs no more. FALSE for a
  // null path or a name that is no string setting (RecDir included: its
  // default needs the shell).
  static BOOL ReadStoredText(const WCHAR* keyPath, const WCHAR* name, WCHAR* buffer);
  // Creates the key when missing and writes every row, all in one go. FALSE
  // for a null path, and with IDS_ERR_SETTINGS_SAVE pushed when the key
  // could not be made or written, or was there but could not be read by
  // Load (its values are then not replaced by the defaults taken).
  BOOL Save(const WCHAR* keyPath);
  BOOL ResetToDefault(const WCHAR* name);
  // Makes every value a copy of other's; all or nothing: FALSE (and this
  // store unchanged) when memory runs out.
  [[nodiscard]] BOOL CopyFrom(const SettingsStore& other);

  // The value, else the default, else "" into buffer (kSettingTextChars).
  BOOL GetString(const WCHAR* name, WCHAR* buffer) const;
  // A copy of text; null clears the value so that reads give the default.
  BOOL SetString(const WCHAR* name, const WCHAR* text);
  BOOL GetDword(const WCHAR* name, DWORD* out) const;
  // The value; 0 for a name that is no setting.
  DWORD GetDword(const WCHAR* name) const;
  BOOL SetDword(const WCHAR* name, DWORD value);
  // The store's own bytes (null and 0 when empty), valid until the setting
  // is next set, reset or loaded.
  BOOL GetBinary(const WCHAR* name, const BYTE** data, DWORD* size) const;
  // A copy of size bytes; null data or size 0 leaves the value empty.
  BOOL SetBinary(const WCHAR* name, const void* data, DWORD size);

 private:
  struct Value {
    WCHAR* text;    // string rows; null = none
    DWORD number;   // DWORD rows
    BYTE* bytes;    // binary rows; null = empty
    DWORD size;
  };

  static int FindRow(const WCHAR* name);
  static BOOL QueryStoredString(class RegKey* key, int row, WCHAR* text);
  void Clear(int row);
  void LoadString(class RegKey* key, int row);
  void LoadDword(class RegKey* key, int row);
  void LoadBinary(class RegKey* key, int row);
  BOOL StoreBytes(int row, const void* data, DWORD size);

  Value m_values[kSettingCount];
  BOOL m_keyUnread = FALSE;  // Load found the key but could not read it
};

// The program's one store.
extern SettingsStore TheSettings;
