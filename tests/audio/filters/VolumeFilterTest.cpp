// The level meter: one level per 80 ms block, the falling limit, the history
// and its collection.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "FilterTestSupport.h"
#include "audio/filters/VolumeFilter.h"

namespace {

using namespace filter_test;

// A delay far larger than any test's run time: no stored level counts as late.
constexpr UINT_PTR kNoneLate = 1000000;

class LevelMeter : public testing::Test {
 protected:
  // 8000 Hz mono: 640 samples per level.
  void SetUp() override {
    meter.reset(CreateOpened(CreateVolumeFilter, Pcm(8000, 1)));
    ASSERT_TRUE(meter);
    meter->Control(kVolumeSetDelay, kNoneLate, 0);
  }
  void Feed(const std::vector<int16_t>& samples) {
    PcmBuffer pcm(samples);
    ASSERT_TRUE(meter->Process(&pcm.buffer));
    EXPECT_EQ(pcm.Samples(), samples);  // the audio passes unchanged
  }
  void FeedBlock(int16_t peak) {
    std::vector<int16_t> block(640, 0);
    block[320] = peak;
    Feed(block);
  }
  std::vector<BYTE> Collect(UINT_PTR max = 255) {
    BYTE levels[255] = {};
    const UINT_PTR count = meter->Control(kVolumeGetLevels, reinterpret_cast<UINT_PTR>(levels), max);
    return std::vector<BYTE>(levels, levels + count);
  }

  struct Owned {
    void reset(AudioFilter* f) { filter = f; }
    ~Owned() {
      if (filter) filter->Release();
    }
    AudioFilter* operator->() const { return filter; }
    explicit operator bool() const { return filter != nullptr; }
    AudioFilter* filter = nullptr;
  } meter;
};

struct PeakCase {
  std::string name;
  int16_t peak;
  BYTE level;
  friend std::ostream& operator<<(std::ostream& os, const PeakCase& c) { return os << c.name; }
};

class LevelOfPeak : public LevelMeter, public testing::WithParamInterface<PeakCase> {};

TEST_P(LevelOfPeak, IsMagnitudeOver128) {
  FeedBlock(GetParam().peak);
  EXPECT_EQ(Collect(), std::vector<BYTE>{GetParam().level});
}

INSTANTIATE_TEST_SUITE_P(
    Peaks, LevelOfPeak,
    testing::Values(PeakCase{"FullScaleNegative", -32768, 255}, PeakCase{"FullScalePositive", 32767, 255},
                    PeakCase{"Mid", 25600, 200}, PeakCase{"NegativeMid", -25600, 200},
                    PeakCase{"JustBelowOne", 127, 0}, PeakCase{"One", -128, 1},
                    PeakCase{"Silence", 0, 0}),
    [](const testing::TestParamInfo<PeakCase>& info) { return info.param.name; });

TEST_F(LevelMeter, FallsByAtMostFifteenAndRisesAtOnce) {
  FeedBlock(25600);
  for (int i = 0; i < 3; ++i) FeedBlock(0);
  FeedBlock(12800);
  FeedBlock(25600);
  EXPECT_EQ(Collect(), (std::vector<BYTE>{200, 185, 170, 155, 140, 200}));
}

TEST_F(LevelMeter, BlockSpansBuffersAndKeepsItsPeak) {
  // 1000 samples: one level of the first 640, and 360 counted into the next
  // block with their peak; 279 more do not complete it, one more does.
  std::vector<int16_t> first(1000, 0);
  first[700] = 6400;  // level 50, in the second block
  Feed(first);
  Feed(std::vector<int16_t>(279, 0));
  Feed(std::vector<int16_t>(1, 0));
  EXPECT_EQ(Collect(), (std::vector<BYTE>{0, 50}));
}

TEST_F(LevelMeter, CollectingRestartsTheBlockButKeepsItsPeak) {
  std::vector<int16_t> first(1000, 0);
  first[700] = 6400;
  Feed(first);
  EXPECT_EQ(Collect(), std::vector<BYTE>{0});
  // The block starts over, but the peak measured so far stays in it.
  Feed(std::vector<int16_t>(639, 0));
  EXPECT_TRUE(Collect().empty());
  Feed(std::vector<int16_t>(640, 0));
  EXPECT_EQ(Collect(), std::vector<BYTE>{50});
}

TEST(LevelMeterFormat, BlockAt11025HzMonoIs882Samples) {
  FilterRef meter(CreateOpened(CreateVolumeFilter, Pcm(11025, 1)));
  ASSERT_TRUE(meter);
  meter->Control(kVolumeSetDelay, kNoneLate, 0);
  // A capture buffer of 1103 samples completes one block and leaves 221.
  std::vector<int16_t> samples(1103, 0);
  samples[1000] = 12800;  // level 100, counted into the second block
  PcmBuffer pcm(samples);
  ASSERT_TRUE(meter->Process(&pcm.buffer));
  PcmBuffer rest(std::vector<int16_t>(661, 0));
  ASSERT_TRUE(meter->Process(&rest.buffer));
  BYTE levels[4] = {};
  ASSERT_EQ(meter->Control(kVolumeGetLevels, reinterpret_cast<UINT_PTR>(levels), 4), 2u);
  EXPECT_EQ(levels[0], 0);
  EXPECT_EQ(levels[1], 100);
}

TEST(LevelMeterFormat, StereoSamplesCountTogether) {
  FilterRef meter(CreateOpened(CreateVolumeFilter, Pcm(8000, 2)));
  ASSERT_TRUE(meter);
  meter->Control(kVolumeSetDelay, kNoneLate, 0);
  std::vector<int16_t> samples(1280, 0);
  samples[1279] = -6400;  // the right channel of the last frame
  PcmBuffer pcm(samples);
  ASSERT_TRUE(meter->Process(&pcm.buffer));
  BYTE levels[4] = {};
  ASSERT_EQ(meter->Control(kVolumeGetLevels, reinterpret_cast<UINT_PTR>(levels), 4), 1u);
  EXPECT_EQ(levels[0], 50);
}

TEST_F(LevelMeter, FullHistoryStopsMeasuringUntilCollected) {
  for (int i = 0; i < 255; ++i) FeedBlock(static_cast<int16_t>((i % 200) * 128));
  FeedBlock(25600);  // not recorded: the history is full
  const std::vector<BYTE> levels = Collect();
  ASSERT_EQ(levels.size(), 255u);
  EXPECT_EQ(levels[0], 0);
  EXPECT_EQ(levels[199], 199);
  FeedBlock(25600);
  EXPECT_EQ(Collect(), std::vector<BYTE>{200});
}

TEST_F(LevelMeter, CollectsAtMostTheAskedNumberAndEmpties) {
  for (int16_t peak : {1280, 2560, 3840}) FeedBlock(peak);
  EXPECT_EQ(Collect(2), (std::vector<BYTE>{10, 20}));
  EXPECT_TRUE(Collect().empty());
  BYTE level = 0;
  FeedBlock(3840);
  EXPECT_EQ(meter->Control(kVolumeGetLevels, 0, 5), 0u);
  EXPECT_EQ(meter->Control(kVolumeGetLevels, reinterpret_cast<UINT_PTR>(&level), 0), 0u);
  EXPECT_EQ(Collect(), std::vector<BYTE>{30});  // the refused calls kept it
}

TEST_F(LevelMeter, LevelsOfAudioAlreadyHeardAreSkipped) {
  for (int i = 0; i < 20; ++i) FeedBlock(1280);
  // A delay of minus eight seconds puts the heard audio 100 levels past the
  // first stored one: all 20 are late, and the history is emptied anyway.
  meter->Control(kVolumeSetDelay, static_cast<DWORD>(-8000), 0);
  EXPECT_TRUE(Collect().empty());
  meter->Control(kVolumeSetDelay, kNoneLate, 0);
  EXPECT_TRUE(Collect().empty());
}

TEST_F(LevelMeter, ResetForgetsTheFallingLevel) {
  FeedBlock(25600);
  meter->Control(kVolumeReset, 0, 0);
  FeedBlock(0);
  EXPECT_EQ(Collect(), std::vector<BYTE>{0});
  EXPECT_EQ(meter->Control(kVolumeInterval, 0, 0), 80u);
}

TEST(LevelMeterFormat, UnopenedMeterFailsProcessAndRefusesEightBit) {
  FilterRef meter(Create(CreateVolumeFilter));
  ASSERT_TRUE(meter);
  PcmBuffer pcm(std::vector<int16_t>(10, 5));
  EXPECT_FALSE(meter->Process(&pcm.buffer));
  const WAVEFORMATEX eightBit = Pcm(8000, 1, 8);
  EXPECT_FALSE(meter->Open(&eightBit));
  EXPECT_FALSE(meter->Process(&pcm.buffer));
}

TEST(LevelMeterFormat, ManyChannelsAtHighRatesKeepAPositiveBlock) {
  // 96 kHz with 6 channels: 46080 samples per block, more than a 16-bit
  // signed count holds.
  FilterRef meter(CreateOpened(CreateVolumeFilter, Pcm(96000, 6)));
  ASSERT_TRUE(meter);
  meter->Control(kVolumeSetDelay, kNoneLate, 0);
  std::vector<int16_t> samples(46080, 0);
  samples[46079] = 6400;
  PcmBuffer pcm(samples);
  ASSERT_TRUE(meter->Process(&pcm.buffer));
  BYTE levels[2] = {};
  ASSERT_EQ(meter->Control(kVolumeGetLevels, reinterpret_cast<UINT_PTR>(levels), 2), 1u);
  EXPECT_EQ(levels[0], 50);
}

}  // namespace
