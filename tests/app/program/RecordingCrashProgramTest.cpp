// The staged program killed (kill -9) at random moments of its recordings,
// WAV and Ogg, again and again, each time started anew: after a last
// start every recording is listed and plays to at least its length minus
// 2 s, as sox and ogginfo read it. A recording killed where the program
// never searches is found all the same. A storage card pulled during a
// recording and put back: the recording is listed and plays. A card that
// fills up: the recording ends playable.
//
// The length a recording had when the program died is what the program
// had taken from its input: the wave input's counters live in a file
// (VOCEL_AUDIO_COUNTERS), read while the program is stopped just before
// it is killed. Audio runs 40 times faster than real time.
#include "app/settings/QualityPreset.h"
#include "app/program/StagedProgram.h"
#include "foundation/RegKey.h"
#include "support/DeviceTool.h"
#include "support/OggTools.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <windows.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testing_support::HostPath;
using testing_support::kStagedAppId;
using testing_support::kStagedAppKey;
using testing_support::WaitUntil;

constexpr int kKills = 50;
constexpr DWORD kRate = 16000;
constexpr DWORD kBytesPerSecond = kRate * 2;  // 16-bit mono
constexpr long kAllowedLossMs = 2000;
// Some kills fall into the start (and the recovery of the last recording),
// the others into a recording, up to 6 s of audio into it.
constexpr int kEveryStartKill = 5;
constexpr int kStartKillMs = 400;
constexpr int kRecordingKillMs = 150;

// The program as a process of this test, killed or closed by it.
class Program {
 public:
  // errorLog, when given, takes what the program writes to its error
  // output (its message boxes among it).
  explicit Program(const std::vector<std::string>& arguments, const std::string& errorLog = std::string()) {
    const std::string program = HostPath("\\Program Files\\Vocel\\Vocel.exe");
    const std::string root = testing_support::DeviceRoot();
    std::vector<std::string> copies(arguments);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& argument : copies)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
      setenv("VOCEL_DEVICE_ROOT", root.c_str(), 1);
      const int log = errorLog.empty() ? -1 : open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (log >= 0)
        dup2(log, STDERR_FILENO);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Program() {
    if (m_pid > 0)
      Kill();
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return m_pid > 0; }
  // Whether the program has a file open whose host path ends with name.
  bool HoldsOpen(const std::string& name) const {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(m_pid) + "/fd", error)) {
      const std::string target = fs::read_symlink(fd.path(), error).string();
      if (target.size() >= name.size() && target.compare(target.size() - name.size(), name.size(), name) == 0)
        return true;
    }
    return false;
  }
  // Returns once the program is stopped: nothing of it runs any more.
  void Stop() {
    kill(m_pid, SIGSTOP);
    int status = 0;
    waitpid(m_pid, &status, WUNTRACED);
  }
  void Kill() {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }
  // Sends the program the signal; whether it then ended cleanly, by itself.
  bool EndsCleanlyOn(int signalNumber) {
    kill(m_pid, signalNumber);
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; });
    if (ended)
      m_pid = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // Asks the program to close, the way the menu's Exit does; whether it
  // ended cleanly.
  bool Close() {
    HWND window = nullptr;
    if (!WaitUntil([&] { return (window = FindWindowW(kStagedAppId, nullptr)) != nullptr; }))
      return false;
    PostMessageW(window, WM_CLOSE, 0, 0);
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; });
    if (ended)
      m_pid = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t m_pid = -1;
};

// The input the program has consumed (the third of its audio counters).
unsigned long long ConsumedBytes(const std::string& countersFile) {
  unsigned long long counters[3] = {};
  const int fd = open(countersFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  const ssize_t got = pread(fd, counters, sizeof counters, 0);
  close(fd);
  return got == static_cast<ssize_t>(sizeof counters) ? counters[2] : 0;
}

struct Recording {
  std::string hostPath;
  bool hidden = false;
};

// A file as the host knows it: recovery mends in place, so a recording
// keeps it; the birth time tells a new file from one whose inode it took.
struct FileIdentity {
  unsigned long long inode;
  long long born;
  bool operator<(const FileIdentity& other) const {
    return inode != other.inode ? inode < other.inode : born < other.born;
  }
};

// The files of the recording folder.
std::map<FileIdentity, Recording> RecordingsIn(const char* folder) {
  std::map<FileIdentity, Recording> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(HostPath(folder), error)) {
    struct statx info;
    if (!entry.is_regular_file(error) || statx(AT_FDCWD, entry.path().c_str(), 0, STATX_INO | STATX_BTIME, &info) != 0)
      continue;
    const FileIdentity identity{info.stx_ino, info.stx_btime.tv_sec * 1000000000ll + info.stx_btime.tv_nsec};
    const std::string name = entry.path().filename().string();
    const std::u16string device = u"\\Rec\\" + std::u16string(name.begin(), name.end());
    const DWORD attributes = GetFileAttributesW(device.c_str());
    found[identity] = {entry.path().string(), attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN)};
  }
  return found;
}

// How long a recording plays as the outside tools read it, in ms; -1 when
// they refuse it.
long PlayedMs(const std::string& hostPath, bool ogg) {
  int exitCode = 0;
  if (!ogg) {
    const std::string seconds = oggtest::RunCommand("soxi -D '" + hostPath + "'", &exitCode);
    return exitCode == 0 ? std::lround(std::atof(seconds.c_str()) * 1000) : -1;
  }
  const oggtest::OggInfo info = oggtest::RunOggInfo(hostPath);
  const size_t at = info.text.find("Playback length: ");
  int minutes = 0;
  double seconds = 0;
  if (info.exitCode != 0 || !info.problems.empty() || !info.ended || at == std::string::npos ||
      std::sscanf(info.text.c_str() + at, "Playback length: %dm:%lfs", &minutes, &seconds) != 2)
    return -1;
  return std::lround((minutes * 60 + seconds) * 1000);
}

struct CrashCase {
  const char* name;
  const char16_t* encoder;
  const char* extension;
};

const auto kEncoderCases = testing::Values(CrashCase{"Wav", u"WAV encoder", ".wav"},
                                           CrashCase{"Ogg", u"OGG encoder", ".ogg"});

std::string CaseName(const testing::TestParamInfo<CrashCase>& info) { return info.param.name; }

class RecordingCrashProgram : public testing::TestWithParam<CrashCase> {
 protected:
  void SetUp() override {
    const CrashCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(testing_support::StageProgramWithWavPreset());
    ASSERT_FALSE(testing_support::InstallOggPlugin().empty());
    ASSERT_TRUE(CreateDirectoryW(u"\\Rec", nullptr));
    QualityPreset preset = {};
    std::memcpy(preset.encoderName, c.encoder, std::char_traits<char16_t>::length(c.encoder) * sizeof(WCHAR));
    preset.format.format = {WAVE_FORMAT_PCM, 1, kRate, kBytesPerSecond, 2, 16, 18};
    preset.format.quality = 0;  // the lowest bit rate: the fewest pages
    RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.Open(nullptr, TRUE));
    const DWORD size = sizeof preset;
    key.SetBinary(u"SpeechHigh", &preset, &size);
    key.SetDword(u"RecID", 2);
    key.SetDword(u"LiveMonitor", 0);
    key.SetDword(u"BeepBegin", 0);
    key.SetString(u"RecDir", u"\\Rec");
    key.Flush();
    m_counters = testing_support::DeviceRoot() + "/audio-counters";
    setenv("VOCEL_DISPLAY", "none", 1);
    setenv("VOCEL_AUDIO_IN", "sine:440", 1);
    setenv("VOCEL_AUDIO_OUT", "null", 1);
    setenv("VOCEL_AUDIO_CLOCK", "40", 1);
    setenv("VOCEL_AUDIO_COUNTERS", m_counters.c_str(), 1);
  }

  // Starts the program recording and kills it at a random moment; answers
  // the audio it had consumed by then, in ms.
  long RecordAndKill(std::mt19937* random, int kill) {
    unlink(m_counters.c_str());
    Program program({"-rec"});
    EXPECT_TRUE(program.Started());
    if (kill % kEveryStartKill == 0) {
      Sleep(std::uniform_int_distribution<int>(0, kStartKillMs)(*random));
    } else {
      EXPECT_TRUE(WaitUntil([&] { return ConsumedBytes(m_counters) > 0; })) << "kill " << kill << ": no recording";
      Sleep(std::uniform_int_distribution<int>(0, kRecordingKillMs)(*random));
    }
    program.Stop();
    const long consumedMs = static_cast<long>(ConsumedBytes(m_counters) * 1000 / kBytesPerSecond);
    program.Kill();
    return consumedMs;
  }

  std::string m_counters;
};

}  // namespace

TEST_P(RecordingCrashProgram, EveryRecordingSurvivesKillsAtRandomMoments) {
  const CrashCase& c = GetParam();
  std::mt19937 random(39);
  std::map<FileIdentity, long> lengthMs;  // what each recording had when its program died
  for (int kill = 0; kill < kKills && !HasFatalFailure(); ++kill) {
    const long consumedMs = RecordAndKill(&random, kill);
    for (const auto& [identity, recording] : RecordingsIn("\\Rec")) {
      if (!lengthMs.count(identity))
        lengthMs[identity] = consumedMs;  // made by this run
    }
  }

  Program last({});
  ASSERT_TRUE(last.Started());
  // Recovery comes first at a start: every file that holds anything is
  // soon visible (the empty one is the name this start claimed).
  EXPECT_TRUE(WaitUntil([&] {
    for (const auto& [identity, recording] : RecordingsIn("\\Rec")) {
      if (recording.hidden && fs::file_size(recording.hostPath) > 0)
        return false;
    }
    return true;
  }));
  EXPECT_TRUE(last.Close());

  const std::map<FileIdentity, Recording> recordings = RecordingsIn("\\Rec");
  int checked = 0;
  for (const auto& [identity, length] : lengthMs) {
    const auto found = recordings.find(identity);
    if (found == recordings.end()) {
      EXPECT_LT(length, kAllowedLossMs) << "a recording of " << length << " ms is gone";
      continue;
    }
    const Recording& recording = found->second;
    SCOPED_TRACE(recording.hostPath + " had " + std::to_string(length) + " ms");
    EXPECT_FALSE(recording.hidden) << "listed";
    EXPECT_EQ(fs::path(recording.hostPath).extension(), c.extension);
    const long played = PlayedMs(recording.hostPath, std::string(c.extension) == ".ogg");
    EXPECT_GE(played, 0) << "the tools read it";
    EXPECT_GE(played, length - kAllowedLossMs);
    ++checked;
  }
  EXPECT_GT(checked, kKills / 2) << "most runs recorded something";
}

// A shutdown (SIGTERM), a closed terminal (SIGHUP) or Ctrl+C (SIGINT)
// during a recording ends the program as its Exit does: the program ends
// by itself, and its recording is finished and listed before it does.
TEST_P(RecordingCrashProgram, RequestToEndFinishesTheRecording) {
  const bool ogg = std::string(GetParam().extension) == ".ogg";
  for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signalNumber));
    unlink(m_counters.c_str());
    const std::map<FileIdentity, Recording> before = RecordingsIn("\\Rec");
    Program program({"-rec"});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitUntil([&] { return ConsumedBytes(m_counters) >= 3 * kBytesPerSecond; }));
    const long lengthMs = static_cast<long>(ConsumedBytes(m_counters) * 1000 / kBytesPerSecond);
    EXPECT_TRUE(program.EndsCleanlyOn(signalNumber));
    int made = 0;
    for (const auto& [identity, recording] : RecordingsIn("\\Rec")) {
      if (before.count(identity))
        continue;
      ++made;
      EXPECT_FALSE(recording.hidden) << "listed";
      EXPECT_GE(PlayedMs(recording.hostPath, ogg), lengthMs) << "finished: it had " << lengthMs << " ms";
    }
    EXPECT_EQ(made, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, RecordingCrashProgram, kEncoderCases, CaseName);

// How often text occurs in the file at hostPath.
int Occurrences(const std::string& hostPath, const std::string& text) {
  const std::string bytes = testing_support::ReadHostFile(hostPath);
  int count = 0;
  for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + text.size()))
    ++count;
  return count;
}

namespace {

// Recordings go to "\Storage Card\Rec"; the program's error output to
// m_log.
class PulledCardProgram : public RecordingCrashProgram {
 protected:
  void SetUp() override {
    RecordingCrashProgram::SetUp();
    if (HasFatalFailure())
      return;
    RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.Open(nullptr, TRUE));
    key.SetString(u"RecDir", u"\\Storage Card\\Rec");
    key.Flush();
    ASSERT_TRUE(CreateDirectoryW(u"\\Storage Card\\Rec", nullptr));
    m_log = testing_support::DeviceRoot() + "/program.log";
  }

  std::string m_log;
};

}  // namespace

// The card that takes the recording is pulled while it runs: the recording
// stops with its error, which says the card was removed (not that space ran
// out); the file stays on the card, out of reach; once the card is back the
// program recovers it: listed, and playing to at least what it had when
// the card went, minus 2 s.
TEST_P(PulledCardProgram, RecordingIsRecoveredWhenTheCardIsBack) {
  const CrashCase& c = GetParam();
  Program program({"-rec"}, m_log);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitUntil([&] { return ConsumedBytes(m_counters) >= 3 * kBytesPerSecond; }));
  const long lengthMs = static_cast<long>(ConsumedBytes(m_counters) * 1000 / kBytesPerSecond);
  const std::string name = std::string("Recording") + c.extension;
  ASSERT_TRUE(program.HoldsOpen(name));
  std::string error;
  ASSERT_TRUE(device::RemoveCard(u"Storage Card", &error)) << error;
  EXPECT_TRUE(WaitUntil([&] { return !program.HoldsOpen(name); })) << "the recording stops";
  const std::string kept = "The storage card was removed! The recording is kept on it.";
  EXPECT_TRUE(WaitUntil([&] { return Occurrences(m_log, kept) > 0; }))
      << testing_support::ReadHostFile(m_log);
  EXPECT_EQ(Occurrences(m_log, "Check free space"), 0);

  ASSERT_TRUE(device::InsertCard(u"Storage Card", 0, &error)) << error;
  const std::u16string extension(c.extension, c.extension + std::strlen(c.extension));
  const std::u16string path = u"\\Storage Card\\Rec\\Recording" + extension;
  EXPECT_TRUE(WaitUntil([&] { return GetFileAttributesW(path.c_str()) == FILE_ATTRIBUTE_NORMAL; })) << "listed";
  EXPECT_TRUE(program.Close());
  const long played = PlayedMs(HostPath("\\Storage Card\\Rec\\Recording") + c.extension, extension == u".ogg");
  EXPECT_GE(played, lengthMs - kAllowedLossMs) << "it had " << lengthMs << " ms";
}

// The card that holds the prepared recording is pulled before Record is
// pressed: nothing was recorded, so the error says the recording could not
// be made, not that one is kept on the card.
TEST_P(PulledCardProgram, RecordAfterTheCardWentSaysNothingWasRecorded) {
  Program program({}, m_log);
  ASSERT_TRUE(program.Started());
  const std::u16string extension(GetParam().extension, GetParam().extension + std::strlen(GetParam().extension));
  const std::u16string path = u"\\Storage Card\\Rec\\Recording" + extension;
  // The name is claimed by an empty hidden file, which the recorder then
  // holds open: prepared once it does.
  const std::string name = std::string("Recording") + GetParam().extension;
  ASSERT_TRUE(WaitUntil([&] {
    return GetFileAttributesW(path.c_str()) == FILE_ATTRIBUTE_HIDDEN && program.HoldsOpen(name);
  })) << "prepared";
  std::string error;
  ASSERT_TRUE(device::RemoveCard(u"Storage Card", &error)) << error;
  ASSERT_EQ(testing_support::RunDeviceTool({"key", "soft1"}).exitCode, 0);  // Record
  EXPECT_TRUE(WaitUntil([&] { return Occurrences(m_log, "The recording could not be made.") > 0; }))
      << testing_support::ReadHostFile(m_log);
  EXPECT_EQ(Occurrences(m_log, "The recording is kept on it."), 0);
  ASSERT_TRUE(device::InsertCard(u"Storage Card", 0, &error)) << error;
  EXPECT_TRUE(WaitUntil([&] { return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; }))
      << "the empty file is gone";
  EXPECT_TRUE(program.Close());
}

INSTANTIATE_TEST_SUITE_P(Encoders, PulledCardProgram, kEncoderCases, CaseName);


// A recording made where the program never searches (a folder given on
// the command line, three levels deep), killed: the next start still
// finds it, lists it, says so once, and it plays to its length minus 2 s.
TEST_P(RecordingCrashProgram, RecordingInAFolderOfTheCommandLineIsRecoveredAfterAKill) {
  const CrashCase& c = GetParam();
  for (const char16_t* folder : {u"\\Deep", u"\\Deep\\A", u"\\Deep\\A\\B"})
    ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
  long lengthMs = 0;
  {
    Program program({"-rec", "-d", "\\Deep\\A\\B"});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitUntil([&] { return ConsumedBytes(m_counters) >= 3 * kBytesPerSecond; }));
    program.Stop();
    lengthMs = static_cast<long>(ConsumedBytes(m_counters) * 1000 / kBytesPerSecond);
    program.Kill();
  }
  const std::u16string extension(c.extension, c.extension + std::strlen(c.extension));
  const std::u16string path = u"\\Deep\\A\\B\\Recording" + extension;
  ASSERT_EQ(GetFileAttributesW(path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN)) << "left behind";

  const std::string log = testing_support::DeviceRoot() + "/program.log";
  Program last({}, log);
  ASSERT_TRUE(last.Started());
  EXPECT_TRUE(WaitUntil([&] { return GetFileAttributesW(path.c_str()) == FILE_ATTRIBUTE_NORMAL; })) << "listed";
  EXPECT_TRUE(WaitUntil([&] { return Occurrences(log, "1 recording was recovered") > 0; }));
  EXPECT_TRUE(last.Close());
  EXPECT_EQ(Occurrences(log, ": 1 recording was recovered\n"), 1) << "said once, in a message box";
  const long played = PlayedMs(HostPath("\\Deep\\A\\B\\Recording") + c.extension, extension == u".ogg");
  EXPECT_GE(played, lengthMs - kAllowedLossMs) << "it had " << lengthMs << " ms";
}

namespace {

class FullCardProgram : public RecordingCrashProgram {};

constexpr unsigned long long kSmallCardBytes = 64 * 1024;

DWORD LittleEndianAt(const std::string& bytes, size_t at) {
  DWORD value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

}  // namespace

// The card that takes the recording fills up: the recording stops with
// its error and what reached the card plays. A WAV file's header holds the
// sizes of what the file holds; an Ogg file ends with a page decoders take.
TEST_P(FullCardProgram, RecordingEndsPlayableWhenTheCardIsFull) {
  const CrashCase& c = GetParam();
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  key.SetString(u"RecDir", u"\\Storage Card\\Rec");
  key.Flush();
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Storage Card", kSmallCardBytes, &error)) << error;
  ASSERT_TRUE(CreateDirectoryW(u"\\Storage Card\\Rec", nullptr));
  Program program({"-rec"});
  ASSERT_TRUE(program.Started());
  const std::u16string extension(c.extension, c.extension + std::strlen(c.extension));
  const std::u16string path = u"\\Storage Card\\Rec\\Recording" + extension;
  // The recording is shown once it has ended (the player then opens it).
  EXPECT_TRUE(WaitUntil([&] { return GetFileAttributesW(path.c_str()) == FILE_ATTRIBUTE_NORMAL; }));
  EXPECT_TRUE(program.Close());

  const std::string hostPath = HostPath("\\Storage Card\\Rec\\Recording") + c.extension;
  const long played = PlayedMs(hostPath, extension == u".ogg");
  EXPECT_GT(played, 0) << "the tools read it";
  if (extension == u".wav") {
    const std::string file = testing_support::ReadHostFile(hostPath);
    ASSERT_GT(file.size(), 44u);
    EXPECT_EQ(LittleEndianAt(file, 4), file.size() - 8) << "RIFF";
    EXPECT_EQ(LittleEndianAt(file, 40), file.size() - 44) << "data";
    EXPECT_NEAR(played, (file.size() - 44) * 1000.0 / kBytesPerSecond, 1.0) << "the tools read that length";
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, FullCardProgram, kEncoderCases, CaseName);

namespace {

class LeftFilesProgram : public RecordingCrashProgram {};

std::string Le32Text(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// 16 kHz 16-bit mono with the sizes still 0 and pcmBytes of audio, then
// whatever follows.
std::string WavWithZeroSizes(size_t pcmBytes, const std::string& after = std::string()) {
  const std::string format = Le32Text(1 | 1 << 16) + Le32Text(16000) + Le32Text(32000) + Le32Text(2 | 16 << 16);
  return "RIFF" + Le32Text(0) + "WAVE" + "fmt " + Le32Text(16) + format + "data" + Le32Text(0) +
         std::string(pcmBytes, '\x21') + after;
}

// A whole Ogg Vorbis file, from oggenc.
std::string WholeOgg() {
  const std::string pcm = oggtest::SinePcm(16000, 1, 3.0, 440);
  std::string wav = WavWithZeroSizes(0) + pcm;
  wav.replace(4, 4, Le32Text(static_cast<uint32_t>(wav.size() - 8)));
  wav.replace(40, 4, Le32Text(static_cast<uint32_t>(pcm.size())));
  const std::string wavPath = testing_support::DeviceRoot() + "/whole.wav";
  const std::string oggPath = wavPath + ".ogg";
  int exitCode = 0;
  if (!testing_support::WriteHostFile(wavPath, wav))
    return std::string();
  oggtest::RunCommand("oggenc -Q -o '" + oggPath + "' '" + wavPath + "'", &exitCode);
  return exitCode == 0 ? testing_support::ReadHostFile(oggPath) : std::string();
}

struct PlantedFile {
  const char16_t* path;
  std::string bytes;
  DWORD attributes;
};

void Plant(const PlantedFile& file) {
  std::u16string folder(file.path);
  for (size_t at = folder.find(u'\\', 1); at != std::u16string::npos; at = folder.find(u'\\', at + 1))
    CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
  const std::string device(folder.begin(), folder.end());
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath(device.c_str()), file.bytes)) << device;
  ASSERT_TRUE(SetFileAttributesW(file.path, file.attributes)) << device;
}

// Listed the way an older version, or anyone who can write the registry,
// lists: by path alone.
void ListByPathAlone(const char16_t* path) {
  RegKey key(u"\\Software\\Tarvo\\Recordings", HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  ASSERT_TRUE(key.SetString(path, u""));
  key.Flush();
}

}  // namespace

// Hidden files of the user's in the recording folders, and hidden files
// anywhere that the list of recordings in progress names without being
// the recorder's files: a start that recovers a killed recording leaves
// every one of them exactly as it was, and never follows a link.
TEST_P(LeftFilesProgram, RecoveryLeavesEveryFileItDidNotMakeAsItWas) {
  const std::string ogg = WholeOgg();
  ASSERT_FALSE(ogg.empty()) << "oggenc";
  const std::string pcm(3200, '\x21');
  const std::string listChunk = "LIST" + Le32Text(12) + "INFOISFT" + Le32Text(0);
  const std::vector<PlantedFile> planted = {
      {u"\\Rec\\empty.wav", "", FILE_ATTRIBUTE_HIDDEN},
      {u"\\Rec\\header.wav", WavWithZeroSizes(0), FILE_ATTRIBUTE_HIDDEN},
      {u"\\Rec\\tagged.ogg", ogg + "TAG" + std::string(125, 'x'), FILE_ATTRIBUTE_HIDDEN},
      {u"\\Rec\\info.wav", WavWithZeroSizes(3200, listChunk), FILE_ATTRIBUTE_HIDDEN},
      {u"\\My Documents\\empty.wav", "", FILE_ATTRIBUTE_HIDDEN},
      {u"\\My Documents\\cut.ogg", ogg.substr(0, ogg.size() / 2), FILE_ATTRIBUTE_HIDDEN},
      {u"\\Windows\\StartUp\\keep.lnk", "42#\"\\Windows\\keep.exe\"", FILE_ATTRIBUTE_HIDDEN},
      {u"\\Windows\\sys.ogg", ogg.substr(0, ogg.size() / 2), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {u"\\Windows\\empty.dat", "", FILE_ATTRIBUTE_HIDDEN},
      {u"\\Windows\\notes.txt", "my notes", FILE_ATTRIBUTE_HIDDEN},
      {u"\\Windows\\target.wav", WavWithZeroSizes(3200, listChunk), FILE_ATTRIBUTE_HIDDEN},
  };
  for (const PlantedFile& file : planted)
    ASSERT_NO_FATAL_FAILURE(Plant(file));
  const std::string link = HostPath("\\My Documents\\viaLink.wav");
  ASSERT_EQ(symlink(HostPath("\\Windows\\target.wav").c_str(), link.c_str()), 0);
  for (const char16_t* path : {u"\\Windows\\StartUp\\keep.lnk", u"\\Windows\\sys.ogg", u"\\Windows\\empty.dat",
                               u"\\Windows\\notes.txt", u"\\My Documents\\viaLink.wav"})
    ASSERT_NO_FATAL_FAILURE(ListByPathAlone(path));

  {
    Program program({"-rec"});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitUntil([&] { return ConsumedBytes(m_counters) >= kBytesPerSecond; }));
    program.Stop();
    program.Kill();
  }
  const char16_t* recording = u"\\Rec\\Recording.wav";
  ASSERT_EQ(GetFileAttributesW(recording), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN)) << "left behind";

  Program last({});
  ASSERT_TRUE(last.Started());
  EXPECT_TRUE(WaitUntil([&] { return GetFileAttributesW(recording) == FILE_ATTRIBUTE_NORMAL; }))
      << "the program's own recording is recovered";
  EXPECT_TRUE(last.Close());

  for (const PlantedFile& file : planted) {
    const std::u16string path(file.path);
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_EQ(GetFileAttributesW(file.path), file.attributes);
    EXPECT_EQ(testing_support::ReadHostFile(HostPath(std::string(path.begin(), path.end()))), file.bytes);
  }
  struct stat info;
  EXPECT_TRUE(lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << "the link stays a link";
}

INSTANTIATE_TEST_SUITE_P(Encoders, LeftFilesProgram, testing::Values(CrashCase{"Wav", u"WAV encoder", ".wav"}),
                         CaseName);
