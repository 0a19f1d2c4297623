#include "app/settings/SettingsStore.h"

#include <cstdlib>
#include <cstring>

#include <shlobj.h>

#include "app/settings/QualityPreset.h"
#include "foundation/ErrorStack.h"
#include "foundation/RegKey.h"
#include "resources/resource.h"

#include <vocel/registry.h>

const WCHAR kSettingRecDir[] = u"RecDir";
const WCHAR kSettingFileName[] = u"FileName";
const WCHAR kSettingDateDir[] = u"DateDir";
const WCHAR kSettingSpeechLow[] = u"SpeechLow";
const WCHAR kSettingSpeechMid[] = u"SpeechMid";
const WCHAR kSettingSpeechHigh[] = u"SpeechHigh";
const WCHAR kSettingMusicLow[] = u"MusicLow";
const WCHAR kSettingMusicHigh[] = u"MusicHigh";
const WCHAR kSettingRecID[] = u"RecID";
const WCHAR kSettingLock[] = u"Lock";
const WCHAR kSettingGotoLast[] = u"GotoLast";
const WCHAR kSettingNoiseOn[] = u"NoiseOn";
const WCHAR kSettingVASOn[] = u"VASOn";
const WCHAR kSettingGainOn[] = u"GainOn";
const WCHAR kSettingLast[] = u"Last";
const WCHAR kSettingDateDirFormat[] = u"DateDirFormat";
const WCHAR kSettingModif[] = u"Modif";
const WCHAR kSettingFirstTime[] = u"FirstTime";
const WCHAR kSettingAppID[] = u"AppID";
const WCHAR kSettingAppTitle[] = u"AppTitle";
const WCHAR kSettingVolume[] = u"Volume";
const WCHAR kSettingBeepBegin[] = u"BeepBegin";
const WCHAR kSettingBeepEnd[] = u"BeepEnd";
const WCHAR kSettingFlashLED[] = u"FlashLED";
const WCHAR kSettingLiveMonitor[] = u"LiveMonitor";
const WCHAR kSettingTurnOffAfter[] = u"TurnOffAfter";
const WCHAR kSettingPhoneAutoRec[] = u"PhoneAutoRec";
const WCHAR kSettingPhonePutInSub[] = u"PhonePutInSub";
const WCHAR kSettingPhoneSub[] = u"PhoneSub";
const WCHAR kSettingPhoneFileName[] = u"PhoneFileName";
const WCHAR kSettingNoise[] = u"Noise";
const WCHAR kSettingGain[] = u"Gain";
const WCHAR kSettingShowFolders[] = u"ShowFolders";
const WCHAR kSettingSortBy[] = u"SortBy";
const WCHAR kSettingSecondColumn[] = u"SecondColumn";
const WCHAR kSettingAutoPlayNext[] = u"AutoPlayNext";
const WCHAR kSettingPhoneBackground[] = u"PhoneBackground";
const WCHAR kSettingBMAsk[] = u"BMAsk";
const WCHAR kSettingBMShow[] = u"BMShow";

SettingsStore TheSettings;

namespace {

// One row of the fixed table: the name constant and the built-in default.
struct SettingEntry {
  SettingType type;
  const WCHAR* name;
  const WCHAR* defaultText;     // string rows; null = none
  DWORD defaultNumber;          // DWORD rows
  const void* defaultBytes;     // binary rows
  DWORD defaultSize;
};

constexpr SettingEntry Text(const WCHAR* name, const WCHAR* text) {
  return {SettingType::String, name, text, 0, nullptr, 0};
}
constexpr SettingEntry Number(const WCHAR* name, DWORD number) {
  return {SettingType::Dword, name, nullptr, number, nullptr, 0};
}
constexpr SettingEntry Preset(const WCHAR* name, int index) {
  return {SettingType::Binary, name, nullptr, 0, &kDefaultQualityPresets[index], sizeof(QualityPreset)};
}

// Used when the value RecDir is missing and the system names no documents
// folder.
const WCHAR kDefaultRecDir[] = u"\\My Documents";

// Table order is the order in which Load and Save visit the rows.
constexpr SettingEntry kTable[kSettingCount] = {
    Text(kSettingRecDir, kDefaultRecDir),
    Text(kSettingFileName, u"Recording"),
    Number(kSettingDateDir, 0),
    Preset(kSettingSpeechLow, 0),
    Preset(kSettingSpeechMid, 1),
    Preset(kSettingSpeechHigh, 2),
    Preset(kSettingMusicLow, 3),
    Preset(kSettingMusicHigh, 4),
    Number(kSettingRecID, 1),
    Number(kSettingLock, 0),
    Number(kSettingGotoLast, 1),
    Number(kSettingNoiseOn, 0),
    Number(kSettingVASOn, 0),
    Number(kSettingGainOn, 0),
    Text(kSettingLast, nullptr),
    Text(kSettingDateDirFormat, u"%Y-%M-%D"),
    Number(kSettingModif, 0),
    Number(kSettingFirstTime, 0),
    Text(kSettingAppID, u"TarvoVocel"),
    Text(kSettingAppTitle, u"Vocello"),
    Number(kSettingVolume, 0xFFFF),
    Number(kSettingBeepBegin, 0),
    Number(kSettingBeepEnd, 0),
    Number(kSettingFlashLED, 0),
    Number(kSettingLiveMonitor, 1),
    Number(kSettingTurnOffAfter, 0),
    Number(kSettingPhoneAutoRec, 0),
    Number(kSettingPhonePutInSub, 1),
    Text(kSettingPhoneSub, u"Calls"),
    Text(kSettingPhoneFileName, u"%Y%M%D-%h%m-%F%I%L"),
    Number(kSettingNoise, 0),
    Number(kSettingGain, 0),
    Number(kSettingShowFolders, 0),
    Number(kSettingSortBy, 0),
    Number(kSettingSecondColumn, 0),
    Number(kSettingAutoPlayNext, 0),
    Number(kSettingPhoneBackground, 1),
    Number(kSettingBMAsk, 1),
    Number(kSettingBMShow, 1),
};

// The folder new recordings go to when RecDir was never set: the user's
// documents folder, made when it is missing; the default path when the
// shell can neither name nor make it.
void DocumentsFolder(WCHAR* out) {
  if (!SHGetSpecialFolderPath(nullptr, out, CSIDL_PERSONAL, TRUE))
    wcscpy(out, kDefaultRecDir);
}

WCHAR* CopyText(const WCHAR* text) {
  return text ? _wcsdup(text) : nullptr;
}

}  // namespace

SettingsStore::SettingsStore() : m_values() {}

SettingsStore::~SettingsStore() {
  for (int row = 0; row < kSettingCount; ++row)
    Clear(row);
}

void SettingsStore::Clear(int row) {
  free(m_values[row].text);
  free(m_values[row].bytes);
  m_values[row] = Value{};
}

BOOL SettingsStore::CopyFrom(const SettingsStore& other) {
  if (&other == this)
    return TRUE;
  Value copies[kSettingCount] = {};
  bool complete = true;
  for (int row = 0; row < kSettingCount && complete; ++row) {
    const Value& from = other.m_values[row];
    copies[row].number = from.number;
    copies[row].text = CopyText(from.text);
    if (from.bytes) {
      copies[row].bytes = static_cast<BYTE*>(malloc(from.size));
      if (copies[row].bytes) {
        memcpy(copies[row].bytes, from.bytes, from.size);
        copies[row].size = from.size;
      }
    }
    complete = (!from.text || copies[row].text) && (!from.bytes || copies[row].bytes);
  }
  if (!complete) {
    for (Value& copy : copies) {
      free(copy.text);
      free(copy.bytes);
    }
    return FALSE;
  }
  for (int row = 0; row < kSettingCount; ++row) {
    Clear(row);
    m_values[row] = copies[row];
  }
  return TRUE;
}

int SettingsStore::FindEntry(const WCHAR* name) const {
  return FindRow(name);
}

int SettingsStore::FindRow(const WCHAR* name) {
  for (int row = 0; row < kSettingCount; ++row) {
    if (kTable[row].name == name)
      return row;
  }
  return -1;
}

// A string value: present (of a string type) = a copy of it, whatever it
// holds; otherwise the default. A value of another type is not text, so it
// counts as missing.
void SettingsStore::LoadString(RegKey* key, int row) {
  Clear(row);
  WCHAR text[kSettingTextChars];
  if (QueryStoredString(key, row, text)) {
    m_values[row].text = CopyText(text);
  } else if (kTable[row].name == kSettingRecDir) {
    DocumentsFolder(text);
    m_values[row].text = CopyText(text);
  } else {
    m_values[row].text = CopyText(kTable[row].defaultText);
  }
}

BOOL SettingsStore::QueryStoredString(RegKey* key, int row, WCHAR* text) {
  return key->QueryString(kTable[row].name, text, kSettingTextChars) &&
         (key->LastType() == REG_SZ || key->LastType() == REG_EXPAND_SZ);
}

BOOL SettingsStore::ReadStoredText(const WCHAR* keyPath, const WCHAR* name, WCHAR* buffer) {
  const int row = FindRow(name);
  if (!keyPath || !buffer || row < 0 || kTable[row].type != SettingType::String || name == kSettingRecDir)
    return FALSE;
  RegKey key(keyPath, HKEY_LOCAL_MACHINE);
  if (!key.Open(nullptr, FALSE) || !QueryStoredString(&key, row, buffer))
    wcscpy(buffer, kTable[row].defaultText ? kTable[row].defaultText : u"");
  return TRUE;
}

// Exactly 4 bytes, else the default.
void SettingsStore::LoadDword(RegKey* key, int row) {
  DWORD number = kTable[row].defaultNumber;
  if (!key->QueryDword(kTable[row].name, &number))
    number = kTable[row].defaultNumber;
  m_values[row].number = number;
}

// Missing or empty: the default bytes. Otherwise the stored bytes at their
// size; a value that cannot be read back at that size leaves the row empty.
void SettingsStore::LoadBinary(RegKey* key, int row) {
  Clear(row);
  DWORD size = 0;
  if (!key->QueryValue(kTable[row].name, nullptr, &size) || size == 0) {
    StoreBytes(row, kTable[row].defaultBytes, kTable[row].defaultSize);
    return;
  }
  BYTE* bytes = static_cast<BYTE*>(malloc(size));
  DWORD readSize = size;
  if (bytes && key->QueryValue(kTable[row].name, bytes, &readSize) && readSize == size) {
    m_values[row].bytes = bytes;
    m_values[row].size = size;
  } else {
    free(bytes);
  }
}

BOOL SettingsStore::Load(const WCHAR* keyPath) {
  if (!keyPath)
    return FALSE;
  RegKey key(keyPath, HKEY_LOCAL_MACHINE);
  // A missing key gives the defaults; one that is there but cannot be read
  // gives them too, for this run, but they must not replace what it holds.
  // One registry transaction reads all the rows; when it fails, the rows
  // below are read one by one and a failure is not told from a missing
  // value, so that counts as unread too.
  const BOOL opened = key.Open(nullptr, FALSE);
  m_keyUnread = opened ? !key.ReadAllValues()
                       : key.OpenError() != ERROR_FILE_NOT_FOUND && key.OpenError() != ERROR_PATH_NOT_FOUND;
  for (int row = 0; row < kSettingCount; ++row) {
    switch (kTable[row].type) {
      case SettingType::String:
        LoadString(&key, row);
        break;
      case SettingType::Dword:
        LoadDword(&key, row);
        break;
      case SettingType::Binary:
        LoadBinary(&key, row);
        break;
    }
  }
  key.Close();
  return TRUE;
}

// Every row in one registry transaction: a save cut short by a crash or a
// kill leaves the key with all its old values or all the new ones.
BOOL SettingsStore::Save(const WCHAR* keyPath) {
  if (!keyPath)
    return FALSE;
  WCHAR texts[kSettingCount][kSettingTextChars];
  device::KeyValueWrite values[kSettingCount];
  for (int row = 0; row < kSettingCount; ++row) {
    device::KeyValueWrite& value = values[row];
    value.name = kTable[row].name;
    switch (kTable[row].type) {
      case SettingType::String:
        GetString(value.name, texts[row]);
        value.type = REG_SZ;
        value.data = reinterpret_cast<const BYTE*>(texts[row]);
        value.size = static_cast<DWORD>((wcslen(texts[row]) + 1) * sizeof(WCHAR));
        break;
      case SettingType::Dword:
        value.type = REG_DWORD;
        value.data = reinterpret_cast<const BYTE*>(&m_values[row].number);
        value.size = sizeof(DWORD);
        break;
      case SettingType::Binary:
        value.type = REG_BINARY;
        value.data = m_values[row].bytes;
        value.size = m_values[row].bytes ? m_values[row].size : 0;
        break;
    }
  }
  if (m_keyUnread) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_SETTINGS_SAVE, u"HKEY_LOCAL_MACHINE%s: not read at start",
                                keyPath);
    return FALSE;
  }
  // A key that cannot be made or written (another process holding the
  // registry past its time-out) ends the save there: each further step
  // would wait out the time-out again.
  RegKey key(keyPath, HKEY_LOCAL_MACHINE);
  if (!key.Open(nullptr, TRUE) || !key.WriteValues(values, kSettingCount)) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_SETTINGS_SAVE, u"HKEY_LOCAL_MACHINE%s", keyPath);
    return FALSE;
  }
  key.Flush();
  key.Close();
  return TRUE;
}

BOOL SettingsStore::ResetToDefault(const WCHAR* name) {
  const int row = FindEntry(name);
  if (row < 0)
    return FALSE;
  switch (kTable[row].type) {
    case SettingType::String:
      Clear(row);
      m_values[row].text = CopyText(kTable[row].defaultText);
      return TRUE;
    case SettingType::Dword:
      m_values[row].number = kTable[row].defaultNumber;
      return TRUE;
    case SettingType::Binary:
      return StoreBytes(row, kTable[row].defaultBytes, kTable[row].defaultSize);
  }
  return FALSE;
}

BOOL SettingsStore::GetString(const WCHAR* name, WCHAR* buffer) const {
  const int row = FindEntry(name);
  if (row < 0 || !buffer)
    return FALSE;
  const WCHAR* text = m_values[row].text ? m_values[row].text : kTable[row].defaultText;
  buffer[0] = 0;
  if (text) {
    wcsncpy(buffer, text, kSettingTextChars - 1);
    buffer[kSettingTextChars - 1] = 0;
  }
  return TRUE;
}

BOOL SettingsStore::SetString(const WCHAR* name, const WCHAR* text) {
  const int row = FindEntry(name);
  if (row < 0)
    return FALSE;
  WCHAR* copy = CopyText(text);
  if (text && !copy)
    return FALSE;
  Clear(row);
  m_values[row].text = copy;
  return TRUE;
}

BOOL SettingsStore::GetDword(const WCHAR* name, DWORD* out) const {
  const int row = FindEntry(name);
  if (row < 0 || !out)
    return FALSE;
  *out = m_values[row].number;
  return TRUE;
}

DWORD SettingsStore::GetDword(const WCHAR* name) const {
  DWORD value = 0;
  GetDword(name, &value);
  return value;
}

BOOL SettingsStore::SetDword(const WCHAR* name, DWORD value) {
  const int row = FindEntry(name);
  if (row < 0)
    return FALSE;
  m_values[row].number = value;
  return TRUE;
}

BOOL SettingsStore::GetBinary(const WCHAR* name, const BYTE** data, DWORD* size) const {
  const int row = FindEntry(name);
  if (row < 0 || !data || !size)
    return FALSE;
  *data = m_values[row].bytes;
  *size = m_values[row].bytes ? m_values[row].size : 0;
  return TRUE;
}

BOOL SettingsStore::SetBinary(const WCHAR* name, const void* data, DWORD size) {
  const int row = FindEntry(name);
  if (row < 0)
    return FALSE;
  return StoreBytes(row, data, size);
}

// Replaces the row's bytes; the old ones stay when the copy cannot be made.
BOOL SettingsStore::StoreBytes(int row, const void* data, DWORD size) {
  BYTE* copy = nullptr;
  if (data && size > 0) {
    copy = static_cast<BYTE*>(malloc(size));
    if (!copy)
      return FALSE;
    memcpy(copy, data, size);
  }
  Clear(row);
  m_values[row].bytes = copy;
  m_values[row].size = copy ? size : 0;
  return TRUE;
}
