// The automatic gain filter around its control loop: switching on, whole
// frames, stereo control by the louder sample.
#include <gtest/gtest.h>

#include <vector>

#include "FilterTestSupport.h"
#include "audio/filters/GainFilter.h"

namespace {

using namespace filter_test;

AudioFilter* ActiveGain(const WAVEFORMATEX& format, UINT_PTR setting) {
  AudioFilter* gain = CreateOpened(CreateGainFilter, format);
  if (gain) {
    gain->Control(kFilterBypass, 0, 0);
    gain->Control(kGainSetStrength, setting, 0);
  }
  return gain;
}

TEST(GainFilter, DoesNothingUntilActivatedWithAStrength) {
  const std::vector<int16_t> input = {100, -100, 200};
  FilterRef opened(CreateOpened(CreateGainFilter, Pcm(11025, 1)));
  opened->Control(kGainSetStrength, 250, 0);  // still bypassed
  PcmBuffer a(input);
  ASSERT_TRUE(opened->Process(&a.buffer));
  EXPECT_EQ(a.Samples(), input);

  FilterRef noStrength(CreateOpened(CreateGainFilter, Pcm(11025, 1)));
  noStrength->Control(kFilterBypass, 0, 0);
  PcmBuffer b(input);
  ASSERT_TRUE(noStrength->Process(&b.buffer));
  EXPECT_EQ(b.Samples(), input);
}

TEST(GainFilter, QuietMonoIsAmplifiedAtFullGain) {
  // Opened at gain 100 with the release table at its end; 100 x 100 stays
  // below the comfort band, so the gain stays and strength 255 gives v.
  FilterRef gain(ActiveGain(Pcm(11025, 1), 250));
  PcmBuffer pcm(std::vector<int16_t>{100, -50, 1});
  ASSERT_TRUE(gain->Process(&pcm.buffer));
  EXPECT_EQ(pcm.Samples(), (std::vector<int16_t>{10000, -5000, 100}));
}

TEST(GainFilter, StereoFramesShareTheGainOfTheLouderSample) {
  // Frame (100, -200): peak 200, 100 x 200 = 20000 holds the gain at 100.
  // Frame (-330, 50): 33000 is loud; the loop starts falling but the gain of
  // this frame is still 100, and -330 x 100 would clip, so -330 passes as
  // -330 x 32000 / 32767 = -322 while 50 becomes 5000.
  FilterRef gain(ActiveGain(Pcm(11025, 2), 250));
  PcmBuffer pcm(std::vector<int16_t>{100, -200, -330, 50});
  ASSERT_TRUE(gain->Process(&pcm.buffer));
  EXPECT_EQ(pcm.Samples(), (std::vector<int16_t>{10000, -20000, -322, 5000}));
}

TEST(GainFilter, StrengthMixesAmplifiedWithDry) {
  // Setting 200 gives strength 127: (128 x 100 + 127 x 10000) / 255 = 5030.
  FilterRef gain(ActiveGain(Pcm(8000, 1), 200));
  PcmBuffer pcm(std::vector<int16_t>{100});
  ASSERT_TRUE(gain->Process(&pcm.buffer));
  EXPECT_EQ(pcm.Samples(), std::vector<int16_t>{5030});
}

TEST(GainFilter, OnlyWholeFramesAreProcessed) {
  FilterRef mono(ActiveGain(Pcm(8000, 1), 250));
  PcmBuffer odd(std::vector<BYTE>{100, 0, 1, 0, 7}, 1);  // two samples and a stray byte
  ASSERT_TRUE(mono->Process(&odd.buffer));
  EXPECT_EQ(odd.Bytes(), (std::vector<BYTE>{0x10, 0x27, 100, 0, 7}));
  EXPECT_EQ(odd.storage[5], 0xA5);

  FilterRef stereo(ActiveGain(Pcm(8000, 2), 250));
  PcmBuffer partial(std::vector<BYTE>{100, 0}, 0);  // half a frame
  ASSERT_TRUE(stereo->Process(&partial.buffer));
  EXPECT_EQ(partial.Bytes(), (std::vector<BYTE>{100, 0}));
}

TEST(GainFilter, SustainedLoudnessLowersTheGainAcrossBuffers) {
  FilterRef gain(ActiveGain(Pcm(11025, 1), 250));
  // 55 loud frames walk the whole attack table: afterwards the gain is 1 and
  // a quiet sample passes unamplified.
  PcmBuffer loud(std::vector<int16_t>(60, 30000));
  ASSERT_TRUE(gain->Process(&loud.buffer));
  PcmBuffer quiet(std::vector<int16_t>{100});
  ASSERT_TRUE(gain->Process(&quiet.buffer));
  EXPECT_EQ(quiet.Samples(), std::vector<int16_t>{100});
}

TEST(GainFilter, RefusesFormatsItCannotProcess) {
  for (const WAVEFORMATEX& format : {Pcm(8000, 3), Pcm(8000, 0), Pcm(8000, 1, 8), Pcm(4000000000u, 1)}) {
    FilterRef gain(Create(CreateGainFilter));
    EXPECT_FALSE(gain->Open(&format));
  }
}

TEST(GainFilter, UnopenedFilterGivenAStrengthLeavesAudioAlone) {
  FilterRef gain(Create(CreateGainFilter));
  gain->Control(kFilterBypass, 0, 0);
  gain->Control(kGainSetStrength, 250, 0);
  PcmBuffer pcm(std::vector<int16_t>{100, 200});
  EXPECT_TRUE(gain->Process(&pcm.buffer));
  EXPECT_EQ(pcm.Samples(), (std::vector<int16_t>{100, 200}));
}

AudioFilter* GainOn(SimdPath path, WORD channels, UINT_PTR setting) {
  AudioFilter* gain = Create(CreateGainFilter);
  if (!gain) return nullptr;
  static_cast<GainFilter*>(gain)->UseSimdPath(path);
  const WAVEFORMATEX format = Pcm(2000, channels);
  gain->Open(&format);
  gain->Control(kFilterBypass, 0, 0);
  gain->Control(kGainSetStrength, setting, 0);
  return gain;
}

class GainFilterForms : public testing::TestWithParam<SimdForm> {};

// Each vector form gives the scalar code's samples: mono and stereo, weak
// to full strength, in one buffer and in buffers of odd sizes. At 2 kHz the
// material takes the loop through every state: falling on loud frames
// (some clipping), holding and waiting by turns inside bursts, waiting out
// the half second, and rising through the whole release table.
TEST_P(GainFilterForms, GiveTheScalarSamples) {
  SKIP_UNLESS_THE_PROCESSOR_RUNS(GetParam().path);
  for (WORD channels : {1, 2}) {
    const std::vector<BYTE> input = Bytes(RecordingWorkout(2000, channels));
    const size_t frame = 2u * channels;
    for (UINT_PTR setting : {50, 150, 250}) {
      for (const std::vector<size_t>& pieces :
           {std::vector<size_t>{input.size()}, std::vector<size_t>{frame, 333 * frame, 4410 * frame, 17 * frame},
            std::vector<size_t>{97 * frame, 13 * frame, 29 * frame, 251 * frame, 7 * frame}}) {
        FilterRef vector(GainOn(GetParam().path, channels, setting));
        FilterRef scalar(GainOn(SimdPath::Scalar, channels, setting));
        ASSERT_EQ(Stream(vector.get(), input, pieces), Stream(scalar.get(), input, pieces))
            << channels << " channels, setting " << setting << ", " << pieces.size() << " piece sizes";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, GainFilterForms, VectorForms(), FormName);

}  // namespace
