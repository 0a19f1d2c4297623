// The staged program carrying out command lines as real processes: started
// with one, handed one by a later start, or started by the device's
// notification service for a scheduled event. Audio comes from a sine input
// in real time; each recording is a second or two long.
#include "app/settings/ServiceInstaller.h"
#include "app/program/StagedProgram.h"
#include "foundation/RegKey.h"
#include "scheduler/RecordEventAction.h"
#include "scheduler/ScheduleEventList.h"
#include "scheduler/ScheduleFile.h"
#include "scheduler/ScheduleNotifier.h"
#include "support/DeviceTime.h"
#include "support/DeviceTool.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <notify.h>
#include <vocel/deviceclock.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testing_support::HostPath;
using testing_support::kStagedAppId;
using testing_support::kStagedAppKey;
using testing_support::kStagedPatienceMs;
using testing_support::StagedProgram;
using testing_support::WaitUntil;

constexpr DWORD kWavHeaderBytes = 44;
// The caption of the program's message boxes.
const WCHAR kErrorCaption[] = u"Vocello v4.01";

// A finished WAV recording's length in ms: its header was completed (the
// data size matches the file); -1 while it is not (yet) one.
long FinishedWavMs(const std::string& hostPath) {
  const std::string bytes = testing_support::ReadHostFile(hostPath);
  if (bytes.size() < kWavHeaderBytes || bytes.compare(0, 4, "RIFF") != 0)
    return -1;
  DWORD bytesPerSecond = 0;
  DWORD dataBytes = 0;
  std::memcpy(&bytesPerSecond, bytes.data() + 28, 4);
  std::memcpy(&dataBytes, bytes.data() + 40, 4);
  if (dataBytes == 0 || bytesPerSecond == 0 || dataBytes != bytes.size() - kWavHeaderBytes)
    return -1;
  return static_cast<long>(1000ull * dataBytes / bytesPerSecond);
}

// The recording's length once it is finished; -1 when it was not in time.
long WaitForFinishedWav(const char* devicePath) {
  const std::string host = HostPath(devicePath);
  long ms = -1;
  WaitUntil([&] { return (ms = FinishedWavMs(host)) >= 0; });
  return ms;
}

// A 16 kHz mono WAV of a loud 1 kHz tone of toneMs; the file input goes
// quiet after it.
bool WriteToneWav(const std::string& hostPath, DWORD toneMs) {
  constexpr DWORD kRate = 16000;
  const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, kRate, 2 * kRate, 2, 16, 0};
  std::vector<BYTE> pcm;
  for (DWORD i = 0; i < kRate * toneMs / 1000; ++i) {
    const auto sample = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 1000.0 * i / kRate)));
    pcm.push_back(static_cast<BYTE>(sample & 0xFF));
    pcm.push_back(static_cast<BYTE>((sample >> 8) & 0xFF));
  }
  return testing_support::WriteHostFile(hostPath, testing_support::WavFile(format, pcm));
}

// The files under a device folder, as device paths relative to it.
std::vector<std::string> FilesUnder(const char* devicePath) {
  std::vector<std::string> files;
  std::error_code error;
  const fs::path root = HostPath(devicePath);
  for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
    if (entry.is_regular_file(error))
      files.push_back(entry.path().lexically_relative(root).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class CommandLineProgram : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(testing_support::StageProgramWithWavPreset());
    ASSERT_TRUE(CreateDirectoryW(u"\\Rec", nullptr));
    RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.Open(nullptr, TRUE));
    key.SetDword(u"LiveMonitor", 0);
    key.SetString(u"RecDir", u"\\Rec");
    key.Flush();
    setenv("VOCEL_AUDIO_IN", "sine:440", 1);
    setenv("VOCEL_AUDIO_OUT", "null", 1);
    setenv("VOCEL_AUDIO_CLOCK", "1", 1);
  }

  static void SetSetting(const WCHAR* name, const WCHAR* text) {
    RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.Open(nullptr, TRUE));
    ASSERT_TRUE(key.SetString(name, text));
    key.Flush();
  }
  static void SetSetting(const WCHAR* name, DWORD value) {
    RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.Open(nullptr, TRUE));
    ASSERT_TRUE(key.SetDword(name, value));
    key.Flush();
  }
  static DWORD ReadSetting(const WCHAR* name) {
    RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
    DWORD value = 0xDEADBEEF;
    if (key.Open(nullptr, FALSE))
      key.QueryDword(name, &value);
    return value;
  }

  // A start whose box waits for its user: RecDir is empty, so the recording
  // the program prepares has no folder.
  static std::unique_ptr<StagedProgram> StartWithItsBoxWaiting() {
    SetSetting(u"RecDir", u"");
    unsetenv("VOCEL_MESSAGEBOX");
    auto program = std::make_unique<StagedProgram>(u"");
    setenv("VOCEL_MESSAGEBOX", "default", 1);
    return program;
  }
  static bool WaitForTheStartUpBox(const StagedProgram& program) {
    return program.Started() && WaitUntil([] { return FindWindowW(u"Dialog", kErrorCaption) != nullptr; });
  }

  // A later start hands its command line to the running program and ends.
  static void HandOver(const std::u16string& commandLine) {
    StagedProgram later(commandLine);
    ASSERT_TRUE(later.Started());
    EXPECT_EQ(later.ExitCode(), 0u) << "handed over";
  }
};

TEST_F(CommandLineProgram, RecordsIntoTheNamedFileReplacingAnOldOneAndSavesTheSettingsAtExit) {
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\memo.wav"), "old"));
  {
    RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.Open(nullptr, TRUE));
    key.DeleteValue(u"GotoLast");
    key.SetDword(u"FirstTime", 1);
    key.Flush();
  }
  StagedProgram program(u"-rec -f \"\\My Documents\\memo.wav\" -o -b -m 2");
  ASSERT_TRUE(program.Started());
  HWND window = program.WaitForWindow();
  ASSERT_NE(window, nullptr);
  const long ms = WaitForFinishedWav("\\My Documents\\memo.wav");
  EXPECT_GE(ms, 1500) << "stopped by -m 2";
  EXPECT_LT(ms, 4000);
  EXPECT_FALSE(IsWindowVisible(window)) << "-b keeps it in the background";

  // A forwarded text far beyond a command line's length is dropped whole.
  std::u16string flood;
  while (flood.size() < 32768)
    flood += u"-rec -m 99999 -f \\flood.wav ";
  COPYDATASTRUCT data = {0, static_cast<DWORD>(flood.size() * sizeof(WCHAR)), flood.data()};
  SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  EXPECT_TRUE(program.Running());

  HandOver(u"-exit");
  EXPECT_EQ(program.ExitCode(), 0u);
  EXPECT_EQ(ReadSetting(u"FirstTime"), 0u) << "the settings were written at exit";
  EXPECT_EQ(ReadSetting(u"GotoLast"), 1u);
  EXPECT_EQ(FilesUnder("\\Rec"), std::vector<std::string>{}) << "nothing recorded but the named file";
}

TEST_F(CommandLineProgram, NamesRecordingsByThePatternInDateFoldersAndKeepsNamesUnique) {
  ASSERT_TRUE(testing_support::StopDeviceClockAt(testing_support::MakeTime(2026, 3, 4, 10, 20)));
  SetSetting(u"FileName", u"memo %h%m");
  SetSetting(u"DateDir", 1);
  ASSERT_TRUE(CreateDirectoryW(u"\\Rec\\Other Folder", nullptr));
  StagedProgram program(u"-rec -m 1 -b");
  ASSERT_TRUE(program.Started());
  EXPECT_GE(WaitForFinishedWav("\\Rec\\2026-03-04\\memo 1020.wav"), 500);
  HandOver(u"-rec -m 1 -b");
  EXPECT_GE(WaitForFinishedWav("\\Rec\\2026-03-04\\memo 1020001.wav"), 500) << "the name was taken";
  HandOver(u"-rec -d \"\\Rec\\Other Folder\" -m 1 -b");
  EXPECT_GE(WaitForFinishedWav("\\Rec\\Other Folder\\memo 1020.wav"), 500) << "-d: no date folder";
  HandOver(u"-exit");
  EXPECT_EQ(program.ExitCode(), 0u);
  EXPECT_EQ(FilesUnder("\\Rec"), (std::vector<std::string>{"2026-03-04/memo 1020.wav", "2026-03-04/memo 1020001.wav",
                                                         "Other Folder/memo 1020.wav"}));
}

// -m counts the audio captured, whatever pace the input keeps: an input
// twenty times faster than real time still gives exactly two seconds. A
// minute of it is captured in three seconds, and the recording is finished
// (and visible) then, not a minute later.
TEST_F(CommandLineProgram, LimitCountsTheAudioCaptured) {
  setenv("VOCEL_AUDIO_CLOCK", "20", 1);
  StagedProgram program(u"-rec -f \"\\Rec\\fast.wav\" -b -m 2");
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(WaitForFinishedWav("\\Rec\\fast.wav"), 2000);
  HandOver(u"-rec -f \"\\Rec\\minute.wav\" -b -m 60");
  EXPECT_EQ(WaitForFinishedWav("\\Rec\\minute.wav"), 60000);
  HandOver(u"-exit");
  EXPECT_EQ(program.ExitCode(), 0u);
}

// A box of the start waits for its user (RecDir is empty: the recording the
// program prepares has no folder). A later start hands its command line
// over meanwhile and ends at once; the program carries it out once the box
// is answered.
TEST_F(CommandLineProgram, LaterStartHandsOverWhileAStartUpBoxWaits) {
  const std::unique_ptr<StagedProgram> started = StartWithItsBoxWaiting();
  StagedProgram& program = *started;
  ASSERT_TRUE(WaitForTheStartUpBox(program));
  HandOver(u"-rec -f \"\\Rec\\later.wav\" -b -m 1");
  const std::string host = HostPath("\\Rec\\later.wav");
  Sleep(300);
  EXPECT_FALSE(fs::exists(host)) << "nothing is carried out while the box waits";
  ASSERT_EQ(testing_support::RunDeviceTool({"key", "action"}).exitCode, 0);
  EXPECT_GE(WaitForFinishedWav("\\Rec\\later.wav"), 500);
  HandOver(u"-exit");
  EXPECT_EQ(program.ExitCode(), 0u);
}

// A call that ends before its recording has opened: held behind the start's
// box, the prepare and the stop run back to back, so the stop lets the
// recorder go while its worker still reports the opening to the window.
// The program goes on (a later -exit ends it) and leaves no file.
TEST_F(CommandLineProgram, AStopRightAfterARecordingIsPreparedDoesNotHang) {
  const std::unique_ptr<StagedProgram> started = StartWithItsBoxWaiting();
  StagedProgram& program = *started;
  ASSERT_TRUE(WaitForTheStartUpBox(program));
  for (int round = 0; round < 3; ++round) {
    HandOver(u"-rec -f \"\\Rec\\quick.wav\" -b");
    HandOver(u"-stop -b");
  }
  ASSERT_EQ(testing_support::RunDeviceTool({"key", "action"}).exitCode, 0);
  HandOver(u"-exit");
  EXPECT_EQ(program.ExitCode(), 0u) << "the program still answers";
  if (program.Running())
    kill(static_cast<pid_t>(program.ProcessId()), SIGKILL);
  EXPECT_EQ(FilesUnder("\\Rec"), std::vector<std::string>{});
}

// A later start reads only the AppID before it looks for the running
// program: one stored under another name is still found and handed the
// command line; a value that is not text falls back to the default class.
TEST_F(CommandLineProgram, LaterStartFindsTheProgramByItsStoredAppId) {
  struct Case {
    const char* what;
    bool text;
    const WCHAR* windowClass;
  };
  const Case cases[] = {
      {"another AppID", true, u"OtherVocelClass"},
      {"an AppID that is no text", false, kStagedAppId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.text) {
      SetSetting(u"AppID", c.windowClass);
    } else {
      SetSetting(u"AppID", DWORD{7});
    }
    StagedProgram program(u"");
    ASSERT_TRUE(program.Started());
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindWindowW(c.windowClass, nullptr)) != nullptr; }));
    HandOver(u"-exit");
    EXPECT_EQ(program.ExitCode(), 0u) << "the later start reached it";
    if (program.Running())
      PostMessageW(window, WM_CLOSE, 0, 0);
  }
}

// With voice activation in a room that goes quiet, the recording keeps only
// the sound, yet still ends once the limit's span of input is captured.
TEST_F(CommandLineProgram, LimitEndsARecordingWhoseSilenceIsDropped) {
  const std::string input = testing_support::DeviceRoot() + "/tone.wav";
  ASSERT_TRUE(WriteToneWav(input, 1000));
  setenv("VOCEL_AUDIO_IN", ("wav:" + input).c_str(), 1);
  setenv("VOCEL_AUDIO_CLOCK", "20", 1);
  SetSetting(u"VASOn", 1);
  StagedProgram program(u"-rec -f \"\\Rec\\quiet.wav\" -b -m 3");
  ASSERT_TRUE(program.Started());
  EXPECT_NEAR(WaitForFinishedWav("\\Rec\\quiet.wav"), 1000, 100) << "the tone alone";
  HandOver(u"-exit");
  EXPECT_EQ(program.ExitCode(), 0u);
}

// The input never moves: the recording is stopped before any audio.
TEST_F(CommandLineProgram, StoppedBeforeAnyAudioLeavesNoFile) {
  setenv("VOCEL_AUDIO_CLOCK", "manual", 1);
  StagedProgram program(u"-rec -f \"\\Rec\\never.wav\" -b");
  ASSERT_TRUE(program.Started());
  ASSERT_NE(program.WaitForWindow(), nullptr);
  const std::string host = HostPath("\\Rec\\never.wav");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(host); })) << "the recorder made the file";
  HandOver(u"-stop -b");
  HandOver(u"-exit");
  EXPECT_EQ(program.ExitCode(), 0u);
  EXPECT_EQ(FilesUnder("\\Rec"), std::vector<std::string>{});
}

// As the call service drives it: prepared with the caller's name, started
// and stopped by later starts, the window left in the background.
TEST_F(CommandLineProgram, CallSequenceRecordsOneCallNamedAfterTheCaller) {
  SetSetting(u"PhoneFileName", u"%F-%I-%L");
  SetSetting(u"PhoneBackground", 1);
  StagedProgram program(u"-callprepare \"Anne;;Smith\"");
  ASSERT_TRUE(program.Started());
  HWND window = program.WaitForWindow();
  ASSERT_NE(window, nullptr);
  HandOver(u"-callstart");
  const std::string host = HostPath("\\Rec\\Calls\\Anne--Smith.wav");
  ASSERT_TRUE(WaitUntil([&] {
    std::error_code error;
    return fs::file_size(host, error) >= kWavHeaderBytes + 22050 && !error;  // half a second
  }));
  HandOver(u"-callstop");
  EXPECT_GE(WaitForFinishedWav("\\Rec\\Calls\\Anne--Smith.wav"), 500);
  EXPECT_FALSE(IsWindowVisible(window)) << "PhoneBackground";
  HandOver(u"-exit");
  EXPECT_EQ(program.ExitCode(), 0u);
  EXPECT_EQ(FilesUnder("\\Rec"), std::vector<std::string>{"Calls/Anne--Smith.wav"});
}

// The whole chain of a call: the device boots, the start-up shortcut's
// starter activates the call service, and a call from the network makes the
// service start the program, which records the call named after the caller.
TEST_F(CommandLineProgram, ACallOnTheBootedDeviceIsRecordedNamedAfterTheCaller) {
  SetSetting(u"PhoneFileName", u"%F-%I-%L");
  SetSetting(u"PhoneBackground", 1);
  ServiceInstaller().RegisterService();
  char shortcut[MAX_PATH * 2];
  int length = 0;
  ASSERT_TRUE(FormatStarterShortcut(u"\\Program Files\\Vocel\\Vocel.exe", shortcut, sizeof shortcut, &length));
  CreateDirectoryW(u"\\Windows\\StartUp", nullptr);
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\Windows\\StartUp\\Callwardkick.lnk"),
                                             std::string(shortcut, length)));
  ASSERT_EQ(testing_support::RunDeviceTool({"contact", "add", "Anne;;Smith", "+49 30 1234"}).exitCode, 0);
  ASSERT_EQ(testing_support::RunDeviceTool({"boot"}).exitCode, 0);

  ASSERT_EQ(testing_support::RunDeviceTool({"call", "in", "0049 30 1234"}).exitCode, 0);
  ASSERT_EQ(testing_support::RunDeviceTool({"call", "answer"}).exitCode, 0);
  const std::string host = HostPath("\\Rec\\Calls\\Anne--Smith.wav");
  ASSERT_TRUE(WaitUntil([&] {
    std::error_code error;
    return fs::file_size(host, error) >= kWavHeaderBytes + 22050 && !error;  // half a second
  }));
  ASSERT_EQ(testing_support::RunDeviceTool({"call", "hangup"}).exitCode, 0);
  EXPECT_GE(WaitForFinishedWav("\\Rec\\Calls\\Anne--Smith.wav"), 500);
  HandOver(u"-exit");
  EXPECT_TRUE(WaitUntil([] { return FindWindowW(kStagedAppId, nullptr) == nullptr; })) << "the program ended";
  EXPECT_EQ(FilesUnder("\\Rec"), std::vector<std::string>{"Calls/Anne--Smith.wav"});
}

// Seconds of 8 kHz 16-bit mono tone as a WAV file's bytes.
std::string ToneWav(DWORD seconds) {
  constexpr DWORD kRate = 8000;
  const DWORD dataBytes = kRate * 2 * seconds;
  std::string bytes("RIFF----WAVEfmt ", 16);
  auto put = [&bytes](DWORD value, int size) {
    for (int i = 0; i < size; ++i)
      bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bytes.replace(4, 4, std::string(4, '\0'));
  put(16, 4);
  put(1, 2);              // PCM
  put(1, 2);              // mono
  put(kRate, 4);
  put(kRate * 2, 4);      // bytes per second
  put(2, 2);              // block align
  put(16, 2);
  bytes += "data";
  put(dataBytes, 4);
  for (DWORD i = 0; i < dataBytes / 2; ++i)
    put(static_cast<DWORD>(static_cast<WORD>((i / 8) % 2 ? 8000 : -8000)), 2);
  const DWORD riffBytes = static_cast<DWORD>(bytes.size() - 8);
  for (int i = 0; i < 4; ++i)
    bytes[4 + i] = static_cast<char>((riffBytes >> (8 * i)) & 0xFF);
  return bytes;
}

// Started with the path of a file, the program plays it; -play -f plays
// another, named in quotes.
TEST_F(CommandLineProgram, PlaysAFileNamedAloneOrByPlay) {
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\tone one.wav"), ToneWav(1)));
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\tone two.wav"), ToneWav(3)));
  const std::string output = HostPath("\\My Documents\\played.out");
  setenv("VOCEL_AUDIO_OUT", ("wav:" + output).c_str(), 1);
  // What the output device got, in ms; it keeps its header current.
  auto playedMs = [&output] {
    const std::string bytes = testing_support::ReadHostFile(output);
    DWORD dataBytes = 0;
    if (bytes.size() >= kWavHeaderBytes)
      std::memcpy(&dataBytes, bytes.data() + 40, 4);
    return dataBytes / 16;
  };
  StagedProgram program(u"\\My Documents\\tone one.wav");
  ASSERT_TRUE(program.Started());
  EXPECT_TRUE(WaitUntil([&] { return playedMs() >= 500; })) << "the file alone plays";
  HandOver(u"-stop");
  HandOver(u"-play -f \"\\My Documents\\tone two.wav\" -b");
  EXPECT_TRUE(WaitUntil([&] { return playedMs() >= 1500; })) << "-play -f plays the longer file";
  HandOver(u"-exit");
  EXPECT_EQ(program.ExitCode(), 0u);
}

// The schedule beside the program holds a two-second recording that ends
// the program; the notification service starts the program at its time.
TEST_F(CommandLineProgram, ScheduledRecordEventRunsAndEndsTheProgram) {
  ASSERT_TRUE(testing_support::StopDeviceClockAt(testing_support::MakeTime(2026, 3, 4, 21, 59, 30)));
  ScheduleEventList list;
  ASSERT_TRUE(list.AddType(GetRecordEventActionType()));
  RecordEventAction action;
  action.SetAfterRecording(AfterRecording::ExitProgram);
  BYTE params[kRecordEventParamsSize];
  DWORD size = sizeof params;
  ASSERT_TRUE(action.GetParams(params, &size));
  ScheduleEvent event;
  event.SetName(u"Night News");
  event.enabled = 1;
  event.start = testing_support::MakeTime(2026, 3, 4, 22, 0);
  event.lengthSeconds = 2;
  event.actionTypeId = kRecordEventTypeId;
  ASSERT_TRUE(event.SetParams(params, sizeof params));
  ASSERT_TRUE(list.Add(&event, TRUE));
  ScheduleFile file(&list);
  ASSERT_TRUE(file.Write(u"\\Program Files\\Vocel\\Vocel.sch"));
  ASSERT_TRUE(ScheduleNotifier::Arm(list, testing_support::kStagedProgram));

  ASSERT_TRUE(device::SetDeviceLocalTime(testing_support::TicksOf(testing_support::MakeTime(2026, 3, 4, 22, 0, 1))));
  ASSERT_TRUE(WaitUntil([] { return FindWindowW(kStagedAppId, nullptr) != nullptr; })) << "started for the event";
  EXPECT_GE(WaitForFinishedWav("\\Rec\\Recording.wav"), 1500);
  EXPECT_TRUE(WaitUntil([] { return FindWindowW(kStagedAppId, nullptr) == nullptr; })) << "ended after recording";
  DWORD handles = 1;
  CeGetUserNotificationHandles(nullptr, 0, &handles);
  EXPECT_EQ(handles, 0u) << "the one-shot event's notification fired";
}

}  // namespace
