// Recordings left hidden by a crash or a pulled card: found in the folders
// the program records into, mended, made visible and told; claims without
// audio removed; nothing else touched.
#include "app/transport/RecordingRecovery.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <windows.h>

#include <cstring>
#include <set>
#include <string>

#include "app/settings/SettingsStore.h"
#include "audio/codecs/CodecRegistry.h"
#include "audio/recorder/RecordingsInProgress.h"
#include "foundation/RegKey.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"

namespace {

// 16 kHz, 16-bit mono with the sizes still 0, as a crash leaves it.
std::string CutWav(size_t pcmBytes) {
  const unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                    16, 0, 0, 0, 1, 0, 1, 0, 0x80, 0x3E, 0, 0, 0, 0x7D, 0, 0,
                                    2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
  return std::string(reinterpret_cast<const char*>(header), sizeof header) + std::string(pcmBytes, '\x22');
}

uint32_t DataSize(const char16_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  unsigned char header[44] = {};
  DWORD read = 0;
  ReadFile(file, header, sizeof header, &read, nullptr);
  CloseHandle(file);
  uint32_t size = 0;
  std::memcpy(&size, header + 40, 4);
  return size;
}

// A device file with bytes and attributes, in a folder made when missing.
void Put(const char16_t* path, const std::string& bytes, DWORD attributes = FILE_ATTRIBUTE_HIDDEN) {
  std::u16string folder(path);
  for (size_t at = folder.find(u'\\', 1); at != std::u16string::npos; at = folder.find(u'\\', at + 1))
    CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(file);
  ASSERT_TRUE(SetFileAttributesW(path, attributes));
}

// The paths listed as recordings in progress.
std::set<std::u16string> Listed() {
  std::set<std::u16string> listed;
  RegKey key(kRecordingsInProgressKey, HKEY_LOCAL_MACHINE);
  WCHAR name[MAX_PATH];
  DWORD chars = MAX_PATH;
  for (DWORD index = 0; key.Open(nullptr, FALSE) &&
                        RegEnumValueW(key.Handle(), index, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++index, chars = MAX_PATH)
    listed.insert(name);
  return listed;
}

class RecordingRecoveryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testing_support::InstallWavPlugin().empty());
    m_registry = CreateCodecRegistry();
    ASSERT_TRUE(m_registry && m_registry->Load(GetFormatsKeyPath(), nullptr));
    TheSettings.SetString(kSettingRecDir, u"\\Rec");
  }
  void TearDown() override {
    TheSettings.SetString(kSettingRecDir, nullptr);
    if (m_registry)
      m_registry->Release();
  }

  CodecRegistry* m_registry = nullptr;
};

TEST_F(RecordingRecoveryTest, MendsHiddenRecordingsOfTheRecordingFoldersAndNothingElse) {
  Put(u"\\Rec\\a.wav", CutWav(3200));
  Put(u"\\Rec\\2024-03-05\\b.wav", CutWav(6400));
  Put(u"\\My Documents\\c.wav", CutWav(320));
  Put(u"\\Rec\\claim.wav", "");
  Put(u"\\Rec\\header.wav", CutWav(0));
  Put(u"\\Rec\\shown.wav", CutWav(320), FILE_ATTRIBUTE_NORMAL);
  Put(u"\\Rec\\notes.txt", "hidden notes");
  Put(u"\\Rec\\2024-03-05\\Deeper\\d.wav", CutWav(320));
  Put(u"\\Rec\\locked.wav", CutWav(320), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  Put(u"\\Rec\\now.wav", CutWav(320));
  Put(u"\\Elsewhere\\e.wav", CutWav(320));
  std::string finished = CutWav(320) + "LIST";
  finished[4] = static_cast<char>(finished.size() - 12 + 4);  // RIFF size, as a finished file has them
  finished[40] = 64;                                          // data size
  Put(u"\\Rec\\finished.wav", finished);
  Put(u"\\Rec\\short.wav", "RIFF text");

  EXPECT_EQ(RecoverRecordings(m_registry, nullptr, u"\\Rec\\now.wav"), 3);
  for (const char16_t* recovered : {u"\\Rec\\a.wav", u"\\Rec\\2024-03-05\\b.wav", u"\\My Documents\\c.wav"})
    EXPECT_EQ(GetFileAttributesW(recovered), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(DataSize(u"\\Rec\\a.wav"), 3200u);
  EXPECT_EQ(DataSize(u"\\Rec\\2024-03-05\\b.wav"), 6400u);
  for (const char16_t* removed : {u"\\Rec\\claim.wav", u"\\Rec\\header.wav"})
    EXPECT_EQ(GetFileAttributesW(removed), INVALID_FILE_ATTRIBUTES) << "a claim without audio goes";
  EXPECT_EQ(DataSize(u"\\Rec\\shown.wav"), 0u) << "a visible file is no recording in progress";
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath("\\Rec\\finished.wav")), finished)
      << "a finished file someone hid is no recording cut off";
  for (const char16_t* untouched : {u"\\Rec\\notes.txt", u"\\Rec\\2024-03-05\\Deeper\\d.wav", u"\\Rec\\now.wav",
                                    u"\\Elsewhere\\e.wav", u"\\Rec\\finished.wav", u"\\Rec\\short.wav"}) {
    EXPECT_EQ(GetFileAttributesW(untouched), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  }
  EXPECT_EQ(GetFileAttributesW(u"\\Rec\\locked.wav"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(RecoverRecordings(m_registry, nullptr, nullptr), 1) << "only the one skipped before is left";
}

// Recordings listed as in progress are settled wherever they lie; one on
// a card that is out waits for the card; a listing whose file is gone, or
// shown already, is dropped and the file left as it is.
TEST_F(RecordingRecoveryTest, SettlesListedRecordingsWhereverTheyLie) {
  Put(u"\\Deep\\A\\B\\deep.wav", CutWav(3200));
  Put(u"\\Deep\\header.wav", CutWav(0));
  Put(u"\\Deep\\now.wav", CutWav(320));
  Put(u"\\Deep\\shown.wav", CutWav(320), FILE_ATTRIBUTE_NORMAL);
  Put(u"\\Storage Card\\Far\\card.wav", CutWav(3200));
  for (const char16_t* path : {u"\\Deep\\A\\B\\deep.wav", u"\\Deep\\header.wav", u"\\Deep\\now.wav",
                               u"\\Deep\\shown.wav", u"\\Deep\\gone.wav", u"\\Storage Card\\Far\\card.wav"})
    ASSERT_TRUE(ListRecording(path));
  std::string error;
  ASSERT_TRUE(device::RemoveCard(u"Storage Card", &error)) << error;

  EXPECT_EQ(RecoverRecordings(m_registry, nullptr, u"\\Deep\\now.wav"), 1);
  EXPECT_EQ(GetFileAttributesW(u"\\Deep\\A\\B\\deep.wav"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(DataSize(u"\\Deep\\A\\B\\deep.wav"), 3200u);
  EXPECT_EQ(GetFileAttributesW(u"\\Deep\\header.wav"), INVALID_FILE_ATTRIBUTES) << "a claim without audio goes";
  EXPECT_EQ(GetFileAttributesW(u"\\Deep\\now.wav"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(DataSize(u"\\Deep\\shown.wav"), 0u) << "a shown file is settled already";
  EXPECT_EQ(Listed(), (std::set<std::u16string>{u"\\Deep\\now.wav", u"\\Storage Card\\Far\\card.wav"}));

  ASSERT_TRUE(device::InsertCard(u"Storage Card", 0, &error)) << error;
  EXPECT_EQ(RecoverRecordings(m_registry, u"\\Storage Card", nullptr), 1) << "the card's only";
  EXPECT_EQ(GetFileAttributesW(u"\\Storage Card\\Far\\card.wav"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(Listed(), (std::set<std::u16string>{u"\\Deep\\now.wav"}));
}

TEST_F(RecordingRecoveryTest, CardComingInRecoversOnlyTheFoldersOnIt) {
  TheSettings.SetString(kSettingRecDir, u"\\Storage Card\\Rec");
  Put(u"\\Storage Card\\Rec\\a.wav", CutWav(3200));
  Put(u"\\My Documents\\m.wav", CutWav(3200));
  EXPECT_EQ(RecoverRecordings(m_registry, u"\\Other Card", nullptr), 0);
  EXPECT_EQ(RecoverRecordings(m_registry, u"\\Storage", nullptr), 0) << "a name's beginning is no card";
  EXPECT_EQ(RecoverRecordings(m_registry, u"\\storage card", nullptr), 1);
  EXPECT_EQ(GetFileAttributesW(u"\\Storage Card\\Rec\\a.wav"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\m.wav"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
}

// The count posted to the main window: once at start, and once more when
// the card that holds another recording comes back.
TEST_F(RecordingRecoveryTest, TellsTheWindowAtStartAndWhenACardComesIn) {
  TheSettings.SetString(kSettingRecDir, u"\\Storage Card\\Rec");
  Put(u"\\My Documents\\m.wav", CutWav(3200));
  Put(u"\\Storage Card\\Rec\\a.wav", CutWav(3200));
  Put(u"\\Storage Card\\Rec\\b.wav", CutWav(3200));
  std::string error;
  ASSERT_TRUE(device::RemoveCard(u"Storage Card", &error)) << error;

  HWND window = CreateWindowExW(0, u"static", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  RecordingRecovery recovery;
  ASSERT_TRUE(recovery.Start(window));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, window, RecordingRecovery::kRecoveredMessage, RecordingRecovery::kRecoveredMessage,
                           PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u) << "the documents folder's";

  ASSERT_TRUE(device::InsertCard(u"Storage Card", 0, &error)) << error;
  const DWORD start = GetTickCount();
  WPARAM told = 0;
  while (!told && GetTickCount() - start < 10000) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      continue;
    }
    if (msg.hwnd == window && msg.message == RecordingRecovery::kRecoveredMessage)
      told = msg.wParam;
    else
      DispatchMessageW(&msg);
  }
  EXPECT_EQ(told, 2u) << "the card's two";
  EXPECT_EQ(GetFileAttributesW(u"\\Storage Card\\Rec\\b.wav"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  DestroyWindow(window);
}

TEST(RecordingRecoveryText, SaysHowManyOnce) {
  WCHAR text[64];
  ASSERT_TRUE(FormatRecoveredText(1, text, 64));
  EXPECT_EQ(std::u16string(text), u"1 recording was recovered");
  ASSERT_TRUE(FormatRecoveredText(3, text, 64));
  EXPECT_EQ(std::u16string(text), u"3 recordings were recovered");
  EXPECT_FALSE(FormatRecoveredText(0, text, 64));
}

}  // namespace
