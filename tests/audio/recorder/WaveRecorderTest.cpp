// The recorder end to end: wave input (generated signal, manual clock) ->
// chain -> Sonarix.dll -> a file checked by ogginfo and oggdec.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

#include <vocel/cards.h>
#include <vocel/filefaults.h>
#include <windows.h>

#include "../player/PlayerTestSupport.h"
#include "RecorderTestSupport.h"
#include "app/settings/RecordingPath.h"
#include "audio/codecs/CodecRegistry.h"
#include "audio/filters/VasFilter.h"
#include "audio/recorder/RecordingRepair.h"
#include "audio/recorder/RecordingsInProgress.h"
#include "audio/recorder/Recorder.h"
#include "audio/recorder/WaveRecorder.h"
#include "foundation/ErrorStack.h"
#include "foundation/RegKey.h"
#include "resources/resource.h"
#include "support/OggTools.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"
#include "vocel/audio.h"

namespace {

constexpr char16_t kPath[] = u"\\My Documents\\rec.ogg";
constexpr char kHostPath[] = "\\My Documents\\rec.ogg";
constexpr DWORD kRate = 16000;

FormatBlock OggFormat(WORD bits = 16) {
  FormatBlock format = {};
  format.format = recordertest::Pcm16(kRate, 1);
  format.format.wBitsPerSample = bits;
  format.format.nBlockAlign = 0;  // never trusted: the recorder recomputes both
  format.format.nAvgBytesPerSec = 1;
  format.quality = 2;
  return format;
}

// Callbacks as they arrive, with a semaphore per arrival.
struct CallbackLog {
  HANDLE arrived = CreateSemaphoreW(nullptr, 0, 1000, nullptr);
  CRITICAL_SECTION lock;
  std::vector<std::pair<UINT, BOOL>> events;
  CallbackLog() { InitializeCriticalSection(&lock); }
  ~CallbackLog() {
    CloseHandle(arrived);
    DeleteCriticalSection(&lock);
  }
  static LRESULT Callback(Recorder*, UINT code, BOOL result, LPARAM, void* user) {
    auto* log = static_cast<CallbackLog*>(user);
    EnterCriticalSection(&log->lock);
    log->events.emplace_back(code, result);
    LeaveCriticalSection(&log->lock);
    ReleaseSemaphore(log->arrived, 1, nullptr);
    return 0;
  }
  // The next event, or {0, 0} after 10 s.
  std::pair<UINT, BOOL> Next() {
    if (WaitForSingleObject(arrived, 10000) != WAIT_OBJECT_0)
      return {0, FALSE};
    EnterCriticalSection(&lock);
    auto event = events[m_read++];
    LeaveCriticalSection(&lock);
    return event;
  }

 private:
  size_t m_read = 0;
};

class RecorderTest : public testing::Test {
 protected:
  void SetUp() override {
    recordertest::UseInput("sine:1000");
    ASSERT_FALSE(testing_support::InstallOggPlugin().empty());
    m_threadsBefore = recordertest::ThreadCount();
    ASSERT_TRUE(CreateRecorder(&m_recorder));
    m_probe = recordertest::ProbeFilter::Create(recordertest::Pcm16(kRate, 1));
  }
  void TearDown() override {
    if (m_recorder)
      m_recorder->Release();
    m_probe->Release();
  }

  CodecRegistry* NewRegistry() {
    CodecRegistry* registry = CreateCodecRegistry();
    EXPECT_TRUE(registry && registry->Load(GetFormatsKeyPath(), nullptr));
    return registry;
  }
  // Opened on the caller's thread, with the probe as the chain.
  bool OpenDirect(const char16_t* path, const char16_t* encoder, const FormatBlock& format, DWORD maxMs = 0) {
    RecordParams params{path, encoder, &format, maxMs};
    if (!m_recorder->Open(&params, NewRegistry(), FALSE))
      return false;
    HandProbe();
    return true;
  }
  // The input: a 1 kHz tone of 1 s, pauseMs of silence, the tone again.
  static bool UseTonePauseTone(DWORD pauseMs) {
    const std::string input = testing_support::DeviceRoot() + "/tone-pause-tone.wav";
    if (!recordertest::WriteTonePauseTone(input, kRate, 1000, pauseMs))
      return false;
    recordertest::UseInput("wav:" + input);
    return true;
  }
  // The voice activation goes ahead of the probe, as the chain's head.
  bool PutVoiceActivationAhead() {
    void* made = nullptr;
    if (!CreateVasFilter(&made, nullptr, nullptr))
      return false;
    AudioFilter* vas = static_cast<AudioFilter*>(made);
    const WAVEFORMATEX pcm = recordertest::Pcm16(kRate, 1);
    if (!vas->Open(&pcm)) {
      vas->Release();
      return false;
    }
    m_probe->SetUpstream(vas);  // takes the reference over
    return true;
  }
  // The recorder takes over a reference; the test keeps its own.
  void HandProbe() {
    m_probe->AddRef();
    m_recorder->SetFilter(m_probe);
  }
  void EndRecording() {
    m_recorder->Release();
    m_recorder = nullptr;
  }
  static std::string Host() { return testing_support::HostPath(kHostPath); }
  static DWORD Attributes() { return GetFileAttributesW(kPath); }

  CallbackLog m_log;  // outlives the recorder, whose last close reports here
  Recorder* m_recorder = nullptr;
  recordertest::ProbeFilter* m_probe = nullptr;
  int m_threadsBefore = 0;
};

}  // namespace

TEST_F(RecorderTest, RecordsASineForItsLengthAndMakesTheFileVisible) {
  ASSERT_TRUE(OpenDirect(kPath, u"OGG encoder", OggFormat()));
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, Attributes());
  EXPECT_TRUE(Attributes() & FILE_ATTRIBUTE_HIDDEN) << "hidden while it is written";
  ASSERT_TRUE(m_recorder->Start());
  EXPECT_EQ(kRecorderStateRecording, m_recorder->GetState(TRUE));
  ASSERT_TRUE(recordertest::Advance(3000, m_probe));
  ASSERT_TRUE(m_recorder->Pause());  // waits for the buffer in hand, whose encoding follows the chain
  EXPECT_EQ(3000u, m_recorder->GetRecordedMs());
  EXPECT_GT(m_recorder->GetBytesWritten(), 0u);
  EndRecording();

  ASSERT_NE(INVALID_FILE_ATTRIBUTES, Attributes());
  EXPECT_FALSE(Attributes() & FILE_ATTRIBUTE_HIDDEN);
  std::string log;
  EXPECT_TRUE(recordertest::OggInfoClean(Host(), &log)) << log;
  const recordertest::Decoded decoded = recordertest::DecodeOgg(Host());
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_EQ(long(kRate), decoded.rate);
  EXPECT_NEAR(3 * kRate, decoded.frames, kRate / 10) << "3 s within one buffer";
  EXPECT_NEAR(1000.0, decoded.hz, 20.0);
  EXPECT_TRUE(recordertest::ThreadsSettleTo(m_threadsBefore));
}

TEST_F(RecorderTest, PauseLeavesOutThePausedSpanButKeepsTheChainRunning) {
  ASSERT_TRUE(OpenDirect(kPath, u"OGG encoder", OggFormat()));
  EXPECT_FALSE(m_recorder->Pause()) << "pause while idle is a wrong state";
  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(1000, m_probe));
  ASSERT_TRUE(m_recorder->Pause());
  EXPECT_EQ(1000u, m_recorder->GetRecordedMs());
  EXPECT_TRUE(m_recorder->Pause()) << "pause while paused changes nothing";
  EXPECT_EQ(kRecorderStatePaused, m_recorder->GetState(TRUE));
  ASSERT_TRUE(recordertest::Advance(1500, m_probe)) << "the chain sees paused buffers";
  EXPECT_EQ(1000u, m_recorder->GetRecordedMs());
  ASSERT_TRUE(m_recorder->Start());
  EXPECT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(1000, m_probe));
  ASSERT_TRUE(m_recorder->Pause());
  EXPECT_EQ(2000u, m_recorder->GetRecordedMs());
  EndRecording();

  const recordertest::Decoded decoded = recordertest::DecodeOgg(Host());
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_NEAR(2 * kRate, decoded.frames, kRate / 10);
}

TEST_F(RecorderTest, RecordingWithoutAudioLeavesNoFile) {
  ASSERT_TRUE(OpenDirect(kPath, u"OGG encoder", OggFormat()));
  ASSERT_TRUE(m_recorder->Start());
  EndRecording();
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, Attributes());
  EXPECT_TRUE(recordertest::ThreadsSettleTo(m_threadsBefore));
}

TEST_F(RecorderTest, ThreadedOpenAndReleaseWithoutStartDeletesTheFile) {
  CallbackLog& log = m_log;
  m_recorder->SetCallback(CallbackLog::Callback, &log);
  const FormatBlock format = OggFormat();
  RecordParams params{kPath, u"OGG encoder", &format};
  ASSERT_TRUE(m_recorder->Open(&params, NewRegistry(), TRUE));
  EXPECT_EQ(std::make_pair(kRecorderEventOpen, BOOL(TRUE)), log.Next());
  EXPECT_EQ(kRecorderStateIdle, m_recorder->GetState(FALSE));
  EXPECT_TRUE(Attributes() & FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(m_recorder->Preallocate(0));
  EXPECT_EQ(std::make_pair(kRecorderEventPreallocate, BOOL(TRUE)), log.Next());
  EndRecording();
  EXPECT_EQ(std::make_pair(kRecorderEventClose, BOOL(TRUE)), log.Next());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, Attributes());
  EXPECT_TRUE(recordertest::ThreadsSettleTo(m_threadsBefore));
}

TEST_F(RecorderTest, ThreadedRecordingReportsEachCommand) {
  CallbackLog& log = m_log;
  m_recorder->SetCallback(CallbackLog::Callback, &log);
  const FormatBlock format = OggFormat();
  RecordParams params{kPath, u"OGG encoder", &format};
  ASSERT_TRUE(m_recorder->Open(&params, NewRegistry(), TRUE));
  EXPECT_EQ(std::make_pair(kRecorderEventOpen, BOOL(TRUE)), log.Next());
  HandProbe();
  ASSERT_TRUE(m_recorder->Preallocate(1 << 20));
  EXPECT_EQ(std::make_pair(kRecorderEventPreallocate, BOOL(TRUE)), log.Next());
  ASSERT_TRUE(m_recorder->Start());
  EXPECT_EQ(std::make_pair(kRecorderEventStart, BOOL(TRUE)), log.Next());
  ASSERT_TRUE(recordertest::Advance(500, m_probe));
  ASSERT_TRUE(m_recorder->Preallocate(4096));
  EXPECT_EQ(std::make_pair(kRecorderEventPreallocate, BOOL(FALSE)), log.Next()) << "only before the start";
  TheErrorStack->Clear();  // the UI shows the failure and clears it; the close reports the stack
  EndRecording();
  EXPECT_EQ(std::make_pair(kRecorderEventClose, BOOL(TRUE)), log.Next());
  const std::string bytes = testing_support::ReadHostFile(Host());
  EXPECT_LT(bytes.size(), 1u << 20) << "the preallocated tail is cut";
  std::string info;
  EXPECT_TRUE(recordertest::OggInfoClean(Host(), &info)) << info;
}

TEST_F(RecorderTest, OpenOntoAnExistingFileFailsAndLeavesItAlone) {
  ASSERT_TRUE(testing_support::WriteHostFile(Host(), "keep"));
  EXPECT_FALSE(OpenDirect(kPath, u"OGG encoder", OggFormat()));
  EXPECT_EQ(DWORD(IDS_ERR_CREATE_FILE), TheErrorStack->GetLastCode());
  EXPECT_EQ("keep", testing_support::ReadHostFile(Host()));
  // Hidden but not empty: no claim of a name either.
  ASSERT_TRUE(SetFileAttributesW(kPath, FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(OpenDirect(kPath, u"OGG encoder", OggFormat()));
  EXPECT_EQ("keep", testing_support::ReadHostFile(Host()));
  // Empty but visible: somebody's file all the same.
  ASSERT_TRUE(testing_support::WriteHostFile(Host(), ""));
  ASSERT_TRUE(SetFileAttributesW(kPath, FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(OpenDirect(kPath, u"OGG encoder", OggFormat()));
}

TEST_F(RecorderTest, LevelMonitorRunsWithoutFileOrEncoder) {
  ASSERT_TRUE(OpenDirect(nullptr, nullptr, OggFormat()));
  EXPECT_TRUE(m_recorder->Preallocate(0));
  EXPECT_FALSE(m_recorder->Preallocate(4096)) << "there is no file to size";
  EXPECT_EQ(DWORD(IDS_ERR_PREPARE_FILE_SIZE), TheErrorStack->GetLastCode());
  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(500, m_probe));
  ASSERT_TRUE(m_recorder->Pause());
  EXPECT_EQ(500u, m_recorder->GetRecordedMs());
  EXPECT_EQ(0u, m_recorder->GetBytesWritten());
  EndRecording();
  EXPECT_TRUE(recordertest::ThreadsSettleTo(m_threadsBefore));
}

TEST_F(RecorderTest, FailingFilterEndsTheRecordingAndKeepsWhatWasEncoded) {
  CallbackLog& log = m_log;
  m_recorder->SetCallback(CallbackLog::Callback, &log);
  ASSERT_TRUE(OpenDirect(kPath, u"OGG encoder", OggFormat()));
  m_probe->FailAt(11);
  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(1100, m_probe));
  EXPECT_EQ(std::make_pair(kRecorderEventClose, BOOL(FALSE)), log.Next());
  EXPECT_EQ(DWORD(IDS_ERR_RECORD_FILTERING), TheErrorStack->GetLastCode());
  EXPECT_EQ(kRecorderStateClosed, m_recorder->GetState(TRUE));
  EXPECT_EQ(1000u, m_recorder->GetRecordedMs());
  EXPECT_FALSE(Attributes() & FILE_ATTRIBUTE_HIDDEN);
  const recordertest::Decoded decoded = recordertest::DecodeOgg(Host());
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_NEAR(kRate, decoded.frames, kRate / 10);
}

// Close from the processing thread (a filter releasing the last reference
// would be the same path) and storms of commands from the chain's side.
TEST_F(RecorderTest, CommandsFromInsideTheChainNeitherDeadlockNorDeliverAfterClose) {
  ASSERT_TRUE(OpenDirect(kPath, u"OGG encoder", OggFormat()));
  Recorder* recorder = m_recorder;
  m_probe->SetHook([recorder](int n) {
    if (n % 2)
      recorder->Pause();
    else
      recorder->Start();
  });
  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(2000, m_probe));
  m_probe->SetHook(nullptr);
  EndRecording();
  const int seen = m_probe->Buffers();
  recordertest::Advance(500, nullptr);
  EXPECT_EQ(seen, m_probe->Buffers()) << "no buffer after the close";
  EXPECT_TRUE(recordertest::ThreadsSettleTo(m_threadsBefore));
}

struct OpenFailureCase {
  const char* name;
  const char* input;
  const char16_t* encoder;
  WORD bits;
  bool opens;         // Open succeeds (the failure comes at Start)
  DWORD messageId;
};
void PrintTo(const OpenFailureCase& row, std::ostream* os) { *os << row.name; }

class RecorderFailure : public RecorderTest, public testing::WithParamInterface<OpenFailureCase> {};

TEST_P(RecorderFailure, ReportsTheIdRemovesTheFileAndLeavesNoThread) {
  const OpenFailureCase& row = GetParam();
  recordertest::UseInput(row.input);
  EXPECT_EQ(row.opens, OpenDirect(kPath, row.encoder, OggFormat(row.bits)));
  if (row.opens) {
    EXPECT_FALSE(m_recorder->Start());
    EXPECT_EQ(kRecorderStateIdle, m_recorder->GetState(TRUE));
  }
  EXPECT_EQ(row.messageId, TheErrorStack->GetLastCode());
  EndRecording();
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, Attributes());
  EXPECT_TRUE(recordertest::ThreadsSettleTo(m_threadsBefore));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderFailure,
    testing::Values(OpenFailureCase{"EncoderMissing", "sine:1000", u"MP3 encoder", 16, false, IDS_ERR_CREATE_ENCODER},
                    OpenFailureCase{"EncoderRefusesFormat", "sine:1000", u"OGG encoder", 8, false, IDS_ERR_OPEN_ENCODER},
                    OpenFailureCase{"NoInputDevice", "none", u"OGG encoder", 16, true, IDS_ERR_OPEN_INPUT_DEVICE},
                    OpenFailureCase{"InputDeviceBusy", "busy", u"OGG encoder", 16, true, IDS_ERR_OPEN_INPUT_DEVICE}),
    [](const testing::TestParamInfo<OpenFailureCase>& info) { return std::string(info.param.name); });

// Storage runs out while recording: the file is limited by the process's
// file size limit.
TEST_F(RecorderTest, FullStorageStopsWithEncodeErrorAndKeepsAReadableFile) {
  recordertest::UseInput("noise");
  CallbackLog& log = m_log;
  m_recorder->SetCallback(CallbackLog::Callback, &log);
  ASSERT_TRUE(OpenDirect(kPath, u"OGG encoder", OggFormat()));
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 100 * 1024;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  ASSERT_TRUE(m_recorder->Start());
  std::pair<UINT, BOOL> event{0, FALSE};
  // 60 s of noise need far more than the limit; the failed buffer's close
  // arrives before the next buffer would.
  for (int step = 0; step < 600; ++step) {
    if (!recordertest::Advance(100, m_probe))
      break;
  }
  event = log.Next();
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(std::make_pair(kRecorderEventClose, BOOL(FALSE)), event);
  EXPECT_EQ(DWORD(IDS_ERR_ENCODE), TheErrorStack->GetLastCode());
  EXPECT_GT(m_recorder->GetRecordedMs(), 0u);
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, Attributes());
  EXPECT_FALSE(Attributes() & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_LE(testing_support::ReadHostFile(Host()).size(), 100u * 1024);
  const recordertest::Decoded decoded = recordertest::DecodeOgg(Host());
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_GT(decoded.frames, kRate) << "what was encoded before the failure is kept";
}

// A storage card runs full while recording: the same end as a full disk, on
// a card of 64 KB named through the recording path like any recording.
TEST_F(RecorderTest, FullCardStopsWithEncodeErrorAndKeepsAReadableFile) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Small", 64 * 1024, &error)) << error;
  RecordingPath naming;
  RecordingPathRequest request = {nullptr, u"\\Small", u"Recording", nullptr, u"ogg", nullptr, 0};
  ASSERT_TRUE(naming.Prepare(request));
  ASSERT_EQ(std::u16string(naming.GetPath()), u"\\Small\\Recording.ogg");
  recordertest::UseInput("noise");
  CallbackLog& log = m_log;
  m_recorder->SetCallback(CallbackLog::Callback, &log);
  ASSERT_TRUE(OpenDirect(naming.GetPath(), u"OGG encoder", OggFormat())) << "takes over the claimed name";
  ASSERT_TRUE(m_recorder->Start());
  for (int step = 0; step < 600; ++step) {
    if (!recordertest::Advance(100, m_probe))
      break;
  }
  EXPECT_EQ(std::make_pair(kRecorderEventClose, BOOL(FALSE)), log.Next());
  EXPECT_EQ(DWORD(IDS_ERR_ENCODE), TheErrorStack->GetLastCode());
  DWORD attributes = GetFileAttributesW(naming.GetPath());
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
  EXPECT_FALSE(attributes & FILE_ATTRIBUTE_HIDDEN);
  const std::string host = testing_support::HostPath("\\Small\\Recording.ogg");
  EXPECT_LE(testing_support::ReadHostFile(host).size(), 64u * 1024);
  std::string info;
  EXPECT_TRUE(recordertest::OggInfoClean(host, &info)) << "it ends with a page decoders accept: " << info;
  const recordertest::Decoded decoded = recordertest::DecodeOgg(host);
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_GT(decoded.frames, kRate) << "what was encoded before the card ran full is kept";
  naming.SetPath(naming.GetPath());
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(naming.GetPath())) << "a used name is never cleaned away";
}

// The recording's last write fails in the middle of a page: the close
// reports it, and the file ends with its last whole page, marked as the
// end, as decoders expect.
TEST_F(RecorderTest, LastPagesCutByFullStorageEndAtTheLastWholePage) {
  CallbackLog& log = m_log;
  m_recorder->SetCallback(CallbackLog::Callback, &log);
  ASSERT_TRUE(OpenDirect(kPath, u"OGG encoder", OggFormat()));
  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(3000, m_probe));
  ASSERT_TRUE(m_recorder->Pause());  // the last buffer is encoded
  const size_t onDisk = testing_support::ReadHostFile(Host()).size();
  ASSERT_GT(onDisk, 0u) << "pages reach the file while it is recorded";
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = onDisk + 100;  // the last pages stop inside one
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  EndRecording();
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(std::make_pair(kRecorderEventClose, BOOL(FALSE)), log.Next());
  EXPECT_EQ(DWORD(IDS_ERR_ENCODE), TheErrorStack->GetLastCode());
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, Attributes()) << "what reached the file stays";
  EXPECT_FALSE(Attributes() & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_LE(testing_support::ReadHostFile(Host()).size(), onDisk + 100);
  std::string info;
  EXPECT_TRUE(recordertest::OggInfoClean(Host(), &info)) << info;
  const recordertest::Decoded decoded = recordertest::DecodeOgg(Host());
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_GE(decoded.frames, long(kRate)) << "at least 3 s minus 2 s";
}

// A WAV recording cut off by full storage, its last write failing too:
// the header holds the sizes of what reached the file.
TEST_F(RecorderTest, WavCutByFullStorageHasTheSizesOfWhatReachedTheFile) {
  ASSERT_FALSE(testing_support::InstallWavPlugin().empty());
  CallbackLog& log = m_log;
  m_recorder->SetCallback(CallbackLog::Callback, &log);
  ASSERT_TRUE(OpenDirect(kPath, u"WAV encoder", OggFormat()));
  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(1000, m_probe));
  ASSERT_TRUE(m_recorder->Pause());
  const size_t onDisk = testing_support::ReadHostFile(Host()).size();
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = onDisk + 1001;  // half a frame of the last write fits
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  EndRecording();
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(std::make_pair(kRecorderEventClose, BOOL(FALSE)), log.Next());
  const std::string file = testing_support::ReadHostFile(Host());
  ASSERT_EQ(file.size(), onDisk + 1000) << "whole frames";
  DWORD riff = 0;
  DWORD data = 0;
  std::memcpy(&riff, file.data() + 4, 4);
  std::memcpy(&data, file.data() + 40, 4);
  EXPECT_EQ(riff, file.size() - 8);
  EXPECT_EQ(data, file.size() - 44);
  int exitCode = 0;
  const std::string seconds = oggtest::RunCommand("soxi -D '" + Host() + "'", &exitCode);
  ASSERT_EQ(exitCode, 0) << seconds;
  EXPECT_NEAR(std::stod(seconds), (file.size() - 44) / double(2 * kRate), 0.001);
}

namespace {

struct OnDiskCase {
  const char* name;
  const char16_t* encoder;
  BYTE quality;
};

// The audio length the mended copy of a recording's file holds, in ms.
DWORD MendedLengthMs(const std::string& bytes, const OnDiskCase& c) {
  const bool wav = std::u16string(c.encoder) == u"WAV encoder";
  const char16_t* copy = wav ? u"\\My Documents\\copy.wav" : u"\\My Documents\\copy.ogg";
  const std::string host = testing_support::HostPath(wav ? "\\My Documents\\copy.wav" : "\\My Documents\\copy.ogg");
  if (!testing_support::WriteHostFile(host, bytes) || RepairRecording(copy) != RepairResult::kRecording)
    return 0;
  const std::string mended = testing_support::ReadHostFile(host);
  if (wav)
    return static_cast<DWORD>((mended.size() - 44) * 1000 / (2 * kRate));
  const std::vector<oggtest::Page> pages = oggtest::WalkPages(mended);
  return pages.empty() ? 0 : static_cast<DWORD>(pages.back().granule * 1000 / kRate);
}

class RecordingOnDisk : public RecorderTest, public testing::WithParamInterface<OnDiskCase> {};

}  // namespace

// While a recording is made, what it holds reaches the file at least every
// 2 s of audio, also at a low bit rate: the file as it is at any moment,
// mended as after a crash, plays to its length minus 2 s.
TEST_P(RecordingOnDisk, FileHoldsAllButTheLastTwoSecondsAtAnyMoment) {
  const OnDiskCase& c = GetParam();
  ASSERT_FALSE(testing_support::InstallWavPlugin().empty());
  FormatBlock format = OggFormat();
  format.quality = c.quality;
  ASSERT_TRUE(OpenDirect(kPath, c.encoder, format));
  ASSERT_TRUE(m_recorder->Start());
  for (int step = 0; step < 14; ++step) {
    ASSERT_TRUE(recordertest::Advance(700, m_probe));
    ASSERT_TRUE(m_recorder->Pause());  // the buffer in hand is encoded
    const DWORD recordedMs = m_recorder->GetRecordedMs();
    const DWORD onDiskMs = MendedLengthMs(testing_support::ReadHostFile(Host()), c);
    EXPECT_GE(onDiskMs + 2000, recordedMs) << "after " << recordedMs << " ms";
    ASSERT_TRUE(m_recorder->Start());
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, RecordingOnDisk,
                         testing::Values(OnDiskCase{"Wav", u"WAV encoder", 0}, OnDiskCase{"OggLowest", u"OGG encoder", 0},
                                         OnDiskCase{"OggHigh", u"OGG encoder", 4}),
                         [](const testing::TestParamInfo<OnDiskCase>& info) { return std::string(info.param.name); });

namespace {

// Counts the calls that hand a file's bytes to the medium, while it lives.
class MediumFlushCount {
 public:
  MediumFlushCount() { device::SetFileCallHook(Count, this); }
  ~MediumFlushCount() { device::SetFileCallHook(nullptr, nullptr); }
  int Flushes() const { return m_flushes.load(); }

 private:
  static DWORD Count(unsigned long, const char* call, void* context) {
    if (std::strcmp(call, "FlushFileBuffers") == 0)
      ++static_cast<MediumFlushCount*>(context)->m_flushes;
    return 0;
  }
  std::atomic<int> m_flushes{0};
};

bool Listed(const char16_t* path) {
  RegKey key(kRecordingsInProgressKey, HKEY_LOCAL_MACHINE);
  return key.Open(nullptr, FALSE) && key.QueryString(path, nullptr, 0);
}

}  // namespace

// What the recorder hands the system also reaches the medium (not only the
// system's cache) every 2 s of audio, and no more often: a power cut loses
// at most the last 2 s.
TEST_F(RecorderTest, RecordingReachesTheMediumEveryTwoSecondsOfAudio) {
  MediumFlushCount count;
  ASSERT_TRUE(OpenDirect(kPath, u"OGG encoder", OggFormat()));
  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(7000, m_probe));
  ASSERT_TRUE(m_recorder->Pause());
  EXPECT_EQ(count.Flushes(), 3) << "at 2, 4 and 6 s";
}

// A recording is listed as in progress from its open until its file is
// settled; one whose card was pulled stays listed, for the recovery.
TEST_F(RecorderTest, ListsItsFileUntilTheFileIsSettled) {
  ASSERT_TRUE(OpenDirect(kPath, u"OGG encoder", OggFormat()));
  EXPECT_TRUE(Listed(kPath));
  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(1000, m_probe));
  EndRecording();
  EXPECT_FALSE(Listed(kPath));

  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Pulled", 0, &error)) << error;
  ASSERT_TRUE(CreateRecorder(&m_recorder));
  CallbackLog& log = m_log;
  m_recorder->SetCallback(CallbackLog::Callback, &log);
  ASSERT_TRUE(OpenDirect(u"\\Pulled\\rec.ogg", u"OGG encoder", OggFormat()));
  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(1000, m_probe));
  ASSERT_TRUE(device::RemoveCard(u"Pulled", &error)) << error;
  for (int step = 0; step < 10 && m_recorder->GetState(TRUE) != kRecorderStateClosed; ++step)
    (void)recordertest::Advance(100, nullptr);
  EXPECT_EQ(std::make_pair(kRecorderEventClose, BOOL(FALSE)), log.Next());
  EndRecording();
  EXPECT_TRUE(Listed(u"\\Pulled\\rec.ogg"));
}

namespace {

// Keeps the worker inside the open callback until a close is queued behind
// the commands the test posts meanwhile.
struct GatedLog {
  CallbackLog log;
  HANDLE inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~GatedLog() { CloseHandle(inside); }
  static LRESULT Callback(Recorder* recorder, UINT code, BOOL result, LPARAM argument, void* user) {
    auto* gated = static_cast<GatedLog*>(user);
    CallbackLog::Callback(recorder, code, result, argument, &gated->log);
    if (code == kRecorderEventOpen) {
      SetEvent(gated->inside);
      // The commands ahead of the close are already queued, so a wait for
      // posted messages returns at once: look again until the close is there.
      MSG close;
      const DWORD start = GetTickCount();
      while (!PeekMessageW(&close, nullptr, WaveRecorder::kCmdClose, WaveRecorder::kCmdClose, PM_NOREMOVE) &&
             GetTickCount() - start < 20000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE);
      }
    }
    return 0;
  }
};

}  // namespace

TEST_F(RecorderTest, PendingCloseDropsTheCommandsQueuedAheadOfIt) {
  GatedLog gated;
  m_recorder->SetCallback(GatedLog::Callback, &gated);
  const FormatBlock format = OggFormat();
  RecordParams params{kPath, u"OGG encoder", &format};
  ASSERT_TRUE(m_recorder->Open(&params, NewRegistry(), TRUE));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(gated.inside, 10000));
  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(m_recorder->Pause());
  ASSERT_TRUE(m_recorder->Preallocate(0));
  EndRecording();
  EXPECT_EQ(std::make_pair(kRecorderEventOpen, BOOL(TRUE)), gated.log.Next());
  EXPECT_EQ(std::make_pair(kRecorderEventClose, BOOL(TRUE)), gated.log.Next())
      << "start, pause and preallocate were dropped without callbacks";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, Attributes());
}

// A state query that timed out is withdrawn: the worker's late answer to it
// is not taken for the next query's, so every later answer still reflects
// the commands posted before it.
TEST_F(RecorderTest, StateQueryStaysInStepAfterOneTimedOut) {
  struct HeldOpen {
    HANDLE inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~HeldOpen() {
      CloseHandle(inside);
      CloseHandle(release);
    }
    static LRESULT Callback(Recorder*, UINT code, BOOL, LPARAM, void* user) {
      auto* held = static_cast<HeldOpen*>(user);
      if (code == kRecorderEventOpen) {
        SetEvent(held->inside);
        WaitForSingleObject(held->release, 10000);
      }
      return 0;
    }
  } held;
  m_recorder->SetCallback(HeldOpen::Callback, &held);
  WaveRecorder* recorder = static_cast<WaveRecorder*>(m_recorder);
  const FormatBlock format = OggFormat();
  RecordParams params{kPath, u"OGG encoder", &format};
  ASSERT_TRUE(m_recorder->Open(&params, NewRegistry(), TRUE));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held.inside, 10000));
  HandProbe();
  recorder->SetSyncWaitMs(50);
  EXPECT_EQ(kRecorderStateIdle, m_recorder->GetState(FALSE)) << "the worker is held: the query gives up";
  recorder->SetSyncWaitMs(10000);

  ASSERT_TRUE(m_recorder->Start());
  SetEvent(held.release);
  EXPECT_EQ(kRecorderStateRecording, m_recorder->GetState(FALSE));
  ASSERT_TRUE(m_recorder->Pause());
  EXPECT_EQ(kRecorderStatePaused, m_recorder->GetState(FALSE));
  ASSERT_TRUE(m_recorder->Start());
  EXPECT_EQ(kRecorderStateRecording, m_recorder->GetState(FALSE));
}

// A stop finishes with everything captured: the partly filled buffer and
// the buffers not yet processed reach the encoder before the file is
// finished.
TEST_F(RecorderTest, StopHandsEverythingCapturedToTheEncoder) {
  ASSERT_FALSE(testing_support::InstallWavPlugin().empty());
  ASSERT_TRUE(OpenDirect(kPath, u"WAV encoder", OggFormat()));
  device::ResetAudioCounters();
  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(500, m_probe));
  // Five more whole buffers, perhaps not processed yet, and half of one; the
  // driver holds buffers for all of it.
  device::AdvanceAudioClock(550);
  constexpr DWORD kCapturedBytes = 1050 * kRate * 2 / 1000;
  ASSERT_TRUE(recordertest::WaitCaptured(kCapturedBytes));
  EndRecording();
  EXPECT_EQ(kCapturedBytes, playertest::WavData(testing_support::ReadHostFile(Host())).size());
}

// The voice activation holds quiet frames back; those of a paused span must
// not come out in front of the first loud frame after the pause.
TEST_F(RecorderTest, NothingCapturedWhilePausedReachesTheFileThroughVoiceActivation) {
  ASSERT_TRUE(UseTonePauseTone(1000));
  ASSERT_TRUE(OpenDirect(kPath, u"OGG encoder", OggFormat()));
  ASSERT_TRUE(PutVoiceActivationAhead());

  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(1000, m_probe));  // the first tone
  ASSERT_TRUE(m_recorder->Pause());
  ASSERT_TRUE(recordertest::Advance(1000, m_probe));  // the silence, while paused
  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(1000, m_probe));  // the second tone
  ASSERT_TRUE(m_recorder->Pause());
  // Both tones, short of the few quiet frames around their zero crossings
  // still held at the pauses.
  EXPECT_NEAR(2000, static_cast<int>(m_recorder->GetRecordedMs()), 20);
}

// A limited recording takes its limit's audio exactly: the buffer that
// crosses it is cut there, and what comes later is not encoded. A paused
// span does not count.
TEST_F(RecorderTest, LimitedRecordingTakesExactlyItsLimit) {
  ASSERT_TRUE(OpenDirect(kPath, u"OGG encoder", OggFormat(), 2550));
  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(1000, m_probe));
  ASSERT_TRUE(m_recorder->Pause());
  ASSERT_TRUE(recordertest::Advance(1000, m_probe));
  EXPECT_EQ(1000u, m_recorder->GetCapturedMs());
  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(4000, m_probe)) << "the chain goes on seeing the input";
  ASSERT_TRUE(m_recorder->Pause());
  EXPECT_EQ(2550u, m_recorder->GetCapturedMs());
  EXPECT_EQ(2550u, m_recorder->GetRecordedMs());
  EndRecording();
  const recordertest::Decoded decoded = recordertest::DecodeOgg(Host());
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_EQ(long(kRate) * 2550 / 1000, decoded.frames);
}

// The limit counts the audio captured, not what the chain keeps of it: the
// voice activation drops the long silence, yet the recording ends when the
// limit's span of input has been captured, so the second tone, captured
// after the limit, is not recorded.
TEST_F(RecorderTest, LimitCountsTheAudioCapturedNotWhatTheChainKeeps) {
  ASSERT_TRUE(UseTonePauseTone(4000));
  ASSERT_TRUE(OpenDirect(kPath, u"OGG encoder", OggFormat(), 2000));
  ASSERT_TRUE(PutVoiceActivationAhead());

  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(recordertest::Advance(6000, m_probe));  // tone, silence, the second tone
  ASSERT_TRUE(m_recorder->Pause());
  EXPECT_EQ(2000u, m_recorder->GetCapturedMs());
  EXPECT_NEAR(1000, static_cast<int>(m_recorder->GetRecordedMs()), 20) << "the first tone alone";
  EndRecording();
  const recordertest::Decoded decoded = recordertest::DecodeOgg(Host());
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_NEAR(long(kRate), decoded.frames, long(kRate) / 50);
}

// An input faster than real time (clock 0) that records into no file (the
// level monitor) is held to real time; one that records a file is not.
TEST_F(RecorderTest, MonitorOnAFastInputKeepsRealTime) {
  device::SetAudioClock("0");
  ASSERT_TRUE(OpenDirect(nullptr, nullptr, OggFormat()));
  const DWORD started = GetTickCount();
  ASSERT_TRUE(m_recorder->Start());
  while (m_recorder->GetRecordedMs() < 600)
    ASSERT_TRUE(m_probe->WaitBuffers(1));
  EXPECT_GE(GetTickCount() - started, 400u) << "six buffers of 100 ms after the first";
  EndRecording();
  device::SetAudioClock("manual");
}
