// Recordings through the engine with the program's own recorder, captured
// from the file input back end: the engine's chain runs on the capture
// thread and the encoders write the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../recorder/RecorderTestSupport.h"
#include "SignalFilter.h"
#include "audio/engine/AudioEngine.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"
#include "vocel/audio.h"

namespace {

using testing_support::HostPath;
using testing_support::ReadHostFile;

// An upper limit for a hung test, not a delay: each wait returns as soon as its event is set.
constexpr DWORD kWaitMs = 30000;

// The events are manual-reset, so one that fires before the test waits for it is still seen. The
// results start at -1 to tell "not reported" from a reported 0 or 1. The object has to outlive the
// recorder that reports into it.
struct CaptureEvents {
  HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE enough = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  volatile LONG openResult = -1;
  volatile LONG startResult = -1;
  ~CaptureEvents() {
    CloseHandle(opened);
    CloseHandle(closed);
    CloseHandle(enough);
    CloseHandle(started);
  }
};

LRESULT OnRecorderEvent(Recorder*, UINT code, BOOL result, LPARAM, void* user) {
  CaptureEvents* events = static_cast<CaptureEvents*>(user);
  if (code == kRecorderEventOpen) {
    // The result is stored before the event is set, so a test that has waited for the event reads
    // the final value.
    events->openResult = result;
    SetEvent(events->opened);
  } else if (code == kRecorderEventStart) {
    events->startResult = result;
    SetEvent(events->started);
  } else if (code == kRecorderEventClose) {
    SetEvent(events->closed);
  }
  return 0;
}

struct CaptureCase {
  const char* name;
  const WCHAR* encoder;
  WORD channels;
  DWORD rate;
  WORD bits;
};

class AudioEngineCaptureTest : public ::testing::TestWithParam<CaptureCase> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testing_support::InstallWavPlugin().empty());
    ASSERT_FALSE(testing_support::InstallOggPlugin().empty());
    device::SetAudioInput("sine:1000");
    device::SetAudioClock("0");
  }
};

// Opens a recorder, hangs a level meter and a signalling filter into its chain, records until the
// signalling filter has seen enough, stops, and then checks the file.
TEST_P(AudioEngineCaptureTest, CapturedAudioRunsThroughTheChainIntoTheFile) {
  const CaptureCase& row = GetParam();
  FormatBlock format = {};
  format.format.wFormatTag = WAVE_FORMAT_PCM;
  format.format.nChannels = row.channels;
  format.format.nSamplesPerSec = row.rate;
  format.format.nBlockAlign = static_cast<WORD>(row.channels * row.bits / 8);
  format.format.nAvgBytesPerSec = format.format.nBlockAlign * row.rate;
  format.format.wBitsPerSample = row.bits;
  format.format.cbSize = kFormatBlockCbSize;

  // Declared before the engine and so destroyed after it; callbacks made while the engine shuts
  // down still find valid handles.
  CaptureEvents events;
  AudioEngine engine;
  // Set before the recorder is opened, so that the open event cannot be missed.
  engine.SetRecorderCallback(OnRecorderEvent, &events);
  ASSERT_TRUE(engine.OpenRecorder(u"\\capture.bin", row.encoder, &format));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events.opened, kWaitMs));
  ASSERT_EQ(1, events.openResult);

  // Half a second of the 16-bit chain format.
  SignalFilter* signal = SignalFilter::Create(row.rate * row.channels, events.enough);
  // Half a second is rate / 2 frames of channels * 2 bytes, which comes to rate * channels: 16000
  // bytes for 16 kHz mono, whatever the file's own sample size.
  ASSERT_NE(nullptr, signal);
  CodecRegistry* registry = engine.GetCodecRegistry();
  ASSERT_NE(nullptr, registry);
  AudioFilter* meter = nullptr;
  ASSERT_TRUE(registry->CreateFilter(&meter, u"Volume Audio Filter"));
  // The filter stays usable without this reference to the registry.
  registry->Release();
  AudioFilter* filters[] = {meter, signal};
  ASSERT_TRUE(engine.BuildRecordChain(filters, 2));
  AudioFilter* upstream = nullptr;
  signal->GetUpstream(&upstream);
  // The array is in the order of the audio flow, so the last filter pulls from the one before it.
  EXPECT_EQ(meter, upstream);
  if (upstream != nullptr) upstream->Release();

  // A recorder opens paused; the first toggle starts the capture.
  ASSERT_TRUE(engine.ToggleRecordPause());
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events.enough, kWaitMs));
  ASSERT_TRUE(engine.Stop());
  EXPECT_EQ(kEngineIdle, engine.GetMode());
  // The close event has to arrive before the filters are released and the file is read.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events.closed, kWaitMs));
  engine.ReleaseBitDepthFilters();
  meter->Release();
  signal->Release();

  const std::string bytes = ReadHostFile(HostPath("\\capture.bin"));
  if (std::u16string(row.encoder) == u"OGG encoder") {
    // The size of compressed data is not predictable from the input, so only the stream's
    // signature is checked.
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ("OggS", bytes.substr(0, 4));
    return;
  }
  // The plain WAV header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for
  // the data chunk's header. The bits per sample are at 12 + 8 + 14 = 34. For the 8 kHz 8-bit mono
  // row at least 4000 bytes of samples must follow.
  ASSERT_GT(bytes.size(), 44u);
  WORD bits = 0;
  std::memcpy(&bits, bytes.data() + 34, 2);
  EXPECT_EQ(row.bits, bits);
  // At least the half second the chain saw, in the encoder's sample size.
  EXPECT_GE(bytes.size() - 44, size_t{row.rate} * row.channels * row.bits / 8 / 2);
}

// The 8-bit row is the one that needs the converter behind the filters; the others are encoded in
// the chain's own 16 bits.
INSTANTIATE_TEST_SUITE_P(Encoders, AudioEngineCaptureTest,
                         ::testing::Values(CaptureCase{"WavSixteenBitMono", u"WAV encoder", 1, 16000, 16},
                                           CaptureCase{"WavEightBitMono", u"WAV encoder", 1, 8000, 8},
                                           CaptureCase{"OggSixteenBitStereo", u"OGG encoder", 2, 22050, 16}),
                         [](const ::testing::TestParamInfo<CaptureCase>& info) { return info.param.name; });

// The voice activation puts a held pause back in front of the sound that
// ends it, which needs room for the whole pause in its own 16-bit format,
// though the 16-to-8-bit converter behind it answers for half as much.
TEST(AudioEngineCapture, PauseHeldBackByVoiceActivationReachesAnEightBitFile) {
  ASSERT_FALSE(testing_support::InstallWavPlugin().empty());
  constexpr DWORD kRate = 8000;
  const std::string input = testing_support::DeviceRoot() + "/tone-pause-tone.wav";
  ASSERT_TRUE(recordertest::WriteTonePauseTone(input, kRate, 1000, 2000));
  device::SetAudioInput("wav:" + input);
  device::SetAudioClock("0");
  FormatBlock format = {};
  // One 8-bit channel: each frame is one byte, so the byte rate equals the sample rate.
  format.format = {WAVE_FORMAT_PCM, 1, kRate, kRate, 1, 8, kFormatBlockCbSize};

  CaptureEvents events;
  AudioEngine engine;
  engine.SetRecorderCallback(OnRecorderEvent, &events);
  ASSERT_TRUE(engine.OpenRecorder(u"\\speech.wav", u"WAV encoder", &format));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events.opened, kWaitMs));
  ASSERT_EQ(1, events.openResult);
  CodecRegistry* registry = engine.GetCodecRegistry();
  ASSERT_NE(nullptr, registry);
  AudioFilter* vas = nullptr;
  ASSERT_TRUE(registry->CreateFilter(&vas, u"VAS Audio Filter"));
  registry->Release();
  // A single filter is passed as an array of one.
  ASSERT_TRUE(engine.BuildRecordChain(&vas, 1));

  // Reset before the capture starts, so that the wait below counts the bytes of this recording
  // alone.
  device::ResetAudioCounters();
  ASSERT_TRUE(engine.ToggleRecordPause());
  // Four seconds at 8000 frames and 2 bytes are 64000 bytes. The capture side counts 16-bit
  // samples although the file gets 8-bit ones.
  ASSERT_TRUE(recordertest::WaitCaptured(4 * kRate * 2)) << "the whole input captured";
  ASSERT_TRUE(engine.Stop());
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events.closed, kWaitMs));
  engine.ReleaseBitDepthFilters();
  vas->Release();

  // Tone, pause and tone, short of the few quiet frames held at the end.
  const std::string file = ReadHostFile(HostPath("\\speech.wav"));
  ASSERT_GT(file.size(), 44u);
  // In 8 bits the four seconds are 32000 bytes. The allowance is 80 frames, or 10 ms, far less
  // than the pause that would be missing if it were dropped.
  EXPECT_NEAR(4 * kRate, file.size() - 44, kRate / 100);
}

TEST(AudioEngineMonitor, CapturesWithoutFileOrEncoderUntilStopped) {
  device::SetAudioInput("sine:1000");
  device::SetAudioClock("0");
  CaptureEvents events;
  AudioEngine engine;
  engine.SetMonitorCallback(OnRecorderEvent, &events);
  ASSERT_TRUE(engine.StartMonitor());
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events.started, kWaitMs));
  // The test waits for the start event alone; opening comes before starting, so the open result is
  // already stored.
  EXPECT_EQ(1, events.openResult);
  EXPECT_EQ(1, events.startResult);
  // The monitor does not count as an open recorder.
  EXPECT_EQ(kEngineIdle, engine.GetMode());

  AudioFilter* meter = engine.GetMonitorLevelMeter();
  ASSERT_NE(nullptr, meter);
  WAVEFORMATEX format = {};
  meter->GetInFormat(&format);
  EXPECT_EQ(11025u, format.nSamplesPerSec);
  EXPECT_EQ(1, format.nChannels);
  EXPECT_EQ(16, format.wBitsPerSample);
  // The getter hands out a reference of its own, which is given back before the monitor is
  // stopped.
  meter->Release();

  ASSERT_TRUE(engine.StopMonitor());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events.closed, kWaitMs));
  EXPECT_EQ(nullptr, engine.GetMonitor());
}

}  // namespace
