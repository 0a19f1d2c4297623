// The automatic gain's tables, control loop and mix.
#include "audio/filters/GainControl.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "FilterTestSupport.h"

namespace {

TEST(GainControl, TablesAt11025HzFollowTheirGeometricCurves) {
  GainControl control;
  ASSERT_TRUE(control.Open(11025));
  // 5 ms and 5 s of frames; entry 0 of the attack table is 103.87, set to 100.
  ASSERT_EQ(control.AttackLength(), 55);
  EXPECT_EQ(control.AttackEntry(0), 100);
  EXPECT_EQ(control.AttackEntry(1), 95);
  EXPECT_EQ(control.AttackEntry(2), 87);
  // 1.0 computed by repeated division lands a hair below 1 at this rate; the
  // table still ends at the smallest gain, never at a muting 0.
  EXPECT_EQ(control.AttackEntry(54), 1);
  ASSERT_EQ(control.ReleaseLength(), 55125);
  EXPECT_EQ(control.ReleaseEntry(0), 1);
  EXPECT_EQ(control.ReleaseEntry(55124), 100);
  EXPECT_EQ(control.HoldLength(), 5512);
  for (int i = 1; i < control.AttackLength(); ++i)
    ASSERT_LE(control.AttackEntry(i), control.AttackEntry(i - 1));
  for (int i = 1; i < control.ReleaseLength(); ++i)
    ASSERT_GE(control.ReleaseEntry(i), control.ReleaseEntry(i - 1));
}

TEST(GainControl, TablesNeverHoldZeroAtCommonRates) {
  for (uint32_t rate : {8000u, 11025u, 16000u, 22050u, 32000u, 44100u, 48000u}) {
    GainControl control;
    ASSERT_TRUE(control.Open(rate));
    EXPECT_EQ(control.AttackEntry(control.AttackLength() - 1), 1) << rate;
    EXPECT_EQ(control.ReleaseEntry(0), 1) << rate;
    EXPECT_EQ(control.ReleaseEntry(control.ReleaseLength() - 1), 100) << rate;
  }
}

TEST(GainControl, TinyRatesGetTwoEntryTables) {
  GainControl control;
  ASSERT_TRUE(control.Open(100));
  EXPECT_EQ(control.AttackLength(), 2);
  EXPECT_EQ(control.AttackEntry(0), 100);
  EXPECT_EQ(control.AttackEntry(1), 1);
  EXPECT_EQ(control.ReleaseLength(), 500);
  ASSERT_TRUE(control.Open(0));
  EXPECT_EQ(control.ReleaseLength(), 2);
  EXPECT_EQ(control.ReleaseEntry(0), 1);
  EXPECT_EQ(control.ReleaseEntry(1), 100);
}

TEST(GainControl, RefusesRatesBeyondAnyPcmFormat) {
  GainControl control;
  EXPECT_FALSE(control.Open(4000000000u));
}

TEST(GainControl, LoudFrameFallsAlongAttackTable) {
  GainControl control;
  ASSERT_TRUE(control.Open(11025));
  // The first loud frame only switches to falling (index at the first entry
  // below 100, 95); each further loud frame takes the next entry.
  control.Track(30000);
  EXPECT_EQ(control.CurrentState(), GainControl::State::Falling);
  EXPECT_EQ(control.Gain(), 100);
  control.Track(30000);
  EXPECT_EQ(control.Gain(), 87);
  for (int i = 0; i < 60; ++i) control.Track(30000);
  EXPECT_EQ(control.Gain(), 1);
}

TEST(GainControl, QuietToneRisesUntilComfortBandAndHolds) {
  GainControl control;
  ASSERT_TRUE(control.Open(11025));
  for (int i = 0; i < 60; ++i) control.Track(30000);
  ASSERT_EQ(control.Gain(), 1);
  // Amplitude 200: half a second of waiting, then the release table until
  // gain x 200 reaches 15000.
  for (int i = 0; i < 5511 + 1; ++i) control.Track(200);
  EXPECT_EQ(control.CurrentState(), GainControl::State::Waiting);
  control.Track(200);
  EXPECT_EQ(control.CurrentState(), GainControl::State::Rising);
  for (int i = 0; i < 60000 && control.CurrentState() == GainControl::State::Rising; ++i)
    control.Track(200);
  EXPECT_EQ(control.CurrentState(), GainControl::State::Holding);
  EXPECT_EQ(control.Gain(), 75);
}

TEST(GainControl, VeryQuietToneReturnsToFullGain) {
  GainControl control;
  ASSERT_TRUE(control.Open(8000));
  for (int i = 0; i < 60; ++i) control.Track(30000);
  ASSERT_EQ(control.Gain(), 1);
  for (int i = 0; i < 4000 + 40000; ++i) control.Track(100);
  EXPECT_EQ(control.Gain(), 100);
  EXPECT_EQ(control.CurrentState(), GainControl::State::Rising);
}

struct AmplifyCase {
  std::string name;
  int16_t sample;
  int gain;
  int strength;
  int16_t expected;
  friend std::ostream& operator<<(std::ostream& os, const AmplifyCase& c) { return os << c.name; }
};

class GainAmplify : public testing::TestWithParam<AmplifyCase> {};

TEST_P(GainAmplify, MixesAmplifiedAndDrySample) {
  const AmplifyCase& c = GetParam();
  EXPECT_EQ(GainControl::Amplify(c.sample, c.gain, c.strength), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Mix, GainAmplify,
    testing::Values(AmplifyCase{"FullStrength", 100, 100, 255, 10000},
                    AmplifyCase{"StrengthZeroIsDry", 100, 100, 0, 100},
                    // 320 x 100 = 32000: passed as 320 x 32000 / 32767 = 312.
                    AmplifyCase{"NearClipPassesScaledInput", 320, 100, 255, 312},
                    AmplifyCase{"HalfStrengthMix", 320, 100, 128, 315},
                    AmplifyCase{"NegativeRoundsTowardZero", -100, 50, 128, -2559},
                    AmplifyCase{"FullScaleNegative", -32768, 1, 255, -32000}),
    [](const testing::TestParamInfo<AmplifyCase>& info) { return info.param.name; });

struct StrengthCase {
  std::string name;
  uintptr_t setting;
  int strength;
  friend std::ostream& operator<<(std::ostream& os, const StrengthCase& c) { return os << c.name; }
};

class GainStrength : public testing::TestWithParam<StrengthCase> {};

TEST_P(GainStrength, FollowsPowersOfTwo) {
  EXPECT_EQ(GainControl::StrengthFromSetting(GetParam().setting), GetParam().strength);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GainStrength,
    testing::Values(StrengthCase{"Setting0", 0, 3}, StrengthCase{"Setting50", 50, 7},
                    StrengthCase{"Setting100", 100, 15}, StrengthCase{"Setting150", 150, 31},
                    StrengthCase{"Setting200", 200, 127}, StrengthCase{"Setting250", 250, 255},
                    StrengthCase{"Setting520Limited", 520, 255},
                    // 2^14 / 64 x 255 = 65280: as a signed 16-bit value -256, limited to 0.
                    StrengthCase{"Setting560WrapsNegative", 560, 0},
                    StrengthCase{"HugeSetting", 0xFFFFFFFFu, 0}),
    [](const testing::TestParamInfo<StrengthCase>& info) { return info.param.name; });

class GainControlForms : public testing::TestWithParam<filter_test::SimdForm> {};

// The gains of TrackRun's vector forms are Track's, wherever the registers
// of frames fall against the loop's course: a loud start makes the gain fall
// to 1, a pause waits out the hold and rises through the whole release
// table to its end (its last register of frames ends exactly at the end at
// one of the offsets), and quiet and comfortable frames alternate as in a
// voice.
TEST_P(GainControlForms, GiveTrackSGains) {
  SKIP_UNLESS_THE_PROCESSOR_RUNS(GetParam().path);
  for (int offset = 0; offset < 32; ++offset) {
    std::vector<int16_t> peaks(40 + offset, 32767);
    GainControl probe;
    ASSERT_TRUE(probe.Open(1000));
    peaks.resize(peaks.size() + probe.HoldLength() + probe.ReleaseLength() + 100, 3);
    for (int i = 0; i < 600; ++i) peaks.push_back(static_cast<int16_t>(i % 7 < 3 ? 40 : 180 + i % 50));
    for (int i = 0; i < 300; ++i) peaks.push_back(static_cast<int16_t>(i % 11 < 5 ? -30 : -200));
    GainControl vector, scalar;
    ASSERT_TRUE(vector.Open(1000));
    ASSERT_TRUE(scalar.Open(1000));
    std::vector<int16_t> fast(peaks.size()), plain(peaks.size());
    vector.TrackRun(peaks.data(), nullptr, static_cast<int>(peaks.size()), fast.data(), GetParam().path);
    scalar.TrackRun(peaks.data(), nullptr, static_cast<int>(peaks.size()), plain.data(), SimdPath::Scalar);
    ASSERT_EQ(fast, plain) << "offset " << offset;
    EXPECT_EQ(vector.CurrentState(), scalar.CurrentState()) << "offset " << offset;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, GainControlForms, filter_test::VectorForms(), filter_test::FormName);

}  // namespace
