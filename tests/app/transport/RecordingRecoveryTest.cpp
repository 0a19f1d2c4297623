// Recordings left hidden by a crash or a pulled card: found on the list of
// recordings in progress, mended, made visible and told; claims without
// audio removed; nothing else touched, however much it looks like one.
#include "app/transport/RecordingRecovery.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/settings/SettingsStore.h"
#include "audio/recorder/RecordingsInProgress.h"
#include "foundation/RegKey.h"
#include "support/TestDevice.h"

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

// Put, then listed as the recorder lists the files it makes.
void PutListed(const char16_t* path, const std::string& bytes, DWORD attributes = FILE_ATTRIBUTE_HIDDEN) {
  ASSERT_NO_FATAL_FAILURE(Put(path, bytes, attributes));
  ASSERT_TRUE(ListRecording(path));
}

void SetListing(const char16_t* path, DWORD type, const void* data, DWORD bytes) {
  RegKey key(kRecordingsInProgressKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  ASSERT_EQ(RegSetValueExW(key.Handle(), path, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
}

class RecordingRecoveryTest : public testing::Test {
 protected:
  void SetUp() override { TheSettings.SetString(kSettingRecDir, u"\\Rec"); }
  void TearDown() override { TheSettings.SetString(kSettingRecDir, nullptr); }
};

TEST_F(RecordingRecoveryTest, MendsTheListedRecordingsAndNothingElse) {
  PutListed(u"\\Rec\\a.wav", CutWav(3200));
  PutListed(u"\\Rec\\2024-03-05\\b.wav", CutWav(6400));
  PutListed(u"\\My Documents\\c.wav", CutWav(320));
  PutListed(u"\\Rec\\claim.wav", "");
  PutListed(u"\\Rec\\header.wav", CutWav(0));
  PutListed(u"\\Rec\\now.wav", CutWav(320));
  // Hidden files of the user's in the recording folders, however much
  // they look like what a crash leaves.
  std::string finished = CutWav(320) + "LIST";
  finished[4] = static_cast<char>(finished.size() - 12 + 4);  // RIFF size, as a finished file has them
  finished[40] = 64;                                          // data size
  std::string listAfterAudio = CutWav(320) + "LIST" + std::string("\x08\0\0\0INFOtail", 12);
  const std::vector<std::pair<const char16_t*, std::string>> users = {
      {u"\\Rec\\empty.wav", ""},
      {u"\\Rec\\header2.wav", CutWav(0)},
      {u"\\Rec\\cut.wav", CutWav(320)},
      {u"\\Rec\\info.wav", listAfterAudio},
      {u"\\Rec\\finished.wav", finished},
      {u"\\Rec\\notes.txt", "hidden notes"},
      {u"\\My Documents\\m.wav", CutWav(320)},
      {u"\\My Documents\\empty.wav", ""},
  };
  for (const auto& [path, bytes] : users)
    Put(path, bytes);

  EXPECT_EQ(RecoverRecordings(nullptr, u"\\Rec\\now.wav"), 3);
  for (const char16_t* recovered : {u"\\Rec\\a.wav", u"\\Rec\\2024-03-05\\b.wav", u"\\My Documents\\c.wav"})
    EXPECT_EQ(GetFileAttributesW(recovered), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(DataSize(u"\\Rec\\a.wav"), 3200u);
  EXPECT_EQ(DataSize(u"\\Rec\\2024-03-05\\b.wav"), 6400u);
  for (const char16_t* removed : {u"\\Rec\\claim.wav", u"\\Rec\\header.wav"})
    EXPECT_EQ(GetFileAttributesW(removed), INVALID_FILE_ATTRIBUTES) << "a claim without audio goes";
  EXPECT_EQ(GetFileAttributesW(u"\\Rec\\now.wav"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  for (const auto& [path, bytes] : users) {
    const std::u16string device(path);
    SCOPED_TRACE(std::string(device.begin(), device.end()));
    EXPECT_EQ(GetFileAttributesW(path), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath(std::string(device.begin(), device.end()))),
              bytes);
  }
  EXPECT_EQ(Listed(), (std::set<std::u16string>{u"\\Rec\\now.wav"}));
  EXPECT_EQ(RecoverRecordings(nullptr, nullptr), 1) << "only the one skipped before is left";
}

// A listing that does not name the recorder's file as it made it is
// dropped, and the file stays exactly as it is: one without an identity
// (an older version's, or planted), one whose file was replaced, one whose
// file is read-only or a system file now, a damaged one.
TEST_F(RecordingRecoveryTest, ListingsOfOtherFilesAreDroppedAndTheirFilesLeftAlone) {
  const std::string cut = CutWav(320);
  Put(u"\\Windows\\pathOnly.wav", cut);
  SetListing(u"\\Windows\\pathOnly.wav", REG_SZ, u"", sizeof(WCHAR));
  Put(u"\\Windows\\StartUp\\keep.lnk", "42#\"\\Windows\\keep.exe\"");
  SetListing(u"\\Windows\\StartUp\\keep.lnk", REG_SZ, u"", sizeof(WCHAR));
  PutListed(u"\\Rec\\replaced.wav", cut);
  ASSERT_TRUE(DeleteFileW(u"\\Rec\\replaced.wav"));
  Sleep(2);
  Put(u"\\Rec\\replaced.wav", cut);
  PutListed(u"\\Rec\\locked.wav", cut);
  ASSERT_TRUE(SetFileAttributesW(u"\\Rec\\locked.wav", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  PutListed(u"\\Rec\\system.wav", cut);
  ASSERT_TRUE(SetFileAttributesW(u"\\Rec\\system.wav", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  Put(u"\\Rec\\damaged.wav", cut);
  SetListing(u"\\Rec\\damaged.wav", REG_SZ, u"0000zz00-0000000000000000", 26 * sizeof(WCHAR));
  Put(u"\\Rec\\dword.wav", cut);
  const DWORD number = 7;
  SetListing(u"\\Rec\\dword.wav", REG_DWORD, &number, sizeof number);

  EXPECT_EQ(RecoverRecordings(nullptr, nullptr), 0);
  const std::vector<std::pair<const char16_t*, DWORD>> untouched = {
      {u"\\Windows\\pathOnly.wav", FILE_ATTRIBUTE_HIDDEN},
      {u"\\Windows\\StartUp\\keep.lnk", FILE_ATTRIBUTE_HIDDEN},
      {u"\\Rec\\replaced.wav", FILE_ATTRIBUTE_HIDDEN},
      {u"\\Rec\\locked.wav", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
      {u"\\Rec\\system.wav", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {u"\\Rec\\damaged.wav", FILE_ATTRIBUTE_HIDDEN},
      {u"\\Rec\\dword.wav", FILE_ATTRIBUTE_HIDDEN},
  };
  for (const auto& [path, attributes] : untouched) {
    const std::u16string device(path);
    const std::string host = testing_support::HostPath(std::string(device.begin(), device.end()));
    SCOPED_TRACE(host);
    EXPECT_EQ(GetFileAttributesW(path), attributes);
    EXPECT_EQ(testing_support::ReadHostFile(host), device.find(u"keep.lnk") == std::u16string::npos
                                                        ? cut
                                                        : std::string("42#\"\\Windows\\keep.exe\""));
  }
  EXPECT_TRUE(Listed().empty()) << "every such listing is dropped";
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
  Put(u"\\Deep\\gone.wav", CutWav(320));
  for (const char16_t* path : {u"\\Deep\\A\\B\\deep.wav", u"\\Deep\\header.wav", u"\\Deep\\now.wav",
                               u"\\Deep\\shown.wav", u"\\Deep\\gone.wav", u"\\Storage Card\\Far\\card.wav"})
    ASSERT_TRUE(ListRecording(path));
  ASSERT_TRUE(DeleteFileW(u"\\Deep\\gone.wav"));
  std::string error;
  ASSERT_TRUE(device::RemoveCard(u"Storage Card", &error)) << error;

  EXPECT_EQ(RecoverRecordings(nullptr, u"\\Deep\\now.wav"), 1);
  EXPECT_EQ(GetFileAttributesW(u"\\Deep\\A\\B\\deep.wav"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(DataSize(u"\\Deep\\A\\B\\deep.wav"), 3200u);
  EXPECT_EQ(GetFileAttributesW(u"\\Deep\\header.wav"), INVALID_FILE_ATTRIBUTES) << "a claim without audio goes";
  EXPECT_EQ(GetFileAttributesW(u"\\Deep\\now.wav"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(DataSize(u"\\Deep\\shown.wav"), 0u) << "a shown file is settled already";
  EXPECT_EQ(Listed(), (std::set<std::u16string>{u"\\Deep\\now.wav", u"\\Storage Card\\Far\\card.wav"}));

  ASSERT_TRUE(device::InsertCard(u"Storage Card", 0, &error)) << error;
  EXPECT_EQ(RecoverRecordings(u"\\Storage Card", nullptr), 1) << "the card's only";
  EXPECT_EQ(GetFileAttributesW(u"\\Storage Card\\Far\\card.wav"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(Listed(), (std::set<std::u16string>{u"\\Deep\\now.wav"}));
}

TEST_F(RecordingRecoveryTest, CardComingInRecoversOnlyTheRecordingsOnIt) {
  TheSettings.SetString(kSettingRecDir, u"\\Storage Card\\Rec");
  PutListed(u"\\Storage Card\\Rec\\a.wav", CutWav(3200));
  PutListed(u"\\My Documents\\m.wav", CutWav(3200));
  EXPECT_EQ(RecoverRecordings(u"\\Other Card", nullptr), 0);
  EXPECT_EQ(RecoverRecordings(u"\\Storage", nullptr), 0) << "a name's beginning is no card";
  EXPECT_EQ(RecoverRecordings(u"\\storage card", nullptr), 1);
  EXPECT_EQ(GetFileAttributesW(u"\\Storage Card\\Rec\\a.wav"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\m.wav"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
}

// The count posted to the main window: once at start, and once more when
// the card that holds another recording comes back.
TEST_F(RecordingRecoveryTest, TellsTheWindowAtStartAndWhenACardComesIn) {
  TheSettings.SetString(kSettingRecDir, u"\\Storage Card\\Rec");
  PutListed(u"\\My Documents\\m.wav", CutWav(3200));
  PutListed(u"\\Storage Card\\Rec\\a.wav", CutWav(3200));
  PutListed(u"\\Storage Card\\Rec\\b.wav", CutWav(3200));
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
