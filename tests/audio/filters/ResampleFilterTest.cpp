// The resampler: sample-size and channel conversions at the same rate, the
// exact arithmetic of linear interpolation, the accuracy of the two filter
// qualities against the ideal signal, buffer joins, size questions and
// format changes in the middle of a stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "FilterTestSupport.h"
#include "audio/filters/ResampleFilter.h"
#include "audio/filters/SimdPath.h"

namespace {

using namespace filter_test;

AudioFilter* OpenResampler(const WAVEFORMATEX& in, const WAVEFORMATEX& out, int quality) {
  AudioFilter* filter = CreateOpened(CreateResampleFilter, in);
  if (!filter) return nullptr;
  filter->Control(kResampleSetOutFormat, reinterpret_cast<UINT_PTR>(&out), 0);
  filter->Control(kResampleSetQuality, static_cast<UINT_PTR>(quality), 0);
  return filter;
}

std::vector<int16_t> Sine(double frequency, double rate, size_t frames, int channels, double amplitude = 16000) {
  std::vector<int16_t> samples;
  const double pi = 3.14159265358979323846;
  for (size_t i = 0; i < frames; ++i)
    for (int ch = 0; ch < channels; ++ch)
      samples.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(2 * pi * frequency * i / rate + ch))));
  return samples;
}

// Samples in the format's sample size.
std::vector<BYTE> PcmBytes(const std::vector<int16_t>& samples, const WAVEFORMATEX& format) {
  if (format.wBitsPerSample == 16) return Bytes(samples);
  std::vector<BYTE> bytes;
  for (int16_t s : samples) bytes.push_back(static_cast<BYTE>((s >> 8) + 128));
  return bytes;
}

// Same-rate conversions: exact bytes.
struct ShapeCase {
  std::string name;
  WAVEFORMATEX in;
  WAVEFORMATEX out;
  std::vector<BYTE> input;
  std::vector<BYTE> expected;
  DWORD capacity;  // 0: the input length plus room for the expected output
  friend std::ostream& operator<<(std::ostream& os, const ShapeCase& c) { return os << c.name; }
};

std::vector<BYTE> S(const std::vector<int16_t>& samples) { return Bytes(samples); }

class ResampleShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(ResampleShape, ConvertsExactly) {
  const ShapeCase& c = GetParam();
  FilterRef filter(OpenResampler(c.in, c.out, 2));
  ASSERT_TRUE(filter);
  const DWORD capacity = c.capacity ? c.capacity : static_cast<DWORD>(std::max(c.input.size(), c.expected.size()));
  PcmBuffer pcm(c.input, capacity - static_cast<DWORD>(c.input.size()));
  ASSERT_TRUE(filter->Process(&pcm.buffer));
  EXPECT_EQ(pcm.Bytes(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    SameRate, ResampleShape,
    testing::Values(
        ShapeCase{"EqualFormatsUntouched", Pcm(8000, 1), Pcm(8000, 1), {1, 2, 3}, {1, 2, 3}, 0},
        ShapeCase{"WidensEightBit", Pcm(8000, 1, 8), Pcm(8000, 1), {128, 0, 255, 129}, S({0, -32768, 32512, 256}), 0},
        ShapeCase{"NarrowsSixteenBit", Pcm(8000, 1), Pcm(8000, 1, 8), S({0, -32768, 32767, 255, -1}),
                  {128, 0, 255, 128, 127}, 0},
        ShapeCase{"StereoToMonoHalvesTowardZero", Pcm(8000, 2), Pcm(8000, 1), S({1001, 3001, -3, -5, 32767, 32767}),
                  S({2000, -3, 32766}), 0},
        ShapeCase{"MonoToStereoDuplicates", Pcm(8000, 1), Pcm(8000, 2), S({5, -7}), S({5, 5, -7, -7}), 0},
        ShapeCase{"EightBitStereoToMono", Pcm(8000, 2, 8), Pcm(8000, 1, 8), {0, 255, 200, 200}, {127, 200}, 0},
        // The output fits the buffer though a 16-bit stereo form would not.
        ShapeCase{"EightBitMonoToStereoInTwiceTheLength", Pcm(8000, 1, 8), Pcm(8000, 2, 8), {1, 2, 255},
                  {1, 1, 2, 2, 255, 255}, 6},
        ShapeCase{"TrailingPartialFrameDropped", Pcm(8000, 2), Pcm(8000, 1), {1, 0, 3, 0, 9}, S({1}), 0}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST(ResampleFilter, OutputLargerThanTheBufferFailsUntouched) {
  for (const WAVEFORMATEX& out : {Pcm(8000, 2), Pcm(16000, 1)}) {
    FilterRef filter(OpenResampler(Pcm(8000, 1), out, 0));
    ASSERT_TRUE(filter);
    PcmBuffer pcm(std::vector<int16_t>(50, 1234), 2);
    const std::vector<BYTE> before = pcm.storage;
    EXPECT_FALSE(filter->Process(&pcm.buffer)) << out.nSamplesPerSec;
    EXPECT_EQ(pcm.storage, before);
    EXPECT_EQ(pcm.buffer.length, 100u);
  }
}

// Linear interpolation (quality 0): each output is the rounded weighted mean
// of its two neighbours. The converter keeps 10 samples of reach behind its
// input, so a buffer of n frames gives the outputs of its first n - 10.
struct LinearCase {
  std::string name;
  DWORD inRate;
  DWORD outRate;
  std::vector<int16_t> expectedHead;
  friend std::ostream& operator<<(std::ostream& os, const LinearCase& c) { return os << c.name; }
};

class ResampleLinear : public testing::TestWithParam<LinearCase> {};

TEST_P(ResampleLinear, InterpolatesBetweenNeighbours) {
  const LinearCase& c = GetParam();
  std::vector<int16_t> ramp;
  for (int i = 0; i < 40; ++i) ramp.push_back(static_cast<int16_t>(i * i * 7 - 3));
  FilterRef filter(OpenResampler(Pcm(c.inRate, 1), Pcm(c.outRate, 1), 0));
  ASSERT_TRUE(filter);
  const std::vector<int16_t> out = Samples(Stream(filter.get(), Bytes(ramp), {ramp.size() * 2}).data(),
                                           static_cast<DWORD>(2 * c.expectedHead.size()));
  EXPECT_EQ(out, c.expectedHead);
}

INSTANTIATE_TEST_SUITE_P(
    RatePairs, ResampleLinear,
    testing::Values(
        // x = 7i^2 - 3: -3, 4, 25, 60, 109; halves round up.
        LinearCase{"Double", 8000, 16000, {-3, 1, 4, 15, 25, 43, 60, 85, 109}},
        LinearCase{"Half", 16000, 8000, {-3, 25, 109, 249, 445}},
        // Step 2/3 of a sample, rounded to 21845/32768: the positions fall
        // short by 1/32768 a step (the fourth output is at 65535, not 65536).
        LinearCase{"ThreeHalves", 8000, 12000, {-3, 2, 11, 25, 48, 76, 109, 151, 198}},
        // Step 1.5 samples.
        LinearCase{"TwoThirds", 12000, 8000, {-3, 15, 60, 141, 249, 393}}),
    [](const testing::TestParamInfo<LinearCase>& info) { return info.param.name; });

TEST(ResampleFilter, LinearKeepsAConstantAndTheFiltersRiseFromSilence) {
  const std::vector<int16_t> constant(2000, 10000);
  for (int quality : {0, 1, 2}) {
    FilterRef filter(OpenResampler(Pcm(8000, 1), Pcm(11025, 1), quality));
    ASSERT_TRUE(filter);
    const std::vector<BYTE> bytes = Stream(filter.get(), Bytes(constant), {4000});
    const std::vector<int16_t> out = Samples(bytes.data(), static_cast<DWORD>(bytes.size()));
    ASSERT_GT(out.size(), 2000u) << quality;
    if (quality == 0) {
      for (int16_t s : out) ASSERT_EQ(s, 10000);
      continue;
    }
    EXPECT_LT(out[0], 9600) << quality << ": the history before the start is silence";
    for (size_t i = 200; i < out.size(); ++i) ASSERT_NEAR(out[i], 10000, 40) << quality << " at " << i;
  }
}

// Every quality gives the same samples whether a stream comes in one buffer
// or in pieces of odd sizes: buffers join without a gap or a repeat.
struct JoinCase {
  std::string name;
  WAVEFORMATEX in;
  WAVEFORMATEX out;
  friend std::ostream& operator<<(std::ostream& os, const JoinCase& c) { return os << c.name; }
};

class ResampleJoin : public testing::TestWithParam<JoinCase> {};

TEST_P(ResampleJoin, PiecesGiveTheSameStreamAsOneBuffer) {
  const JoinCase& c = GetParam();
  const std::vector<BYTE> input = PcmBytes(Sine(997, c.in.nSamplesPerSec, 9000, c.in.nChannels), c.in);
  const size_t frame = c.in.nBlockAlign;
  for (int quality : {0, 1, 2}) {
    FilterRef whole(OpenResampler(c.in, c.out, quality));
    FilterRef pieces(OpenResampler(c.in, c.out, quality));
    ASSERT_TRUE(whole && pieces);
    const std::vector<BYTE> one = Stream(whole.get(), input, {input.size()});
    const std::vector<BYTE> many = Stream(pieces.get(), input, {301 * frame, frame, 1103 * frame, 2205 * frame, 83 * frame});
    const size_t frameBytes = c.out.nBlockAlign;
    const double expectedFrames = 9000.0 * c.out.nSamplesPerSec / c.in.nSamplesPerSec;
    EXPECT_NEAR(one.size() / frameBytes, expectedFrames, 80 * c.out.nSamplesPerSec / c.in.nSamplesPerSec + 90)
        << quality;
    // A buffer that has no room for all it could give keeps the rest for
    // the next one: the end of a stream in pieces may lag by a frame.
    ASSERT_LE(many.size(), one.size()) << quality;
    EXPECT_LE(one.size() - many.size(), frameBytes) << quality;
    EXPECT_TRUE(std::equal(many.begin(), many.end(), one.begin())) << quality;
  }
}

INSTANTIATE_TEST_SUITE_P(
    RatePairs, ResampleJoin,
    testing::Values(JoinCase{"CdToHalfStereo", Pcm(44100, 2), Pcm(22050, 2)},
                    JoinCase{"CdStereoToWideband", Pcm(44100, 2), Pcm(16000, 1)},
                    JoinCase{"NarrowbandToCd", Pcm(8000, 1), Pcm(44100, 2)},
                    JoinCase{"EightBitUp", Pcm(8000, 1, 8), Pcm(11025, 1, 8)}),
    [](const testing::TestParamInfo<JoinCase>& info) { return info.param.name; });

// A tone well inside both bands comes out as the same tone at the new rate;
// the residue is measured against the ideal tone fitted to the output
// (amplitude and phase by least squares). The converter steps through its
// input in whole 1/32768 samples, so the ideal tone advances by the rounded
// step, not by the exact rate ratio.
double SignalToNoise(const std::vector<int16_t>& out, double frequency, DWORD inRate, DWORD outRate, size_t skip) {
  const double pi = 3.14159265358979323846;
  const double step = std::floor(32768.0 * inRate / outRate + 0.5) / 32768;
  const double omega = 2 * pi * frequency * step / inRate;
  double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
  for (size_t i = skip; i < out.size(); ++i) {
    const double s = std::sin(omega * i), co = std::cos(omega * i);
    ss += s * s, sc += s * co, cc += co * co, ys += out[i] * s, yc += out[i] * co;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  double signal = 0, noise = 0;
  for (size_t i = skip; i < out.size(); ++i) {
    const double ideal = a * std::sin(omega * i) + b * std::cos(omega * i);
    signal += ideal * ideal;
    noise += (out[i] - ideal) * (out[i] - ideal);
  }
  return 10 * std::log10(signal / std::max(noise, 1e-9));
}

TEST(ResampleFilter, FiltersKeepAToneCleanerThanLinearInterpolation) {
  struct Pair {
    DWORD in, out;
  };
  const double minimum[3] = {12, 50, 70};  // dB, by quality
  for (Pair pair : {Pair{44100, 22050}, Pair{22050, 44100}, Pair{44100, 16000}, Pair{8000, 11025}}) {
    const double tone = 0.25 * std::min(pair.in, pair.out) + 0.5;
    const std::vector<int16_t> input = Sine(tone, pair.in, 12000, 1);
    double snr[3];
    for (int quality : {0, 1, 2}) {
      FilterRef filter(OpenResampler(Pcm(pair.in, 1), Pcm(pair.out, 1), quality));
      ASSERT_TRUE(filter);
      const std::vector<BYTE> bytes = Stream(filter.get(), Bytes(input), {3000});
      const std::vector<int16_t> out = Samples(bytes.data(), static_cast<DWORD>(bytes.size()));
      snr[quality] = SignalToNoise(out, tone, pair.in, pair.out, 300);
      EXPECT_GT(snr[quality], minimum[quality]) << pair.in << " -> " << pair.out << " quality " << quality;
    }
    // Halving picks every other sample exactly; linear interpolation
    // loses only where it interpolates.
    if (pair.in != 2 * pair.out) {
      EXPECT_GT(snr[2], snr[0] + 20) << pair.in << " -> " << pair.out;
    }
  }
}

TEST(ResampleFilter, DownSamplingRemovesToneAboveTheNewBand) {
  // 15 kHz has no place at 16 kHz: the filters remove it, linear
  // interpolation folds it down to 1 kHz.
  const std::vector<int16_t> input = Sine(15000, 44100, 12000, 1);
  double level[3];
  for (int quality : {0, 1, 2}) {
    FilterRef filter(OpenResampler(Pcm(44100, 1), Pcm(16000, 1), quality));
    ASSERT_TRUE(filter);
    const std::vector<BYTE> bytes = Stream(filter.get(), Bytes(input), {input.size() * 2});
    const std::vector<int16_t> out = Samples(bytes.data(), static_cast<DWORD>(bytes.size()));
    double energy = 0;
    for (size_t i = 200; i < out.size(); ++i) energy += double(out[i]) * out[i];
    level[quality] = std::sqrt(energy / (out.size() - 200));
  }
  EXPECT_GT(level[0], 3000);
  EXPECT_LT(level[1], 400);
  EXPECT_LT(level[2], 40);
}

TEST(ResampleFilter, SizeQuestionsFollowTheFormats) {
  struct SizeCase {
    WAVEFORMATEX in, out;
    DWORD id;
    UINT_PTR bytes, expected;
  };
  const SizeCase cases[] = {
      {Pcm(8000, 1), Pcm(44100, 2), kFilterOutputBytes, 32768, 361268},  // 361267.2, up to a whole frame
      {Pcm(22050, 2), Pcm(11025, 1), kFilterOutputBytes, 4410, 2206},    // 2205 (at 16-bit stereo), up to 2
      {Pcm(8000, 1, 8), Pcm(8000, 1), kFilterOutputBytes, 100, 200},
      {Pcm(8000, 1), Pcm(44100, 2), kFilterOutputBytes, 1, 12},          // 11.025
      {Pcm(44100, 2), Pcm(16000, 2), kFilterOutputBytes, 10, 0},         // 3.6: below one output frame
      {Pcm(8000, 1), Pcm(44100, 2), kFilterInputBytes, 361268, 32768},  // 32768.07
      {Pcm(22050, 2), Pcm(11025, 1), kFilterInputBytes, 1102, 2204},
      {Pcm(44100, 2), Pcm(16000, 2), kFilterInputBytes, 1, 0},           // 2.76: below one input frame
      {Pcm(44100, 2), Pcm(16000, 2), kFilterInputBytes, 3, 8},           // 8.27
  };
  for (const SizeCase& c : cases) {
    FilterRef filter(OpenResampler(c.in, c.out, 0));
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->Control(c.id, c.bytes, 0), c.expected) << c.id << " " << c.bytes;
  }
}

TEST(ResampleFilter, RefusesIncompleteFormatsAndIgnoresBadSettings) {
  FilterRef filter(Create(CreateResampleFilter));
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->Control(kFilterOutputBytes, 1000, 0), 0u) << "never opened";
  for (WAVEFORMATEX format : {Pcm(0, 1), Pcm(8000, 0), Pcm(8000, 1, 0)}) EXPECT_FALSE(filter->Open(&format));

  const WAVEFORMATEX in = Pcm(8000, 1);
  ASSERT_TRUE(filter->Open(&in));
  WAVEFORMATEX out{};
  filter->GetOutFormat(&out);
  EXPECT_EQ(out.nSamplesPerSec, 8000u) << "opening sets the output to the input";
  for (WAVEFORMATEX bad : {Pcm(0, 2), Pcm(16000, 0), Pcm(16000, 2, 0)})
    filter->Control(kResampleSetOutFormat, reinterpret_cast<UINT_PTR>(&bad), 0);
  filter->Control(kResampleSetOutFormat, 0, 0);
  filter->GetOutFormat(&out);
  EXPECT_EQ(out.nSamplesPerSec, 8000u);
  EXPECT_EQ(out.nChannels, 1);

  WAVEFORMATEX stereo = Pcm(16000, 2);
  stereo.nBlockAlign = 99;
  filter->Control(kResampleSetOutFormat, reinterpret_cast<UINT_PTR>(&stereo), 0);
  filter->GetOutFormat(&out);
  EXPECT_EQ(out.nBlockAlign, 4) << "the block align follows the sample size and channels";

  // Quality 3 keeps the filter of quality 2: a constant rises from silence
  // (linear interpolation would pass it exactly).
  filter->Control(kResampleSetQuality, 2, 0);
  filter->Control(kResampleSetQuality, 3, 0);
  PcmBuffer pcm(std::vector<int16_t>(100, 7770), 800);
  ASSERT_TRUE(filter->Process(&pcm.buffer));
  ASSERT_FALSE(pcm.Samples().empty());
  EXPECT_LT(pcm.Samples()[0], 7700);
}

// An impulse on the output grid comes out as the filter's response: its
// centre is the table's 32767 through the Q13 output scale (x 1/2 when
// halving the rate), and both wings are mirror images, sample for sample.
struct ImpulseCase {
  std::string name;
  DWORD inRate, outRate;
  int quality;
  int16_t peak;
  friend std::ostream& operator<<(std::ostream& os, const ImpulseCase& c) { return os << c.name; }
};

class ResampleImpulse : public testing::TestWithParam<ImpulseCase> {};

TEST_P(ResampleImpulse, GivesTheCentreValueAndASymmetricResponse) {
  const ImpulseCase& c = GetParam();
  std::vector<int16_t> input(1200, 0);
  input[400] = 16384;  // even: on the output grid of both ratios
  FilterRef filter(OpenResampler(Pcm(c.inRate, 1), Pcm(c.outRate, 1), c.quality));
  ASSERT_TRUE(filter);
  const std::vector<BYTE> bytes = Stream(filter.get(), Bytes(input), {input.size() * 2});
  const std::vector<int16_t> out = Samples(bytes.data(), static_cast<DWORD>(bytes.size()));
  const size_t centre = std::max_element(out.begin(), out.end()) - out.begin();
  EXPECT_EQ(out[centre], c.peak);
  ASSERT_GT(centre, 100u);
  ASSERT_LT(centre + 100, out.size());
  long sum = out[centre];
  for (size_t k = 1; k < 100; ++k) {
    ASSERT_EQ(out[centre - k], out[centre + k]) << k;
    sum += 2 * out[centre - k];
  }
  // Unity gain: the response sums to the impulse times the rate ratio.
  EXPECT_NEAR(sum, 16384.0 * c.outRate / c.inRate, 16384.0 * c.outRate / c.inRate * 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Qualities, ResampleImpulse,
    testing::Values(ImpulseCase{"SmallTableUp", 8000, 16000, 1, 13126},   // (8191 x 13128 + 4096) >> 13
                    ImpulseCase{"LargeTableUp", 8000, 16000, 2, 14744},   // (8191 x 14746 + 4096) >> 13
                    ImpulseCase{"SmallTableDown", 16000, 8000, 1, 6563},  // scale 6564
                    ImpulseCase{"LargeTableDown", 16000, 8000, 2, 7372}), // scale 7373
    [](const testing::TestParamInfo<ImpulseCase>& info) { return info.param.name; });

TEST(ResampleFilter, UnsupportedSampleSizesAndChannelCountsFail) {
  for (auto [in, out] : {std::pair{Pcm(8000, 1, 24), Pcm(16000, 1)}, std::pair{Pcm(8000, 1), Pcm(16000, 1, 32)},
                         std::pair{Pcm(8000, 4), Pcm(8000, 2)}}) {
    FilterRef filter(OpenResampler(in, out, 0));
    ASSERT_TRUE(filter);
    PcmBuffer pcm(std::vector<int16_t>(48, 5), 400);
    const std::vector<BYTE> before = pcm.storage;
    EXPECT_FALSE(filter->Process(&pcm.buffer));
    EXPECT_EQ(pcm.storage, before);
  }
}

// A new output format (or a new input format through Open) in the middle of
// a stream converts by the new rates and channels from the next buffer on.
TEST(ResampleFilter, FormatChangeMidStreamRebuildsTheConverter) {
  FilterRef filter(OpenResampler(Pcm(44100, 2), Pcm(22050, 1), 0));
  ASSERT_TRUE(filter);
  const std::vector<BYTE> first = Stream(filter.get(), Bytes(Sine(500, 44100, 4410, 2)), {17640});
  EXPECT_NEAR(first.size() / 2.0, 2205, 6);

  const WAVEFORMATEX toEight = Pcm(8000, 2);
  filter->Control(kResampleSetOutFormat, reinterpret_cast<UINT_PTR>(&toEight), 0);
  const std::vector<BYTE> second = Stream(filter.get(), Bytes(std::vector<int16_t>(8820, 3000)), {17640});
  EXPECT_NEAR(second.size() / 4.0, 800, 4);
  const std::vector<int16_t> stereo = Samples(second.data(), static_cast<DWORD>(second.size()));
  for (size_t i = 0; i < stereo.size(); ++i) ASSERT_EQ(stereo[i], 3000) << i;

  const WAVEFORMATEX mono = Pcm(11025, 1);
  ASSERT_TRUE(filter->Open(&mono));
  const WAVEFORMATEX toStereo = Pcm(22050, 2);
  filter->Control(kResampleSetOutFormat, reinterpret_cast<UINT_PTR>(&toStereo), 0);
  const std::vector<BYTE> third = Stream(filter.get(), Bytes(std::vector<int16_t>(1100, -2000)), {2200});
  EXPECT_EQ(third.size(), (1100u - 10u) * 2 * 4) << "a fresh stream, doubled, in stereo";
  const std::vector<int16_t> doubled = Samples(third.data(), static_cast<DWORD>(third.size()));
  for (size_t i = 0; i < doubled.size(); ++i) ASSERT_EQ(doubled[i], -2000) << i;
}


// The vector code of the filter qualities gives the scalar code's samples
// bit for bit: rate pairs up and down (one phase, and phases that run
// through every position), channel counts, sample sizes and qualities, in
// buffers of odd sizes. The input mixes noise, a sweep and full-scale square
// waves, which drive the sums to the 16-bit limits.
struct VectorCase {
  std::string name;
  WAVEFORMATEX in;
  WAVEFORMATEX out;
  int quality;
  SimdPath path;
  friend std::ostream& operator<<(std::ostream& os, const VectorCase& c) { return os << c.name; }
};

std::vector<int16_t> HardSignal(size_t frames, int channels) {
  std::vector<int16_t> samples(frames * channels);
  uint32_t seed = 3;
  for (size_t i = 0; i < frames; ++i) {
    for (int ch = 0; ch < channels; ++ch) {
      seed = seed * 1664525u + 1013904223u;
      int16_t& sample = samples[i * channels + ch];
      switch ((i / 1500 + ch) % 3) {
        case 0: sample = static_cast<int16_t>(seed >> 16); break;
        case 1: sample = (i / (7 + ch)) % 2 ? -32768 : 32767; break;
        default: sample = static_cast<int16_t>(std::lround(30000 * std::sin(1e-5 * i * i)));
      }
    }
  }
  return samples;
}

AudioFilter* OpenResamplerOn(const VectorCase& c, SimdPath path) {
  AudioFilter* filter = Create(CreateResampleFilter);
  if (!filter) return nullptr;
  static_cast<ResampleFilter*>(filter)->UseSimdPath(path);
  if (!filter->Open(&c.in)) {
    filter->Release();
    return nullptr;
  }
  filter->Control(kResampleSetOutFormat, reinterpret_cast<UINT_PTR>(&c.out), 0);
  filter->Control(kResampleSetQuality, static_cast<UINT_PTR>(c.quality), 0);
  return filter;
}

class ResampleVector : public testing::TestWithParam<VectorCase> {};

TEST_P(ResampleVector, GivesTheScalarSamples) {
  const VectorCase& c = GetParam();
  if (!SimdPathRuns(c.path)) GTEST_SKIP() << "the processor lacks this form";
  const std::vector<BYTE> input = PcmBytes(HardSignal(c.in.nSamplesPerSec * 3 / 4, c.in.nChannels), c.in);
  const size_t frame = c.in.nBlockAlign;
  for (const std::vector<size_t>& pieces :
       {std::vector<size_t>{input.size()}, std::vector<size_t>{frame, 4410 * frame, 7 * frame, 333 * frame}}) {
    FilterRef vector(OpenResamplerOn(c, c.path));
    FilterRef scalar(OpenResamplerOn(c, SimdPath::Scalar));
    ASSERT_TRUE(vector && scalar);
    const std::vector<BYTE> expected = Stream(scalar.get(), input, pieces);
    ASSERT_GT(expected.size(), 2000u);
    ASSERT_EQ(Stream(vector.get(), input, pieces), expected) << pieces.size() << " piece sizes";
  }
}

std::vector<VectorCase> VectorCases() {
  struct Row {
    const char* name;
    WAVEFORMATEX in, out;
    int quality;
  };
  const Row rows[] = {
      {"CdToHalfLarge", Pcm(44100, 2), Pcm(22050, 2), 2},
      {"CdToWidebandLarge", Pcm(44100, 2), Pcm(16000, 2), 2},
      {"CdToWidebandSmall", Pcm(44100, 2), Pcm(16000, 2), 1},
      {"CdToWidebandLinear", Pcm(44100, 2), Pcm(16000, 2), 0},
      {"CdStereoToMonoEightBit", Pcm(44100, 2), Pcm(8000, 1, 8), 2},
      {"NarrowbandToCdSmall", Pcm(8000, 1), Pcm(44100, 2), 1},
      {"NarrowbandToCdLarge", Pcm(8000, 1, 8), Pcm(44100, 1), 2},
      {"StudioToCdLarge", Pcm(48000, 2), Pcm(44100, 2), 2},
      {"CdToStudioSmall", Pcm(44100, 1), Pcm(48000, 1), 1},
      {"ThreeChannelsLarge", Pcm(22050, 3), Pcm(11025, 3), 2},
      {"FarDownLarge", Pcm(96000, 1), Pcm(4000, 1), 2},
  };
  std::vector<VectorCase> cases;
  for (SimdPath path : {SimdPath::Avx2, SimdPath::Avx512}) {
    for (const Row& row : rows) {
      cases.push_back(VectorCase{std::string(row.name) + (path == SimdPath::Avx2 ? "Avx2" : "Avx512"), row.in, row.out,
                                 row.quality, path});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Forms, ResampleVector, testing::ValuesIn(VectorCases()),
                         [](const testing::TestParamInfo<VectorCase>& info) { return info.param.name; });

}  // namespace
