// The engine front end to end on the file audio back ends: chains built by
// filter name in the right order (with the bit-depth converters where the
// format asks for them), recordings written through the encoders, playback
// into the file output, the mode rules and the level monitor.
#include "audio/engine/AudioEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ScriptedRecorder.h"
#include "audio/filters/VolumeFilter.h"
#include "foundation/ErrorStack.h"
#include "resources/resource.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"
#include "vocel/audio.h"

namespace {

using testing_support::HostPath;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

// The player is the real one; recorders, the monitor's included, are scripted. The recording tests
// can therefore check events and positions right after an engine call, with no wait.
const AudioEngineComponents kTestComponents = {CreateWavePlayer, ScriptedRecorder::Create};

constexpr DWORD kWaitMs = 30000;

FormatBlock PcmFormat(WORD channels, DWORD rate, WORD bits) {
  FormatBlock block = {};
  block.format.wFormatTag = WAVE_FORMAT_PCM;
  block.format.nChannels = channels;
  block.format.nSamplesPerSec = rate;
  block.format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  block.format.nAvgBytesPerSec = block.format.nBlockAlign * rate;
  block.format.wBitsPerSample = bits;
  block.format.cbSize = kFormatBlockCbSize;
  return block;
}

// The parts of a RIFF WAVE file a test looks at.
struct WavFile {
  WAVEFORMATEX format = {};
  std::string data;
  // Set when a data chunk is found after a format chunk; data on its own leaves it false.
  bool valid = false;
};

// Walks the chunks after the 12-byte RIFF header and stops at the first data chunk. Input that is
// too short, has other signatures or has no data chunk comes back with valid false.
WavFile ParseWav(const std::string& bytes) {
  WavFile wav;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return wav;
  size_t at = 12;
  bool haveFormat = false;
  // A chunk needs its 8 header bytes, id and size, before it can be read.
  while (at + 8 <= bytes.size()) {
    DWORD size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    const std::string id = bytes.substr(at, 4);
    if (id == "fmt " && size >= 16) {
      // The 16 bytes of a plain PCM format chunk match the start of WAVEFORMATEX; cbSize lies
      // behind them and stays 0.
      std::memcpy(&wav.format, bytes.data() + at + 8, 16);
      haveFormat = true;
    } else if (id == "data") {
      // substr stops at the end of the bytes, so a size that claims too much gives a shorter
      // string, which the size checks in the tests then notice.
      wav.data = bytes.substr(at + 8, size);
      wav.valid = haveFormat;
      return wav;
    }
    // Chunks start at even offsets: one of 5 bytes is followed by a pad byte, so the step is 8 + 5
    // + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return wav;
}

std::string WavImage(const WAVEFORMATEX& format, const std::string& data) {
  auto u32 = [](DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  std::string fmt(reinterpret_cast<const char*>(&format), 16);
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header make 36. With 2000 data bytes the field says 2036 and the image has 2044
  // bytes.
  return "RIFF" + u32(static_cast<DWORD>(36 + data.size())) + "WAVE" + "fmt " + u32(16) + fmt + "data" +
         u32(static_cast<DWORD>(data.size())) + data;
}

// Manual-reset, so it stays set once fired and Wait succeeds even if the callback came first.
class Event {
 public:
  Event() : m_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(m_handle); }
  void Set() { SetEvent(m_handle); }
  bool Wait() { return WaitForSingleObject(m_handle, kWaitMs) == WAIT_OBJECT_0; }

 private:
  HANDLE m_handle;
};

// What the player reported, set from its worker and output threads.
struct PlayerEvents {
  Event opened;
  Event ended;
  volatile LONG openResult = -1;
  // One code covers both stop and end, so more than one report can arrive for a single playback;
  // tests ask for at least one.
  volatile LONG endCount = 0;
};

int OnPlayerEvent(Player*, int code, int result, int, void* user) {
  PlayerEvents* events = static_cast<PlayerEvents*>(user);
  if (code == kPlayerEventOpen) {
    // Stored before the event is set, so the waiting test sees the result that belongs to it.
    events->openResult = result;
    events->opened.Set();
  } else if (code == kPlayerEventStopOrEnd) {
    InterlockedIncrement(&events->endCount);
    events->ended.Set();
  }
  return 0;
}

// Plain counters without events: the tests read them directly after the engine call, which has to
// have made its callbacks by then.
struct RecorderEvents {
  int opens = 0;
  int starts = 0;
  int closes = 0;
};

LRESULT OnRecorderEvent(Recorder*, UINT code, BOOL, LPARAM, void* user) {
  RecorderEvents* events = static_cast<RecorderEvents*>(user);
  if (code == kRecorderEventOpen) ++events->opens;
  if (code == kRecorderEventStart) ++events->starts;
  if (code == kRecorderEventClose) ++events->closes;
  return 0;
}

// The filters the application configures, created through the engine's
// registry; the test keeps one reference to each.
class FilterSet {
 public:
  FilterSet(AudioEngine* engine, std::initializer_list<const WCHAR*> names) {
    CodecRegistry* registry = engine->GetCodecRegistry();
    for (const WCHAR* name : names) {
      AudioFilter* filter = nullptr;
      // A filter that cannot be created is kept as null, so that the positions still match the
      // names; AllCreated tells the test.
      if (registry == nullptr || !registry->CreateFilter(&filter, name)) filter = nullptr;
      m_filters.push_back(filter);
    }
    if (registry != nullptr) registry->Release();
  }
  ~FilterSet() {
    for (AudioFilter* filter : m_filters)
      if (filter != nullptr) filter->Release();
  }
  // The pointers are lent: the set keeps its references, and whatever the engine holds in a chain
  // is counted separately.
  AudioFilter** Array() { return m_filters.data(); }
  int Count() const { return static_cast<int>(m_filters.size()); }
  AudioFilter* operator[](int i) const { return m_filters[i]; }
  bool AllCreated() const {
    for (AudioFilter* filter : m_filters)
      if (filter == nullptr) return false;
    return true;
  }

 private:
  std::vector<AudioFilter*> m_filters;
};

// Returns a pointer without a reference, good for comparing and for use only while the chain that
// holds the filter exists.
AudioFilter* UpstreamOf(AudioFilter* filter) {
  AudioFilter* upstream = nullptr;
  filter->GetUpstream(&upstream);
  if (upstream != nullptr) upstream->Release();  // the chain keeps its own
  return upstream;
}

WAVEFORMATEX InFormat(AudioFilter* filter) {
  // Zeroed first, so a filter that fills in nothing shows up as zero values in the comparisons.
  WAVEFORMATEX format = {};
  filter->GetInFormat(&format);
  return format;
}

WAVEFORMATEX OutFormat(AudioFilter* filter) {
  WAVEFORMATEX format = {};
  filter->GetOutFormat(&format);
  return format;
}

class AudioEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testing_support::InstallWavPlugin().empty());
    ASSERT_FALSE(testing_support::InstallOggPlugin().empty());
    device::SetAudioClock("0");
    device::SetAudioOutput("wav:" + HostPath("\\out.wav"));
    // The error stack is shared by the whole process; an entry left by an earlier test would upset
    // checks on the last code.
    TheErrorStack->Clear();
  }

  // Constructed before SetUp installs the plug-ins, so the engine has to read the registrations
  // later than its constructor for the encoders to be found.
  AudioEngine m_engine{kTestComponents};
};

// ---- Recording --------------------------------------------------------------

struct RecordCase {
  const char* name;
  const WCHAR* encoder;
  WORD channels;
  DWORD rate;
  WORD bits;
};

class AudioEngineRecordTest : public AudioEngineTest, public ::testing::WithParamInterface<RecordCase> {};

// Checks the chain link by link from the recorder's tail back to its first filter, then records
// one burst and compares the file with the number of frames pushed.
TEST_P(AudioEngineRecordTest, RecordsThroughTheChainInOrderIntoTheEncodersFile) {
  const RecordCase& row = GetParam();
  const FormatBlock format = PcmFormat(row.channels, row.rate, row.bits);
  RecorderEvents events;
  m_engine.SetRecorderCallback(OnRecorderEvent, &events);
  ASSERT_TRUE(m_engine.OpenRecorder(u"\\rec.bin", row.encoder, &format));
  EXPECT_EQ(kEngineRecorderOpen, m_engine.GetMode());
  EXPECT_EQ(1, events.opens);
  ScriptedRecorder* recorder = ScriptedRecorder::Last();
  ASSERT_NE(nullptr, recorder);

  FilterSet filters(&m_engine, {u"Noise Audio Filter", u"VAS Audio Filter", u"Gain Audio Filter",
                                u"Volume Audio Filter"});
  ASSERT_TRUE(filters.AllCreated());
  ASSERT_TRUE(m_engine.BuildRecordChain(filters.Array(), filters.Count()));

  // input -> noise -> voice activation -> gain -> level meter [-> 16 to 8] -> encoder
  AudioFilter* tail = recorder->Tail();
  ASSERT_NE(nullptr, tail);
  // For 8-bit output the engine adds its own converter as the tail, which takes 16 bits and gives
  // 8. The caller's filters all stay on the 16-bit side.
  if (row.bits == 8) {
    EXPECT_EQ(16, InFormat(tail).wBitsPerSample);
    EXPECT_EQ(8, OutFormat(tail).wBitsPerSample);
    EXPECT_EQ(filters[3], UpstreamOf(tail));
  } else {
    EXPECT_EQ(filters[3], tail);
  }
  EXPECT_EQ(filters[2], UpstreamOf(filters[3]));
  EXPECT_EQ(filters[1], UpstreamOf(filters[2]));
  EXPECT_EQ(filters[0], UpstreamOf(filters[1]));
  // The first filter has no upstream; the recorder feeds it.
  EXPECT_EQ(nullptr, UpstreamOf(filters[0]));
  for (int i = 0; i < filters.Count(); ++i) {
    const WAVEFORMATEX in = InFormat(filters[i]);
    EXPECT_EQ(16, in.wBitsPerSample) << i;
    EXPECT_EQ(row.channels, in.nChannels) << i;
    EXPECT_EQ(row.rate, in.nSamplesPerSec) << i;
    EXPECT_EQ(row.channels * 2, in.nBlockAlign) << i;
  }

  ASSERT_TRUE(m_engine.ToggleRecordPause());
  EXPECT_EQ(kRecorderStateRecording, recorder->GetState(TRUE));
  // Each scripted buffer stands for 100 ms of sound, so the position after one start is the number
  // of buffers times 100.
  EXPECT_EQ(DWORD{ScriptedRecorder::kBuffersPerStart * 100}, m_engine.GetPosition());
  // Read once the burst is over; the file size below is worked out from this number.
  const DWORD frames = recorder->FramesPushed();
  ASSERT_TRUE(m_engine.ToggleRecordPause());
  EXPECT_EQ(kRecorderStatePaused, recorder->GetState(TRUE));

  ASSERT_TRUE(m_engine.Stop());
  EXPECT_EQ(kEngineIdle, m_engine.GetMode());
  EXPECT_EQ(1, events.closes);
  // The engine keeps its converters past Stop, and this lets them go.
  m_engine.ReleaseBitDepthFilters();

  const std::string bytes = ReadHostFile(HostPath("\\rec.bin"));
  if (std::u16string(row.encoder) == u"OGG encoder") {
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ("OggS", bytes.substr(0, 4));
  } else {
    const WavFile wav = ParseWav(bytes);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(row.bits, wav.format.wBitsPerSample);
    // Bytes are frames * channels * bits / 8: one 8-bit stereo frame takes 2 bytes. Equality shows
    // that nothing was lost or added between the chain and the file.
    EXPECT_EQ(size_t{frames} * row.channels * row.bits / 8, wav.data.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, AudioEngineRecordTest,
                         ::testing::Values(RecordCase{"WavSixteenBitMono", u"WAV encoder", 1, 16000, 16},
                                           RecordCase{"WavEightBitStereo", u"WAV encoder", 2, 22050, 8},
                                           RecordCase{"OggSixteenBitStereo", u"OGG encoder", 2, 44100, 16}),
                         [](const ::testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

TEST_F(AudioEngineTest, EightBitRecordingKeepsTheSignalShape) {
  const FormatBlock format = PcmFormat(1, 8000, 8);
  ASSERT_TRUE(m_engine.OpenRecorder(u"\\eight.wav", u"WAV encoder", &format));
  FilterSet filters(&m_engine, {u"Volume Audio Filter"});
  ASSERT_TRUE(m_engine.BuildRecordChain(filters.Array(), filters.Count()));
  ASSERT_TRUE(m_engine.ToggleRecordPause());
  // Closing directly from recording also has to finish the file, or its header could not be
  // parsed.
  ASSERT_TRUE(m_engine.Close());

  // A half-scale sine in 16 bits becomes unsigned 8-bit samples around 128
  // reaching about a quarter of the range either way.
  const WavFile wav = ParseWav(ReadHostFile(HostPath("\\eight.wav")));
  ASSERT_TRUE(wav.valid);
  ASSERT_FALSE(wav.data.empty());
  int low = 255, high = 0;
  // Read as unsigned, because plain char may be signed and would turn samples from 128 upwards
  // into negative numbers.
  for (unsigned char sample : wav.data) {
    low = std::min<int>(low, sample);
    high = std::max<int>(high, sample);
  }
  // Half scale is 16384 in 16 bits, and 16384 / 256 = 64, so the samples run from 64 to 192. The
  // margin of 3 allows for rounding and for peaks that fall between samples.
  EXPECT_NEAR(128 - 64, low, 3);
  EXPECT_NEAR(128 + 64, high, 3);
}

// ---- Playback ---------------------------------------------------------------

class AudioEnginePlayTest : public AudioEngineTest {
 protected:
  // Opens path in the engine's player and waits for the open event.
  void OpenAndWait(const WCHAR* path) {
    // The callback has to be in place before the open, whose result arrives on another thread.
    m_engine.SetPlayerCallback(OnPlayerEvent, &m_events);
    ASSERT_TRUE(m_engine.OpenPlayer(path));
    ASSERT_TRUE(m_events.opened.Wait());
    ASSERT_EQ(1, m_events.openResult);
    // The volume can only reach the output once the player is open, so it is applied after the
    // wait.
    m_engine.ReapplyVolume(TRUE);
  }

  void PlayToTheEnd() {
    ASSERT_TRUE(m_engine.TogglePlayPause());
    // Returns when the player reports the end; the output file is complete only after the Close
    // that follows in the tests.
    ASSERT_TRUE(m_events.ended.Wait());
  }

  PlayerEvents m_events;
};

// An 8-bit mono ramp of a quarter second at 8000 Hz.
std::string EightBitRamp() {
  std::string data(2000, '\0');
  // The values count from 0 to 255 over and over, so 2000 samples take the converter through its
  // whole input range.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 256);
  return data;
}

TEST_F(AudioEnginePlayTest, EightBitSourcePlaysThroughTheConverterAsSixteenBit) {
  const std::string source = EightBitRamp();
  ASSERT_TRUE(WriteHostFile(HostPath("\\ramp.wav"), WavImage(PcmFormat(1, 8000, 8).format, source)));
  OpenAndWait(u"\\ramp.wav");

  FilterSet filters(&m_engine, {u"Volume Audio Filter", u"Eq Audio Filter"});
  ASSERT_TRUE(filters.AllCreated());
  // No converter is in the array; the engine sees the 8-bit source and adds one.
  ASSERT_TRUE(m_engine.BuildPlayChain(filters.Array(), filters.Count()));

  // decoder -> skip filter -> 8 to 16 -> level meter -> equalizer -> output
  EXPECT_EQ(filters[0], UpstreamOf(filters[1]));
  AudioFilter* converter = UpstreamOf(filters[0]);
  ASSERT_NE(nullptr, converter);
  EXPECT_EQ(8, InFormat(converter).wBitsPerSample);
  EXPECT_EQ(16, OutFormat(converter).wBitsPerSample);
  AudioFilter* skip = UpstreamOf(converter);
  ASSERT_NE(nullptr, skip);
  // The skip filter comes first and has no filter before it; it still sees the source's 8-bit
  // samples.
  EXPECT_EQ(nullptr, UpstreamOf(skip));
  EXPECT_EQ(16, InFormat(filters[0]).wBitsPerSample);
  EXPECT_EQ(16, InFormat(filters[1]).wBitsPerSample);
}

TEST_F(AudioEnginePlayTest, EightBitSourceReachesTheOutputConverted) {
  const std::string source = EightBitRamp();
  ASSERT_TRUE(WriteHostFile(HostPath("\\ramp.wav"), WavImage(PcmFormat(1, 8000, 8).format, source)));
  OpenAndWait(u"\\ramp.wav");
  FilterSet filters(&m_engine, {u"Volume Audio Filter"});
  ASSERT_TRUE(m_engine.BuildPlayChain(filters.Array(), filters.Count()));
  PlayToTheEnd();
  ASSERT_TRUE(m_engine.Close());

  const WavFile out = ParseWav(ReadHostFile(HostPath("\\out.wav")));
  ASSERT_TRUE(out.valid);
  EXPECT_EQ(16, out.format.wBitsPerSample);
  // Each 8-bit sample becomes two bytes, so 2000 bytes in give 4000 out.
  ASSERT_EQ(source.size() * 2, out.data.size());
  for (size_t i = 0; i < source.size(); ++i) {
    int16_t sample = 0;
    std::memcpy(&sample, out.data.data() + 2 * i, 2);
    // Conversion moves the middle from 128 to 0 and scales by 255: 0 becomes -32640, 128 becomes 0
    // and 255 becomes 32385.
    ASSERT_EQ((static_cast<unsigned char>(source[i]) - 128) * 255, sample) << i;
  }
}

TEST_F(AudioEnginePlayTest, SixteenBitSourceHasNoConverterAndTheVolumeApplies) {
  std::string source(16000, '\0');
  // Only the high byte of each little-endian sample is set, which gives 0x4000.
  for (size_t i = 0; i < source.size(); i += 2) source[i + 1] = 0x40;  // 16384
  ASSERT_TRUE(WriteHostFile(HostPath("\\flat.wav"), WavImage(PcmFormat(1, 8000, 16).format, source)));
  // Set while no player exists, so the engine has to remember it and apply it to the player opened
  // next.
  m_engine.SetVolume(0);
  OpenAndWait(u"\\flat.wav");
  FilterSet filters(&m_engine, {u"Volume Audio Filter"});
  ASSERT_TRUE(m_engine.BuildPlayChain(filters.Array(), filters.Count()));
  // With a 16-bit source the level meter follows the skip filter directly.
  AudioFilter* skip = UpstreamOf(filters[0]);
  ASSERT_NE(nullptr, skip);
  EXPECT_EQ(nullptr, UpstreamOf(skip));
  PlayToTheEnd();
  EXPECT_GT(m_events.endCount, 0);
  ASSERT_TRUE(m_engine.Close());

  const WavFile out = ParseWav(ReadHostFile(HostPath("\\out.wav")));
  ASSERT_TRUE(out.valid);
  ASSERT_EQ(source.size(), out.data.size());
  // The source has no zero sample, so silence at full length means that the volume was applied and
  // not that data went missing.
  EXPECT_EQ(std::string(source.size(), '\0'), out.data);
}

TEST_F(AudioEnginePlayTest, AReusedFilterLosesTheUpstreamOfAnEarlierChain) {
  FilterSet filters(&m_engine, {u"Volume Audio Filter"});
  ASSERT_TRUE(WriteHostFile(HostPath("\\ramp.wav"), WavImage(PcmFormat(1, 8000, 8).format, EightBitRamp())));
  OpenAndWait(u"\\ramp.wav");
  ASSERT_TRUE(m_engine.BuildPlayChain(filters.Array(), filters.Count()));
  ASSERT_TRUE(m_engine.Close());
  // Called after Close, when no running chain uses the converter any more. The volume filter is
  // still held by the test and keeps whatever upstream it was left with.
  m_engine.ReleaseBitDepthFilters();

  const FormatBlock format = PcmFormat(1, 8000, 16);
  ASSERT_TRUE(m_engine.OpenRecorder(u"\\rec.wav", u"WAV encoder", &format));
  ASSERT_TRUE(m_engine.BuildRecordChain(filters.Array(), filters.Count()));
  // The volume filter is now first in the chain. Had the old link survived, it would still point
  // at the converter of the playback chain.
  EXPECT_EQ(nullptr, UpstreamOf(filters[0]));
}

// ---- Modes and failures -----------------------------------------------------

TEST_F(AudioEngineTest, NeverOpensAPlayerBesideARecorderOrTheOtherWayRound) {
  const FormatBlock format = PcmFormat(1, 8000, 16);
  ASSERT_TRUE(m_engine.OpenRecorder(u"\\a.wav", u"WAV encoder", &format));
  EXPECT_FALSE(m_engine.OpenPlayer(u"\\b.wav"));
  EXPECT_EQ(kNoErrorMessage, TheErrorStack->GetLastCode());
  EXPECT_EQ(kEngineRecorderOpen, m_engine.GetMode());
  // The refused request leaves the open recorder alone.
  EXPECT_NE(nullptr, ScriptedRecorder::Last());
  Player* player = m_engine.GetPlayer();
  EXPECT_EQ(nullptr, player);
  ASSERT_TRUE(m_engine.Close());

  // Both halves expect the same code, so the first record has to go or the second check would pass
  // on it.
  TheErrorStack->Clear();
  ASSERT_TRUE(WriteHostFile(HostPath("\\b.wav"), WavImage(format.format, std::string(1600, '\0'))));
  ASSERT_TRUE(m_engine.OpenPlayer(u"\\b.wav"));
  EXPECT_FALSE(m_engine.OpenRecorder(u"\\c.wav", u"WAV encoder", &format));
  EXPECT_EQ(kNoErrorMessage, TheErrorStack->GetLastCode());
  EXPECT_EQ(kEnginePlayerOpen, m_engine.GetMode());
  EXPECT_EQ(nullptr, m_engine.GetRecorder());
}

// The operation is a plain function pointer, which the lambdas in the table convert to because
// they capture nothing.
struct WrongModeCase {
  const char* name;
  BOOL (*call)(AudioEngine*);
};

class AudioEngineIdleTest : public AudioEngineTest, public ::testing::WithParamInterface<WrongModeCase> {};

// With neither a player nor a recorder open, each transport call returns FALSE and leaves a record
// that carries no message of its own.
TEST_P(AudioEngineIdleTest, TransportWhileIdleFailsWithTheGenericRecord) {
  EXPECT_FALSE(GetParam().call(&m_engine));
  EXPECT_EQ(kNoErrorMessage, TheErrorStack->GetLastCode());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, AudioEngineIdleTest,
    ::testing::Values(WrongModeCase{"Stop", [](AudioEngine* e) { return e->Stop(); }},
                      WrongModeCase{"TogglePlayPause", [](AudioEngine* e) { return e->TogglePlayPause(); }},
                      WrongModeCase{"ToggleRecordPause", [](AudioEngine* e) { return e->ToggleRecordPause(); }},
                      WrongModeCase{"FastForward", [](AudioEngine* e) { return e->FastForward(TRUE); }},
                      WrongModeCase{"Rewind", [](AudioEngine* e) { return e->Rewind(TRUE); }}),
    [](const ::testing::TestParamInfo<WrongModeCase>& info) { return info.param.name; });

TEST_F(AudioEngineTest, ChainForTheOtherModeFailsWithoutARecord) {
  const FormatBlock format = PcmFormat(1, 8000, 16);
  ASSERT_TRUE(m_engine.OpenRecorder(u"\\a.wav", u"WAV encoder", &format));
  FilterSet filters(&m_engine, {u"Volume Audio Filter"});
  EXPECT_FALSE(m_engine.BuildPlayChain(filters.Array(), filters.Count()));
  // Right mode but no filters: this fails as well, and like the call above it adds no record.
  EXPECT_FALSE(m_engine.BuildRecordChain(nullptr, 0));
  EXPECT_EQ(0u, TheErrorStack->GetLastCode());
  EXPECT_EQ(nullptr, ScriptedRecorder::Last()->Tail());
}

TEST_F(AudioEngineTest, FilterRefusingTheFormatIsReportedWithItsIndex) {
  // The 8-to-16 converter takes only 8-bit input, so as an array filter on a
  // 16-bit chain it refuses.
  const FormatBlock format = PcmFormat(1, 8000, 16);
  ASSERT_TRUE(m_engine.OpenRecorder(u"\\a.wav", u"WAV encoder", &format));
  FilterSet filters(&m_engine, {u"Volume Audio Filter", u"816 Audio Filter"});
  EXPECT_FALSE(m_engine.BuildRecordChain(filters.Array(), filters.Count()));
  EXPECT_EQ(DWORD{IDS_ERR_INIT_DSP_FILTER}, TheErrorStack->GetLastCode());
  // The first filter accepts the format and the second refuses. The recorder gets no tail at all
  // rather than half a chain.
  EXPECT_EQ(nullptr, ScriptedRecorder::Last()->Tail());
}

TEST_F(AudioEngineTest, VolumeIsFullUntilSetAndRemembered) {
  EXPECT_EQ(0xFFFFu, m_engine.GetVolume());
  m_engine.SetVolume(0x1234);
  EXPECT_EQ(0x1234u, m_engine.GetVolume());
  // With nothing open the position is 0 and seeking fails, while the volume works without a
  // player.
  EXPECT_EQ(0u, m_engine.GetPosition());
  EXPECT_FALSE(m_engine.Seek(10));
}

TEST_F(AudioEngineTest, RegistryIsLoadedOnceFromTheRegistrationKey) {
  CodecRegistry* first = m_engine.GetCodecRegistry();
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(first->FindByName(u"WAV encoder", nullptr, nullptr));
  EXPECT_TRUE(first->FindByName(u"Eq Audio Filter", nullptr, nullptr));
  CodecRegistry* second = m_engine.GetCodecRegistry();
  // Both calls return the same object, and each adds a reference, so both pointers are released.
  EXPECT_EQ(first, second);
  second->Release();
  first->Release();
}

TEST_F(AudioEngineTest, DestroyingTheEngineFinishesTheRecordingAndStopsTheMonitor) {
  // The counters stand outside the block because the engine's destructor still calls back into
  // them.
  RecorderEvents recording;
  RecorderEvents monitoring;
  {
    AudioEngine engine(kTestComponents);
    engine.SetRecorderCallback(OnRecorderEvent, &recording);
    engine.SetMonitorCallback(OnRecorderEvent, &monitoring);
    // The monitor runs beside the recording, so the destructor has two recorders to shut down.
    ASSERT_TRUE(engine.StartMonitor());
    const FormatBlock format = PcmFormat(1, 8000, 8);
    ASSERT_TRUE(engine.OpenRecorder(u"\\last.wav", u"WAV encoder", &format));
    FilterSet filters(&engine, {u"Volume Audio Filter"});
    ASSERT_TRUE(engine.BuildRecordChain(filters.Array(), filters.Count()));
    ASSERT_TRUE(engine.ToggleRecordPause());
  }
  EXPECT_EQ(1, recording.closes);
  EXPECT_EQ(1, monitoring.closes);
  const WavFile wav = ParseWav(ReadHostFile(HostPath("\\last.wav")));
  ASSERT_TRUE(wav.valid);
  // A 100 ms buffer at 8000 Hz is 800 frames, and each is one byte in the 8-bit file.
  EXPECT_EQ(size_t{ScriptedRecorder::kBuffersPerStart * 800}, wav.data.size());
}

// ---- Level monitor ----------------------------------------------------------

TEST_F(AudioEngineTest, MonitorMetersElevenKilohertzMonoWithoutAFile) {
  RecorderEvents events;
  m_engine.SetMonitorCallback(OnRecorderEvent, &events);
  ASSERT_TRUE(m_engine.StartMonitor());
  EXPECT_EQ(kEngineIdle, m_engine.GetMode());
  EXPECT_EQ(1, events.starts);

  Recorder* monitor = m_engine.GetMonitor();
  ASSERT_NE(nullptr, monitor);
  // The cast holds because kTestComponents makes every recorder, the monitor's too, a
  // ScriptedRecorder.
  ScriptedRecorder* scripted = static_cast<ScriptedRecorder*>(monitor);
  EXPECT_FALSE(scripted->HasFile());
  EXPECT_EQ(11025u, scripted->Format().format.nSamplesPerSec);
  EXPECT_EQ(1, scripted->Format().format.nChannels);
  AudioFilter* meter = m_engine.GetMonitorLevelMeter();
  ASSERT_NE(nullptr, meter);
  EXPECT_EQ(meter, scripted->Tail());

  BYTE levels[VolumeFilter::kHistoryLength] = {};
  // Control passes the array's address and size as integers and returns how many levels it wrote.
  const UINT_PTR count = meter->Control(kVolumeGetLevels, reinterpret_cast<UINT_PTR>(levels), sizeof(levels));
  // Fatal, because max_element on an empty range returns its end, which the next line would read
  // as a level.
  ASSERT_GT(count, 0u);
  EXPECT_GT(*std::max_element(levels, levels + count), 0);
  meter->Release();
  monitor->Release();

  // Close takes the monitor down as well, although the engine was idle; the test has already given
  // back its own references.
  ASSERT_TRUE(m_engine.Close());
  EXPECT_EQ(nullptr, m_engine.GetMonitor());
  EXPECT_EQ(nullptr, m_engine.GetMonitorLevelMeter());
  EXPECT_EQ(1, events.closes);
}

}  // namespace
