// The staged program on a freshly staged device, driven with the device tool
// as a new user drives it: the left soft key records with the default preset
// (MP3) and with an OGG preset, what it recorded plays, shows its properties
// and exports; the file list shows only files a decoder reads, with their
// types' icons; the one preset whose encoder the device lacks says which.
#include "app/settings/QualityPreset.h"
#include "app/program/StagedProgram.h"
#include "foundation/RegKey.h"
#include "support/DeviceTool.h"
#include "support/OggTools.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aygshell.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testing_support::HostPath;
using testing_support::kStagedAppId;
using testing_support::kStagedAppKey;
using testing_support::kStagedPatienceMs;
using testing_support::RunDeviceTool;
using testing_support::WaitUntil;

// Screenshots go where the file list does not look.
const char kShotFolder[] = "\\Shots";
// Where the default skin at 240x320 draws the seconds' digit of the time and
// the rows of the file list.
constexpr RECT kSecondsDigit{166, 24, 186, 54};
constexpr RECT kFileRows{0, 176, 240, 296};
constexpr RECT kScreen{0, 0, 240, 320};
constexpr RECT kLeftSoftKey{0, 298, 120, 320};
constexpr RECT kTitle{10, 8, 230, 24};
// The seconds' digit showing 3.
constexpr uint64_t kThreeOnTheClock = 0xa8bdd5396e88bfdcull;
// The caption of the program's error boxes.
const WCHAR kErrorCaption[] = u"Vocello v4.01";

void Tool(const std::vector<std::string>& arguments) {
  const testing_support::ToolRun run = RunDeviceTool(arguments);
  ASSERT_EQ(run.exitCode, 0) << arguments[0] << ": " << run.output;
}

// A screenshot of the device's screen, read back as a bitmap.
class Screenshot {
 public:
  Screenshot() {
    static int next = 0;
    const std::string device = std::string(kShotFolder) + "\\shot" + std::to_string(next++) + ".png";
    if (RunDeviceTool({"screenshot", HostPath(device)}).exitCode != 0)
      return;
    m_path.assign(device.begin(), device.end());
    m_picture = SHLoadImageFile(m_path.c_str());
    if (m_picture) {
      m_dc = CreateCompatibleDC(nullptr);
      m_previous = SelectObject(m_dc, m_picture);
    }
  }
  ~Screenshot() {
    if (!m_picture)
      return;
    SelectObject(m_dc, m_previous);
    DeleteDC(m_dc);
    DeleteObject(m_picture);
  }
  Screenshot(const Screenshot&) = delete;
  Screenshot& operator=(const Screenshot&) = delete;

  // FNV-1a of the pixels inside area; 0 when there is no picture.
  uint64_t Hash(const RECT& area) const {
    if (!m_picture)
      return 0;
    uint64_t hash = 1469598103934665603ull;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        const COLORREF pixel = GetPixel(m_dc, x, y);
        for (int shift = 0; shift < 24; shift += 8)
          hash = (hash ^ ((pixel >> shift) & 0xFF)) * 1099511628211ull;
      }
    }
    return hash;
  }

  // More than one colour: a screen not yet painted is all one.
  bool ShowsAPicture() const { return m_picture && testing_support::ShowsAPicture(m_path.c_str()); }

 private:
  std::u16string m_path;
  HBITMAP m_picture = nullptr;
  HDC m_dc = nullptr;
  HGDIOBJ m_previous = nullptr;
};

uint64_t AreaHash(const RECT& area) {
  return Screenshot().Hash(area);
}

// The area as it looks once two screenshots in a row agree on it and show
// a picture; 0 when they did not in time. The blank screen of a program
// whose window is not shown yet looks steady too, and a key or tap then
// reaches no window of the program's: it is not in front yet.
uint64_t SteadyAreaHash(const RECT& area) {
  uint64_t last = 0;
  uint64_t now = 0;
  const bool steady = WaitUntil([&] {
    const Screenshot shot;
    now = shot.Hash(area);
    const bool same = now != 0 && now == last && shot.ShowsAPicture();
    last = now;
    return same;
  });
  return steady ? now : 0;
}

void ExpectGolden(const RECT& area, uint64_t golden, const char* what) {
  uint64_t hash = AreaHash(area);
  const DWORD deadline = GetTickCount() + kStagedPatienceMs;
  while (hash != golden && static_cast<LONG>(deadline - GetTickCount()) > 0) {
    Sleep(50);
    hash = AreaHash(area);
  }
  EXPECT_EQ(hash, golden) << what << ": 0x" << std::hex << hash << "ull (the screenshots are in "
                          << HostPath(kShotFolder) << ")";
}

class OutOfTheBoxProgram : public testing::Test {
 protected:
  void SetUp() override {
    Tool({"stage", testing_support::BuildBinFolder()});
    ASSERT_TRUE(CreateDirectoryW(u"\\Shots", nullptr));
    setenv("VOCEL_AUDIO_IN", "sine:440", 1);
    setenv("VOCEL_AUDIO_OUT", "null", 1);
    setenv("VOCEL_AUDIO_CLOCK", "1", 1);
  }

  void TearDown() override {
    if (m_process > 0)
      Close();
  }

  // The staged program with arguments, its standard error into its log.
  // Without answersBoxes the tests' switch is taken away: boxes wait for
  // the device tool's keys, as for a user.
  void Start(const std::vector<std::string>& arguments, bool answersBoxes = true) {
    const std::string program = HostPath("\\Program Files\\Vocel\\Vocel.exe");
    m_log = HostPath("\\Shots\\program.log");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The child inherits what is set here; between fork and exec it only
    // moves its standard error.
    setenv("VOCEL_SCREEN", "240x320", 1);
    if (!answersBoxes)
      unsetenv("VOCEL_MESSAGEBOX");
    const int log = open(m_log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(log, 0);
    m_process = fork();
    if (m_process == 0) {
      dup2(log, 2);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(log);
    setenv("VOCEL_MESSAGEBOX", "default", 1);
    ASSERT_GT(m_process, 0);
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindWindowW(kStagedAppId, nullptr)) != nullptr; }));
  }

  // Asks the program to close; true when it ended cleanly.
  bool Close() {
    if (HWND window = FindWindowW(kStagedAppId, nullptr))
      PostMessageW(window, WM_CLOSE, 0, 0);
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(m_process, &status, WNOHANG) == m_process; });
    if (!ended) {
      kill(m_process, SIGKILL);
      waitpid(m_process, &status, 0);
    }
    m_process = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string Log() const { return testing_support::ReadHostFile(m_log); }

  // The left soft key starts a recording; it is stopped with the same key
  // once the time shows 3 seconds. Answers the most the recording can hold,
  // in ms: 3 s, what passed from the last look before 3 showed to the key's
  // label turning from Stop back to Record (the stop was carried out), and
  // the clock's lag behind the audio (its timer, one capture buffer).
  DWORD RecordThreeSeconds() {
    EXPECT_NE(SteadyAreaHash(kSecondsDigit), 0u) << "the program is up and drawn";
    Tool({"key", "soft1"});
    DWORD lookBefore = GetTickCount();
    const bool three = WaitUntil([&] {
      const DWORD looked = GetTickCount();
      if (AreaHash(kSecondsDigit) == kThreeOnTheClock)
        return true;
      lookBefore = looked;
      return false;
    });
    EXPECT_TRUE(three) << "the time never showed 3 seconds";
    const uint64_t stopLabel = AreaHash(kLeftSoftKey);
    Tool({"key", "soft1"});
    EXPECT_TRUE(WaitUntil([&] { return AreaHash(kLeftSoftKey) != stopLabel; })) << "the recording stopped";
    return 3000 + (GetTickCount() - lookBefore) + 250;
  }

  // What the output device played of the program started with -play -f file
  // (a WAV file of its own), once it played the file's length.
  oggtest::Decoded Play(const char* file, double seconds) {
    const DWORD minimumMs = static_cast<DWORD>(seconds * 1000) - 20;
    const std::string output = HostPath("\\Shots\\played.wav");
    setenv("VOCEL_AUDIO_OUT", ("wav:" + output).c_str(), 1);
    setenv("VOCEL_AUDIO_CLOCK", "4", 1);
    Start({"-play", "-f", file});
    WaitUntil([&] {
      const oggtest::Decoded played = oggtest::ReadWave(output);
      return played.ok && played.rate && played.Frames() * 1000 / played.rate >= minimumMs;
    });
    EXPECT_TRUE(Close());
    return oggtest::ReadWave(output);
  }

  // Opens a command of the Action soft key's Files submenu for a file of the
  // list (row 0 first); the window it opens, or null. Each tap waits for the
  // screen to settle (the live monitor is off): a menu is up before it is
  // tapped.
  HWND FilesCommand(int row, int commandY, const char16_t* title) {
    SteadyAreaHash(kScreen);
    Tool({"tap", "60", std::to_string(188 + 20 * row)});
    SteadyAreaHash(kScreen);
    Tool({"key", "soft2"});
    SteadyAreaHash(kScreen);
    Tool({"tap", "160", "203"});  // Files
    SteadyAreaHash(kScreen);
    Tool({"tap", "75", std::to_string(commandY)});
    HWND window = nullptr;
    WaitUntil([&] { return (window = FindWindowW(nullptr, title)) != nullptr; });
    return window;
  }

  // The program started with "Speech (Long Time)", whose encoder the device
  // lacks, once the box that says so is up for its user.
  void StartWithSpeechLongTime() {
    RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.Open(nullptr, TRUE));
    key.SetDword(u"RecID", 0);
    key.Flush();
    Start({}, false);
    ASSERT_TRUE(WaitUntil([&] { return FindWindowW(u"Dialog", kErrorCaption) != nullptr; }));
  }

  pid_t m_process = -1;
  std::string m_log;
};

double Seconds(const oggtest::Decoded& decoded) {
  return decoded.rate ? static_cast<double>(decoded.Frames()) / decoded.rate : 0;
}

// Untouched settings: "Speech (Normal)", the MP3 encoder at 11025 Hz mono.
TEST_F(OutOfTheBoxProgram, LeftSoftKeyRecordsAnMp3ThatPlays) {
  Start({});
  const DWORD mostMs = RecordThreeSeconds();
  ASSERT_TRUE(Close());
  const std::string file = HostPath("\\My Documents\\Recording.mp3");
  const oggtest::Decoded decoded = oggtest::DecodeWithMpg123(file);
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_EQ(decoded.rate, 11025);
  EXPECT_EQ(decoded.channels, 1);
  EXPECT_GE(Seconds(decoded), 2.99);
  EXPECT_LE(Seconds(decoded), mostMs / 1000.0);

  const oggtest::Decoded played = Play("\\My Documents\\Recording.mp3", Seconds(decoded));
  ASSERT_TRUE(played.ok);
  EXPECT_EQ(played.rate, 11025);
  EXPECT_NEAR(Seconds(played), Seconds(decoded), 0.03);
  EXPECT_NEAR(oggtest::MeasureFrequencyWithSox(played.wavPath), 440, 20) << "the sine that was recorded";
}

// "Speech (Normal)" set to the OGG encoder: the recording plays, Properties
// shows its format and length, and Export makes an 8000 Hz WAV file of it.
// (How long the recording is depends on how quickly the stop follows the
// clock's 3 on a loaded machine; nothing here depends on it.)
TEST_F(OutOfTheBoxProgram, OggPresetRecordsPlaysShowsItsPropertiesAndExports) {
  QualityPreset preset{};
  const std::u16string encoder = u"OGG encoder";
  std::copy(encoder.begin(), encoder.end(), preset.encoderName);
  preset.format.format = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, kFormatBlockCbSize};
  preset.format.quality = 2;
  {
    RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.Open(nullptr, TRUE));
    DWORD size = sizeof preset;
    ASSERT_TRUE(key.SetBinary(u"SpeechMid", &preset, &size));
    key.Flush();
  }
  Start({});
  RecordThreeSeconds();
  ASSERT_TRUE(Close());
  const oggtest::Decoded decoded = oggtest::DecodeWithOggdec(HostPath("\\My Documents\\Recording.ogg"));
  ASSERT_TRUE(decoded.ok) << decoded.log;
  ASSERT_EQ(remove(decoded.wavPath.c_str()), 0);  // only the recording stays listed
  EXPECT_EQ(decoded.rate, 22050);
  EXPECT_GE(Seconds(decoded), 2.99);

  const oggtest::Decoded played = Play("\\My Documents\\Recording.ogg", Seconds(decoded));
  ASSERT_TRUE(played.ok);
  EXPECT_EQ(played.rate, 22050);
  EXPECT_NEAR(Seconds(played), Seconds(decoded), 0.03);

  setenv("VOCEL_AUDIO_OUT", "null", 1);
  {
    RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.Open(nullptr, TRUE));
    key.SetDword(u"LiveMonitor", 0);
    key.Flush();
  }
  // Properties of the recording shows "ogg" under "Format:", and under
  // "Length:" what it shows for a file of the independent encoder with as
  // many whole seconds.
  const double referenceSeconds = static_cast<int>(Seconds(decoded)) + 0.5;
  const std::string reference = HostPath("\\My Documents\\Reference.ogg");
  ASSERT_TRUE(testing_support::WriteHostFile(reference + ".raw", oggtest::SinePcm(22050, 1, referenceSeconds, 440)));
  int exitCode = -1;
  const std::string log = oggtest::RunCommand(
      "oggenc -Q -r -B 16 -C 1 -R 22050 -o '" + reference + "' '" + reference + ".raw'", &exitCode);
  ASSERT_EQ(exitCode, 0) << log;
  ASSERT_EQ(remove((reference + ".raw").c_str()), 0);
  Start({});
  const RECT formatRow{0, 91, 240, 121};
  const RECT lengthRow{0, 185, 240, 215};
  uint64_t lengths[2] = {};
  for (int row = 0; row < 2; ++row) {  // Recording.ogg, Reference.ogg
    HWND properties = FilesCommand(row, 283, u"Properties");
    ASSERT_NE(properties, nullptr);
    ExpectGolden(formatRow, 0x9a97b521feda46ceull, "format");
    lengths[row] = SteadyAreaHash(lengthRow);
    Tool({"key", "soft1"});
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(properties); }));
  }
  EXPECT_EQ(lengths[0], lengths[1]) << referenceSeconds << " s (the screenshots are in " << HostPath(kShotFolder)
                                    << ")";

  HWND exporting = FilesCommand(0, 143, u"Export");
  ASSERT_NE(exporting, nullptr);
  Tool({"key", "soft1"});  // Save: the target format first
  HWND format = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (format = FindWindowW(nullptr, u"Change format")) != nullptr; }));
  Tool({"tap", "224", "71"});  // MP3, OGG, WAV encoder
  Tool({"tap", "224", "71"});
  Tool({"key", "soft1"});  // Done: 8000 Hz, 16 bits, mono, and the export runs
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(exporting); }));
  const oggtest::Decoded exported = oggtest::ReadWave(HostPath("\\My Documents\\RecordingExp.wav"));
  ASSERT_TRUE(exported.ok);
  EXPECT_EQ(exported.rate, 8000);
  EXPECT_EQ(exported.channels, 1);
  EXPECT_NEAR(Seconds(exported), Seconds(decoded), 0.02);
}

// Files no decoder reads stay out; each file shows its type's icon.
TEST_F(OutOfTheBoxProgram, FileListShowsOnlyDecodableFilesWithTheirTypesIcons) {
  for (const char* name : {"Interview.mp3", "Lecture.ogg", "Memo.wav", "notes.txt", "cover.png"})
    ASSERT_TRUE(testing_support::WriteHostFile(HostPath(std::string("\\My Documents\\") + name), "data"));
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  key.SetDword(u"LiveMonitor", 0);
  key.Flush();
  Start({});
  ExpectGolden(kFileRows, 0x04c8f09fffc7aa20ull, "file list");
}

// "Speech (Long Time)" names the TAF encoder, which no plug-in of the device
// provides: the box that says so waits on the screen for its user, names
// the encoder there and in the log, and the device tool's key answers it.
TEST_F(OutOfTheBoxProgram, SpeechLongTimeSaysWhichEncoderIsMissing) {
  ASSERT_NO_FATAL_FAILURE(StartWithSpeechLongTime());
  ExpectGolden(RECT{8, 112, 232, 206}, 0x107a4c303d9b563dull, "error box");
  EXPECT_NE(Log().find("Cannot create encoder!\nTAF encoder"), std::string::npos) << Log();
  Tool({"key", "action"});
  EXPECT_TRUE(WaitUntil([&] { return FindWindowW(u"Dialog", kErrorCaption) == nullptr; }));
  EXPECT_TRUE(Close());
}

// Under that box the title names no recording (none could be prepared): it
// reads as it does once the box is answered, blank.
TEST_F(OutOfTheBoxProgram, UnderTheEncoderBoxTheTitleNamesNoRecording) {
  ASSERT_NO_FATAL_FAILURE(StartWithSpeechLongTime());
  const uint64_t underTheBox = SteadyAreaHash(kTitle);
  Tool({"key", "action"});
  ASSERT_TRUE(WaitUntil([&] { return FindWindowW(u"Dialog", kErrorCaption) == nullptr; }));
  EXPECT_EQ(SteadyAreaHash(kTitle), underTheBox);
  EXPECT_TRUE(Close());
}

// While that box is up it holds the keys: the soft keys and the record
// button neither record behind it nor raise a second box, and the program
// asked to close with the box still up ends cleanly.
TEST_F(OutOfTheBoxProgram, TheEncoderBoxHoldsTheKeysAndTheProgramClosesUnderIt) {
  ASSERT_NO_FATAL_FAILURE(StartWithSpeechLongTime());
  const uint64_t recordLabel = SteadyAreaHash(kLeftSoftKey);
  for (const char* name : {"soft1", "soft1", "soft2", "record"})
    Tool({"key", name});
  EXPECT_EQ(SteadyAreaHash(kLeftSoftKey), recordLabel) << "a soft key reached the window behind the box";
  const std::string log = Log();
  EXPECT_EQ(log.find("message box"), log.rfind("message box")) << "one box only: " << log;
  EXPECT_TRUE(Close());
}

}  // namespace
