// Voice activation: the pauses it keeps, the pauses it leaves out of the
// recording, and the buffer juggling that puts a held pause back.
//
// The filter's output, fed in capture-sized buffers, is compared with a plain
// model that sees the whole signal at once: quiet runs shorter than the pause
// buffer are kept, longer ones are dropped whole, and a run still going at
// the end is not written. The model classes frames with the same gated
// envelope (tested on its own), so these tests check what the filter does
// with the classes: which frames survive, in which order, in which buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "FilterTestSupport.h"
#include "audio/filters/GateEnvelope.h"
#include "audio/filters/VasFilter.h"

namespace {

using namespace filter_test;

using Frame = std::vector<int16_t>;
using Signal = std::vector<Frame>;

// Deterministic speech-like material: a burst is two partials under a
// syllable-rate envelope; a silence is faint hiss.
class SignalMaker {
 public:
  SignalMaker(DWORD rate, WORD channels) : m_rate(rate), m_channels(channels) {}

  void Burst(double seconds, double amplitude = 14000) {
    const int frames = static_cast<int>(seconds * m_rate);
    for (int i = 0; i < frames; ++i) {
      const double t = double(m_time++) / m_rate;
      const double syllable = 0.6 + 0.4 * std::sin(2 * M_PI * 4 * t);
      const double voice = 0.7 * std::sin(2 * M_PI * 180 * t) + 0.3 * std::sin(2 * M_PI * 470 * t);
      Add(static_cast<int16_t>(amplitude * syllable * voice));
    }
  }

  // A steady loud level: its onset and fade take the same few frames
  // wherever it starts, unlike a tone's.
  void Level(int frames, int16_t value) {
    for (int i = 0; i < frames; ++i, ++m_time) Add(value);
  }

  void Silence(double seconds) { SilenceFrames(static_cast<int>(seconds * m_rate)); }

  void SilenceFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      m_seed = m_seed * 1103515245u + 12345u;
      ++m_time;
      Add(static_cast<int16_t>(static_cast<int>((m_seed >> 16) % 201) - 100));
    }
  }

  const Signal& Frames() const { return m_signal; }

 private:
  void Add(int16_t value) {
    Frame frame(m_channels, value);
    // A second channel that differs from the first, so that mixing and
    // keeping the channels apart both show.
    if (m_channels > 1) frame[1] = static_cast<int16_t>(value / 2);
    m_signal.push_back(frame);
  }

  DWORD m_rate;
  WORD m_channels;
  uint32_t m_seed = 1;
  uint64_t m_time = 0;
  Signal m_signal;
};

bool Quiet(GateEnvelope& envelope, const Frame& frame) {
  int32_t mono = frame[0];
  if (frame.size() >= 2) mono = (mono + frame[1]) / 2;
  const int32_t gated = envelope.Step(mono);
  return gated >= -2000 && gated <= 2000;
}

// The frames a pause buffer of capacity frames lets through.
Signal Model(const Signal& input, size_t capacity) {
  GateEnvelope envelope;
  Signal out, held;
  size_t heldCount = 0;
  for (const Frame& frame : input) {
    if (Quiet(envelope, frame)) {
      if (heldCount < capacity) {
        held.push_back(frame);
        ++heldCount;
      }
      continue;
    }
    if (heldCount > 0 && heldCount < capacity) out.insert(out.end(), held.begin(), held.end());
    held.clear();
    heldCount = 0;
    out.push_back(frame);
  }
  return out;
}

// The longest quiet run (the pause between bursts; bursts have short quiet
// runs of their own around zero crossings) and the run the signal ends in.
struct Runs {
  size_t longest = 0;
  size_t trailing = 0;
};

Runs QuietRuns(const Signal& input) {
  GateEnvelope envelope;
  Runs runs;
  size_t run = 0;
  for (const Frame& frame : input) {
    if (Quiet(envelope, frame)) {
      ++run;
      if (run > runs.longest) runs.longest = run;
    } else {
      run = 0;
    }
  }
  runs.trailing = run;
  return runs;
}

std::vector<int16_t> Flatten(const Signal& signal, size_t begin, size_t end) {
  std::vector<int16_t> samples;
  for (size_t i = begin; i < end; ++i) samples.insert(samples.end(), signal[i].begin(), signal[i].end());
  return samples;
}

AudioFilter* OpenedVas(DWORD rate, WORD channels) {
  return CreateOpened(CreateVasFilter, Pcm(rate, channels));
}

// Runs the signal through the filter in buffers of the given frame count,
// each sized as the recorder sizes them (Control 2), and joins the output.
Signal RunInBuffers(AudioFilter* vas, const Signal& input, size_t bufferFrames) {
  const size_t channels = input.empty() ? 1 : input[0].size();
  const DWORD frameBytes = static_cast<DWORD>(2 * channels);
  Signal out;
  for (size_t begin = 0; begin < input.size(); begin += bufferFrames) {
    const size_t end = std::min(input.size(), begin + bufferFrames);
    const DWORD length = static_cast<DWORD>((end - begin) * frameBytes);
    const DWORD capacity = static_cast<DWORD>(vas->Control(kFilterOutputBytes, length, 0));
    PcmBuffer pcm(Flatten(input, begin, end), capacity - length);
    EXPECT_TRUE(vas->Process(&pcm.buffer));
    EXPECT_EQ(pcm.buffer.length % frameBytes, 0u);
    const std::vector<int16_t> samples = pcm.Samples();
    for (size_t i = 0; i < samples.size(); i += channels)
      out.emplace_back(samples.begin() + i, samples.begin() + i + channels);
  }
  return out;
}

TEST(VasFilter, LeavesLongPausesOutOfSpeech) {
  const DWORD rate = 8000;  // a pause buffer of three seconds: 24000 frames
  SignalMaker maker(rate, 1);
  maker.Silence(0.5);  // the recording starts in silence
  maker.Burst(0.6);
  maker.Silence(1.0);  // kept
  maker.Burst(0.4);
  maker.Silence(4.0);  // left out
  maker.Burst(0.5);
  maker.Silence(2.0);  // still held when the recording ends
  const Signal& input = maker.Frames();

  FilterRef vas(OpenedVas(rate, 1));
  ASSERT_TRUE(vas);
  const Signal out = RunInBuffers(vas.get(), input, 800);  // 100 ms capture buffers
  EXPECT_EQ(out, Model(input, 24000));

  // The model is no mirror of the filter's mistakes: the long pause and the
  // final one are gone (with at most 0.2 s of fade and onset around them),
  // the short pauses are all there.
  const size_t removed = input.size() - out.size();
  EXPECT_GE(removed, size_t{6 * rate});
  EXPECT_LE(removed, size_t{6 * rate + rate / 5});
  const std::vector<int16_t> firstSilenceAndBurst = Flatten(input, 0, 4000 + 4800);
  EXPECT_EQ(Flatten(out, 0, 4000 + 4800), firstSilenceAndBurst);
}

TEST(VasFilter, PauseOneFrameShorterThanTheBufferStaysWhole) {
  const DWORD rate = 1000;
  FilterRef probe(OpenedVas(rate, 1));
  ASSERT_TRUE(probe);
  const size_t capacity = static_cast<VasFilter*>(probe.get())->Capacity();
  ASSERT_EQ(capacity, 3000u);

  // Finds the silence that makes the quiet run between two loud stretches
  // exactly the wanted length (the run also holds the first one's fade and
  // the second one's onset).
  auto make = [&](int silenceFrames) {
    SignalMaker maker(rate, 1);
    maker.Level(500, 20000);
    maker.SilenceFrames(silenceFrames);
    maker.Level(500, -20000);
    return maker.Frames();
  };
  auto signalWithRun = [&](size_t wanted) {
    const size_t probeRun = QuietRuns(make(static_cast<int>(capacity))).longest;
    int silence = static_cast<int>(wanted) - (static_cast<int>(probeRun) - static_cast<int>(capacity));
    for (int offset = 0; offset < 20; ++offset) {
      for (int candidate : {silence - offset, silence + offset}) {
        if (candidate > 0 && QuietRuns(make(candidate)).longest == wanted) return make(candidate);
      }
    }
    ADD_FAILURE() << "no silence gives a run of " << wanted;
    return Signal{};
  };

  for (size_t run : {capacity - 1, capacity}) {
    const Signal input = signalWithRun(run);
    ASSERT_FALSE(input.empty());
    FilterRef vas(OpenedVas(rate, 1));
    const Signal out = RunInBuffers(vas.get(), input, 100);
    EXPECT_EQ(out, Model(input, capacity)) << run;
    const size_t trailing = QuietRuns(input).trailing;
    const size_t expected = input.size() - trailing - (run == capacity ? run : 0);
    EXPECT_EQ(out.size(), expected) << run;
  }
}

TEST(VasFilter, StereoIsClassedOnTheMixAndKeepsBothChannels) {
  const DWORD rate = 8000;
  SignalMaker maker(rate, 2);
  maker.Burst(0.3);
  maker.Silence(0.8);
  maker.Burst(0.3);
  maker.Silence(3.5);
  maker.Burst(0.2);
  FilterRef vas(OpenedVas(rate, 2));
  const Signal out = RunInBuffers(vas.get(), maker.Frames(), 1103);
  EXPECT_EQ(out, Model(maker.Frames(), 24000));
  EXPECT_LT(out.size(), maker.Frames().size() - 3 * rate);
}

TEST(VasFilter, OppositeChannelsMixToSilence) {
  SignalMaker maker(8000, 1);
  maker.Burst(0.5);
  std::vector<int16_t> samples;
  for (const Frame& frame : maker.Frames()) {
    samples.push_back(frame[0]);
    samples.push_back(static_cast<int16_t>(-frame[0]));
  }
  FilterRef vas(OpenedVas(8000, 2));
  PcmBuffer pcm(samples, 200000);
  ASSERT_TRUE(vas->Process(&pcm.buffer));
  EXPECT_EQ(pcm.buffer.length, 0u);  // all of it held back as a pause
}

TEST(VasFilter, BypassPassesBuffersAndKeepsTheHeldPause) {
  SignalMaker maker(8000, 1);
  maker.Burst(0.2);
  maker.Silence(0.2);
  const Signal first = maker.Frames();
  SignalMaker later(8000, 1);
  later.Silence(0.05);
  later.Burst(0.2);
  const Signal third = later.Frames();

  FilterRef vas(OpenedVas(8000, 1));
  Signal out = RunInBuffers(vas.get(), first, first.size());
  ASSERT_LT(out.size(), first.size());  // the pause is held

  vas->Control(kFilterBypass, 1, 0);
  PcmBuffer passing(std::vector<int16_t>(300, 9999));
  ASSERT_TRUE(vas->Process(&passing.buffer));
  EXPECT_EQ(passing.Samples(), std::vector<int16_t>(300, 9999));
  vas->Control(kFilterBypass, 0, 0);

  const Signal rest = RunInBuffers(vas.get(), third, third.size());
  out.insert(out.end(), rest.begin(), rest.end());
  Signal joined = first;
  joined.insert(joined.end(), third.begin(), third.end());
  EXPECT_EQ(out, Model(joined, 24000));
  // The pause came back whole; only the fade the signal ends in is held.
  EXPECT_EQ(out.size(), joined.size() - QuietRuns(joined).trailing);
}

TEST(VasFilter, BufferWithoutRoomForAnEarlierPauseFails) {
  SignalMaker maker(8000, 1);
  maker.Burst(0.2);
  maker.Silence(0.1);
  const Signal first = maker.Frames();
  SignalMaker next(8000, 1);
  next.Burst(0.1);
  const Signal second = next.Frames();
  const DWORD frames = static_cast<DWORD>(second.size());

  // The pause when sound returns: the held tail of the first buffer and the
  // quiet onset of the second.
  GateEnvelope envelope;
  DWORD held = 0;
  for (const Frame& frame : first) held = Quiet(envelope, frame) ? held + 1 : 0;
  for (const Frame& frame : second) {
    if (!Quiet(envelope, frame)) break;
    ++held;
  }
  ASSERT_GT(held, 0u);

  for (DWORD spare : {0u, 1u}) {
    FilterRef vas(OpenedVas(8000, 1));
    RunInBuffers(vas.get(), first, first.size());
    // Room for the pause plus the whole buffer is needed; one frame less fails.
    PcmBuffer pcm(Flatten(second, 0, second.size()), 2 * (held + spare) - 2);
    const bool enough = spare == 1;
    EXPECT_EQ(vas->Process(&pcm.buffer) != FALSE, enough) << spare;
    if (enough) {
      EXPECT_GT(pcm.buffer.length, 2 * held);
      EXPECT_LE(pcm.buffer.length, 2 * (held + frames));
    }
  }
}

TEST(VasFilter, ReportsGrowthOfOnePauseBuffer) {
  FilterRef mono(OpenedVas(8000, 1));
  EXPECT_EQ(mono->Control(kFilterOutputBytes, 1600, 0), 1600u + 48000u);
  FilterRef stereo(OpenedVas(11025, 2));
  // Three seconds of 11025 Hz rounded up to an even frame count: 33076.
  EXPECT_EQ(stereo->Control(kFilterOutputBytes, 0, 0), 33076u * 4);
  EXPECT_EQ(stereo->Control(kFilterInputBytes, 500, 0), 500u);
}

TEST(VasFilter, RefusesFormatsItCannotProcessAndFailsUnopened) {
  for (const WAVEFORMATEX& format : {Pcm(8000, 0), Pcm(8000, 1, 8), Pcm(4000000000u, 2)}) {
    FilterRef vas(Create(CreateVasFilter));
    EXPECT_FALSE(vas->Open(&format));
    PcmBuffer pcm(std::vector<int16_t>{1, 2});
    EXPECT_FALSE(vas->Process(&pcm.buffer));
  }
  FilterRef quad(OpenedVas(8000, 4));  // any channel count; the first two are mixed
  EXPECT_TRUE(quad);
}

AudioFilter* VasOn(SimdPath path, WORD channels) {
  AudioFilter* vas = Create(CreateVasFilter);
  if (!vas) return nullptr;
  static_cast<VasFilter*>(vas)->UseSimdPath(path);
  const WAVEFORMATEX format = Pcm(4000, channels);
  vas->Open(&format);
  return vas;
}

// Buffers of pieces frames with no room to grow: a pause from an earlier
// buffer fails them. The results and the bytes of every buffer, in order.
std::vector<BYTE> StreamWithoutRoom(AudioFilter* vas, const std::vector<BYTE>& input, size_t pieceBytes,
                                    std::vector<BOOL>* results) {
  std::vector<BYTE> output;
  for (size_t at = 0; at < input.size(); at += pieceBytes) {
    const size_t length = std::min(pieceBytes, input.size() - at);
    PcmBuffer pcm(std::vector<BYTE>(input.begin() + at, input.begin() + at + length));
    results->push_back(vas->Process(&pcm.buffer));
    const std::vector<BYTE> bytes = pcm.Bytes();
    output.insert(output.end(), bytes.begin(), bytes.end());
  }
  return output;
}

class VasFilterForms : public testing::TestWithParam<SimdForm> {};

// Each vector form gives the scalar code's frames, mono and stereo, in one
// buffer and in buffers of odd sizes, and fails where it fails: in buffers
// without room for a pause held from an earlier one.
TEST_P(VasFilterForms, GiveTheScalarFrames) {
  SKIP_UNLESS_THE_PROCESSOR_RUNS(GetParam().path);
  for (WORD channels : {1, 2}) {
    const std::vector<BYTE> input = Bytes(RecordingWorkout(4000, channels));
    const size_t frame = 2u * channels;
    for (const std::vector<size_t>& pieces :
         {std::vector<size_t>{input.size()}, std::vector<size_t>{frame, 333 * frame, 4410 * frame, 17 * frame}}) {
      FilterRef vector(VasOn(GetParam().path, channels));
      FilterRef scalar(VasOn(SimdPath::Scalar, channels));
      ASSERT_EQ(Stream(vector.get(), input, pieces), Stream(scalar.get(), input, pieces))
          << channels << " channels, " << pieces.size() << " piece sizes";
    }
    FilterRef vector(VasOn(GetParam().path, channels));
    FilterRef scalar(VasOn(SimdPath::Scalar, channels));
    std::vector<BOOL> vectorResults, scalarResults;
    const std::vector<BYTE> vectorBytes = StreamWithoutRoom(vector.get(), input, 400 * frame, &vectorResults);
    ASSERT_EQ(vectorBytes, StreamWithoutRoom(scalar.get(), input, 400 * frame, &scalarResults));
    ASSERT_EQ(vectorResults, scalarResults);
    EXPECT_NE(std::count(scalarResults.begin(), scalarResults.end(), FALSE), 0) << "no pause failed a buffer";
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, VasFilterForms, VectorForms(), FormName);

}  // namespace
