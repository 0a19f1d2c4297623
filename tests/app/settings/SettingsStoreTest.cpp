/*
 * Checks the settings store against a live registry key, and the quality presets stored in it
 * against a codec registry. A typical test loads a store from the key, changes it in memory, saves
 * it, and then reads the result back through a second store or raw registry calls, so that values
 * left in memory cannot pass for saved ones. The settings table restates names, types, defaults
 * and order independently of the store, and tests loop over it by index. The tests share one key
 * path, and those that expect defaults or first-write order need that key to be absent when they
 * start. Failure cases use a helper process to lock or alter the registry's database.
 */
#include "app/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/settings/QualityPreset.h"
#include "audio/filters/BuiltinFilters.h"
#include "audio/codecs/CodecRegistry.h"
#include "foundation/ErrorStack.h"
#include "foundation/RegKey.h"
#include "resources/resource.h"
#include "support/ChildProgram.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"

#include <vocel/device.h>

namespace {

// The same path goes to the store and to the raw registry calls under HKEY_LOCAL_MACHINE, so what
// one side writes the other must find.
const WCHAR kKey[] = u"\\Software\\Tarvo\\Rec";

std::u16string Text(const SettingsStore& store, const WCHAR* name) {
  WCHAR buffer[kSettingTextChars];
  EXPECT_TRUE(store.GetString(name, buffer));
  return buffer;
}

DWORD Number(const SettingsStore& store, const WCHAR* name) {
  // No row's default equals this filler, so a getter that reports success without writing shows up
  // as a wrong number instead of a plausible 0 or 1.
  DWORD value = 0xDEADBEEF;
  EXPECT_TRUE(store.GetDword(name, &value));
  return value;
}

// Copies the bytes out, so the result stays usable after the store is changed or reset. A null
// data pointer becomes an empty vector, which is how an emptied or not yet loaded preset is
// recognised.
std::vector<BYTE> Bytes(const SettingsStore& store, const WCHAR* name) {
  const BYTE* data = nullptr;
  DWORD size = 0;
  EXPECT_TRUE(store.GetBinary(name, &data, &size));
  return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
}

// Writes past the store, creating the key if needed, to plant types and sizes that the store
// itself would not save. The size is in bytes. The function returns void because the ASSERT macros
// need it; a failed one leaves only this helper, not the calling test.
void WriteValue(const WCHAR* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

bool IsDefaultPreset(const std::vector<BYTE>& bytes, int index) {
  // The size is compared first so that memcmp does not read past the end of a short value. The
  // index must be 0 to 4, since DefaultQualityPreset gives null for 5.
  return bytes.size() == sizeof(QualityPreset) &&
         memcmp(bytes.data(), DefaultQualityPreset(index), sizeof(QualityPreset)) == 0;
}

}  // namespace

namespace {

// Every setting in its row: the name constant, the registry value name, its
// type and its default (a text, a number or the index of a default preset).
struct SettingRow {
  // Settings are looked up by this pointer, not by its text, so a row must hold the constant
  // itself and not an equal literal.
  const WCHAR* constant;
  // Spelled out as a literal so that a changed constant is caught: this text is the name under
  // which existing values are stored.
  const char16_t* valueName;
  DWORD type;
  // Null unless the type is REG_SZ.
  const char16_t* text;
  DWORD number;
  // An index from 0 to 4 for REG_BINARY rows, -1 for the others.
  int preset;
};

// Row order is part of what is tested: row i must be the store's entry i, and Save must write in
// this order. The five presets sit in rows 3 to 7 in preset order, so preset 4 is row 7; other
// tests rely on that offset of 3.
const SettingRow kSettingRows[] = {
    {kSettingRecDir, u"RecDir", REG_SZ, u"\\My Documents", 0, -1},
    {kSettingFileName, u"FileName", REG_SZ, u"Recording", 0, -1},
    {kSettingDateDir, u"DateDir", REG_DWORD, nullptr, 0, -1},
    {kSettingSpeechLow, u"SpeechLow", REG_BINARY, nullptr, 0, 0},
    {kSettingSpeechMid, u"SpeechMid", REG_BINARY, nullptr, 0, 1},
    {kSettingSpeechHigh, u"SpeechHigh", REG_BINARY, nullptr, 0, 2},
    {kSettingMusicLow, u"MusicLow", REG_BINARY, nullptr, 0, 3},
    {kSettingMusicHigh, u"MusicHigh", REG_BINARY, nullptr, 0, 4},
    {kSettingRecID, u"RecID", REG_DWORD, nullptr, 1, -1},
    {kSettingLock, u"Lock", REG_DWORD, nullptr, 0, -1},
    {kSettingGotoLast, u"GotoLast", REG_DWORD, nullptr, 1, -1},
    {kSettingNoiseOn, u"NoiseOn", REG_DWORD, nullptr, 0, -1},
    {kSettingVASOn, u"VASOn", REG_DWORD, nullptr, 0, -1},
    {kSettingGainOn, u"GainOn", REG_DWORD, nullptr, 0, -1},
    {kSettingLast, u"Last", REG_SZ, u"", 0, -1},
    {kSettingDateDirFormat, u"DateDirFormat", REG_SZ, u"%Y-%M-%D", 0, -1},
    {kSettingModif, u"Modif", REG_DWORD, nullptr, 0, -1},
    {kSettingFirstTime, u"FirstTime", REG_DWORD, nullptr, 0, -1},
    {kSettingAppID, u"AppID", REG_SZ, u"TarvoVocel", 0, -1},
    {kSettingAppTitle, u"AppTitle", REG_SZ, u"Vocello", 0, -1},
    {kSettingVolume, u"Volume", REG_DWORD, nullptr, 0xFFFF, -1},
    {kSettingBeepBegin, u"BeepBegin", REG_DWORD, nullptr, 0, -1},
    {kSettingBeepEnd, u"BeepEnd", REG_DWORD, nullptr, 0, -1},
    {kSettingFlashLED, u"FlashLED", REG_DWORD, nullptr, 0, -1},
    {kSettingLiveMonitor, u"LiveMonitor", REG_DWORD, nullptr, 1, -1},
    {kSettingTurnOffAfter, u"TurnOffAfter", REG_DWORD, nullptr, 0, -1},
    {kSettingPhoneAutoRec, u"PhoneAutoRec", REG_DWORD, nullptr, 0, -1},
    {kSettingPhonePutInSub, u"PhonePutInSub", REG_DWORD, nullptr, 1, -1},
    {kSettingPhoneSub, u"PhoneSub", REG_SZ, u"Calls", 0, -1},
    {kSettingPhoneFileName, u"PhoneFileName", REG_SZ, u"%Y%M%D-%h%m-%F%I%L", 0, -1},
    {kSettingNoise, u"Noise", REG_DWORD, nullptr, 0, -1},
    {kSettingGain, u"Gain", REG_DWORD, nullptr, 0, -1},
    {kSettingShowFolders, u"ShowFolders", REG_DWORD, nullptr, 0, -1},
    {kSettingSortBy, u"SortBy", REG_DWORD, nullptr, 0, -1},
    {kSettingSecondColumn, u"SecondColumn", REG_DWORD, nullptr, 0, -1},
    {kSettingAutoPlayNext, u"AutoPlayNext", REG_DWORD, nullptr, 0, -1},
    {kSettingPhoneBackground, u"PhoneBackground", REG_DWORD, nullptr, 1, -1},
    {kSettingBMAsk, u"BMAsk", REG_DWORD, nullptr, 1, -1},
    {kSettingBMShow, u"BMShow", REG_DWORD, nullptr, 1, -1},
};
// The loops run to kSettingCount, so a setting added without a row would make them read past the
// table. This stops the build instead.
static_assert(std::size(kSettingRows) == kSettingCount, "one row per setting");

// The bytes a row's default is stored as.
std::vector<BYTE> DefaultBytes(const SettingRow& row) {
  if (row.type == REG_SZ) {
    const BYTE* text = reinterpret_cast<const BYTE*>(row.text);
    // The terminator is stored too: u"Calls" has 5 characters and gives (5 + 1) * 2 = 12 bytes.
    return std::vector<BYTE>(text, text + (std::char_traits<char16_t>::length(row.text) + 1) * sizeof(char16_t));
  }
  if (row.type == REG_DWORD) {
    const BYTE* number = reinterpret_cast<const BYTE*>(&row.number);
    return std::vector<BYTE>(number, number + sizeof row.number);
  }
  // A preset is stored as the plain memory of its struct, with no conversion.
  const BYTE* preset = reinterpret_cast<const BYTE*>(DefaultQualityPreset(row.preset));
  return std::vector<BYTE>(preset, preset + sizeof(QualityPreset));
}

}  // namespace

TEST(SettingsStore, FirstLoadWithoutKeyGivesTheDefaults) {
  SettingsStore store;
  ASSERT_TRUE(store.Load(kKey));
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = kSettingRows[i];
    // Narrows the name character by character, which is enough because the value names are plain
    // ASCII. Failures in this turn of the loop then say which setting they concern.
    SCOPED_TRACE(std::string(row.valueName, row.valueName + std::char_traits<char16_t>::length(row.valueName)));
    EXPECT_EQ(store.FindEntry(row.constant), i);
    EXPECT_EQ(std::u16string(row.constant), row.valueName);
    if (row.type == REG_SZ)
      EXPECT_EQ(Text(store, row.constant), row.text);
    else if (row.type == REG_DWORD)
      EXPECT_EQ(Number(store, row.constant), row.number);
    else
      EXPECT_TRUE(IsDefaultPreset(Bytes(store, row.constant), row.preset));
  }
  for (int preset = 0; preset < kQualityPresetCount; ++preset)
    EXPECT_EQ(QualityPresetSetting(preset), kSettingRows[3 + preset].constant) << preset;
  // A null path is refused, unlike a missing key, which loads as defaults.
  EXPECT_FALSE(store.Load(nullptr));
}

// The documents folder is made for the recordings when it is missing.
TEST(SettingsStore, RecDirWithoutValueIsTheDocumentsFolderMadeWhenMissing) {
  // The result is ignored because the folder may already be gone. Only an empty folder can be
  // removed, so the next line checks that it really is missing.
  RemoveDirectoryW(u"\\My Documents");
  ASSERT_EQ(GetFileAttributesW(u"\\My Documents"), INVALID_FILE_ATTRIBUTES);
  SettingsStore store;
  ASSERT_TRUE(store.Load(kKey));
  EXPECT_EQ(Text(store, kSettingRecDir), u"\\My Documents");
  // No Save has run, so the folder must have come from loading or reading the setting.
  const DWORD attributes = GetFileAttributesW(u"\\My Documents");
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Save visits the rows in table order: the registry lists values in the
// order they were first written.
TEST(SettingsStore, SaveWritesEveryRowInTableOrderWithItsType) {
  SettingsStore store;
  ASSERT_TRUE(store.Load(kKey));
  ASSERT_TRUE(store.Save(kKey));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  for (DWORD i = 0; i < static_cast<DWORD>(kSettingCount); ++i) {
    const SettingRow& row = kSettingRows[i];
    WCHAR name[64];
    // Both lengths are in-out: capacity going in, actual length coming out. They are set again for
    // each value, or a short name would shrink the room for the next one.
    DWORD nameLength = 64;
    DWORD type = 0;
    BYTE data[256];
    DWORD size = sizeof data;
    ASSERT_EQ(RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size), ERROR_SUCCESS) << i;
    EXPECT_EQ(std::u16string(name, nameLength), row.valueName) << i;
    EXPECT_EQ(type, row.type) << i;
    EXPECT_EQ(std::vector<BYTE>(data, data + size), DefaultBytes(row)) << i;
  }
  WCHAR name[64];
  DWORD nameLength = 64;
  // One index past the last row must find nothing, so Save adds no values of its own.
  EXPECT_EQ(RegEnumValueW(key, kSettingCount, name, &nameLength, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

// A string with no value yet is answered with its default at read time, while numbers and presets
// get theirs only from Load. RecID therefore reads 0 here and 1 after a load without a key.
TEST(SettingsStore, BeforeLoadStringsReadDefaultsAndNumbersZero) {
  SettingsStore store;
  EXPECT_EQ(Text(store, kSettingAppID), u"TarvoVocel");
  EXPECT_EQ(Number(store, kSettingRecID), 0u);
  EXPECT_TRUE(Bytes(store, kSettingSpeechLow).empty());
}

// The struct's memory is the registry format, so a moved or resized field would make presets saved
// earlier unreadable. The sizes and offsets here pin that layout.
TEST(SettingsStore, DefaultPresetsKeepTheirStoredBytes) {
  const QualityPreset& musicLow = *DefaultQualityPreset(3);
  EXPECT_EQ(std::u16string(musicLow.encoderName), u"MP3 encoder");
  EXPECT_EQ(musicLow.format.format.nSamplesPerSec, 44100u);
  // Matches the two fields around it: 44100 samples times a block of 8 bytes is 352800.
  EXPECT_EQ(musicLow.format.format.nAvgBytesPerSec, 352800u);
  EXPECT_EQ(musicLow.format.format.nBlockAlign, 8);
  EXPECT_EQ(musicLow.format.format.cbSize, 18);
  EXPECT_EQ(musicLow.format.quality, 2);
  const BYTE* raw = reinterpret_cast<const BYTE*>(&musicLow);
  EXPECT_EQ(raw[64], 1) << "format tag, little-endian, right after the name";
  // The wave format starts at byte 64 and its cbSize ends at byte 81, so this byte lies behind it.
  EXPECT_EQ(raw[83], 0);
  EXPECT_EQ(DefaultQualityPreset(5), nullptr);
}

TEST(SettingsStore, NamesAreFoundByIdentityOnly) {
  SettingsStore store;
  // An array of its own, so the text equals the constant's but the address differs. The lookup,
  // the getter and the setter must all reject it.
  const WCHAR sameText[] = u"RecID";
  EXPECT_EQ(store.FindEntry(kSettingRecDir), 0);
  EXPECT_EQ(store.FindEntry(kSettingBMShow), 38);
  EXPECT_EQ(store.FindEntry(sameText), -1);
  DWORD value = 0;
  EXPECT_FALSE(store.GetDword(sameText, &value));
  EXPECT_FALSE(store.SetDword(sameText, 3));
  EXPECT_FALSE(store.GetDword(kSettingRecID, nullptr));
}

TEST(SettingsStore, SaveAndLoadRoundTripEveryType) {
  SettingsStore store;
  ASSERT_TRUE(store.Load(kKey));
  QualityPreset custom = *DefaultQualityPreset(2);
  // One field is changed so that a load that wrongly fell back to the default preset would not
  // pass. The other values set below also differ from their defaults.
  custom.format.format.nChannels = 2;
  ASSERT_TRUE(store.SetString(kSettingRecDir, u"\\Storage Card\\Notes"));
  ASSERT_TRUE(store.SetString(kSettingLast, u"\\Storage Card"));
  ASSERT_TRUE(store.SetDword(kSettingRecID, 4));
  ASSERT_TRUE(store.SetBinary(kSettingSpeechHigh, &custom, sizeof custom));
  ASSERT_TRUE(store.Save(kKey));

  SettingsStore loaded;
  ASSERT_TRUE(loaded.Load(kKey));
  EXPECT_EQ(Text(loaded, kSettingRecDir), u"\\Storage Card\\Notes");
  EXPECT_EQ(Text(loaded, kSettingLast), u"\\Storage Card");
  EXPECT_EQ(Number(loaded, kSettingRecID), 4u);
  const std::vector<BYTE> bytes = Bytes(loaded, kSettingSpeechHigh);
  ASSERT_EQ(bytes.size(), sizeof custom);
  EXPECT_EQ(memcmp(bytes.data(), &custom, sizeof custom), 0);
}

// Another process holds the registry's write lock past its time-out: the
// save says that it failed, and the registry keeps the values it held.
TEST(SettingsStore, ASaveTheRegistryRefusesIsReported) {
  SettingsStore store;
  ASSERT_TRUE(store.Load(kKey));
  // Three different numbers tell the outcomes apart: 2 is saved, 4 is the refused change, and 1
  // would be the default.
  ASSERT_TRUE(store.SetDword(kSettingRecID, 2));
  ASSERT_TRUE(store.Save(kKey));
  ASSERT_TRUE(store.SetDword(kSettingRecID, 4));
  // The stack is shared, so it is emptied first; the code read later must then come from this
  // save.
  TheErrorStack->Clear();
  {
    testing_support::ChildProgram lock(testing_support::HelperProgram("reglock"), {device::RegistryPath()},
                                       testing_support::DeviceRoot());
    // Waits until the helper reports that it holds the lock; saving earlier could succeed. The
    // helper goes at the end of this block, which frees the lock for the load and save below.
    ASSERT_EQ(lock.ReadLine(), "locked");
    EXPECT_FALSE(store.Save(kKey));
  }
  EXPECT_EQ(TheErrorStack->GetLastCode(), static_cast<DWORD>(IDS_ERR_SETTINGS_SAVE));
  SettingsStore loaded;
  ASSERT_TRUE(loaded.Load(kKey));
  EXPECT_EQ(Number(loaded, kSettingRecID), 2u);
  // The failed save has not dropped the pending 4 from memory, so the same store can simply try
  // again.
  EXPECT_TRUE(store.Save(kKey)) << "the next save, with the lock gone, writes";
}

// Runs sql on the registry's database from another process, as a program
// that damages the file behind the registry's back would.
int RunSqlElsewhere(const char* sql) {
  // The helper that holds the lock when given only the path runs the statement when given one as
  // well. Callers require the result 0 before they go on.
  return testing_support::RunToEnd(testing_support::HelperProgram("reglock"), {device::RegistryPath(), sql});
}

// The key is there but cannot be read at start (its values' table damaged
// for a while): the run goes on with the defaults, and no save writes them
// over the values the key holds.
TEST(SettingsStore, AKeyThatCouldNotBeReadIsNotWrittenOver) {
  SettingsStore first;
  ASSERT_TRUE(first.Load(kKey));
  ASSERT_TRUE(first.SetDword(kSettingRecID, 4));
  ASSERT_TRUE(first.SetString(kSettingRecDir, u"\\Storage Card\\Notes"));
  ASSERT_TRUE(first.Save(kKey));

  // Renaming the column makes reads of the values fail while the rows themselves stay intact, so
  // renaming it back restores them unchanged.
  ASSERT_EQ(RunSqlElsewhere("ALTER TABLE vals RENAME COLUMN folded TO lowered"), 0);
  SettingsStore store;
  // Load still reports success, so the failed read shows only in the defaults and in the later
  // refusal to save.
  ASSERT_TRUE(store.Load(kKey));
  EXPECT_EQ(Number(store, kSettingRecID), 1u) << "the default, for this run";
  // The table is repaired before the save, so the refusal must come from what the store remembers
  // of its failed load and not from a database error.
  ASSERT_EQ(RunSqlElsewhere("ALTER TABLE vals RENAME COLUMN lowered TO folded"), 0);
  TheErrorStack->Clear();
  EXPECT_FALSE(store.Save(kKey));
  EXPECT_EQ(TheErrorStack->GetLastCode(), static_cast<DWORD>(IDS_ERR_SETTINGS_SAVE));

  SettingsStore loaded;
  ASSERT_TRUE(loaded.Load(kKey));
  EXPECT_EQ(Number(loaded, kSettingRecID), 4u);
  EXPECT_EQ(Text(loaded, kSettingRecDir), u"\\Storage Card\\Notes");
}

TEST(SettingsStore, ClearedValuesFallBackToTheirDefaults) {
  SettingsStore store;
  // No Load is needed for this part, because cleared strings take their default when they are
  // read.
  ASSERT_TRUE(store.SetString(kSettingFileName, u"Memo"));
  ASSERT_TRUE(store.SetString(kSettingFileName, nullptr));
  EXPECT_EQ(Text(store, kSettingFileName), u"Recording");
  ASSERT_TRUE(store.SetString(kSettingLast, nullptr));
  EXPECT_EQ(Text(store, kSettingLast), u"");

  // An emptied preset is written as an empty binary and reads as the
  // default again.
  ASSERT_TRUE(store.Load(kKey));
  ASSERT_TRUE(store.SetBinary(kSettingMusicHigh, nullptr, 0));
  // In memory the preset stays empty; the default comes back only with the next Load, as the
  // second store shows below.
  EXPECT_TRUE(Bytes(store, kSettingMusicHigh).empty());
  ASSERT_TRUE(store.Save(kKey));
  RegKey key(kKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, FALSE));
  // Starts at a number other than 0, so that the size 0 must have been written by the query.
  DWORD size = 99;
  ASSERT_TRUE(key.QueryValue(kSettingMusicHigh, nullptr, &size));
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(key.LastType(), static_cast<DWORD>(REG_BINARY));
  SettingsStore loaded;
  ASSERT_TRUE(loaded.Load(kKey));
  EXPECT_TRUE(IsDefaultPreset(Bytes(loaded, kSettingMusicHigh), 4));

  ASSERT_TRUE(store.SetDword(kSettingVolume, 5));
  ASSERT_TRUE(store.ResetToDefault(kSettingVolume));
  EXPECT_EQ(Number(store, kSettingVolume), 0xFFFFu);
}

// Stored values of an odd type or size.
struct StoredValue {
  // Also becomes the last part of the test's name, so it must be unique and made of letters and
  // digits.
  const char* name;
  const WCHAR* setting;
  DWORD type;
  std::vector<BYTE> bytes;
  std::u16string expectedText;  // string settings
  DWORD expectedNumber;         // DWORD settings
  DWORD expectedSize;           // binary settings; ~0 = the default preset
};

// GoogleTest finds this by argument type, so it must stay in the namespace of StoredValue. Without
// it, failures would print the struct as raw bytes.
void PrintTo(const StoredValue& row, std::ostream* out) {
  *out << row.name;
}

std::vector<BYTE> Utf16(const std::u16string& text) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  // Counts the terminator, so u"\\Voice" gives 7 * 2 = 14 bytes and an empty text gives 2 bytes,
  // not none.
  return std::vector<BYTE>(bytes, bytes + (text.size() + 1) * 2);
}

class SettingsStoreStoredValue : public testing::TestWithParam<StoredValue> {};

TEST_P(SettingsStoreStoredValue, LoadsOrFallsBack) {
  const StoredValue& row = GetParam();
  // The value has to be in the registry before Load, which is when its type and size are judged.
  WriteValue(row.setting, row.type, row.bytes.data(), static_cast<DWORD>(row.bytes.size()));
  SettingsStore store;
  ASSERT_TRUE(store.Load(kKey));
  const int index = store.FindEntry(row.setting);
  // Compares pointers, as the store does. A case for another string setting must be added to this
  // condition, or it would be read as a number.
  if (row.setting == kSettingRecDir || row.setting == kSettingFileName || row.setting == kSettingAppID) {
    EXPECT_EQ(Text(store, row.setting), row.expectedText);
  } else if (index >= 3 && index <= 7) {
    // Entries 3 to 7 are the presets, so the preset index is the entry index less 3.
    const std::vector<BYTE> bytes = Bytes(store, row.setting);
    if (row.expectedSize == ~0u)
      EXPECT_TRUE(IsDefaultPreset(bytes, index - 3));
    else
      EXPECT_EQ(bytes.size(), row.expectedSize);
  } else {
    EXPECT_EQ(Number(store, row.setting), row.expectedNumber);
  }
}

// For numbers the size decides, not the type: four binary bytes 10 00 00 00 load as 0x10, while
// two or eight bytes give the default. For strings the type counts, so text stored as REG_DWORD
// gives the default, but a missing terminator is tolerated and an empty text is kept. A preset of
// 60 bytes is kept as it is, for ReadUsableQualityPreset to judge; only an empty one is replaced
// on load.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsStoreStoredValue,
    testing::Values(
        StoredValue{"DwordOfFourBytes", kSettingRecID, REG_DWORD, {3, 0, 0, 0}, u"", 3, 0},
        StoredValue{"DwordOfTwoBytes", kSettingRecID, REG_DWORD, {3, 0}, u"", 1, 0},
        StoredValue{"DwordOfEightBytes", kSettingVolume, REG_BINARY, {1, 0, 0, 0, 0, 0, 0, 0}, u"", 0xFFFF, 0},
        StoredValue{"DwordAsFourBinaryBytes", kSettingVolume, REG_BINARY, {0x10, 0, 0, 0}, u"", 0x10, 0},
        StoredValue{"EmptyRecDirStaysEmpty", kSettingRecDir, REG_SZ, Utf16(u""), u"", 0, 0},
        StoredValue{"RecDir", kSettingRecDir, REG_SZ, Utf16(u"\\Voice"), u"\\Voice", 0, 0},
        StoredValue{"StringStoredAsDword", kSettingFileName, REG_DWORD, {0x41, 0, 0x42, 0}, u"Recording", 0, 0},
        StoredValue{"UnterminatedString", kSettingAppID, REG_SZ, {'X', 0, 'Y', 0}, u"XY", 0, 0},
        StoredValue{"ShortPresetKeepsItsSize", kSettingSpeechLow, REG_BINARY, std::vector<BYTE>(60, 7), u"", 0,
                    60},
        StoredValue{"EmptyPresetIsTheDefault", kSettingMusicLow, REG_BINARY, {}, u"", 0, ~0u}),
    [](const testing::TestParamInfo<StoredValue>& info) { return std::string(info.param.name); });

// A registry with the test WAV plug-in, whose "WAV encoder" the presets name.
class QualityPresetRead : public testing::Test {
 protected:
  void SetUp() override {
    // The plug-in is installed before the registry loads, so that its encoder is among those
    // found.
    ASSERT_FALSE(testing_support::InstallWavPlugin().empty());
    m_registry = CreateCodecRegistry();
    ASSERT_TRUE(m_registry->Load(GetFormatsKeyPath(), GetBuiltinFilters));
    ASSERT_TRUE(m_store.Load(kKey));
  }
  void TearDown() override {
    // TearDown runs even when an ASSERT ended SetUp early, and the registry may then still be
    // null.
    if (m_registry)
      m_registry->Release();
  }

  QualityPreset Read(int index) {
    QualityPreset preset{};
    // Takes the store by pointer because a preset that cannot be used is also reset there, not
    // just replaced in the result.
    EXPECT_TRUE(ReadUsableQualityPreset(&m_store, index, m_registry, &preset));
    return preset;
  }

  SettingsStore m_store;
  CodecRegistry* m_registry = nullptr;
};

TEST_F(QualityPresetRead, KeepsAPresetOfARegisteredEncoder) {
  QualityPreset stereo = *DefaultQualityPreset(2);
  // Marks the preset as different from the default, so that a needless reset would show in the
  // channel count.
  stereo.format.format.nChannels = 2;
  ASSERT_TRUE(m_store.SetBinary(kSettingSpeechHigh, &stereo, sizeof stereo));
  EXPECT_EQ(Read(2).format.format.nChannels, 2);
  EXPECT_EQ(Bytes(m_store, kSettingSpeechHigh).size(), sizeof stereo);
}

TEST_F(QualityPresetRead, ResetsPresetsThatCannotBeUsed) {
  QualityPreset decoderName = *DefaultQualityPreset(4);
  memset(decoderName.encoderName, 0, sizeof decoderName.encoderName);
  // Copies three characters, 6 bytes, without a terminator; the memset before it supplies that.
  // The name is well formed but is not accepted as an encoder's.
  memcpy(decoderName.encoderName, u"wav", 6);
  // With the format changed too, a reset that repaired only the name would fail the comparison
  // below.
  decoderName.format.format.nChannels = 2;
  QualityPreset unterminated = *DefaultQualityPreset(4);
  // Fills the whole name and leaves no terminator, so reading it as a plain string would run on
  // into the format behind it.
  for (WCHAR& c : unterminated.encoderName)
    c = u'A';
  unterminated.format.format.nChannels = 2;
  const std::vector<BYTE> shortPreset(60, 1);

  struct Case {
    const void* data;
    DWORD size;
  };
  // In turn: too short, a name that is no usable encoder, a name without an end, and an emptied
  // value. Each must end as the full default, both in the result and in the store.
  for (const Case& stored : {Case{shortPreset.data(), 60}, Case{&decoderName, sizeof decoderName},
                             Case{&unterminated, sizeof unterminated}, Case{nullptr, 0}}) {
    ASSERT_TRUE(m_store.SetBinary(kSettingMusicHigh, stored.data, stored.size));
    const QualityPreset read = Read(4);
    EXPECT_EQ(memcmp(&read, DefaultQualityPreset(4), sizeof read), 0) << stored.size;
    EXPECT_TRUE(IsDefaultPreset(Bytes(m_store, kSettingMusicHigh), 4)) << "the store is reset too";
  }
  // A default whose encoder is not installed stays the default: creating
  // the encoder is what fails then.
  EXPECT_EQ(std::u16string(Read(0).encoderName), u"TAF encoder");
  QualityPreset preset;
  // Presets end at index 4, so there is no default to fall back on and the read itself fails.
  EXPECT_FALSE(ReadUsableQualityPreset(&m_store, 5, m_registry, &preset));
}
