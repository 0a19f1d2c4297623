// Vocel.exe started as a program in the test's device root.
#include "app/system/Application.h"
#include "app/bookmarks/BookmarkCollection.h"
#include "app/bookmarks/BookmarkFileIO.h"
#include "app/bookmarks/BookmarkStore.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/transport/SingleInstance.h"
#include "filemanager/items/ShellLibrary.h"
#include "foundation/Allocator.h"
#include "foundation/ErrorStack.h"
#include "foundation/LeftoverFiles.h"
#include "foundation/RegKey.h"
#include "resources/resource.h"
#include "support/DeviceTool.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"
#include "app/program/StagedProgram.h"
#include "audio/engine/AudioEngine.h"

#include <vocel/audio.h>
#include <vocel/cards.h>
#include <vocel/device.h>
#include <vocel/devicemutex.h>
#include <vocel/filefaults.h>
#include <vocel/instancenote.h>
#include <vocel/registry.h>
#include <vocel/shell.h>
#include <vocel/testhooks.h>

namespace {

using testing_support::kStagedAppId;
using testing_support::kStagedAppKey;
using testing_support::kStagedPatienceMs;
using testing_support::StagedProgram;
using testing_support::WaitUntil;
using Program = StagedProgram;

// The platform brings a window of this process forward on its own thread,
// after answering the caller; wait for it while serving messages.
bool BecomesForeground(HWND window) {
  const DWORD deadline = GetTickCount() + kStagedPatienceMs;
  while (GetForegroundWindow() != window) {
    if (static_cast<LONG>(deadline - GetTickCount()) <= 0)
      return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&message);
  }
  return true;
}

class ApplicationStart : public testing::Test {
 protected:
  void SetUp() override {
    // The program with its skins, and an encoder for the recording it
    // prepares at start.
    ASSERT_NO_FATAL_FAILURE(testing_support::StageProgramWithWavPreset());
  }
};

DWORD ReadDword(const WCHAR* name) {
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  DWORD value = 0xDEADBEEF;
  if (key.Open(nullptr, FALSE))
    key.QueryDword(name, &value);
  return value;
}

std::u16string ReadString(const WCHAR* name) {
  WCHAR text[MAX_PATH] = {};
  ReadRegString(HKEY_LOCAL_MACHINE, kStagedAppKey, name, text, MAX_PATH);
  return text;
}

// A stand-in for a running instance: a window of class AppID in the test
// process that records what it receives.
struct FakeInstance {
  static std::u16string s_received;
  static DWORD s_copies;
  static ULONG_PTR s_dwData;
  static DWORD s_cbData;
  static bool s_allocatorDuringCopy;
  HWND window = nullptr;
  const WCHAR* className;

  explicit FakeInstance(const WCHAR* appId = kStagedAppId) : className(appId) {
    s_received.clear();
    s_copies = 0;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    window = CreateWindowExW(0, className, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }
  ~FakeInstance() {
    DestroyWindow(window);
    UnregisterClassW(className, nullptr);
  }

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
      const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      ++s_copies;
      s_dwData = data->dwData;
      s_cbData = data->cbData;
      s_received.assign(static_cast<const WCHAR*>(data->lpData), data->cbData / 2);
      s_allocatorDuringCopy = TheAllocator != nullptr;
      return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
};
std::u16string FakeInstance::s_received;
DWORD FakeInstance::s_copies;
ULONG_PTR FakeInstance::s_dwData;
DWORD FakeInstance::s_cbData;
bool FakeInstance::s_allocatorDuringCopy;

}  // namespace

TEST_F(ApplicationStart, FirstStartWritesVersionLanguageAndSettingsAndClearsFirstTime) {
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  ASSERT_TRUE(key.SetDword(u"FirstTime", 1));
  ASSERT_TRUE(key.SetDword(u"RecID", 3));
  key.Close();

  Program program(u"");
  ASSERT_TRUE(program.Started());
  HWND window = program.WaitForWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window)) << "the stand-in window stays hidden";
  EXPECT_EQ(ReadDword(u"Version"), 401u) << "written at start, before the window";
  EXPECT_EQ(ReadString(u"Language"), u"English");
  ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
  EXPECT_EQ(program.ExitCode(), 0u);

  EXPECT_EQ(ReadDword(u"FirstTime"), 0u);
  EXPECT_EQ(ReadDword(u"RecID"), 3u) << "loaded and written back";
  EXPECT_EQ(ReadDword(u"Volume"), 0xFFFFu);
  EXPECT_EQ(ReadString(u"AppID"), u"TarvoVocel");
}

// A run that ended in the middle of a long file operation left the power
// time-outs at "never" with their values in the backup key: the next start
// puts them back, so the device sleeps again.
TEST_F(ApplicationStart, StartAfterACrashDuringAFileOperationRestoresThePowerTimeouts) {
  const WCHAR* const names[] = {u"ACUserIdle", u"BattUserIdle", u"ACSystemIdle",
                                u"BattSystemIdle", u"ACSuspend", u"BattSuspend"};
  RegKey timeouts(u"SYSTEM\\CurrentControlSet\\Control\\Power\\Timeouts", HKEY_LOCAL_MACHINE);
  RegKey backup(u"SOFTWARE\\Tarvo\\Shell\\SystemBackup", HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(timeouts.Open(nullptr, TRUE));
  ASSERT_TRUE(backup.Open(nullptr, TRUE));
  for (DWORD i = 0; i < 6; ++i) {
    ASSERT_TRUE(timeouts.SetDword(names[i], 0));
    ASSERT_TRUE(backup.SetDword(names[i], 60 + i));
  }
  ASSERT_TRUE(backup.SetDword(u"BattPowerOff", 180));
  ASSERT_TRUE(backup.SetDword(u"ExtPowerOff", 600));
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETBATTERYIDLETIMEOUT, 32000, nullptr, SPIF_UPDATEINIFILE));
  timeouts.Close();
  backup.Close();

  Program program(u"");
  ASSERT_TRUE(program.Started());
  HWND window = program.WaitForWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(timeouts.Open(nullptr, FALSE));
  for (DWORD i = 0; i < 6; ++i) {
    DWORD value = 0;
    EXPECT_TRUE(timeouts.QueryDword(names[i], &value));
    EXPECT_EQ(value, 60 + i) << "restored before the window showed";
  }
  DWORD idle = 0;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETBATTERYIDLETIMEOUT, 0, &idle, 0));
  EXPECT_EQ(idle, 180u);
  DWORD left = 0;
  EXPECT_FALSE(backup.Open(nullptr, FALSE) && backup.QueryDword(u"ACSuspend", &left)) << "the backup is used up";
  ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
  EXPECT_EQ(program.ExitCode(), 0u);
}

// A run killed during an export left its partial file, listed: the next
// start removes it, and one on a storage card that was out goes when the
// card comes in. A partial file the list does not name stays, and so does
// every file the list names without the identity of the file the export
// made, hidden or not.
TEST_F(ApplicationStart, StartRemovesThePartialFilesAKilledRunLeftListed) {
  auto make = [](const WCHAR* path, DWORD attributes) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    CloseHandle(file);
    return file != INVALID_HANDLE_VALUE;
  };
  auto exists = [](const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; };
  auto listed = [](const WCHAR* path) {
    FileIdentity identity;
    WCHAR text[kFileIdentityChars] = {};
    if (ReadFileIdentity(path, &identity))
      FormatFileIdentity(identity, text);
    return std::u16string(path) + LeftoverFiles::kIdentitySeparator + text;
  };
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Out Card", 0, &error)) << error;
  ASSERT_TRUE(make(u"\\Out Card\\b.ogg.part", FILE_ATTRIBUTE_HIDDEN));
  std::u16string list = listed(u"\\Out Card\\b.ogg.part") + u'\0';
  ASSERT_TRUE(device::RemoveCard(u"Out Card", &error)) << error;
  ASSERT_TRUE(make(u"\\My Documents\\a.wav.part", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(make(u"\\My Documents\\c.wav.part", FILE_ATTRIBUTE_HIDDEN));
  const WCHAR* kept[] = {u"\\My Documents\\movie.mp4.part", u"\\Program Files\\Vocel\\Vocel.exe.part",
                         u"\\My Documents\\hidden.ogg.part"};
  for (const WCHAR* path : kept) {
    ASSERT_TRUE(make(path, path == kept[2] ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL));
    list += std::u16string(path) + u'\0';
  }
  list += listed(u"\\My Documents\\a.wav.part") + u'\0' + u'\0';
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  ASSERT_EQ(RegSetValueExW(key.Handle(), u"PartialFiles", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()),
                           static_cast<DWORD>(list.size() * sizeof(WCHAR))),
            ERROR_SUCCESS);
  key.Close();

  Program program(u"");
  ASSERT_TRUE(program.Started());
  HWND window = program.WaitForWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(exists(u"\\My Documents\\a.wav.part"));
  EXPECT_TRUE(exists(u"\\My Documents\\c.wav.part")) << "not listed";
  for (const WCHAR* path : kept)
    EXPECT_TRUE(exists(path)) << "listed without the identity of a file the program made";
  ASSERT_TRUE(device::InsertCard(u"Out Card", 0, &error)) << error;
  EXPECT_TRUE(WaitUntil([&] { return !exists(u"\\Out Card\\b.ogg.part"); }));
  ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
  EXPECT_EQ(program.ExitCode(), 0u);
  EXPECT_TRUE(key.Open(nullptr, FALSE));
  EXPECT_FALSE(key.QueryString(u"PartialFiles", nullptr, 0)) << "the list is empty";
}

TEST_F(ApplicationStart, MappedButtonStartsTheProgramWhileItIsNotRunning) {
  RegKey mapping(u"Software\\Microsoft\\Shell\\Keys", HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(mapping.Open(u"40c1", TRUE));
  ASSERT_TRUE(mapping.SetString(nullptr, u"\"\\Program Files\\Vocel\\Vocel.exe\" "));
  mapping.Close();
  PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, 0xE4, 0);
  ASSERT_EQ(FindWindowW(kStagedAppId, nullptr), nullptr);

  DWORD process = 0;
  ASSERT_EQ(device::PressButton(0xC1, 0, &process), device::ButtonOutcome::Shell);
  HWND window = nullptr;
  WaitUntil([&] { return (window = FindWindowW(kStagedAppId, nullptr)) != nullptr; });
  ASSERT_NE(window, nullptr) << "the shell started the program";
  PostMessageW(window, WM_CLOSE, 0, 0);
  WaitUntil([&] { return !IsWindow(window); });
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(ApplicationStart, LaterStartWithoutFirstTimeWritesNoVersion) {
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  ASSERT_TRUE(key.SetDword(u"FirstTime", 0));  // the installer set it; an earlier start cleared it
  key.Close();
  Program program(u"-exit");
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(program.ExitCode(), 0u);
  EXPECT_EQ(ReadDword(u"Version"), 0xDEADBEEFu);
  EXPECT_EQ(ReadDword(u"GotoLast"), 1u) << "the settings were saved at exit";
}

TEST_F(ApplicationStart, SecondStartHandsItsCommandLineToTheFirst) {
  Program first(u"");
  ASSERT_TRUE(first.Started());
  ASSERT_NE(first.WaitForWindow(), nullptr);
  Program second(u"-exit");
  ASSERT_TRUE(second.Started());
  EXPECT_EQ(second.ExitCode(), 0u);
  EXPECT_EQ(first.ExitCode(), 0u) << "the first instance acted on the second's -exit";
}

// Only whole UTF-16 texts are run: an odd size (a cut character) is
// refused, the same text sent whole is run.
TEST_F(ApplicationStart, ForwardedCommandLineOfOddSizeIsRefused) {
  Program program(u"");
  ASSERT_TRUE(program.Started());
  HWND window = program.WaitForWindow();
  ASSERT_NE(window, nullptr);
  WCHAR text[] = u"-exit";
  COPYDATASTRUCT data = {0, sizeof text - 1, text};
  SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  EXPECT_EQ(WaitForSingleObject(program.Handle(), 1000), static_cast<DWORD>(WAIT_TIMEOUT));
  data.cbData = sizeof text;
  SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  EXPECT_EQ(program.ExitCode(), 0u);
}

TEST_F(ApplicationStart, HandOverSendsTheCommandLineWithItsNul) {
  FakeInstance running;
  ASSERT_NE(running.window, nullptr);
  Program second(u"-rec -b");
  ASSERT_TRUE(second.Started());
  EXPECT_EQ(second.ExitCode(), 0u);
  EXPECT_EQ(FakeInstance::s_copies, 1u);
  EXPECT_EQ(FakeInstance::s_dwData, 0u);
  EXPECT_EQ(FakeInstance::s_cbData, 16u);
  EXPECT_EQ(FakeInstance::s_received, std::u16string(u"-rec -b", 8));
}

TEST_F(ApplicationStart, SecondStartWithoutCommandLineBringsTheFirstForward) {
  FakeInstance running;
  WNDCLASSW otherClass = {};
  otherClass.lpfnWndProc = DefWindowProcW;
  otherClass.lpszClassName = u"OtherProgram";
  ASSERT_NE(RegisterClassW(&otherClass), 0);
  HWND other = CreateWindowExW(0, u"OtherProgram", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(SetForegroundWindow(other));
  ASSERT_NE(GetForegroundWindow(), running.window);
  Program second(u"");
  ASSERT_TRUE(second.Started());
  EXPECT_EQ(second.ExitCode(), 0u);
  EXPECT_EQ(FakeInstance::s_copies, 0u);
  EXPECT_TRUE(BecomesForeground(running.window)) << "brought to the front";
  DestroyWindow(other);
}

TEST_F(ApplicationStart, UnterminatedForwardedCommandLineIsCutToItsLength) {
  Program program(u"");
  ASSERT_TRUE(program.Started());
  HWND window = program.WaitForWindow();
  ASSERT_NE(window, nullptr);
  // "-exit" followed by no NUL: only the 5 characters may count.
  const WCHAR text[] = {u'-', u'e', u'x', u'i', u't'};
  COPYDATASTRUCT data{0, sizeof text, const_cast<WCHAR*>(text)};
  SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  EXPECT_EQ(program.ExitCode(), 0u);
}

TEST_F(ApplicationStart, StartsAtTheSameMomentMakeOneInstance) {
  constexpr int kStarts = 4;
  for (int round = 0; round < 8; ++round) {
    std::vector<std::unique_ptr<Program>> programs;
    HANDLE handles[kStarts];
    for (int i = 0; i < kStarts; ++i) {
      programs.push_back(std::make_unique<Program>(u""));
      ASSERT_TRUE(programs.back()->Started());
      handles[i] = programs.back()->Handle();
    }
    // All but one hand over and end; the one left is the instance.
    int running = -1;
    for (int ended = 0; ended < kStarts - 1; ++ended) {
      const DWORD woken = WaitForMultipleObjects(kStarts, handles, FALSE, kStagedPatienceMs);
      ASSERT_LT(woken, WAIT_OBJECT_0 + kStarts) << "round " << round << ": a start did not hand over";
      const int index = static_cast<int>(woken - WAIT_OBJECT_0);
      EXPECT_EQ(programs[index]->ExitCode(), 0u);
      handles[index] = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // never signalled
      programs.push_back(nullptr);
      std::swap(programs[index], programs.back());
    }
    for (int i = 0; i < kStarts; ++i) {
      if (programs[i])
        running = i;
    }
    ASSERT_GE(running, 0);
    HWND window = programs[running]->WaitForWindow();
    ASSERT_NE(window, nullptr);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(programs[running]->ExitCode(), 0u) << round;
    for (int i = 0; i < kStarts; ++i) {
      if (!programs[i])
        CloseHandle(handles[i]);
    }
  }
}

// A first start that stalls before its window exists holds the instance
// lock: a later start does not wait on it for ever, nor start a second
// instance. It says why it ends, and ends with a failure.
TEST_F(ApplicationStart, LaterStartEndsWithAReasonWhenTheFirstStallsBeforeItsWindow) {
  bool existed = false;
  std::unique_ptr<device::NamedMutex> stalledStart(
      device::NamedMutex::Open((std::u16string(u"Instance lock of ") + kStagedAppId).c_str(), &existed));
  ASSERT_NE(stalledStart, nullptr);
  ASSERT_TRUE(stalledStart->Acquire(0));
  unsetenv("VOCEL_MESSAGEBOX");
  Program later(u"-rec -b");
  setenv("VOCEL_MESSAGEBOX", "default", 1);
  ASSERT_TRUE(later.Started());
  EXPECT_TRUE(WaitUntil([] { return FindWindowW(u"Dialog", u"Vocello v4.01") != nullptr; })) << "the reason shows";
  ASSERT_EQ(testing_support::RunDeviceTool({"key", "action"}).exitCode, 0);
  EXPECT_EQ(later.ExitCode(), 255u) << "ended as a failed start (-1)";
  EXPECT_EQ(FindWindowW(kStagedAppId, nullptr), nullptr) << "no second instance";
}

// The running instance publishes the AppID it runs under, so that a later
// start hands over without opening the registry. The note is only a short
// cut: whatever is wrong with it, the later start still finds the instance
// its stored AppID names.
std::string NotePath() {
  std::string stem;
  for (unsigned char byte : std::string("\\Software\\Tarvo\\Vocel")) {
    static const char kDigits[] = "0123456789abcdef";
    stem += kDigits[byte >> 4];
    stem += kDigits[byte & 15];
  }
  return device::RunFolder() + "/notes/" + stem;
}

std::u16string PublishedAppId() {
  WCHAR appId[64] = {};
  return device::ReadInstanceNote(kStagedAppKey, appId, 64) ? appId : u"";
}

void WriteStoredAppId(const WCHAR* appId) {
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  ASSERT_TRUE(key.SetString(u"AppID", appId));
}

// A note that holds for the stored key but names an AppID whose instance is
// gone (killed before it could withdraw it).
TEST_F(ApplicationStart, NoteOfAGoneInstanceLeadsToTheInstanceTheStoredAppIdNames) {
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  device::RegistryStamp stamp;
  ASSERT_TRUE(device::ReadKeyStamp(key.Handle(), &stamp));
  ASSERT_TRUE(device::PublishInstanceNote(kStagedAppKey, u"GoneVocel", stamp));
  ASSERT_EQ(PublishedAppId(), u"GoneVocel");
  FakeInstance running;
  Program second(u"-rec -b");
  ASSERT_TRUE(second.Started());
  EXPECT_EQ(second.ExitCode(), 0u);
  EXPECT_EQ(FakeInstance::s_copies, 1u) << "handed over through the registry's AppID";
}

// The AppID stored after the instance started names another window: the
// note no longer holds. The instance started then publishes its own note,
// which the first one's exit leaves in place.
TEST_F(ApplicationStart, NoteNamingAnotherAppIdThanTheStoredOneIsPassedBy) {
  Program first(u"");
  ASSERT_TRUE(first.Started());
  HWND firstWindow = first.WaitForWindow();
  ASSERT_NE(firstWindow, nullptr);
  ASSERT_TRUE(WaitUntil([] { return PublishedAppId() == kStagedAppId; }));
  ASSERT_NO_FATAL_FAILURE(WriteStoredAppId(u"OtherVocel"));
  EXPECT_EQ(PublishedAppId(), u"") << "the key changed after the note was taken";
  {
    FakeInstance other(u"OtherVocel");
    Program second(u"-rec -b");
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_EQ(FakeInstance::s_copies, 1u) << "handed to the window the stored AppID names";
    EXPECT_TRUE(first.Running());
  }
  Program third(u"");
  ASSERT_TRUE(third.Started());
  ASSERT_NE(third.WaitForWindow(), nullptr);
  EXPECT_TRUE(WaitUntil([] { return PublishedAppId() == u"OtherVocel"; }));
  PostMessageW(firstWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.ExitCode(), 0u);
  EXPECT_EQ(access(NotePath().c_str(), F_OK), 0) << "the first instance's exit left the third's note";
  WriteStoredAppId(u"OtherVocel");  // the first instance saved its own AppID at exit
  EXPECT_EQ(PublishedAppId(), u"") << "a write to the key ends every note taken before";
  Program fourth(u"-exit");
  ASSERT_TRUE(fourth.Started());
  EXPECT_EQ(fourth.ExitCode(), 0u);
  EXPECT_EQ(third.ExitCode(), 0u) << "the instance under the stored AppID got the -exit";
}

// A note that cannot be read as one (cut short, garbage, a folder in its
// place) is passed by: the start reads the registry as without a note. The
// note is this process's and the instance a stand-in: a running program
// publishes its note again after any write of its own (its start writes
// too), which would put a good note back at any moment.
TEST_F(ApplicationStart, UnreadableNoteIsPassedBy) {
  const std::string cases[] = {"cut", "VNOTE001 and garbage", "folder"};
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  for (const std::string& broken : cases) {
    device::RegistryStamp stamp;
    ASSERT_TRUE(device::ReadKeyStamp(key.Handle(), &stamp));
    ASSERT_TRUE(device::PublishInstanceNote(kStagedAppKey, kStagedAppId, stamp)) << broken;
    ASSERT_EQ(PublishedAppId(), kStagedAppId) << broken;
    const std::string path = NotePath();
    ASSERT_EQ(truncate(path.c_str(), broken == "cut" ? 70 : 0), 0) << broken;
    if (broken == "folder") {
      ASSERT_EQ(unlink(path.c_str()), 0);
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    } else if (broken != "cut") {
      FILE* file = fopen(path.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      fputs(broken.c_str(), file);
      fclose(file);
    }
    EXPECT_EQ(PublishedAppId(), u"") << broken;
    {
      FakeInstance running;
      Program second(u"-exit");
      ASSERT_TRUE(second.Started());
      EXPECT_EQ(second.ExitCode(), 0u) << broken;
      EXPECT_EQ(FakeInstance::s_copies, 1u) << broken << ": handed over through the registry's AppID";
      EXPECT_EQ(FakeInstance::s_received, std::u16string(u"-exit", 6)) << broken;
    }
    if (broken == "folder")
      rmdir(path.c_str());
  }
}

std::string StagedHostFile(const char* name) {
  return testing_support::HostPath("\\Program Files\\Vocel") + "/" + name;
}

std::string ExecutableOf(DWORD process) {
  char path[4096];
  const ssize_t length = readlink(("/proc/" + std::to_string(process) + "/exe").c_str(), path, sizeof path);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// Vocel.exe is a small starter; a start that finds no instance to hand its
// line to (no note, a stale one, or one whose window is gone) goes on into
// the program beside it as the same process, which becomes the instance.
TEST_F(ApplicationStart, StartThatCannotHandOverBecomesTheInstanceAsTheSameProcess) {
  const std::string cases[] = {"no note", "stale note", "note of a gone window"};
  for (const std::string& name : cases) {
    if (name != "no note") {
      RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
      ASSERT_TRUE(key.Open(nullptr, TRUE));
      device::RegistryStamp stamp;
      ASSERT_TRUE(device::ReadKeyStamp(key.Handle(), &stamp));
      ASSERT_TRUE(device::PublishInstanceNote(kStagedAppKey, kStagedAppId, stamp));
      if (name == "stale note")
        ASSERT_TRUE(key.SetDword(u"StaleNote", 1));
    }
    ASSERT_EQ(PublishedAppId(), name == "note of a gone window" ? kStagedAppId : u"") << name;
    Program program(u"");
    ASSERT_TRUE(program.Started()) << name;
    HWND window = program.WaitForWindow();
    ASSERT_NE(window, nullptr) << name;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    EXPECT_EQ(owner, program.ProcessId()) << name;
    EXPECT_EQ(ExecutableOf(program.ProcessId()), StagedHostFile("Vocel.exe.main")) << name;
    EXPECT_TRUE(WaitUntil([] { return PublishedAppId() == kStagedAppId; })) << name << ": under its own key";
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.ExitCode(), 0u) << name;
  }
}

// The starter hands the line over alone: with the program beside it gone,
// the line still reaches the instance, once.
TEST_F(ApplicationStart, HandOverThroughTheStarterRunsTheLineOnce) {
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  device::RegistryStamp stamp;
  ASSERT_TRUE(device::ReadKeyStamp(key.Handle(), &stamp));
  ASSERT_TRUE(device::PublishInstanceNote(kStagedAppKey, kStagedAppId, stamp));
  const std::string program = StagedHostFile("Vocel.exe.main");
  ASSERT_EQ(rename(program.c_str(), (program + ".away").c_str()), 0);
  {
    FakeInstance running;
    Program second(u"-rec -b");
    EXPECT_TRUE(second.Started());
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_EQ(FakeInstance::s_copies, 1u);
    EXPECT_EQ(FakeInstance::s_received, std::u16string(u"-rec -b", 8));
    FakeInstance::s_copies = 0;
    WNDCLASSW otherClass = {};
    otherClass.lpfnWndProc = DefWindowProcW;
    otherClass.lpszClassName = u"OtherProgram";
    RegisterClassW(&otherClass);
    HWND other = CreateWindowExW(0, u"OtherProgram", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetForegroundWindow(other));
    Program bringForward(u"");
    EXPECT_TRUE(bringForward.Started());
    EXPECT_EQ(bringForward.ExitCode(), 0u);
    EXPECT_TRUE(BecomesForeground(running.window)) << "brought to the front";
    EXPECT_EQ(FakeInstance::s_copies, 0u);
    DestroyWindow(other);
    UnregisterClassW(u"OtherProgram", nullptr);
  }
  ASSERT_EQ(rename((program + ".away").c_str(), program.c_str()), 0);
}

// The text a WM_COPYDATA carries, read safely whatever its size says.
struct ForwardedText {
  const char* name;
  std::u16string bytes;  // what lpData points to
  DWORD cbData;
  int outChars;
  std::u16string expected;
  BOOL result;
};

void PrintTo(const ForwardedText& row, std::ostream* out) {
  *out << row.name;
}

class ForwardedCommandLine : public testing::TestWithParam<ForwardedText> {};

TEST_P(ForwardedCommandLine, IsCutSafely) {
  const ForwardedText& row = GetParam();
  COPYDATASTRUCT data{0, row.cbData, const_cast<char16_t*>(row.bytes.data())};
  std::vector<WCHAR> out(row.outChars + 1, u'#');
  EXPECT_EQ(ReadForwardedCommandLine(&data, out.data(), row.outChars), row.result);
  EXPECT_EQ(std::u16string(out.data()), row.expected);
  EXPECT_EQ(out[row.outChars], u'#') << "nothing written beyond the buffer";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForwardedCommandLine,
    testing::Values(ForwardedText{"Terminated", std::u16string(u"-rec\0xx", 7), 10, 64, u"-rec", TRUE},
                    ForwardedText{"Unterminated", u"-recXYZ", 8, 64, u"-rec", TRUE},
                    ForwardedText{"OddByteCount", u"-recXYZ", 9, 64, u"-rec", TRUE},
                    ForwardedText{"LongerThanBuffer", u"abcdefghij", 22, 5, u"abcd", TRUE},
                    ForwardedText{"Empty", u"", 0, 8, u"", FALSE},
                    ForwardedText{"OneByte", u"a", 1, 8, u"", FALSE}),
    [](const testing::TestParamInfo<ForwardedText>& info) { return std::string(info.param.name); });

TEST(ForwardedCommandLine, NullRecordGivesEmptyText) {
  WCHAR out[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_FALSE(ReadForwardedCommandLine(nullptr, out, 4));
  EXPECT_EQ(out[0], 0);
  COPYDATASTRUCT noData{0, 8, nullptr};
  EXPECT_FALSE(ReadForwardedCommandLine(&noData, out, 4));
}

// The device-wide lock holds a later start's look-up back until the
// instance's window exists, so it finds the window and hands over.
TEST(SingleInstance, LaterStartWaitsUntilTheInstanceWindowExists) {
  const WCHAR kClass[] = u"SingleInstanceTestClass";
  SingleInstance first;
  ASSERT_EQ(first.HandOverToRunningInstance(kClass, u""), StartRole::kRunAsInstance) << "no instance runs yet";

  HANDLE aboutToLook = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE handedOver = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  StartRole secondResult = StartRole::kRunAsInstance;
  std::thread second([&] {
    SingleInstance later;
    SetEvent(aboutToLook);
    secondResult = later.HandOverToRunningInstance(kClass, u"-play");
    SetEvent(handedOver);
  });
  ASSERT_EQ(WaitForSingleObject(aboutToLook, kStagedPatienceMs), WAIT_OBJECT_0);

  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = FakeInstance::Procedure;
  windowClass.lpszClassName = kClass;
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  FakeInstance::s_copies = 0;
  HWND window = CreateWindowExW(0, kClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  first.Release();

  // Serve the hand-over's WM_COPYDATA, sent to this thread's window.
  EXPECT_TRUE(testing_support::ServeMessagesUntil(handedOver));
  second.join();
  EXPECT_EQ(secondResult, StartRole::kHandedOver);
  EXPECT_EQ(FakeInstance::s_copies, 1u);
  EXPECT_EQ(FakeInstance::s_received, std::u16string(u"-play", 6));
  DestroyWindow(window);
  UnregisterClassW(kClass, nullptr);
  CloseHandle(aboutToLook);
  CloseHandle(handedOver);
}

// A start that holds the lock far longer than a start takes has stalled: a
// later start waits only so long. It hands over to a window the stalled
// start made meanwhile; without one it ends with the reason on the error
// stack, never becoming a second instance.
TEST(SingleInstance, LaterStartWaitsOnAStalledStartOnlySoLong) {
  struct Case {
    const char* what;
    bool windowMade;
    StartRole role;
    DWORD copies;
    DWORD errorCode;
  };
  const Case cases[] = {
      {"window made, lock still held", true, StartRole::kHandedOver, 1, 0},
      {"no window yet", false, StartRole::kOtherStillStarting, 0, IDS_ERR_STILL_STARTING},
  };
  const WCHAR kClass[] = u"StalledStartTestClass";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TheErrorStack->Clear();
    FakeInstance::s_copies = 0;
    SingleInstance stalled;
    ASSERT_EQ(stalled.HandOverToRunningInstance(kClass, u""), StartRole::kRunAsInstance);
    std::unique_ptr<FakeInstance> window;
    if (c.windowMade)
      window = std::make_unique<FakeInstance>(kClass);
    SingleInstance later(100);
    EXPECT_EQ(later.HandOverToRunningInstance(kClass, u"-play"), c.role);
    EXPECT_EQ(FakeInstance::s_copies, c.copies);
    EXPECT_EQ(TheErrorStack->GetLastCode(), c.errorCode);
  }
  TheErrorStack->Clear();
}

// The assignable commands: every row in its place, with its name's string
// id and its default key (Enter, the four arrows and the digits 1-9).
TEST(Application, DefaultCommandsMapTheTransportAndBookmarkKeys) {
  struct Row {
    DWORD command;
    DWORD name;
    DWORD defaultKey;
  };
  const Row kExpected[] = {
      {1205, 13050, 0},     {1206, 13051, 0x0D},  {1207, 13052, 0},     {1208, 13053, 0x25},  {1209, 13054, 0x27},
      {1210, 13055, 0x26},  {1211, 13056, 0x28},  {13121, 30205, 0},    {13016, 30170, 0},    {1224, 30201, 0},
      {13080, 30171, '1'},  {13081, 30172, '2'},  {13082, 30173, '3'},  {13083, 30174, '4'},  {13084, 30175, '5'},
      {13085, 30176, '6'},  {13086, 30177, '7'},  {13087, 30178, '8'},  {13088, 30179, '9'},  {13018, 30194, 0},
      {13117, 13117, 0},    {13118, 13118, 0},    {30025, 30025, 0},    {30026, 30026, 0},    {30017, 30017, 0},
      {13120, 13120, 0},    {30006, 30006, 0},    {13074, 30167, 0},    {13167, 30156, 0},    {13168, 30155, 0},
      {13169, 30154, 0},    {13170, 30157, 0},    {13026, 30196, 0},    {1226, 30202, 0},     {13027, 30137, 0},
  };
  const ButtonCommand* table = nullptr;
  int count = 0;
  Application::GetDefaultCommands(&table, &count);
  ASSERT_EQ(count, static_cast<int>(std::size(kExpected)));
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(table[i].command, kExpected[i].command);
    EXPECT_EQ(table[i].nameId, kExpected[i].name);
    EXPECT_EQ(table[i].defaultKey, kExpected[i].defaultKey);
    EXPECT_EQ(table[i].icon, 0u);
  }
}

// The program's allocator lives from before the settings are read until the
// run ends, also when the start only hands its command line over.
TEST(Application, RunMakesTheAllocatorAndFreesItWhenItHandsOver) {
  FakeInstance running;
  ASSERT_NE(running.window, nullptr);
  FakeInstance::s_allocatorDuringCopy = false;
  Application application;
  EXPECT_EQ(application.Run(nullptr, u"-play"), 0);
  EXPECT_EQ(FakeInstance::s_copies, 1u) << "the command line went to the running instance";
  EXPECT_TRUE(FakeInstance::s_allocatorDuringCopy);
  EXPECT_EQ(TheAllocator, nullptr);
}

TEST(Application, BookmarkStoreLoadsOnFirstUseAndIsWrittenAtShutdown) {
  ASSERT_TRUE(CreateAllocator());
  Application application;
  application.BuildPaths();
  const std::u16string path = application.GetBookmarksPath();
  ASSERT_FALSE(path.empty());
  const std::u16string folder = path.substr(0, path.rfind(u'\\'));
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
      << std::string(path.begin(), path.end());
  BookmarkCollection stored;
  Bookmark bookmark;
  ASSERT_TRUE(bookmark.SetPosition(5));
  ASSERT_EQ(0, stored.AddBookmark(u"\\a.ogg", &bookmark));
  BookmarkFileIO file;
  ASSERT_TRUE(file.Write(path.c_str(), &stored));

  BookmarkStore* store = application.GetBookmarkStore();
  ASSERT_NE(nullptr, store);
  EXPECT_EQ(store, application.GetBookmarkStore()) << "created once";
  ASSERT_EQ(1, store->GetCollection()->GetCount());
  ASSERT_TRUE(bookmark.SetPosition(9));
  EXPECT_EQ(1, store->GetCollection()->AddBookmark(u"\\a.ogg", &bookmark));
  application.Shutdown(FALSE);

  BookmarkCollection written;
  ASSERT_TRUE(file.Read(path.c_str(), &written));
  ASSERT_EQ(1, written.GetCount());
  EXPECT_EQ(2, written.GetAt(0)->GetCount());
  DestroyAllocator();
}

namespace {

// What a start-up that fails shows, and when.
struct StartWatch {
  static HCURSOR s_wait;
  static bool s_waitDuringStart;   // a file call of the start saw the wait cursor
  static bool s_pendingHandled;    // the message queued before the start was handled
  static bool s_handledBeforeBox;
  static HCURSOR s_cursorAtBox;
  static int s_boxes;

  static DWORD OnFileCall(unsigned long, const char*, void*) {
    if (GetCursor() == s_wait)
      s_waitDuringStart = true;
    return 0;
  }
  static int OnBox(const device::MessageBoxRecord&, void*) {
    ++s_boxes;
    s_handledBeforeBox = s_pendingHandled;
    s_cursorAtBox = GetCursor();
    return IDOK;
  }
  static LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP)
      s_pendingHandled = true;
    return DefWindowProcW(window, message, wParam, lParam);
  }
};
HCURSOR StartWatch::s_wait = nullptr;
bool StartWatch::s_waitDuringStart = false;
bool StartWatch::s_pendingHandled = false;
bool StartWatch::s_handledBeforeBox = false;
HCURSOR StartWatch::s_cursorAtBox = nullptr;
int StartWatch::s_boxes = 0;

// No skin is installed, so the main window cannot start: the wait cursor
// is shown while the start runs, the cursor before it is back before the
// error box, and what was queued is handled before the box shows.
TEST(Application, FailedStartShowsTheWaitCursorThenPumpsAndShowsTheError) {
  ASSERT_EQ(TheAllocator, nullptr);
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  StartWatch::s_wait = LoadCursorW(nullptr, IDC_WAIT);
  WNDCLASSW probeClass = {};
  probeClass.lpfnWndProc = StartWatch::ProbeProc;
  probeClass.lpszClassName = u"StartProbe";
  ASSERT_NE(RegisterClassW(&probeClass), 0);
  HWND probe = CreateWindowExW(0, u"StartProbe", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(probe, nullptr);
  PostMessageW(probe, WM_APP, 0, 0);
  device::SetFileCallHook(StartWatch::OnFileCall, nullptr);
  device::SetMessageBoxAnswer(StartWatch::OnBox, nullptr);

  Application application;
  const int result = application.Run(GetModuleHandleW(nullptr), u"");

  device::SetMessageBoxAnswer(nullptr, nullptr);
  device::SetFileCallHook(nullptr, nullptr);
  DestroyWindow(probe);
  UnregisterClassW(u"StartProbe", nullptr);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(StartWatch::s_waitDuringStart);
  EXPECT_EQ(StartWatch::s_boxes, 1);
  EXPECT_TRUE(StartWatch::s_handledBeforeBox);
  EXPECT_EQ(StartWatch::s_cursorAtBox, arrow);
  EXPECT_EQ(GetCursor(), arrow);
}

}  // namespace

// The level monitor's threads report to globals (the error stack): they
// must end before static destruction begins, so shutdown stops them.
TEST(Application, ShutdownStopsTheLevelMonitorAndItsThreads) {
  ASSERT_NO_FATAL_FAILURE(testing_support::StageProgramWithWavPreset());
  device::SetAudioInput("sine:440");
  ASSERT_TRUE(CreateAllocator());
  ASSERT_TRUE(TheAudioEngine.StartMonitor());
  Recorder* monitor = TheAudioEngine.GetMonitor();
  ASSERT_NE(monitor, nullptr);
  monitor->Release();
  Application application;
  application.BuildPaths();
  application.Shutdown(FALSE);
  EXPECT_EQ(TheAudioEngine.GetMonitor(), nullptr);
  DestroyAllocator();
}

// The file manager's library is the program's own: its start makes the ZIP
// support and shutdown frees it with the rest of the library.
TEST(Application, StartSetsUpTheFileManagerLibraryAndShutdownCleansItUp) {
  ASSERT_TRUE(CreateAllocator());
  Application application;
  application.BuildPaths();
  ASSERT_TRUE(application.InitLibraries());
  EXPECT_NE(GetZipFolderSupport(), nullptr);
  application.Shutdown(FALSE);
  EXPECT_EQ(GetZipFolderSupport(), nullptr);
  DestroyAllocator();
}
