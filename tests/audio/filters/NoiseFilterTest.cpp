// The noise filter: switching on and off, the mix by strength and the
// channels' own envelopes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "FilterTestSupport.h"
#include "audio/filters/NoiseFilter.h"

namespace {

using namespace filter_test;

// The filter starts bypassed, so both controls are needed before Process changes a sample. The
// result is null if opening failed; otherwise the caller owns one reference, held here in a
// FilterRef.
AudioFilter* ActiveNoise(const WAVEFORMATEX& format, UINT_PTR level) {
  AudioFilter* noise = CreateOpened(CreateNoiseFilter, format);
  if (noise) {
    noise->Control(kFilterBypass, 0, 0);
    noise->Control(kNoiseSetLevel, level, 0);
  }
  return noise;
}

// 53 and 97 share no factor, so every run of 97 samples visits each value from -48 to 48 once,
// scaled to at most 14400 either way: -14400, 1500, -11700 and so on. The series is fixed, so two
// filters can be fed the same signal.
std::vector<int16_t> Speechy(int count) {
  std::vector<int16_t> samples;
  for (int i = 0; i < count; ++i) samples.push_back(static_cast<int16_t>(((i * 53) % 97 - 48) * 300));
  return samples;
}

TEST(NoiseFilter, UnchangedUntilActivatedAndGivenALevel) {
  const std::vector<int16_t> input = Speechy(500);
  FilterRef opened(CreateOpened(CreateNoiseFilter, Pcm(8000, 1)));
  opened->Control(kNoiseSetLevel, 255, 0);  // still bypassed
  PcmBuffer a(input);
  ASSERT_TRUE(opened->Process(&a.buffer));
  EXPECT_EQ(a.Samples(), input);

  // Level 0 gives the gated signal no weight: (255 x v + 0 x g) / 255 = v.
  FilterRef levelZero(ActiveNoise(Pcm(8000, 1), 0));
  PcmBuffer b(input);
  ASSERT_TRUE(levelZero->Process(&b.buffer));
  EXPECT_EQ(b.Samples(), input);

  FilterRef lowByteZero(ActiveNoise(Pcm(8000, 1), 0x100));  // only the low 8 bits mix
  PcmBuffer c(input);
  ASSERT_TRUE(lowByteZero->Process(&c.buffer));
  EXPECT_EQ(c.Samples(), input);
  // The level is kept and reported whole, although only its low byte takes part in the mix.
  EXPECT_EQ(lowByteZero->Control(kNoiseGetLevel, 0, 0), 0x100u);
}

// At level 255 the dry sample has weight 255 - 255 = 0, so the output is the gated signal alone.
// Swings of 400 are too small to open the gate, hence exact zeros from the first sample on.
TEST(NoiseFilter, FullLevelSilencesQuietInput) {
  FilterRef noise(ActiveNoise(Pcm(8000, 1), 255));
  std::vector<int16_t> quiet;
  for (int i = 0; i < 2000; ++i) quiet.push_back(static_cast<int16_t>(i % 2 ? 400 : -400));
  PcmBuffer pcm(quiet);
  ASSERT_TRUE(noise->Process(&pcm.buffer));
  EXPECT_EQ(pcm.Samples(), std::vector<int16_t>(2000, 0));
}

struct MixCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  std::string name;
  WORD channels;
  // Passed on unmasked: 0x380 has the low byte 0x80 and so mixes as 128.
  UINT_PTR level;
  std::vector<int16_t> input;
  // Interleaved like the input. Quotients round toward zero: -1270000 / 255 gives -4980, where
  // flooring would give -4981.
  std::vector<int16_t> expected;
  friend std::ostream& operator<<(std::ostream& os, const MixCase& c) { return os << c.name; }
};

class NoiseMix : public testing::TestWithParam<MixCase> {};

TEST_P(NoiseMix, MatchesHandComputation) {
  FilterRef noise(ActiveNoise(Pcm(8000, GetParam().channels), GetParam().level));
  PcmBuffer pcm(GetParam().input, 2);
  ASSERT_TRUE(noise->Process(&pcm.buffer));
  EXPECT_EQ(pcm.Samples(), GetParam().expected);
  // The two spare bytes behind the samples hold the filler 0xA5; a write past the buffer's length
  // would change it.
  EXPECT_EQ(pcm.storage[pcm.buffer.length], 0xA5);
}

// The gated signal of 10000, 10000 is 0, 79 (see the envelope's own test);
// level 128: (127 x 10000 + 128 x g) / 255 = 4980, 5020.
INSTANTIATE_TEST_SUITE_P(
    Mix, NoiseMix,
    testing::Values(MixCase{"Mono", 1, 128, {10000, 10000}, {4980, 5020}},
                    MixCase{"LevelLowByte", 1, 0x380, {10000, 10000}, {4980, 5020}},
                    MixCase{"StereoKeepsChannelsApart", 2, 128, {10000, -10000, 10000, -10000},
                            {4980, -4980, 5020, -5020}},
                    MixCase{"FullLevelIsGatedSignal", 1, 255, {10000, 10000}, {0, 79}}),
    [](const testing::TestParamInfo<MixCase>& info) { return info.param.name; });

// The mono run leaves a used envelope behind. After the second Open both channels must give 4980
// then 5020, the values of a new envelope. The controls are set again, so the test does not rest
// on Open keeping them.
TEST(NoiseFilter, OpeningAgainStartsEveryChannelAfresh) {
  FilterRef noise(ActiveNoise(Pcm(8000, 1), 128));
  PcmBuffer warm(Speechy(300));
  ASSERT_TRUE(noise->Process(&warm.buffer));
  const WAVEFORMATEX stereo = Pcm(8000, 2);
  ASSERT_TRUE(noise->Open(&stereo));
  noise->Control(kFilterBypass, 0, 0);
  noise->Control(kNoiseSetLevel, 128, 0);
  PcmBuffer pcm(std::vector<int16_t>{10000, 10000, 10000, 10000});
  ASSERT_TRUE(noise->Process(&pcm.buffer));
  EXPECT_EQ(pcm.Samples(), (std::vector<int16_t>{4980, 4980, 5020, 5020}));
}

TEST(NoiseFilter, RefusesFormatsItCannotProcess) {
  for (const WAVEFORMATEX& format : {Pcm(8000, 3), Pcm(8000, 0), Pcm(8000, 1, 8)}) {
    // Created without opening, because the result of Open is what is tested.
    FilterRef noise(Create(CreateNoiseFilter));
    EXPECT_FALSE(noise->Open(&format));
  }
}

// The cut at sample 333 must not show: an envelope restarted there would begin again with a closed
// gate, and the joined output would differ from the single pass.
TEST(NoiseFilter, StateCarriesAcrossBuffers) {
  const std::vector<int16_t> input = Speechy(1000);
  FilterRef whole(ActiveNoise(Pcm(16000, 1), 206));
  PcmBuffer all(input);
  ASSERT_TRUE(whole->Process(&all.buffer));
  FilterRef split(ActiveNoise(Pcm(16000, 1), 206));
  PcmBuffer first(std::vector<int16_t>(input.begin(), input.begin() + 333));
  PcmBuffer second(std::vector<int16_t>(input.begin() + 333, input.end()));
  ASSERT_TRUE(split->Process(&first.buffer));
  ASSERT_TRUE(split->Process(&second.buffer));
  std::vector<int16_t> joined = first.Samples();
  for (int16_t s : second.Samples()) joined.push_back(s);
  EXPECT_EQ(joined, all.Samples());
}

AudioFilter* NoiseOn(SimdPath path, WORD channels, UINT_PTR level) {
  AudioFilter* noise = Create(CreateNoiseFilter);
  if (!noise) return nullptr;
  // The path is set before Open, and the cast relies on the factory making a NoiseFilter.
  static_cast<NoiseFilter*>(noise)->UseSimdPath(path);
  const WAVEFORMATEX format = Pcm(4000, channels);
  noise->Open(&format);
  noise->Control(kFilterBypass, 0, 0);
  noise->Control(kNoiseSetLevel, level, 0);
  return noise;
}

class NoiseFilterForms : public testing::TestWithParam<SimdForm> {};

// Each vector form gives the scalar code's samples: mono and stereo, weak
// to full strength, in one buffer and in buffers of odd sizes.
TEST_P(NoiseFilterForms, GiveTheScalarSamples) {
  SKIP_UNLESS_THE_PROCESSOR_RUNS(GetParam().path);
  for (WORD channels : {1, 2}) {
    const std::vector<BYTE> input = Bytes(RecordingWorkout(4000, channels));
    // Bytes in one 16-bit frame; piece sizes are multiples of it, so no buffer splits a frame.
    const size_t frame = 2u * channels;
    // The dry sample's weights are 254, 75 and 0 out of 255.
    for (UINT_PTR level : {1, 180, 255}) {
      for (const std::vector<size_t>& pieces :
           {std::vector<size_t>{input.size()}, std::vector<size_t>{frame, 333 * frame, 4410 * frame, 17 * frame}}) {
        // Envelopes carry over between buffers, so each combination needs a new pair of filters
        // that start alike.
        FilterRef vector(NoiseOn(GetParam().path, channels, level));
        FilterRef scalar(NoiseOn(SimdPath::Scalar, channels, level));
        ASSERT_EQ(Stream(vector.get(), input, pieces), Stream(scalar.get(), input, pieces))
            << channels << " channels, level " << level << ", " << pieces.size() << " piece sizes";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, NoiseFilterForms, VectorForms(), FormName);

}  // namespace
