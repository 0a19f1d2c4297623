// Band design and gain units of the equalizer, against the design's own
// published records and the unit formulas worked out by hand.
#include "audio/filters/EqualizerMath.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One row of the design table. The expected record is written in the order b0, b1, b2, shift, a1,
// a2. The stream operator makes a failing test print the row's name, which also becomes the test's
// suffix and so must be unique and made of letters and digits.
struct BandCase {
  std::string name;
  int band;
  EqBandRecord expected;
  friend std::ostream& operator<<(std::ostream& os, const BandCase& c) { return os << c.name; }
};

class EqBandDesign : public testing::TestWithParam<BandCase> {};

TEST_P(EqBandDesign, MatchesPublishedRecord) {
  EqBandRecord record;
  EqDesignBand(kEqBandCentresHz[GetParam().band], &record);
  const EqBandRecord& e = GetParam().expected;
  EXPECT_EQ(record.b0, e.b0);
  // The middle numerator term is 0 and the last mirrors b0, so both are checked as rules of the
  // design, not against the table's own b1 and b2 columns.
  EXPECT_EQ(record.b1, 0);
  EXPECT_EQ(record.b2, -e.b0);
  EXPECT_EQ(record.shift, e.shift);
  EXPECT_EQ(record.a1, e.a1);
  EXPECT_EQ(record.a2, e.a2);
}

// Coefficients are scaled by 2^shift, so rows with different shifts can't be compared directly.
// The 4000 Hz a1 of -23014 at shift 14 would be about -46028 at shift 15, beyond a signed 16-bit
// range, while the 8000 Hz row's -19829 fits at 15.
INSTANTIATE_TEST_SUITE_P(
    Bands, EqBandDesign,
    testing::Values(BandCase{"Hz31", 0, {25, 0, -25, 14, -32715, 16332}},
                    BandCase{"Hz63", 1, {51, 0, -51, 14, -32662, 16279}},
                    BandCase{"Hz125", 2, {102, 0, -102, 14, -32556, 16178}},
                    BandCase{"Hz250", 3, {203, 0, -203, 14, -32339, 15976}},
                    BandCase{"Hz500", 4, {402, 0, -402, 14, -31881, 15578}},
                    BandCase{"Hz1000", 5, {785, 0, -785, 14, -30880, 14813}},
                    BandCase{"Hz2000", 6, {1494, 0, -1494, 14, -28576, 13393}},
                    BandCase{"Hz4000", 7, {2716, 0, -2716, 14, -23014, 10950}},
                    BandCase{"Hz8000", 8, {9034, 0, -9034, 15, -19829, 14698}},
                    BandCase{"Hz16000", 9, {12419, 0, -12419, 15, 26490, 7929}}),
    [](const testing::TestParamInfo<BandCase>& info) { return info.param.name; });

TEST(EqualizerMath, CentreWithoutSolutionLeavesBandSilent) {
  // Nonzero start values prove that the zeros checked below are written by the call and not left
  // from before.
  EqBandRecord record{1, 2, 3, 4, 5, 6};
  EqDesignBand(0.0, &record);  // a resonator at 0 Hz has no half-octave edges
  EXPECT_EQ(record.b0, 0);
  EXPECT_EQ(record.shift, 0);
  EXPECT_EQ(record.a1, 0);
  EXPECT_EQ(record.a2, 0);
}

struct UnitCase {
  std::string name;
  int units;
  uint16_t bandGain;
  uint16_t preamp;
  friend std::ostream& operator<<(std::ostream& os, const UnitCase& c) { return os << c.name; }
};

class EqGainUnits : public testing::TestWithParam<UnitCase> {};

TEST_P(EqGainUnits, ConvertToQ11AndBack) {
  const UnitCase& c = GetParam();
  EXPECT_EQ(EqBandGainFromUnits(c.units), c.bandGain);
  EXPECT_EQ(EqPreampFromUnits(c.units), c.preamp);
  EXPECT_EQ(EqUnitsFromBandGain(c.bandGain), c.units);
  EXPECT_EQ(EqUnitsFromPreamp(c.preamp), c.units);
}

// 2048 x 10^(units x 12/127 / 20), the preamp 3 dB lower, rounded half up.
INSTANTIATE_TEST_SUITE_P(
    Units, EqGainUnits,
    testing::Values(UnitCase{"Zero", 0, 2048, 1450}, UnitCase{"Top", 127, 8153, 5772},
                    UnitCase{"Bottom", -127, 514, 364}, UnitCase{"Plus64", 64, 4109, 2909},
                    UnitCase{"Minus35", -35, 1400, 991}),
    [](const testing::TestParamInfo<UnitCase>& info) { return info.param.name; });

// Rounding must never merge neighbouring units. The tightest spot is the preamp at -127: one unit
// is 12/127 dB, about 1.1 percent, which at 364 is still about 4 steps.
TEST(EqualizerMath, EveryUnitSurvivesTheRoundTrip) {
  for (int units = -127; units <= 127; ++units) {
    EXPECT_EQ(EqUnitsFromBandGain(EqBandGainFromUnits(units)), units);
    EXPECT_EQ(EqUnitsFromPreamp(EqPreampFromUnits(units)), units);
  }
}

struct SettingCase {
  std::string name;
  uintptr_t setting;
  int units;
  friend std::ostream& operator<<(std::ostream& os, const SettingCase& c) { return os << c.name; }
};

class EqSetting : public testing::TestWithParam<SettingCase> {};

// Only the low byte counts: 0x17F gives 0x7F, or 127, and 0xFFFFFFF4 gives 0xF4, or -12. The byte
// 0x80 would be -128 but gives -127, which keeps the range symmetric.
TEST_P(EqSetting, TakesLowByteSigned) {
  EXPECT_EQ(EqUnitsFromSetting(GetParam().setting), GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EqSetting,
    testing::Values(SettingCase{"Positive", 12, 12}, SettingCase{"SignExtended", 0xFFFFFFF4u, -12},
                    SettingCase{"LowByteOnly", 0x17F, 127}, SettingCase{"MinusOneTwentyEight", 0x80, -127},
                    SettingCase{"ByteMinusOne", 0xFF, -1}),
    [](const testing::TestParamInfo<SettingCase>& info) { return info.param.name; });

}  // namespace
