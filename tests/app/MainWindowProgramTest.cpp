// The staged program's main window from outside, as a person drives it with
// the device tool: its picture per screen size, and a recording made with
// the stylus.
#include "foundation/RegKey.h"
#include "support/ChildProgram.h"
#include "support/DeviceTool.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aygshell.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

using testing_support::RunDeviceTool;

const WCHAR kAppKey[] = u"\\Software\\Tarvo\\Vocel";
const WCHAR kAppId[] = u"TarvoVocel";
constexpr DWORD kPatienceMs = 20000;
// Rows of the title line, left out of the picture: it shows the prepared
// recording's name, which holds the date.
constexpr int kTitleRows = 26;

class MainWindowProgram : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunDeviceTool({"stage", testing_support::BuildBinFolder()}).exitCode, 0);
    ASSERT_FALSE(testing_support::InstallWavPlugin().empty());
    RegKey key(kAppKey, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.Open(nullptr, TRUE));
    key.SetDword(u"RecID", 2);  // the WAV preset
    key.SetDword(u"LiveMonitor", 0);
    key.Flush();
    setenv("VOCEL_AUDIO_IN", "sine:440", 1);
    setenv("VOCEL_AUDIO_OUT", "null", 1);
  }

  void TearDown() override {
    if (!m_program)
      return;
    if (HWND window = FindWindowW(kAppId, nullptr))
      PostMessageW(window, WM_CLOSE, 0, 0);
    WaitForExit();
  }

  void Start(const char* screen) {
    const std::string program = testing_support::HostPath("\\Program Files\\Vocel\\Vocel.exe");
    m_program = std::make_unique<testing_support::ChildProgram>(program, std::vector<std::string>{},
                                                                testing_support::DeviceRoot(), screen);
  }

  // The main window once it is shown.
  HWND WaitForWindow() {
    const DWORD deadline = GetTickCount() + kPatienceMs;
    while (static_cast<LONG>(deadline - GetTickCount()) > 0) {
      if (HWND window = FindWindowW(kAppId, nullptr))
        return window;
      Sleep(10);
    }
    return nullptr;
  }

  bool WaitForExit() {
    const DWORD deadline = GetTickCount() + kPatienceMs;
    while (static_cast<LONG>(deadline - GetTickCount()) > 0) {
      int status = 0;
      if (waitpid(m_program->Process(), &status, WNOHANG) == m_program->Process())
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      Sleep(10);
    }
    return false;
  }

  std::unique_ptr<testing_support::ChildProgram> m_program;
};

// FNV-1a of a screenshot's pixels below the title line; 0 when none was
// taken.
uint64_t ScreenHash(const char* name) {
  const std::string device = std::string("\\My Documents\\") + name;
  if (RunDeviceTool({"screenshot", testing_support::HostPath(device)}).exitCode != 0)
    return 0;
  const std::u16string path(device.begin(), device.end());
  HBITMAP picture = SHLoadImageFile(path.c_str());
  if (!picture)
    return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, picture);
  BITMAP info = {};
  GetObjectW(picture, sizeof info, &info);
  uint64_t hash = 1469598103934665603ull;
  for (int y = kTitleRows; y < info.bmHeight; ++y) {
    for (int x = 0; x < info.bmWidth; ++x) {
      const COLORREF pixel = GetPixel(dc, x, y);
      for (int shift = 0; shift < 24; shift += 8)
        hash = (hash ^ ((pixel >> shift) & 0xFF)) * 1099511628211ull;
    }
  }
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(picture);
  return hash;
}

// The window once it is shown and painted: two screenshots in a row agree.
bool WaitForPicture() {
  const DWORD deadline = GetTickCount() + kPatienceMs;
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
  Start(GetParam().screen);
  ASSERT_NE(WaitForWindow(), nullptr);
  // The window paints after it exists: look again until the picture is the
  // expected one or time is up.
  const DWORD deadline = GetTickCount() + kPatienceMs;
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
                         testing::Values(ScreenCase{"240x320", 9069783433575079248ull},
                                         ScreenCase{"480x640", 8168788860664169516ull}));

// The size of the largest recording in the default folder.
uintmax_t LargestRecording() {
  uintmax_t largest = 0;
  std::error_code error;
  const fs::path folder = testing_support::HostPath("\\My Documents");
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
  const DWORD deadline = GetTickCount() + kPatienceMs;
  while (LargestRecording() < 44 + 32000 && static_cast<LONG>(deadline - GetTickCount()) > 0)
    Sleep(20);
  ASSERT_EQ(RunDeviceTool({"tap", "167", "112"}).exitCode, 0);  // Stop
  if (HWND window = FindWindowW(kAppId, nullptr))
    PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitForExit());
  m_program.reset();
  EXPECT_GE(LargestRecording(), 44u + 32000u);
}

}  // namespace
