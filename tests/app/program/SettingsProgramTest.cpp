// The settings dialog over the running program, driven with the device
// tool as a person does: the recording folder and the format changed and
// confirmed reach the next recording; the same changes cancelled leave it
// as it was.
#include "app/program/StagedProgram.h"
#include "foundation/RegKey.h"
#include "support/ChildProgram.h"
#include "support/DeviceTool.h"
#include "support/OggTools.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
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

void Tool(const std::vector<std::string>& arguments) {
  const testing_support::ToolRun run = RunDeviceTool(arguments);
  ASSERT_EQ(run.exitCode, 0) << arguments[0] << " " << (arguments.size() > 1 ? arguments[1] : "") << ": "
                             << run.output;
}

class SettingsProgram : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(testing_support::StageProgramWithWavPreset());
    ASSERT_FALSE(testing_support::InstallOggPlugin().empty());
    RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.Open(nullptr, TRUE));
    key.SetDword(u"LiveMonitor", 0);
    for (const char* folder : {"\\Recordings", "\\New"}) {
      std::error_code error;
      ASSERT_TRUE(fs::create_directory(testing_support::HostPath(folder), error)) << error.message();
    }
    key.SetString(u"RecDir", u"\\Recordings");
    key.Flush();
    setenv("VOCEL_AUDIO_IN", "sine:440", 1);
    setenv("VOCEL_AUDIO_OUT", "null", 1);
    const std::string program = testing_support::HostPath("\\Program Files\\Vocel\\Vocel.exe");
    m_program = std::make_unique<testing_support::ChildProgram>(program, std::vector<std::string>{},
                                                                testing_support::DeviceRoot(), "240x320");
  }

  void TearDown() override {
    if (m_exited)
      return;
    if (HWND window = FindWindowW(kStagedAppId, nullptr))
      PostMessageW(window, WM_CLOSE, 0, 0);
    WaitForExit();
  }

  // Whether the program ended cleanly; it is reaped once.
  bool WaitForExit() {
    const DWORD deadline = GetTickCount() + kStagedPatienceMs;
    while (static_cast<LONG>(deadline - GetTickCount()) > 0) {
      int status = 0;
      if (waitpid(m_program->Process(), &status, WNOHANG) == m_program->Process()) {
        m_exited = true;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      Sleep(10);
    }
    return false;
  }

  std::unique_ptr<testing_support::ChildProgram> m_program;
  bool m_exited = false;
};

// The largest file of the folder with the extension, and its size; empty
// when there is none.
std::string LargestFile(const char* folder, const char* extension, uintmax_t* size) {
  std::string largest;
  *size = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(testing_support::HostPath(folder), error)) {
    if (entry.path().extension() == extension && entry.file_size(error) >= *size) {
      *size = entry.file_size(error);
      largest = entry.path().string();
    }
  }
  return largest;
}

// How much audio the recording file holds while it is made, in ms: the
// WAV data at 22050 Hz, 16 bits, mono; the granule position of the last
// whole Ogg page at 8 kHz.
DWORD HeldMs(const std::string& path, bool ogg) {
  const std::string bytes = testing_support::ReadHostFile(path);
  if (!ogg)
    return bytes.size() > 44 ? static_cast<DWORD>((bytes.size() - 44) * 1000 / 44100) : 0;
  const std::vector<oggtest::Page> pages = oggtest::WalkPages(bytes);
  return pages.empty() || pages.back().granule <= 0 ? 0 : static_cast<DWORD>(pages.back().granule * 1000 / 8000);
}

// The screen once two screenshots in a row agree and show the program's
// picture: the program is up and painted.
bool WaitForSteadyScreen() {
  const std::string path = testing_support::HostPath("\\My Documents\\steady.png");
  std::string last;
  return WaitUntil([&] {
    if (RunDeviceTool({"screenshot", path}).exitCode != 0)
      return false;
    std::string now = testing_support::ReadHostFile(path);
    const bool steady = !now.empty() && now == last && testing_support::ShowsAPicture(u"\\My Documents\\steady.png");
    last = std::move(now);
    return steady;
  });
}

HWND WaitForTitle(const char16_t* title) {
  HWND window = nullptr;
  WaitUntil([&] { return (window = FindWindowW(nullptr, title)) != nullptr; });
  return window;
}

// Options - General from the soft key's menu, once the program is up and
// painted.
void OpenSettings(HWND* main, HWND* settings) {
  ASSERT_TRUE(WaitUntil([&] { return (*main = FindWindowW(kStagedAppId, nullptr)) != nullptr; }));
  ASSERT_TRUE(WaitForSteadyScreen());
  Tool({"key", "soft2"});
  Tool({"tap", "160", "223"});  // Options
  Tool({"tap", "55", "223"});   // General
  *settings = WaitForTitle(u"Settings");
  ASSERT_NE(*settings, nullptr);
}

// Settings open on its Input page.
void OpenInputPage(HWND* settings, HWND* input) {
  HWND main = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenSettings(&main, settings));
  Tool({"key", "1"});
  *input = WaitForTitle(u"Input");
  ASSERT_NE(*input, nullptr);
}

// A later start with the given arguments, which hands them over to the
// running program and ends.
void HandOverFromLaterStart(const char16_t* arguments) {
  testing_support::StagedProgram later(arguments);
  ASSERT_TRUE(later.Started());
  EXPECT_EQ(later.ExitCode(), 0u) << "handed over";
}

// The page's Done ends the page (not anything behind it), the dialog's then
// the dialog.
void EndPageAndSettingsByDone(HWND settings, HWND input) {
  Tool({"key", "soft1"});
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(input); })) << "the page's Done went elsewhere";
  Tool({"key", "soft1"});
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(settings); }));
}

struct EndCase {
  const char* name;
  const char* key;  // that ends the settings dialog
  bool done;
};

class SettingsProgramEnd : public SettingsProgram, public testing::WithParamInterface<EndCase> {};

// Options - General from the soft key's menu; Files: the folder "\New";
// Input - Change: OGG at level 4; then the settings end with the case's key
// and a recording of two seconds follows.
TEST_P(SettingsProgramEnd, FolderAndFormatReachTheNextRecordingOnlyAfterDone) {
  const EndCase& c = GetParam();
  HWND main = nullptr;
  HWND settings = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenSettings(&main, &settings));

  Tool({"key", "3"});
  HWND files = WaitForTitle(u"Files");
  ASSERT_NE(files, nullptr);
  Tool({"text", "\\New"});  // the folder's text is selected when the page opens
  Tool({"key", "soft1"});
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(files); }));

  Tool({"key", "1"});
  HWND input = WaitForTitle(u"Input");
  ASSERT_NE(input, nullptr);
  Tool({"key", "soft2"});
  Tool({"tap", "200", "256"});  // Change
  HWND format = WaitForTitle(u"Change format");
  ASSERT_NE(format, nullptr);
  Tool({"tap", "209", "71"});  // the encoder before WAV: OGG
  for (int i = 0; i < 3; ++i)
    Tool({"tap", "224", "127"});  // quality 1 -> 4
  Tool({"key", "soft1"});
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(format); }));
  Tool({"key", "soft1"});
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(input); }));

  Tool({"key", c.key});
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(settings); }));

  Tool({"tap", "73", "112"});  // Rec
  const char* folder = c.done ? "\\New" : "\\Recordings";
  const char* extension = c.done ? ".ogg" : ".wav";
  uintmax_t size = 0;
  ASSERT_TRUE(WaitUntil([&] { return !LargestFile(folder, extension, &size).empty(); })) << "no recording";
  // Two seconds of recording, as the file shows them while it is made (the
  // recorder writes them out as it goes); a loaded machine records slower
  // than the clock runs.
  ASSERT_TRUE(WaitUntil([&] { return HeldMs(LargestFile(folder, extension, &size), c.done) >= 2000; }));
  Tool({"tap", "167", "112"});  // Stop
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitForExit());

  const std::string bytes = testing_support::ReadHostFile(LargestFile(folder, extension, &size));
  if (c.done) {
    // 8 kHz mono: the last page's granule position counts the samples.
    EXPECT_EQ(bytes.substr(0, 4), "OggS");
    EXPECT_NE(bytes.find("vorbis"), std::string::npos);
    const size_t last = bytes.rfind("OggS");
    uint64_t samples = 0;
    ASSERT_LE(last + 14, bytes.size());
    std::memcpy(&samples, bytes.data() + last + 6, sizeof samples);
    EXPECT_GE(samples, 2u * 8000u);
  } else {
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_GE(bytes.size(), 44u + 2u * 44100u);  // 22050 Hz, 16 bits, mono
  }
  uintmax_t other = 0;
  EXPECT_TRUE(LargestFile(c.done ? "\\Recordings" : "\\New", c.done ? ".wav" : ".ogg", &other).empty());
  WCHAR recDir[MAX_PATH] = {};
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, FALSE));
  key.QueryString(u"RecDir", recDir, MAX_PATH);
  EXPECT_EQ(std::u16string(recDir), c.done ? u"\\New" : u"\\Recordings");
}

// A recording begun by a later start (a scheduled event, a call) while a
// settings page is open leaves the page in front with its keys: the page's
// Done ends the page and the recording goes on.
TEST_F(SettingsProgram, PageOpenWhenALaterStartRecordsKeepsItsKeys) {
  HWND settings = nullptr;
  HWND input = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenInputPage(&settings, &input));

  ASSERT_NO_FATAL_FAILURE(HandOverFromLaterStart(u"-rec"));
  uintmax_t size = 0;
  auto heldMs = [&] { return HeldMs(LargestFile("\\Recordings", ".wav", &size), false); };
  ASSERT_TRUE(WaitUntil([&] { return heldMs() >= 500; })) << "no recording";

  Tool({"key", "soft1"});
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(input); })) << "the page's Done went elsewhere";
  const DWORD heldAtDone = heldMs();
  EXPECT_TRUE(WaitUntil([&] { return heldMs() >= heldAtDone + 1000; })) << "the recording stopped";
  Tool({"key", "soft1"});
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(settings); }));
}

// Boxes wait for their user, who answers them with the keys.
class SettingsProgramBoxes : public SettingsProgram {
 protected:
  void SetUp() override {
    unsetenv("VOCEL_MESSAGEBOX");
    SettingsProgram::SetUp();
    setenv("VOCEL_MESSAGEBOX", "default", 1);
  }
};

// A failure the program tells while a settings page is open (a file a
// later start asked to play cannot be read): once the box is answered, the
// page has the keys again, and its Done ends it rather than starting a
// recording behind it.
TEST_F(SettingsProgramBoxes, PageKeepsItsKeysAfterAFailureIsTold) {
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Recordings\\broken.wav"),
                                             std::string(4000, 'x')));
  HWND settings = nullptr;
  HWND input = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenInputPage(&settings, &input));

  ASSERT_NO_FATAL_FAILURE(HandOverFromLaterStart(u"-play -f \"\\Recordings\\broken.wav\" -b"));
  ASSERT_TRUE(WaitUntil([] { return FindWindowW(u"Dialog", u"Vocello v4.01") != nullptr; })) << "the failure";
  Tool({"key", "action"});
  ASSERT_TRUE(WaitUntil([] { return FindWindowW(u"Dialog", u"Vocello v4.01") == nullptr; }));
  EndPageAndSettingsByDone(settings, input);
}

INSTANTIATE_TEST_SUITE_P(Ends, SettingsProgramEnd,
                         testing::Values(EndCase{"Done", "soft1", true}, EndCase{"Back", "back", false}),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
