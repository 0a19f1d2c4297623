// The staged program's main window from outside, as a person drives it with
// the device tool: its picture per screen size, and a recording made with
// the stylus.
#include "app/program/StagedProgram.h"
#include "foundation/HwKeyManagerBase.h"
#include "foundation/RegKey.h"
#include "support/ChildProgram.h"
#include "support/DeviceTool.h"
#include "support/OggCheck.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aygshell.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vocel/cards.h>
#include <vocel/device.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testing_support::kStagedAppId;
using testing_support::kStagedAppKey;
using testing_support::kStagedPatienceMs;
using testing_support::RunDeviceTool;
using testing_support::WaitUntil;

// Rows of the title line, left out of the picture: it shows the prepared
// recording's name, which holds the date.
constexpr int kTitleRows = 26;
// Where the recordings go: a folder that exists (the program never makes
// RecDir; without it recordings go to "\My Documents").
const char kRecDir[] = "\\Recordings";

bool WaitForPicture();
bool WaitForFirstRow(bool listed);

class MainWindowProgram : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(testing_support::StageProgramWithWavPreset());
    RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.Open(nullptr, TRUE));
    key.SetDword(u"LiveMonitor", 0);
    std::error_code error;
    ASSERT_TRUE(fs::create_directory(testing_support::HostPath(kRecDir), error)) << error.message();
    key.SetString(u"RecDir", u"\\Recordings");
    // The file list shows the recordings' folder (WAV files with the WAV
    // plug-in's icon), so that screenshots saved elsewhere stay out.
    key.SetString(u"Last", u"\\Recordings");
    key.Flush();
    setenv("VOCEL_AUDIO_IN", "sine:440", 1);
    setenv("VOCEL_AUDIO_OUT", "null", 1);
  }

  void TearDown() override {
    if (!m_program)
      return;
    if (HWND window = FindWindowW(kStagedAppId, nullptr))
      PostMessageW(window, WM_CLOSE, 0, 0);
    WaitForExit();
  }

  void Start(const char* screen) {
    const std::string program = testing_support::HostPath("\\Program Files\\Vocel\\Vocel.exe");
    m_program = std::make_unique<testing_support::ChildProgram>(program, std::vector<std::string>{},
                                                                testing_support::DeviceRoot(), screen);
  }

  // Start, with what the program writes to its error output (its message
  // boxes among it) going to the host file log.
  void StartWithLog(const char* screen, const std::string& log) {
    const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int saved = dup(STDERR_FILENO);
    ASSERT_GE(file, 0);
    ASSERT_GE(saved, 0);
    dup2(file, STDERR_FILENO);
    Start(screen);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
  }

  // The main window once it is shown.
  HWND WaitForWindow() {
    HWND window = nullptr;
    WaitUntil([&] { return (window = FindWindowW(kStagedAppId, nullptr)) != nullptr; });
    return window;
  }

  // Starts the program on the 240x320 screen with a listed recording and
  // holds the first row: its item menu opens.
  void HoldFirstRow() {
    Start("240x320");
    ASSERT_NE(WaitForWindow(), nullptr);
    ASSERT_TRUE(WaitForPicture());
    ASSERT_TRUE(WaitForFirstRow(true));
    ASSERT_EQ(RunDeviceTool({"hold", "60", "187", "700"}).exitCode, 0);
  }

  // Holds the first row, chooses Rename in its menu and types name.
  void RenameFirstRow(const char* name) {
    ASSERT_NO_FATAL_FAILURE(HoldFirstRow());
    ASSERT_EQ(RunDeviceTool({"tap", "100", "248"}).exitCode, 0);  // Rename
    ASSERT_EQ(RunDeviceTool({"text", name}).exitCode, 0);
    ASSERT_EQ(RunDeviceTool({"key", "action"}).exitCode, 0);
  }

  // Browse Folder on a skin with a files frame: the files popup once it
  // shows, or null.
  HWND OpenFilesPopup(HWND main) {
    PostMessageW(main, WM_COMMAND, 13014, 0);  // Browse Folder
    HWND popup = nullptr;
    WaitUntil([&] { return (popup = FindWindowW(nullptr, u"Files")) != nullptr; });
    return popup;
  }

  // Close ends the popup.
  void CloseFilesPopup(HWND popup) {
    PostMessageW(popup, WM_COMMAND, 702, 0);  // Close
    WaitUntil([&] { return !IsWindow(popup); });
  }

  bool WaitForExit() {
    const DWORD deadline = GetTickCount() + kStagedPatienceMs;
    while (static_cast<LONG>(deadline - GetTickCount()) > 0) {
      int status = 0;
      if (waitpid(m_program->Process(), &status, WNOHANG) == m_program->Process())
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      Sleep(10);
    }
    return false;
  }

  void HoldListedRecording();
  void TapSendToOfARecording();

  std::unique_ptr<testing_support::ChildProgram> m_program;
};

// Calls visit(dc, width, height) on a fresh screenshot; false when none was
// taken or the screen is not painted yet.
template <typename Visit>
bool VisitScreenshot(const char* name, Visit visit) {
  const std::string device = std::string("\\My Documents\\") + name;
  if (RunDeviceTool({"screenshot", testing_support::HostPath(device)}).exitCode != 0)
    return false;
  const std::u16string path(device.begin(), device.end());
  HBITMAP picture = testing_support::ShowsAPicture(path.c_str()) ? SHLoadImageFile(path.c_str()) : nullptr;
  if (!picture)
    return false;  // none, or a screen not painted yet
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, picture);
  BITMAP info = {};
  GetObjectW(picture, sizeof info, &info);
  visit(dc, static_cast<int>(info.bmWidth), static_cast<int>(info.bmHeight));
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(picture);
  return true;
}

// FNV-1a of the pixels of a fresh screenshot in the region from (left,
// top) to (right, bottom), both exclusive, -1 for the picture's edge; 0
// when none was taken or the screen is not painted yet.
uint64_t RegionHash(const char* name, int left, int top, int right, int bottom) {
  uint64_t hash = 1469598103934665603ull;
  const bool taken = VisitScreenshot(name, [&](HDC dc, int width, int height) {
    for (int y = top; y < (bottom < 0 ? height : bottom); ++y) {
      for (int x = left; x < (right < 0 ? width : right); ++x) {
        const COLORREF pixel = GetPixel(dc, x, y);
        for (int shift = 0; shift < 24; shift += 8)
          hash = (hash ^ ((pixel >> shift) & 0xFF)) * 1099511628211ull;
      }
    }
  });
  return taken ? hash : 0;
}

// The pixels of about colour (the screen keeps fewer bits of each part) in
// a fresh screenshot from row top to row bottom (exclusive).
int CountPixels(const char* name, COLORREF colour, int top, int bottom) {
  auto near = [colour](COLORREF pixel) {
    for (int shift = 0; shift < 24; shift += 8) {
      if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) > 8)
        return false;
    }
    return true;
  };
  int count = 0;
  VisitScreenshot(name, [&](HDC dc, int width, int) {
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < width; ++x)
        count += near(GetPixel(dc, x, y));
    }
  });
  return count;
}

// The screenshot's pixels below the title line.
uint64_t ScreenHash(const char* name) {
  return RegionHash(name, 0, kTitleRows, -1, -1);
}

// The window once it is shown and painted: two screenshots in a row agree.
bool WaitForPicture() {
  const DWORD deadline = GetTickCount() + kStagedPatienceMs;
  uint64_t last = 0;
  while (static_cast<LONG>(deadline - GetTickCount()) > 0) {
    const uint64_t hash = ScreenHash("wait.png");
    if (hash != 0 && hash == last)
      return true;
    last = hash;
    Sleep(100);
  }
  return false;
}

struct ScreenCase {
  const char* screen;
  uint64_t hash;
};

void PrintTo(const ScreenCase& row, std::ostream* out) { *out << row.screen; }

class MainWindowPicture : public MainWindowProgram, public testing::WithParamInterface<ScreenCase> {};

TEST_P(MainWindowPicture, ShowsTheDefaultSkinOfTheScreen) {
  // A folder with the folder's icon and one recording with the icon its
  // decoder's registration names, all above the soft keys.
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Recordings\\Interview.wav"), "RIFF"));
  std::error_code error;
  ASSERT_TRUE(fs::create_directory(testing_support::HostPath("\\Recordings\\Older"), error)) << error.message();
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  key.SetDword(u"ShowFolders", 1);
  key.Flush();
  Start(GetParam().screen);
  ASSERT_NE(WaitForWindow(), nullptr);
  // The window paints after it exists: look again until the picture is the
  // expected one or time is up.
  const DWORD deadline = GetTickCount() + kStagedPatienceMs;
  uint64_t hash = ScreenHash("main.png");
  while (hash != GetParam().hash && static_cast<LONG>(deadline - GetTickCount()) > 0) {
    Sleep(50);
    hash = ScreenHash("main.png");
  }
  EXPECT_EQ(hash, GetParam().hash) << GetParam().screen << ": 0x" << std::hex << hash
                                   << "ull (picture: " << testing_support::HostPath("\\My Documents\\main.png")
                                   << ")";
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainWindowPicture,
                         testing::Values(ScreenCase{"240x320", 0x73940527e80732f8ull},
                                         ScreenCase{"480x640", 0x5801c190cc854d37ull}));

// The size of the largest recording in RecDir.
uintmax_t LargestRecording() {
  uintmax_t largest = 0;
  std::error_code error;
  const fs::path folder = testing_support::HostPath(kRecDir);
  if (!fs::exists(folder, error))
    return 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    if (entry.is_regular_file(error) && entry.path().extension() == ".wav")
      largest = std::max<uintmax_t>(largest, entry.file_size(error));
  }
  return largest;
}

TEST_F(MainWindowProgram, RecTappedThenStopTappedLeavesARecording) {
  Start("240x320");
  ASSERT_NE(WaitForWindow(), nullptr);
  ASSERT_TRUE(WaitForPicture());
  ASSERT_EQ(RunDeviceTool({"tap", "73", "112"}).exitCode, 0);  // Rec
  // Two seconds of audio at the lowest rate (8 kHz, 16 bits) or more.
  WaitUntil([] { return LargestRecording() >= 44 + 32000; });
  ASSERT_EQ(RunDeviceTool({"tap", "167", "112"}).exitCode, 0);  // Stop
  if (HWND window = FindWindowW(kStagedAppId, nullptr))
    PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitForExit());
  m_program.reset();
  EXPECT_GE(LargestRecording(), 44u + 32000u);
}

// Keys assigned as the buttons dialog stores them: the fifteen application
// buttons in order, then other keys; and not a first start, which would put
// the default assignments back.
void AssignKeys(const std::vector<HwKeyRecord>& assigned) {
  std::vector<HwKeyRecord> table;
  for (UINT i = 0; i < kAppButtonCount; ++i)
    table.push_back({kFirstAppButton + i, 0});
  for (const HwKeyRecord& record : assigned) {
    if (record.vk >= kFirstAppButton && record.vk < kFirstAppButton + kAppButtonCount)
      table[record.vk - kFirstAppButton].command = record.command;
    else
      table.push_back(record);
  }
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  const DWORD size = static_cast<DWORD>(table.size() * sizeof(HwKeyRecord));
  ASSERT_TRUE(key.SetBinary(u"HwKeys", table.data(), &size));
  ASSERT_TRUE(key.SetDword(u"FirstTime", 0));
  key.Flush();
}

// The largest recording once its header counts all of its bytes: the
// recording was closed.
bool WaitForClosedRecording() {
  const DWORD deadline = GetTickCount() + kStagedPatienceMs;
  while (static_cast<LONG>(deadline - GetTickCount()) > 0) {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(testing_support::HostPath(kRecDir), error)) {
      if (entry.path().extension() != ".wav" || entry.file_size(error) < 44 + 32000)
        continue;
      const std::string bytes = testing_support::ReadHostFile(entry.path().string());
      uint32_t riffSize = 0;
      if (bytes.size() >= 8)
        std::memcpy(&riffSize, bytes.data() + 4, sizeof riffSize);
      if (riffSize == bytes.size() - 8)
        return true;
    }
    Sleep(20);
  }
  return false;
}

// Application buttons assigned to program commands act while the program
// runs: the transport keys through their press and release, any other
// command as the WM_COMMAND the buttons manager posts.
TEST_F(MainWindowProgram, AssignedButtonsRecordStopAndExit) {
  AssignKeys({{0xC1, 1205}, {0xC2, 1207}, {0xC3, 13027}});  // Record, Stop, Exit
  Start("240x320");
  ASSERT_NE(WaitForWindow(), nullptr);
  ASSERT_TRUE(WaitForPicture());
  const testing_support::ToolRun record = RunDeviceTool({"button", "1"});
  ASSERT_EQ(record.exitCode, 0);
  EXPECT_EQ(record.output.rfind("process ", 0), 0u) << "the program holds the button: " << record.output;
  WaitUntil([] { return LargestRecording() >= 44 + 32000; });
  ASSERT_GE(LargestRecording(), 44u + 32000u) << "Record started a recording";
  ASSERT_EQ(RunDeviceTool({"button", "2"}).exitCode, 0);
  EXPECT_TRUE(WaitForClosedRecording()) << "Stop closed it";
  ASSERT_EQ(RunDeviceTool({"button", "3"}).exitCode, 0);
  EXPECT_TRUE(WaitForExit()) << "Exit ended the program";
  m_program.reset();
}

// The buttons belong to the program only while its window is active: the
// shell has them back meanwhile. (Activation is told the window as the
// device would tell it when another program comes to the front.)
TEST_F(MainWindowProgram, ButtonsAreHeldOnlyWhileTheWindowIsActive) {
  AssignKeys({{0xC1, 1205}});
  Start("240x320");
  HWND program = WaitForWindow();
  ASSERT_NE(program, nullptr);
  ASSERT_TRUE(WaitForPicture());
  EXPECT_EQ(RunDeviceTool({"button", "1"}).output.rfind("process ", 0), 0u) << "held from the start";
  SendMessageW(program, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_NE(RunDeviceTool({"button", "1"}).exitCode, 0) << "nobody holds the button, nothing is mapped to it";
  SendMessageW(program, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(RunDeviceTool({"button", "1"}).output.rfind("process ", 0), 0u) << "held again";
}

// A copy of the default skin with Rec and Stop in each other's place, as the
// skin chosen for 240x320 screens; false when it cannot be made.
bool ChooseSwappedSkin() {
  const fs::path skins = testing_support::HostPath("\\Program Files\\Vocel\\Skins");
  std::error_code error;
  fs::copy(skins / "default", skins / "swapped", fs::copy_options::recursive, error);
  std::string text = testing_support::ReadHostFile((skins / "swapped" / "default.ts").string());
  const std::string rec = "[51,94,44,36] name=\"Rec\"";
  const std::string stop = "[145,94,44,36] name=\"Stop\"";
  const size_t recAt = text.find(rec);
  const size_t stopAt = text.find(stop);
  if (error || recAt == std::string::npos || stopAt == std::string::npos)
    return false;
  text.replace(stopAt, stop.size(), "[51,94,44,36] name=\"Stop\"");
  text.replace(recAt, rec.size(), "[145,94,44,36] name=\"Rec\"");
  if (!testing_support::WriteHostFile((skins / "swapped" / "default.ts").string(), text))
    return false;
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  return key.Open(nullptr, TRUE) &&
         key.SetString(u"W240H320", u"\\Program Files\\Vocel\\Skins\\swapped\\default.ts") && key.Flush();
}

// When the screen turns the skin for the screen is built again; its
// elements take over, bound as the old ones were. A skin that cannot be
// built leaves the old one in place.
TEST_F(MainWindowProgram, TurnedScreenTakesTheSkinChosenForIt) {
  Start("240x320");
  HWND program = WaitForWindow();
  ASSERT_NE(program, nullptr);
  ASSERT_TRUE(WaitForPicture());
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  ASSERT_TRUE(key.SetString(u"W240H320", u"\\Program Files\\Vocel\\Skins\\missing.ts"));
  key.Flush();
  SendMessageW(program, WM_SETTINGCHANGE, 0x3002, 0);
  ASSERT_TRUE(ChooseSwappedSkin());
  SendMessageW(program, WM_SETTINGCHANGE, 0x3002, 0);
  ASSERT_TRUE(WaitForPicture());
  ASSERT_EQ(RunDeviceTool({"tap", "167", "112"}).exitCode, 0);  // Rec, where Stop was
  WaitUntil([] { return LargestRecording() >= 44 + 32000; });
  ASSERT_GE(LargestRecording(), 44u + 32000u) << "Rec started a recording";
  ASSERT_EQ(RunDeviceTool({"tap", "73", "112"}).exitCode, 0);  // Stop, where Rec was
  EXPECT_TRUE(WaitForClosedRecording()) << "Stop closed it";
}

// The main menu's dialogs open over the running program and end with
// their soft keys; the program then still closes cleanly.
TEST_F(MainWindowProgram, MenuDialogsOpenAndClose) {
  Start("240x320");
  HWND main = WaitForWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(WaitForPicture());
  struct Opened {
    UINT command;
    const char16_t* title;
    UINT end;
  };
  for (const Opened& opened : {Opened{13023, u"About", 702u}, Opened{13025, u"Equalizer", 2u},
                               Opened{13017, u"Bookmarks", 2u}, Opened{13189, u"Scheduler", 2u},
                               Opened{13020, u"Bookmarks", 702u}, Opened{13021, u"Associations", 702u},
                               Opened{13024, u"Filters", 702u}}) {
    PostMessageW(main, WM_COMMAND, opened.command, 0);
    HWND dialog = nullptr;
    WaitUntil([&] { return (dialog = FindWindowW(nullptr, opened.title)) != nullptr; });
    ASSERT_NE(dialog, nullptr) << "no dialog for command " << opened.command;
    PostMessageW(dialog, WM_COMMAND, opened.end, 0);
    WaitUntil([&] { return !IsWindow(dialog); });
    EXPECT_FALSE(IsWindow(dialog)) << "command " << opened.command;
  }
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitForExit());
  m_program.reset();
}

// Dark pixels of the file list's first row (its name), in a fresh screenshot:
// a row is listed there when they are many.
int FirstRowInk() {
  const std::string device = "\\My Documents\\row.png";
  if (RunDeviceTool({"screenshot", testing_support::HostPath(device)}).exitCode != 0)
    return -1;
  const std::u16string path(device.begin(), device.end());
  HBITMAP picture = SHLoadImageFile(path.c_str());
  if (!picture)
    return -1;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, picture);
  int ink = 0;
  for (int y = 180; y < 196; ++y) {
    for (int x = 24; x < 200; ++x) {
      const COLORREF pixel = GetPixel(dc, x, y);
      if (GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) < 3 * 96)
        ++ink;
    }
  }
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(picture);
  return ink;
}

bool WaitForFirstRow(bool listed) {
  return WaitUntil([&] { return (FirstRowInk() > 40) == listed; });
}

int RecordingsInFolder() {
  int count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(testing_support::HostPath(kRecDir), error))
    count += entry.path().extension() == ".wav" && entry.file_size(error) > 0 ? 1 : 0;
  return count;
}

// A recording made with the stylus shows up in the file list; tapped and
// deleted through the Action menu's Files submenu, it is gone from the list
// and from its folder. It was open in the player: once it is closed, Rec
// records anew.
TEST_F(MainWindowProgram, RecordingAppearsInTheListAndIsDeletedFromIt) {
  Start("240x320");
  ASSERT_NE(WaitForWindow(), nullptr);
  ASSERT_TRUE(WaitForPicture());
  ASSERT_TRUE(WaitForFirstRow(false)) << "the list starts empty";
  ASSERT_EQ(RunDeviceTool({"tap", "73", "112"}).exitCode, 0);  // Rec
  WaitUntil([] { return LargestRecording() >= 44 + 32000; });
  ASSERT_EQ(RunDeviceTool({"tap", "167", "112"}).exitCode, 0);  // Stop
  ASSERT_TRUE(WaitForClosedRecording());
  ASSERT_TRUE(WaitForFirstRow(true)) << "the recording is listed";
  ASSERT_EQ(RecordingsInFolder(), 1);
  ASSERT_EQ(RunDeviceTool({"tap", "60", "187"}).exitCode, 0);  // its row
  ASSERT_EQ(RunDeviceTool({"key", "soft2"}).exitCode, 0);      // Action
  for (const char* key : {"down", "down", "down", "right"})    // Files
    ASSERT_EQ(RunDeviceTool({"key", key}).exitCode, 0);
  // The question is asked; the tests' switch (VOCEL_MESSAGEBOX=default, which
  // the program inherits) answers it with its default button, Yes.
  ASSERT_EQ(RunDeviceTool({"tap", "60", "243"}).exitCode, 0);  // Delete
  EXPECT_TRUE(WaitForFirstRow(false)) << "the row is gone";
  ASSERT_TRUE(WaitUntil([] { return RecordingsInFolder() == 0; })) << "the file is gone";
  ASSERT_EQ(RunDeviceTool({"tap", "73", "112"}).exitCode, 0);  // Rec
  EXPECT_TRUE(WaitUntil([] { return LargestRecording() >= 44 + 32000; })) << "nothing recorded after the delete";
  ASSERT_EQ(RunDeviceTool({"tap", "167", "112"}).exitCode, 0);  // Stop
  EXPECT_TRUE(WaitForClosedRecording());
  EXPECT_TRUE(WaitForFirstRow(true)) << "the new recording is listed";
}

// The recording in RecDir; empty when there is not exactly one.
fs::path TheRecording() {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(testing_support::HostPath(kRecDir), error)) {
    if (entry.path().extension() == ".wav")
      found.push_back(entry.path());
  }
  return found.size() == 1 ? found[0] : fs::path();
}

bool PressKeys(std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (RunDeviceTool({"key", key}).exitCode != 0)
      return false;
  }
  return true;
}

HWND WaitForDialog(const char16_t* title) {
  HWND dialog = nullptr;
  WaitUntil([&] { return (dialog = FindWindowW(nullptr, title)) != nullptr; });
  return dialog;
}

// Taps the list's first row, opens Export from the Action menu's Files
// submenu and, in it, the change-format dialog (Action > Change
// Properties), where it chooses the OGG encoder.
void ExportFirstRowAsOgg(HWND* exportDialog, HWND* formatDialog) {
  ASSERT_EQ(RunDeviceTool({"tap", "60", "187"}).exitCode, 0);
  ASSERT_TRUE(PressKeys({"soft2", "down", "down", "down", "right", "enter"}));
  *exportDialog = WaitForDialog(u"Export");
  ASSERT_NE(*exportDialog, nullptr);
  ASSERT_TRUE(PressKeys({"soft2", "down", "down", "enter"}));
  *formatDialog = WaitForDialog(u"Change format");
  ASSERT_NE(*formatDialog, nullptr);
  // The first encoder (MP3) is chosen; the next is OGG.
  ASSERT_EQ(RunDeviceTool({"tap", "225", "71"}).exitCode, 0);  // the encoders' spinner, forward
}

// A recording tapped in the list and exported through the Files submenu as
// Ogg at 22050 Hz, chosen in the change-format dialog: the target decodes at
// that rate over the recording's length, and the source is untouched.
TEST_F(MainWindowProgram, RecordingIsExportedAsOggAt22050Hz) {
  ASSERT_FALSE(testing_support::InstallOggPlugin().empty());
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  key.SetDword(u"RecID", 4);  // WAV, 44100 Hz, 16 bits, mono: the export resamples
  key.Flush();
  constexpr uintmax_t kBytesPerSecond = 44100 * 2;
  Start("240x320");
  ASSERT_NE(WaitForWindow(), nullptr);
  ASSERT_TRUE(WaitForPicture());
  ASSERT_EQ(RunDeviceTool({"tap", "73", "112"}).exitCode, 0);  // Rec
  ASSERT_TRUE(WaitUntil([] { return LargestRecording() >= 44 + 2 * kBytesPerSecond; })) << "two seconds recorded";
  ASSERT_EQ(RunDeviceTool({"tap", "167", "112"}).exitCode, 0);  // Stop
  ASSERT_TRUE(WaitForClosedRecording());
  ASSERT_TRUE(WaitForFirstRow(true));
  const fs::path source = TheRecording();
  ASSERT_FALSE(source.empty());
  const std::string sourceBytes = testing_support::ReadHostFile(source.string());
  uint32_t byteRate = 0;
  std::memcpy(&byteRate, sourceBytes.data() + 28, sizeof byteRate);
  ASSERT_EQ(byteRate, kBytesPerSecond);

  HWND exportDialog = nullptr;
  HWND formatDialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(ExportFirstRowAsOgg(&exportDialog, &formatDialog));
  // OGG's properties start at 8000 Hz and step on through 11025, 12000 and
  // 16000 to 22050 Hz (mono, 16 bits).
  for (int step = 0; step < 4; ++step)
    ASSERT_EQ(RunDeviceTool({"tap", "225", "183"}).exitCode, 0);  // the properties' spinner, forward
  ASSERT_TRUE(PressKeys({"soft1"}));  // Done
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(formatDialog); }));
  ASSERT_TRUE(PressKeys({"soft1"}));  // Save
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(exportDialog); })) << "the export ended";

  const fs::path target = source.parent_path() / (source.stem().string() + "Exp.ogg");
  std::string log;
  EXPECT_TRUE(testing_support::OggInfoClean(target.string(), &log)) << log;
  const testing_support::Decoded decoded = testing_support::DecodeOgg(target.string());
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_EQ(22050, decoded.rate);
  const double seconds = double(sourceBytes.size() - 44) / kBytesPerSecond;
  EXPECT_NEAR(seconds * 22050, decoded.frames, 22050 / 20);
  EXPECT_NEAR(440.0, decoded.hz, 10.0);
  EXPECT_EQ(sourceBytes, testing_support::ReadHostFile(source.string()));
}

// An export over an existing file on a card too full for the conversion
// (the size estimate fits, the Ogg headers alone do not): the export fails,
// and the file it would have replaced keeps its bytes; no partial file is
// left beside it.
TEST_F(MainWindowProgram, AFailedExportKeepsTheFileItWouldHaveReplaced) {
  // Three minutes of noise, which Ogg at 14 kbit/s nominal encodes at about
  // 19 kbit/s (430 kB).
  constexpr DWORD kSeconds = 180;
  const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
  std::vector<BYTE> noise(16000 * kSeconds);
  uint32_t state = 1;
  for (size_t i = 0; i < noise.size(); i += 2) {
    state = state * 1664525u + 1013904223u;
    const int16_t sample = static_cast<int16_t>((static_cast<int32_t>(state >> 16) - 32768) / 2);
    std::memcpy(&noise[i], &sample, sizeof sample);
  }
  const std::string source = testing_support::WavFile(format, noise);
  const std::string older = "the user's older export";
  // Room for what the check asks (15 kbit/s over 180 s and 32 kB for the
  // headers: 370 kB), not for the conversion, with or without the older
  // export.
  constexpr size_t kFree = 390000;
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Small Card", source.size() + older.size() + kFree, &error)) << error;
  const std::string sourceHost = testing_support::HostPath("\\Small Card\\Rec.wav");
  const std::string targetHost = testing_support::HostPath("\\Small Card\\RecExp.ogg");
  ASSERT_TRUE(testing_support::WriteHostFile(sourceHost, source));
  ASSERT_TRUE(testing_support::WriteHostFile(targetHost, older));
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  key.SetString(u"Last", u"\\Small Card");
  key.Flush();
  Start("240x320");
  ASSERT_NE(WaitForWindow(), nullptr);
  ASSERT_TRUE(WaitForPicture());
  ASSERT_TRUE(WaitForFirstRow(true));

  HWND exportDialog = nullptr;
  HWND formatDialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(ExportFirstRowAsOgg(&exportDialog, &formatDialog));
  ASSERT_TRUE(PressKeys({"soft1"}));  // Done: Ogg at 8000 Hz, as proposed
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(formatDialog); }));
  // Save; the headless screen's message boxes take their default buttons:
  // Yes, replace RecExp.ogg; then OK to the failure.
  ASSERT_TRUE(PressKeys({"soft1"}));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(exportDialog); })) << "the export ended";

  EXPECT_EQ(testing_support::ReadHostFile(targetHost), older);
  EXPECT_EQ(GetFileAttributesW(u"\\Small Card\\RecExp.ogg.part"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(testing_support::ReadHostFile(sourceHost), source);
}

// The program on a 240x320 screen listing "Memo.wav", whose row the stylus
// holds: its item menu opens.
void MainWindowProgram::HoldListedRecording() {
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Recordings\\Memo.wav"), "RIFF"));
  ASSERT_NO_FATAL_FAILURE(HoldFirstRow());
}

// Holding the stylus on a listed recording opens its item menu, whose
// Rename edits the name in place.
TEST_F(MainWindowProgram, HoldingARecordingOpensItsMenuWhoseRenameEditsInPlace) {
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Recordings\\Memo.wav"), "RIFF"));
  ASSERT_NO_FATAL_FAILURE(RenameFirstRow("Talk"));
  EXPECT_TRUE(WaitUntil([] { return fs::exists(testing_support::HostPath("\\Recordings\\Talk.wav")); }));
  EXPECT_FALSE(fs::exists(testing_support::HostPath("\\Recordings\\Memo.wav")));
}

// A new spelling of a recording's own name renames it in place.
TEST_F(MainWindowProgram, CaseOnlyRenameFromTheMenuRenamesTheFileInPlace) {
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Recordings\\talk.wav"), "RIFF talk"));
  ASSERT_NO_FATAL_FAILURE(RenameFirstRow("TALK"));
  const fs::path folder = testing_support::HostPath(kRecDir);
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(folder / "TALK.wav"); }));
  EXPECT_FALSE(fs::exists(folder / "talk.wav"));
  EXPECT_EQ(testing_support::ReadHostFile((folder / "TALK.wav").string()), "RIFF talk");
}

// Another file whose name differs only in case (a hidden one here, so that
// the list shows one row) is replaced only after the replace question; its
// default, No, keeps both.
TEST_F(MainWindowProgram, RenameOntoAnotherFileSpelledInOtherCaseAsksFirst) {
  const fs::path folder = testing_support::HostPath(kRecDir);
  ASSERT_TRUE(testing_support::WriteHostFile((folder / "memo.wav").string(), "RIFF lower"));
  ASSERT_TRUE(testing_support::WriteHostFile((folder / "Memo.wav").string(), "RIFF upper"));
  ASSERT_TRUE(SetFileAttributesW(u"\\Recordings\\Memo.wav", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_NO_FATAL_FAILURE(RenameFirstRow("Memo"));
  // The program has ended the edit once it closes cleanly.
  PostMessageW(FindWindowW(kStagedAppId, nullptr), WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitForExit());
  m_program.reset();
  EXPECT_EQ(testing_support::ReadHostFile((folder / "memo.wav").string()), "RIFF lower");
  EXPECT_EQ(testing_support::ReadHostFile((folder / "Memo.wav").string()), "RIFF upper");
}

// On the large screen the edit takes a whole path's worth of name; one too
// long for its folder is refused with a message, not by snapping back to
// the old name. The box waits for its user, as on the device.
TEST_F(MainWindowProgram, AnInPlaceNameTooLongForItsFolderSaysSo) {
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Recordings\\Memo.wav"), "RIFF"));
  const std::string log = testing_support::DeviceRoot() + "/program.log";
  ASSERT_NO_FATAL_FAILURE(StartWithLog("480x800", log));
  ASSERT_NE(WaitForWindow(), nullptr);
  ASSERT_TRUE(WaitForPicture());
  // Each step waits for the screen to show its answer: on a busy machine a
  // tap may otherwise come before the menu, and the text before the edit.
  uint64_t shown = ScreenHash("step.png");
  auto changed = [&] {
    return WaitUntil([&] {
      const uint64_t now = ScreenHash("step.png");
      return now != 0 && now != shown && (shown = now, true);
    });
  };
  ASSERT_EQ(RunDeviceTool({"hold", "100", "376", "700"}).exitCode, 0);  // Memo, the first row
  ASSERT_TRUE(changed()) << "the row's menu";
  ASSERT_EQ(RunDeviceTool({"tap", "170", "545"}).exitCode, 0);  // Rename
  ASSERT_TRUE(changed()) << "the name's edit";
  ASSERT_EQ(RunDeviceTool({"text", std::string(300, 'x')}).exitCode, 0);
  ASSERT_EQ(RunDeviceTool({"key", "action"}).exitCode, 0);
  EXPECT_TRUE(WaitUntil([&] {
    return testing_support::ReadHostFile(log).find(
               "message box \"Action Failed\": Cannot rename file 'Memo.wav'.") != std::string::npos;
  })) << testing_support::ReadHostFile(log);
  ASSERT_TRUE(PressKeys({"action"}));
  EXPECT_TRUE(fs::exists(testing_support::HostPath("\\Recordings\\Memo.wav")));
}

// A preset whose encoder is not installed prepares no recording; after its
// message the transport stays usable: Play plays the file picked in the
// list.
TEST_F(MainWindowProgram, AfterAFailedPreparePlayPlaysTheSelectedFile) {
  const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Recordings\\Memo.wav"),
                                             testing_support::WavFile(format, std::vector<BYTE>(16000))));
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  key.SetDword(u"RecID", 0);  // "Speech (Long Time)": the TAF encoder, not installed
  key.Flush();
  const std::string played = testing_support::DeviceRoot() + "/played.wav";
  setenv("VOCEL_AUDIO_OUT", ("wav:" + played).c_str(), 1);
  setenv("VOCEL_MESSAGEBOX", "default", 1);
  Start("240x320");
  unsetenv("VOCEL_MESSAGEBOX");
  ASSERT_NE(WaitForWindow(), nullptr);
  ASSERT_TRUE(WaitForPicture());
  ASSERT_TRUE(WaitForFirstRow(true));
  ASSERT_EQ(RunDeviceTool({"tap", "60", "187"}).exitCode, 0);   // Memo
  ASSERT_EQ(RunDeviceTool({"tap", "120", "112"}).exitCode, 0);  // Play
  std::error_code error;
  EXPECT_TRUE(WaitUntil([&] { return fs::file_size(played, error) > 44 && !error; })) << "nothing played";
}

// The item menu of a held recording acts on that recording, also when a
// change of the folder lists it anew while the menu is open.
TEST_F(MainWindowProgram, HeldRecordingsMenuDeletesItAfterTheListChanged) {
  const fs::path folder = testing_support::HostPath(kRecDir);
  ASSERT_TRUE(testing_support::WriteHostFile((folder / "alpha.wav").string(), "RIFF alpha"));
  ASSERT_TRUE(testing_support::WriteHostFile((folder / "bravo.wav").string(), "RIFF bravo"));
  Start("240x320");
  ASSERT_NE(WaitForWindow(), nullptr);
  ASSERT_TRUE(WaitForPicture());
  ASSERT_TRUE(WaitForFirstRow(true));
  ASSERT_EQ(RunDeviceTool({"hold", "60", "187", "700"}).exitCode, 0);  // alpha.wav, the first row
  // The rows' icons, left of the menu: they change once the list is listed anew.
  const uint64_t before = RegionHash("region.png", 0, 176, 55, 260);
  ASSERT_NE(before, 0u);
  ASSERT_TRUE(testing_support::WriteHostFile((folder / "0new.wav").string(), "RIFF 0new"));
  ASSERT_TRUE(WaitUntil([&] { return RegionHash("region.png", 0, 176, 55, 260) != before; })) << "the list was not listed anew";
  // Export, Copy To, Move To, Send To, Rename, Delete; the question's
  // default, Yes, answers it.
  ASSERT_TRUE(PressKeys({"down", "down", "down", "down", "down", "down", "action"}));
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(folder / "alpha.wav"); })) << "the held file is deleted";
  PostMessageW(FindWindowW(kStagedAppId, nullptr), WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitForExit());
  m_program.reset();
  EXPECT_EQ(testing_support::ReadHostFile((folder / "bravo.wav").string()), "RIFF bravo");
  EXPECT_EQ(testing_support::ReadHostFile((folder / "0new.wav").string()), "RIFF 0new");
}

// A deleted recording is had back: Browse Folder offers the Recycle Bin, the
// list shows what it holds, and the held file's Restore puts it back where
// it was.
TEST_F(MainWindowProgram, ADeletedRecordingIsRestoredFromTheRecycleBin) {
  const fs::path folder = testing_support::HostPath(kRecDir);
  ASSERT_TRUE(testing_support::WriteHostFile((folder / "Memo.wav").string(), "RIFF memo"));
  setenv("VOCEL_MESSAGEBOX", "default", 1);  // the delete question's default, Yes
  Start("240x320");
  unsetenv("VOCEL_MESSAGEBOX");
  ASSERT_NE(WaitForWindow(), nullptr);
  ASSERT_TRUE(WaitForPicture());
  ASSERT_TRUE(WaitForFirstRow(true));
  ASSERT_EQ(RunDeviceTool({"hold", "60", "187", "700"}).exitCode, 0);
  // Export, Copy To, Move To, Send To, Rename, Delete.
  ASSERT_TRUE(PressKeys({"down", "down", "down", "down", "down", "down", "action"}));
  ASSERT_TRUE(WaitUntil([&] { return !fs::exists(folder / "Memo.wav"); }));
  ASSERT_TRUE(WaitForFirstRow(false));
  ASSERT_TRUE(PressKeys({"soft2", "down", "enter"}));  // Browse Folder
  ASSERT_NE(WaitForDialog(u"Open folder"), nullptr);
  // The Recycle Bin is the tree's last node.
  ASSERT_TRUE(PressKeys({"down", "down", "down", "down", "down", "down", "down", "down", "soft1"}));
  ASSERT_TRUE(WaitForFirstRow(true)) << "the bin lists the deleted recording";
  ASSERT_EQ(RunDeviceTool({"hold", "60", "187", "700"}).exitCode, 0);
  // Export, Move To, Restore.
  ASSERT_TRUE(PressKeys({"down", "down", "down", "action"}));
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(folder / "Memo.wav"); }));
  EXPECT_EQ(testing_support::ReadHostFile((folder / "Memo.wav").string()), "RIFF memo");
}

// A skin that keeps the file list in a frame of its own shows it in the
// files popup, which Browse opens and Close ends.
TEST_F(MainWindowProgram, FilesPopupShowsTheFilesFrameOfTheSkin) {
  Start("176x220");
  HWND main = WaitForWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(WaitForPicture());
  HWND popup = OpenFilesPopup(main);
  ASSERT_NE(popup, nullptr);
  CloseFilesPopup(popup);
  EXPECT_FALSE(IsWindow(popup));
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitForExit());
  m_program.reset();
}

// The files popup shows the skin's frame between its caption and its soft
// keys: the list's last row, selected, shows above the soft-key bar.
TEST_F(MainWindowProgram, TheFilesPopupShowsItsLastRowAboveTheSoftKeys) {
  const int kRows = 12;
  for (int i = 0; i < kRows; ++i) {
    const std::string path = "\\Recordings\\Memo " + std::to_string(10 + i) + ".wav";
    ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath(path), "RIFF"));
  }
  Start("176x220");
  HWND main = WaitForWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(WaitForPicture());
  HWND popup = OpenFilesPopup(main);
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(WaitForPicture());
  for (int i = 0; i < kRows; ++i)
    ASSERT_TRUE(PressKeys({"down"}));
  ASSERT_TRUE(WaitForPicture());
  // Below the caption and the folder's label, above the soft-key bar.
  const int listTop = 40;
  const int barTop = 220 - 26;
  EXPECT_GT(CountPixels("popup.png", GetSysColor(COLOR_HIGHLIGHT), listTop, barTop), 176 * 4)
      << "the selected last row shows (picture: " << testing_support::HostPath("\\My Documents\\popup.png") << ")";
  CloseFilesPopup(popup);
}

// The screen turning while the popup shows the files frame leaves that
// frame in place until the popup has ended; the program then draws and
// closes cleanly.
TEST_F(MainWindowProgram, ScreenTurnedUnderTheFilesPopupKeepsItsFrameUntilItEnds) {
  Start("176x220");
  HWND main = WaitForWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(WaitForPicture());
  HWND popup = OpenFilesPopup(main);
  ASSERT_NE(popup, nullptr);
  SendMessageW(main, WM_SETTINGCHANGE, 0x3002, 0);
  CloseFilesPopup(popup);
  EXPECT_FALSE(IsWindow(popup));
  ASSERT_TRUE(WaitForPicture()) << "the program still draws";
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitForExit());
  m_program.reset();
}

// ---- Acting on the right thing ----

bool MenuOpen() {
  return FindWindowW(u"MenuPopup", nullptr) != nullptr;
}

// Back with the dialog's soft-key menu open closes the menu only; Back
// again closes the dialog.
void BackClosesTheMenuThenTheDialog(HWND dialog) {
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitForPicture());
  ASSERT_TRUE(PressKeys({"soft2"}));
  ASSERT_TRUE(WaitUntil(MenuOpen));
  ASSERT_TRUE(PressKeys({"back"}));
  ASSERT_TRUE(WaitUntil([] { return !MenuOpen(); }));
  ASSERT_TRUE(WaitForPicture());
  EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays";
  ASSERT_TRUE(PressKeys({"back"}));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); })) << "Back without a menu closes it";
}

// Back while a soft-key menu is open closes the menu and nothing else: the
// dialog below stays, and the text selected in its field is not deleted.
TEST_F(MainWindowProgram, BackWithASoftKeyMenuOpenClosesOnlyTheMenu) {
  Start("240x320");
  HWND main = WaitForWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(WaitForPicture());
  PostMessageW(main, WM_COMMAND, 13017, 0);  // the bookmark manager
  ASSERT_NO_FATAL_FAILURE(BackClosesTheMenuThenTheDialog(WaitForDialog(u"Bookmarks")));
  PostMessageW(main, WM_COMMAND, 13014, 0);  // Browse Folder
  ASSERT_NO_FATAL_FAILURE(BackClosesTheMenuThenTheDialog(WaitForDialog(u"Open folder")));
  PostMessageW(main, WM_COMMAND, 13019, 0);  // Options > General
  HWND settings = WaitForDialog(u"Settings");
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(PressKeys({"5"}));
  ASSERT_NO_FATAL_FAILURE(BackClosesTheMenuThenTheDialog(WaitForDialog(u"Buttons")));
  EXPECT_TRUE(IsWindow(settings)) << "only the page closed";
  ASSERT_TRUE(PressKeys({"back"}));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(settings); }));

  PostMessageW(main, WM_COMMAND, 13189, 0);  // the scheduler
  HWND scheduler = WaitForDialog(u"Scheduler");
  ASSERT_NE(scheduler, nullptr);
  ASSERT_TRUE(PressKeys({"soft1"}));  // New: the event page, its name selected in the field
  HWND page = WaitForDialog(u"Event");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(WaitForPicture());
  const uint64_t before = ScreenHash("event.png");
  ASSERT_TRUE(PressKeys({"soft2"}));
  ASSERT_TRUE(WaitUntil(MenuOpen));
  ASSERT_TRUE(PressKeys({"back"}));
  ASSERT_TRUE(WaitUntil([] { return !MenuOpen(); }));
  ASSERT_TRUE(WaitForPicture());
  EXPECT_TRUE(IsWindow(page));
  EXPECT_EQ(ScreenHash("event.png"), before) << "the name is as it was";
}

// Holding a recording's row, then tapping "Send To": the sub-menu opens
// under the stylus and the tap picks nothing in it. Its "Bluetooth
// Recipient" then sends the recording to the peer the Send dialog finds.
// "Send To" tapped in a listed recording's item menu.
void MainWindowProgram::TapSendToOfARecording() {
  ASSERT_NO_FATAL_FAILURE(HoldListedRecording());
  ASSERT_EQ(RunDeviceTool({"tap", "100", "228"}).exitCode, 0);  // Send To
  ASSERT_TRUE(WaitForPicture());
}

TEST_F(MainWindowProgram, SendToOpensItsSubMenuAndTheNextTapPicksTheRecipient) {
  ASSERT_EQ(RunDeviceTool({"bt", "stack", "on"}).exitCode, 0);
  ASSERT_EQ(RunDeviceTool({"bt", "peer", "add", "Phone", "00:10:C6:A1:B2:C3"}).exitCode, 0);
  ASSERT_NO_FATAL_FAILURE(TapSendToOfARecording());
  EXPECT_EQ(FindWindowW(nullptr, u"Send File(s)"), nullptr) << "the tap that opened the sub-menu picked nothing";
  ASSERT_TRUE(MenuOpen());
  ASSERT_EQ(RunDeviceTool({"tap", "160", "248"}).exitCode, 0);  // Bluetooth Recipient
  HWND send = WaitForDialog(u"Send File(s)");
  ASSERT_NE(send, nullptr);
  // Send picks the device the search selected; before it is found Send
  // only beeps.
  WaitUntil([&] {
    if (IsWindow(send))
      PressKeys({"soft1"});
    return !IsWindow(send);
  });
  EXPECT_TRUE(WaitUntil([] {
    return RunDeviceTool({"bt", "received", "Phone"}).output.find("Memo.wav") != std::string::npos;
  }));
}

// Infrared has no transport on this device: the Send dialog says so and
// ends instead of searching for ever.
TEST_F(MainWindowProgram, InfraredSendSaysWhyItCannotStart) {
  ASSERT_NO_FATAL_FAILURE(TapSendToOfARecording());
  ASSERT_EQ(RunDeviceTool({"tap", "160", "228"}).exitCode, 0);  // Infrared Recipient
  // Its message box is answered as a person would (on a screen without a
  // display its default button may answer at once).
  EXPECT_TRUE(WaitUntil([] {
    if (!FindWindowW(nullptr, u"Send File(s)"))
      return true;
    PressKeys({"action"});
    return false;
  }));
}

// On the Files page a tap puts the caret where the stylus is, and Up and
// Down go from field to field (selecting the field's text, so that typing
// replaces it).
TEST_F(MainWindowProgram, ATapPlacesTheCaretAndArrowsGoFromFieldToField) {
  Start("240x320");
  ASSERT_NE(WaitForWindow(), nullptr);
  ASSERT_TRUE(WaitForPicture());
  ASSERT_TRUE(PressKeys({"soft2", "down", "down", "down", "down", "right", "action"}));  // Options > General
  HWND settings = WaitForDialog(u"Settings");
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(PressKeys({"3"}));
  HWND files = WaitForDialog(u"Files");
  ASSERT_NE(files, nullptr);
  ASSERT_TRUE(WaitForPicture());
  ASSERT_EQ(RunDeviceTool({"tap", "41", "120"}).exitCode, 0);  // within "Recording"
  ASSERT_EQ(RunDeviceTool({"text", "X"}).exitCode, 0);
  ASSERT_TRUE(PressKeys({"down", "up", "up"}));  // the next field, back, and the directory above
  ASSERT_EQ(RunDeviceTool({"text", "\\Recordings\\Tiny"}).exitCode, 0);
  ASSERT_TRUE(PressKeys({"soft1"}));  // Done
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(files); }));
  ASSERT_TRUE(PressKeys({"soft1"}));  // the settings' Done stores them
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(settings); }));
  const std::string name = RunDeviceTool({"reg", "get", "HKLM\\Software\\Tarvo\\Vocel", "FileName"}).output;
  const std::string folder = RunDeviceTool({"reg", "get", "HKLM\\Software\\Tarvo\\Vocel", "RecDir"}).output;
  EXPECT_EQ(name.find("RecordingX"), std::string::npos) << name;
  EXPECT_NE(name.find("Rec"), std::string::npos) << name;
  EXPECT_NE(name.find('X'), std::string::npos) << name;
  EXPECT_NE(folder.find("\\Recordings\\Tiny"), std::string::npos) << folder;
  EXPECT_EQ(folder.find("\\Recordings\\Recordings"), std::string::npos) << "typing replaced the field's text";
}

// A storage card pulled takes its files out of the list, which shows them
// again when the card comes back.
TEST_F(MainWindowProgram, TheListFollowsAStorageCardGoingAndComingBack) {
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Storage Card\\Memo.wav"), "RIFF"));
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  key.SetString(u"Last", u"\\Storage Card");
  key.Flush();
  Start("240x320");
  ASSERT_NE(WaitForWindow(), nullptr);
  ASSERT_TRUE(WaitForPicture());
  ASSERT_TRUE(WaitForFirstRow(true));
  ASSERT_EQ(RunDeviceTool({"card", "remove", "Storage Card"}).exitCode, 0);
  EXPECT_TRUE(WaitForFirstRow(false)) << "the card's file left the list";
  ASSERT_EQ(RunDeviceTool({"card", "insert", "Storage Card"}).exitCode, 0);
  EXPECT_TRUE(WaitForFirstRow(true)) << "and came back with it";
}

}  // namespace

namespace {

// The command the updater's installer sends: the outside updater beside the
// program is started with the program's identity and is not waited for.
TEST_F(MainWindowProgram, UpdateCommandStartsTheUpdaterBesideTheProgram) {
  const std::string updater = testing_support::HostPath("\\Program Files\\Vocel\\TUpdate.exe");
  ASSERT_TRUE(testing_support::WriteArgumentsRecorder(updater));
  Start("240x320");
  HWND window = WaitForWindow();
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_COMMAND, 13001, 0);
  std::string arguments;
  EXPECT_TRUE(WaitUntil([&] { return !(arguments = testing_support::ReadHostFile(updater + ".args")).empty(); }));
  std::u16string appId(kStagedAppId);
  EXPECT_EQ(arguments, "-app=" + std::string(appId.begin(), appId.end()) + " -lang=English -version=401 -showall");
}

}  // namespace

namespace {

// A device root whose first run had one screen size keeps the default skin
// of every other: a later start on another screen shows its own skin, not
// the first one's in a corner.
TEST_F(MainWindowProgram, LaterStartOnAnotherScreenShowsTheSkinOfThatScreen) {
  Start("240x320");
  HWND window = WaitForWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitForPicture());
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitForExit());
  m_program.reset();
  EXPECT_TRUE(fs::exists(testing_support::HostPath("\\Program Files\\Vocel\\Skins\\default_wvga\\default.ts")));

  Start("480x800");
  ASSERT_NE(WaitForWindow(), nullptr);
  ASSERT_TRUE(WaitForPicture());
  ASSERT_EQ(RunDeviceTool({"screenshot", testing_support::HostPath("\\My Documents\\wvga.png")}).exitCode, 0);
  HBITMAP picture = SHLoadImageFile(u"\\My Documents\\wvga.png");
  ASSERT_NE(picture, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, picture);
  // Right of a 240 x 320 skin's panel: the skin's dark panel, not the blank
  // window beside a small skin.
  const COLORREF panel = GetPixel(dc, 400, 100);
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(picture);
  EXPECT_LT(GetRValue(panel) + GetGValue(panel) + GetBValue(panel), 300) << std::hex << panel;
}

// How often text stands in the file at path.
int Occurrences(const std::string& path, const std::string& text) {
  const std::string content = testing_support::ReadHostFile(path);
  int count = 0;
  for (size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + text.size()))
    ++count;
  return count;
}

// A bookmarks file of two recordings: the magic, then per recording its
// name, the count and each bookmark's second and text.
std::string StoredBookmarks() {
  std::string bytes;
  auto word = [&](unsigned value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
  };
  auto text = [&](const std::u16string& characters) {
    for (char16_t c : characters)
      word(c);
    word(0);
  };
  auto count = [&](unsigned value) {
    word(value);
    word(0);
  };
  word(100);
  text(u"\\Recordings\\a.wav");
  count(2);
  word(5);
  text(u"intro");
  word(65);
  text(u"");
  text(u"\\Recordings\\b.wav");
  count(1);
  word(3600);
  text(u"an hour in");
  return bytes;
}

// The bookmarks file is held by another process when the program first
// needs it (the Action menu shows the bookmarks) and let go before the
// program ends: the user is told once, and the file is neither deleted
// nor rewritten at exit.
TEST_F(MainWindowProgram, BookmarksThatCouldNotBeReadAreToldOnceAndKept) {
  const std::string path = testing_support::HostPath("\\Program Files\\Vocel\\bookmarks.bin");
  const std::string stored = StoredBookmarks();
  ASSERT_TRUE(testing_support::WriteHostFile(path, stored));
  HANDLE held = CreateFileW(u"\\Program Files\\Vocel\\bookmarks.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string log = testing_support::HostPath("\\My Documents\\program.log");
  const std::string told = "Cannot read the bookmarks file";
  ASSERT_NO_FATAL_FAILURE(StartWithLog("240x320", log));
  HWND window = WaitForWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitForPicture());
  ASSERT_TRUE(PressKeys({"soft2"}));  // Action
  EXPECT_TRUE(WaitUntil([&] { return Occurrences(log, told) > 0; })) << testing_support::ReadHostFile(log);
  ASSERT_TRUE(PressKeys({"back"}));
  CloseHandle(held);

  ASSERT_TRUE(PressKeys({"soft2", "back"}));
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitForExit());
  m_program.reset();
  EXPECT_EQ(Occurrences(log, told), 1);
  EXPECT_EQ(testing_support::ReadHostFile(path), stored) << "every bookmark is still there";
}

// Another process holds the registry's write lock while the program ends:
// the program says that its settings could not be saved, and it waits out
// the registry's time-out (10 s) once, not once for each thing it writes.
TEST_F(MainWindowProgram, SettingsTheRegistryRefusesAtExitAreToldWithoutWaitingTwice) {
  const std::string log = testing_support::HostPath("\\My Documents\\program.log");
  ASSERT_NO_FATAL_FAILURE(StartWithLog("240x320", log));
  HWND window = WaitForWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitForPicture());
  testing_support::ChildProgram lock(testing_support::HelperProgram("reglock"), {device::RegistryPath()},
                                     testing_support::DeviceRoot());
  ASSERT_EQ(lock.ReadLine(), "locked");
  const DWORD closing = GetTickCount();
  PostMessageW(window, WM_CLOSE, 0, 0);
  const bool ended = WaitForExit();
  const DWORD took = GetTickCount() - closing;
  ASSERT_TRUE(ended) << "still running after " << took << " ms";
  m_program.reset();
  EXPECT_LT(took, 2 * 10000u) << "the registry's time-out waited out more than once";
  EXPECT_EQ(Occurrences(log, "Cannot save the settings"), 1) << testing_support::ReadHostFile(log);
}

}  // namespace

namespace {

// The sizes of the files in a host folder, by name.
std::map<std::string, uintmax_t> FileSizesIn(const fs::path& folder) {
  std::map<std::string, uintmax_t> sizes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error))
      sizes[entry.path().filename().string()] = entry.file_size(error);
  }
  return sizes;
}

uintmax_t TotalSize(const std::map<std::string, uintmax_t>& sizes) {
  uintmax_t total = 0;
  for (const auto& [name, size] : sizes)
    total += size;
  return total;
}

// The bytes a process holds in files of a host folder that have no name
// (yet): no listing shows them, the process's open files do.
uintmax_t UnnamedBytesIn(pid_t processId, const fs::path& folder) {
  uintmax_t total = 0;
  std::error_code error;
  const std::string prefix = folder.string() + "/";
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(processId) + "/fd", error)) {
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (!error && target.rfind(prefix, 0) == 0 && target.find(" (deleted)") != std::string::npos)
      total += fs::file_size(entry.path(), error);
  }
  return total;
}

}  // namespace

// A large recording copied onto the storage card over an older file of its
// name, the card pulled while the progress window runs and put back: the
// card holds the old file under its own name again, and nothing cut off
// and no temporary name is left on it.
TEST_F(MainWindowProgram, CopyOntoACardPulledMidwayLeavesTheOldFileUnderItsName) {
  constexpr uintmax_t kHugeBytes = 256u << 20;
  const std::string old = "RIFF old";
  const fs::path folder = testing_support::HostPath(kRecDir);
  const fs::path card = testing_support::HostPath("\\Storage Card");
  ASSERT_TRUE(testing_support::WriteHostFile((card / "huge.wav").string(), old));
  {
    std::ofstream huge((folder / "huge.wav").string());
  }
  fs::resize_file(folder / "huge.wav", kHugeBytes);
  // The replace question is answered on the screen: its default is No.
  struct BoxesOnTheScreen {
    BoxesOnTheScreen() { unsetenv("VOCEL_MESSAGEBOX"); }
    ~BoxesOnTheScreen() { setenv("VOCEL_MESSAGEBOX", "default", 1); }
  } boxesOnTheScreen;
  ASSERT_NO_FATAL_FAILURE(HoldFirstRow());
  ASSERT_TRUE(PressKeys({"down", "down", "action"}));  // Copy To
  ASSERT_NE(WaitForDialog(u"Copy To"), nullptr);
  // My Device, My Documents, Program Files, Recordings, Storage Card; Select.
  ASSERT_TRUE(PressKeys({"down", "down", "down", "down", "down", "soft1"}));
  ASSERT_TRUE(WaitUntil([] {
    HWND box = FindWindowW(nullptr, u"Vocel");
    return box && box != FindWindowW(kStagedAppId, nullptr);
  })) << "the replace question";
  ASSERT_TRUE(PressKeys({"left", "action"}));  // Yes
  ASSERT_TRUE(WaitUntil([&] {
    return TotalSize(FileSizesIn(card)) + UnnamedBytesIn(m_program->Process(), card) > old.size() + (1u << 20);
  })) << "copying";
  ASSERT_EQ(RunDeviceTool({"card", "remove", "Storage Card"}).exitCode, 0);
  const fs::path pulled = fs::path(testing_support::DeviceRoot()) / "cards" / "Storage Card";
  for (const auto& [name, size] : FileSizesIn(pulled))
    ASSERT_LT(size, kHugeBytes) << name << ": the card was pulled too late";
  // The copy's failure is told in boxes that OK ends; then the progress
  // window goes.
  EXPECT_TRUE(WaitUntil([] {
    if (FindWindowW(nullptr, u"Action Failed"))
      PressKeys({"action"});
    return !FindWindowW(nullptr, u"Progress") && !FindWindowW(nullptr, u"Action Failed");
  }));
  ASSERT_EQ(RunDeviceTool({"card", "insert", "Storage Card"}).exitCode, 0);
  EXPECT_TRUE(WaitUntil([&] { return FileSizesIn(card).size() == 1 && fs::exists(card / "huge.wav"); }))
      << "left on the card: " << FileSizesIn(card).size() << " file(s)";
  EXPECT_TRUE(testing_support::ReadHostFile((card / "huge.wav").string()) == old) << "the old file is back";
  PostMessageW(FindWindowW(kStagedAppId, nullptr), WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitForExit());
  m_program.reset();
}
