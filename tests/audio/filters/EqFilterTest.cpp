// The equalizer filter: opening rules, settings and read-backs, and the
// first samples of its fixed-point arithmetic worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "FilterTestSupport.h"
#include "audio/filters/DspKernels.h"
#include "audio/filters/EqBandBank.h"
#include "audio/filters/EqFilter.h"

namespace {

using namespace filter_test;

AudioFilter* ActiveEq(const WAVEFORMATEX& format) {
  AudioFilter* eq = CreateOpened(CreateEqFilter, format);
  if (eq) eq->Control(kFilterBypass, 0, 0);
  return eq;
}

int Units(UINT_PTR result) { return static_cast<int>(static_cast<INT_PTR>(result)); }

TEST(EqFilter, OpensOnceForSixteenBitMonoOrStereo) {
  const WAVEFORMATEX refused[] = {Pcm(44100, 2, 8), Pcm(44100, 3), Pcm(44100, 0)};
  for (const WAVEFORMATEX& format : refused) {
    FilterRef eq(Create(CreateEqFilter));
    EXPECT_FALSE(eq->Open(&format));
  }
  FilterRef eq(Create(CreateEqFilter));
  const WAVEFORMATEX stereo = Pcm(44100, 2);
  EXPECT_TRUE(eq->Open(&stereo));
  EXPECT_FALSE(eq->Open(&stereo));
}

TEST(EqFilter, NeverOpenedFailsBeforeRunningUpstream) {
  FilterRef eq(Create(CreateEqFilter));
  FakeFilter upstream;
  Link(eq.get(), &upstream);
  PcmBuffer pcm(std::vector<int16_t>{1, 2});
  EXPECT_FALSE(eq->Process(&pcm.buffer));
  EXPECT_EQ(upstream.processCalls, 0);
  eq->SetUpstream(nullptr);
}

TEST(EqFilter, OpensBypassedAtNeutralSettings) {
  FilterRef eq(CreateOpened(CreateEqFilter, Pcm(44100, 1)));
  PcmBuffer pcm(std::vector<int16_t>{0, 1000, -1000});
  ASSERT_TRUE(eq->Process(&pcm.buffer));
  EXPECT_EQ(pcm.Samples(), (std::vector<int16_t>{0, 1000, -1000}));
  EXPECT_EQ(Units(eq->Control(kEqGetPreamp, 0, 0)), 0);
  for (UINT_PTR band = 0; band < 10; ++band) EXPECT_EQ(Units(eq->Control(kEqGetBandGain, band, 0)), 0);
}

// With every setting 0 and silence in, each band's resonator gives 0, and so
// does their sum.
TEST(EqFilter, SilenceAtNeutralSettingsStaysSilent) {
  FilterRef eq(ActiveEq(Pcm(44100, 1)));
  PcmBuffer pcm(std::vector<int16_t>{0, 0});
  ASSERT_TRUE(eq->Process(&pcm.buffer));
  EXPECT_EQ(pcm.Samples(), (std::vector<int16_t>{0, 0}));
}

// Left 10000: preamp 10000 x 1450 >> 11 = 7080; the bands give b0 x 7080 >>
// shift = 10, 22, 44, 87, 173, 339, 645, 1173, 1951, 2683; the pairwise sums
// are ((32 + 131) + (512 + 1818)) + 4634 = 7127. The right channel is silent
// and has state of its own.
TEST(EqFilter, StereoFirstFrameMatchesHandComputation) {
  FilterRef eq(ActiveEq(Pcm(44100, 2)));
  PcmBuffer pcm(std::vector<int16_t>{10000, 0, 0, 0});
  ASSERT_TRUE(eq->Process(&pcm.buffer));
  const std::vector<int16_t> out = pcm.Samples();
  EXPECT_EQ(out[0], 7127);
  EXPECT_EQ(out[1], 0);
  EXPECT_NE(out[2], 0);  // the left resonators ring on
  EXPECT_EQ(out[3], 0);
}

TEST(EqFilter, FullBoostSaturatesInsteadOfWrapping) {
  FilterRef eq(ActiveEq(Pcm(44100, 1)));
  eq->Control(kEqSetPreamp, 0, 127);
  for (UINT_PTR band = 0; band < 10; ++band) eq->Control(kEqSetBandGain, band, 127);
  PcmBuffer pcm(std::vector<int16_t>{32767});
  ASSERT_TRUE(eq->Process(&pcm.buffer));
  EXPECT_EQ(pcm.Samples(), std::vector<int16_t>{32767});
}

TEST(EqFilter, StateContinuesAcrossBuffers) {
  std::vector<int16_t> signal;
  for (int i = 0; i < 600; ++i) signal.push_back(static_cast<int16_t>(((i * 37) % 200 - 100) * 150));
  FilterRef whole(ActiveEq(Pcm(22050, 2)));
  PcmBuffer all(signal);
  ASSERT_TRUE(whole->Process(&all.buffer));

  // 300 frames in pieces of 100 and 200 frames: the same samples.
  FilterRef pieces(ActiveEq(Pcm(22050, 2)));
  PcmBuffer first(std::vector<int16_t>(signal.begin(), signal.begin() + 200));
  PcmBuffer second(std::vector<int16_t>(signal.begin() + 200, signal.end()));
  ASSERT_TRUE(pieces->Process(&first.buffer));
  ASSERT_TRUE(pieces->Process(&second.buffer));
  std::vector<int16_t> joined = first.Samples();
  const std::vector<int16_t> rest = second.Samples();
  joined.insert(joined.end(), rest.begin(), rest.end());
  EXPECT_EQ(joined, all.Samples());
}

TEST(EqFilter, PartialTrailingFrameIsLeftAlone) {
  FilterRef eq(ActiveEq(Pcm(44100, 2)));
  // One frame (left 10000) and half of one.
  PcmBuffer pcm(std::vector<BYTE>{0x10, 0x27, 0, 0, 0x34, 0x12}, 2);
  ASSERT_TRUE(eq->Process(&pcm.buffer));
  EXPECT_EQ(pcm.buffer.length, 6u);
  EXPECT_EQ(pcm.Samples(), (std::vector<int16_t>{7127, 0, 0x1234}));  // as in the stereo case
  EXPECT_EQ(pcm.storage[6], 0xA5);
}

struct ReadBackCase {
  std::string name;
  DWORD setId;
  DWORD getId;
  UINT_PTR band;
  UINT_PTR setting;
  int units;
  friend std::ostream& operator<<(std::ostream& os, const ReadBackCase& c) { return os << c.name; }
};

class EqReadBack : public testing::TestWithParam<ReadBackCase> {};

TEST_P(EqReadBack, ReturnsTheUnitsThatWereSet) {
  FilterRef eq(CreateOpened(CreateEqFilter, Pcm(44100, 2)));
  const ReadBackCase& c = GetParam();
  eq->Control(c.setId, c.band, c.setting);
  EXPECT_EQ(Units(eq->Control(c.getId, c.band, 0)), c.units);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EqReadBack,
    testing::Values(ReadBackCase{"PreampTop", kEqSetPreamp, kEqGetPreamp, 0, 127, 127},
                    ReadBackCase{"PreampNegative", kEqSetPreamp, kEqGetPreamp, 0, 0xFFFFFFF4u, -12},
                    ReadBackCase{"PreampMinus128", kEqSetPreamp, kEqGetPreamp, 0, 0x80, -127},
                    ReadBackCase{"PreampLowByteOnly", kEqSetPreamp, kEqGetPreamp, 0, 0x205, 5},
                    ReadBackCase{"BandFirst", kEqSetBandGain, kEqGetBandGain, 0, 64, 64},
                    ReadBackCase{"BandLast", kEqSetBandGain, kEqGetBandGain, 9, static_cast<UINT_PTR>(-127), -127},
                    ReadBackCase{"BandOutsideIgnored", kEqSetBandGain, kEqGetBandGain, 10, 50, 0}),
    [](const testing::TestParamInfo<ReadBackCase>& info) { return info.param.name; });

TEST(EqFilter, GainChangeTakesEffectAtNextBuffer) {
  FilterRef eq(ActiveEq(Pcm(44100, 1)));
  PcmBuffer first(std::vector<int16_t>{0});
  ASSERT_TRUE(eq->Process(&first.buffer));
  EXPECT_EQ(first.Samples(), std::vector<int16_t>{0});  // the state stays at rest
  // 10000 in gives 7127 at neutral gains (see the stereo case). Band 9 at
  // -127 units (514): 2683 x 514 >> 11 = 673 in place of 2683, so the last
  // pair gives 1951 + 673 = 2624 and the sum 2493 + 2624 = 5117.
  eq->Control(kEqSetBandGain, 9, static_cast<UINT_PTR>(-127));
  PcmBuffer second(std::vector<int16_t>{10000});
  ASSERT_TRUE(eq->Process(&second.buffer));
  EXPECT_EQ(second.Samples(), std::vector<int16_t>{5117});
}

// The equalizer as its design spells it out: per block of at most 256
// frames and per channel, the kernels one after another over whole arrays.
class KernelEqualizer {
 public:
  KernelEqualizer(int channels, int preampUnits, const int* bandUnits) : m_channels(channels) {
    m_preamp = EqPreampFromUnits(preampUnits);
    for (int k = 0; k < 10; ++k) {
      EqDesignBand(kEqBandCentresHz[k], &m_bands[k]);
      m_gains[k] = EqBandGainFromUnits(bandUnits[k]);
    }
  }

  void Process(std::vector<int16_t>* samples) {
    const int frames = static_cast<int>(samples->size()) / m_channels;
    for (int start = 0; start < frames; start += 256) {
      const int n = std::min(256, frames - start);
      for (int c = 0; c < m_channels; ++c) {
        int16_t input[256], out[10][256];
        for (int i = 0; i < n; ++i) input[i] = (*samples)[(start + i) * m_channels + c];
        DspGainShift(m_preamp, input, n, 11);
        for (int k = 0; k < 10; ++k) {
          DspIirFilter(input, out[k], n, m_bands[k].Coefs(), 2, m_state[c][k]);
          DspGainShift(m_gains[k], out[k], n, 11);
        }
        for (int pair = 0; pair < 10; pair += 2) DspAddVectorsSat(out[pair], out[pair + 1], n);
        DspAddVectorsSat(out[1], out[3], n);
        DspAddVectorsSat(out[5], out[7], n);
        DspAddVectorsSat(out[3], out[7], n);
        DspAddVectorsSat(out[7], out[9], n);
        for (int i = 0; i < n; ++i) (*samples)[(start + i) * m_channels + c] = out[9][i];
      }
    }
  }

 private:
  int m_channels;
  uint16_t m_preamp;
  EqBandRecord m_bands[10];
  uint16_t m_gains[10];
  int32_t m_state[2][10][3] = {};
};

struct KernelRun {
  int channels;
  int preamp;
  int bands[10];
};

TEST(EqFilter, EqualsTheKernelSequenceOnLongSignals) {
  // Mixed settings, and everything at full boost so that the pairwise sums
  // saturate at every stage.
  const KernelRun runs[] = {{1, 90, {127, -127, 64, -64, 0, 35, -35, 100, -100, 127}},
                            {2, 90, {127, -127, 64, -64, 0, 35, -35, 100, -100, 127}},
                            {2, 127, {127, 127, 127, 127, 127, 127, 127, 127, 127, 127}}};
  for (const KernelRun& run : runs) {
    const int channels = run.channels;
    const int* bandUnits = run.bands;
    FilterRef eq(ActiveEq(Pcm(32000, static_cast<WORD>(channels))));
    eq->Control(kEqSetPreamp, 0, static_cast<UINT_PTR>(run.preamp));
    for (UINT_PTR band = 0; band < 10; ++band)
      eq->Control(kEqSetBandGain, band, static_cast<UINT_PTR>(static_cast<INT_PTR>(bandUnits[band])));
    KernelEqualizer reference(channels, run.preamp, bandUnits);

    uint32_t seed = 3;
    for (int buffer = 0; buffer < 12; ++buffer) {
      // Loud noise, tones and silence in buffers of uneven frame counts.
      const int frames = 97 + buffer * 131;
      std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
      for (size_t i = 0; i < samples.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>(seed >> 16) - 32768;
        samples[i] = buffer % 4 == 3 ? 0 : static_cast<int16_t>(buffer % 2 ? noise : noise / 8);
      }
      std::vector<int16_t> expected = samples;
      reference.Process(&expected);
      PcmBuffer pcm(samples);
      ASSERT_TRUE(eq->Process(&pcm.buffer));
      ASSERT_EQ(pcm.Samples(), expected) << channels << " channels, buffer " << buffer;
    }
  }
}

// Digital silence must come out as silence: right after opening, and once the
// resonators have rung out after a loud signal, at every band setting. A
// steady level here would thump at every pause and eat headroom.
TEST(EqFilter, DigitalSilenceGivesExactSilence) {
  const int settings[] = {0, 127, -127};
  for (const int units : settings) {
    FilterRef eq(ActiveEq(Pcm(44100, 2)));
    eq->Control(kEqSetPreamp, 0, static_cast<UINT_PTR>(static_cast<INT_PTR>(units)));
    for (UINT_PTR band = 0; band < 10; ++band)
      eq->Control(kEqSetBandGain, band, static_cast<UINT_PTR>(static_cast<INT_PTR>(units)));
    const std::vector<int16_t> silence(2 * 4410, 0);
    PcmBuffer opened(silence);
    ASSERT_TRUE(eq->Process(&opened.buffer));
    EXPECT_EQ(opened.Samples(), silence) << units << " units, right after opening";

    // Loud noise and a full-scale square wave at the lowest band's centre.
    std::vector<int16_t> loud(2 * 44100);
    uint32_t seed = 7;
    for (size_t i = 0; i < loud.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      loud[i] = i < loud.size() / 2 ? static_cast<int16_t>(seed >> 16)
                                     : ((i / 2) / 711) % 2 ? -32768 : 32767;
    }
    PcmBuffer signal(loud);
    ASSERT_TRUE(eq->Process(&signal.buffer));
    // Two seconds for the 31 Hz band to ring out, then silence throughout.
    PcmBuffer ringing(std::vector<int16_t>(2 * 2 * 44100, 0));
    ASSERT_TRUE(eq->Process(&ringing.buffer));
    PcmBuffer after(silence);
    ASSERT_TRUE(eq->Process(&after.buffer));
    EXPECT_EQ(after.Samples(), silence) << units << " units, after a loud signal";
  }
}

// A quiet 31 Hz tone changes by less than one resonator step per sample; the
// band must still ring with it, centred on 0. The band alone (the others cut
// to a quarter) peaks at about a third of the preamplified 283: a swing of
// well over 100 from top to bottom, and no steady offset.
TEST(EqFilter, QuietLowToneRingsItsBandWithoutOffset) {
  FilterRef eq(ActiveEq(Pcm(44100, 1)));
  for (UINT_PTR band = 1; band < 10; ++band)
    eq->Control(kEqSetBandGain, band, static_cast<UINT_PTR>(-127));
  std::vector<int16_t> tone(2 * 44100);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<int16_t>(std::lround(400 * std::sin(2 * M_PI * 31 * i / 44100.0)));
  PcmBuffer pcm(tone);
  ASSERT_TRUE(eq->Process(&pcm.buffer));
  const std::vector<int16_t> out = pcm.Samples();
  const std::vector<int16_t> lastSecond(out.begin() + 44100, out.end());
  const auto [low, high] = std::minmax_element(lastSecond.begin(), lastSecond.end());
  EXPECT_GT(*high - *low, 100);
  long long sum = 0;
  for (int16_t sample : lastSecond) sum += sample;
  EXPECT_LT(std::llabs(sum / 44100), 5);
}

TEST(EqBandBank, ScalarAndFastestPathsAgreeSampleForSample) {
  EqBandRecord bands[10];
  uint16_t gains[10];
  for (int k = 0; k < 10; ++k) {
    EqDesignBand(kEqBandCentresHz[k], &bands[k]);
    gains[k] = EqBandGainFromUnits(k % 2 ? -127 : -90 + 20 * k);  // cut bands show overshoot
  }
  int32_t stateA[10][3] = {}, stateB[10][3] = {};
  uint32_t seed = 11;
  for (int round = 0; round < 9; ++round) {
    // Noise, silence, and full-scale square waves at band centres, whose
    // resonance drives the band outputs past the 16-bit range.
    std::vector<int16_t> samples(2000);
    const int period[] = {0, 0, 0, 0, 0, 44, 22, 88, 11};
    for (size_t i = 0; i < samples.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      if (period[round])
        samples[i] = (i / (period[round] / 2)) % 2 ? -32768 : 32767;
      else
        samples[i] = round == 4 ? 0 : static_cast<int16_t>(seed >> 16);
    }
    std::vector<BYTE> a = Bytes(samples), b = a;
    EqBandBank fastest, scalar;
    fastest.Load(bands, gains, stateA);
    scalar.Load(bands, gains, stateB);
    // Mono in two channels' worth of stride: every other sample is left alone.
    const uint16_t preamp = EqPreampFromUnits(round * 20 > 127 ? 127 : round * 20);
    fastest.Run(a.data(), 4, 1000, preamp, SimdPath::Fastest);
    scalar.Run(b.data(), 4, 1000, preamp, SimdPath::Scalar);
    fastest.Store(stateA);
    scalar.Store(stateB);
    ASSERT_EQ(a, b) << round;
    ASSERT_EQ(Samples(a.data(), 4)[1], samples[1]);
  }
  EXPECT_EQ(std::memcmp(stateA, stateB, sizeof stateA), 0);
}

struct VectorShapeCase {
  const char* name;
  SimdPath path;
  WORD channels;
};
void PrintTo(const VectorShapeCase& row, std::ostream* os) { *os << row.name; }

class EqBandBankShapes : public testing::TestWithParam<VectorShapeCase> {};

// Each register shape against the scalar code, in buffers of lengths that
// leave partial batches, with the state carried between them.
TEST_P(EqBandBankShapes, MatchTheScalarCodeAcrossBuffers) {
  const VectorShapeCase& row = GetParam();
  if (!SimdPathRuns(row.path)) GTEST_SKIP() << "the processor lacks this shape";
  EqBandRecord bands[10];
  uint16_t gains[10];
  for (int k = 0; k < 10; ++k) {
    EqDesignBand(kEqBandCentresHz[k], &bands[k]);
    gains[k] = EqBandGainFromUnits(k % 3 ? 127 - 25 * k : -127);
  }
  int32_t vectorState[2][10][3] = {}, scalarState[2][10][3] = {};
  uint32_t seed = 5;
  const DWORD lengths[] = {1, 7, 8, 9, 1000, 4410, 3};
  for (DWORD round = 0; round < sizeof lengths / sizeof lengths[0]; ++round) {
    std::vector<int16_t> samples(lengths[round] * row.channels);
    for (size_t i = 0; i < samples.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      samples[i] = round % 2 ? static_cast<int16_t>(seed >> 16) : ((i / 2 / 22) % 2 ? -32768 : 32767);
    }
    std::vector<BYTE> vectorRun = Bytes(samples), scalarRun = vectorRun;
    const uint16_t preamp = EqPreampFromUnits(static_cast<int>(round) * 40 - 127);
    EqBandBank vector[2], scalar[2];
    for (int c = 0; c < row.channels; ++c) {
      vector[c].Load(bands, gains, vectorState[c]);
      scalar[c].Load(bands, gains, scalarState[c]);
    }
    if (row.channels == 2) {
      EqBandBank::RunStereo(&vector[0], &vector[1], vectorRun.data(), lengths[round], preamp, row.path);
      EqBandBank::RunStereo(&scalar[0], &scalar[1], scalarRun.data(), lengths[round], preamp,
                            SimdPath::Scalar);
    } else {
      vector[0].Run(vectorRun.data(), 2, lengths[round], preamp, row.path);
      scalar[0].Run(scalarRun.data(), 2, lengths[round], preamp, SimdPath::Scalar);
    }
    for (int c = 0; c < row.channels; ++c) {
      vector[c].Store(vectorState[c]);
      scalar[c].Store(scalarState[c]);
    }
    ASSERT_EQ(vectorRun, scalarRun) << "buffer " << round;
    ASSERT_EQ(std::memcmp(vectorState, scalarState, sizeof vectorState), 0) << "buffer " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, EqBandBankShapes,
    testing::Values(VectorShapeCase{"EightLanesMono", SimdPath::Avx2, 1},
                    VectorShapeCase{"EightLanesStereo", SimdPath::Avx2, 2},
                    VectorShapeCase{"SixteenLanesMono", SimdPath::Avx512, 1},
                    VectorShapeCase{"SixteenLanesStereo", SimdPath::Avx512, 2}),
    [](const testing::TestParamInfo<VectorShapeCase>& info) { return std::string(info.param.name); });

}  // namespace
