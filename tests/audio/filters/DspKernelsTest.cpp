// The signal kernels against values worked out by hand from their
// definitions: saturation corners, arithmetic (flooring) shifts and the
// recursive filter's first steps.
#include "audio/filters/DspKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "FilterTestSupport.h"

namespace {

using Samples = std::vector<int16_t>;

struct InPlaceCase {
  std::string name;
  std::function<void(int16_t*, int)> kernel;
  Samples input;
  Samples expected;
  friend std::ostream& operator<<(std::ostream& os, const InPlaceCase& c) { return os << c.name; }
};

class DspInPlace : public testing::TestWithParam<InPlaceCase> {};

TEST_P(DspInPlace, ProducesHandComputedSamples) {
  Samples data = GetParam().input;
  GetParam().kernel(data.data(), static_cast<int>(data.size()));
  EXPECT_EQ(data, GetParam().expected);
}

auto AddConstant(int32_t c) {
  return [c](int16_t* x, int n) { DspAddConstantSat(c, x, n); };
}
auto GainShift(int32_t g, int s) {
  return [g, s](int16_t* x, int n) { DspGainShift(g, x, n, s); };
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, DspInPlace,
    testing::Values(
        InPlaceCase{"AddConstantSaturatesUp", AddConstant(100), {0, 32700, -32768, -200},
                    {100, 32767, -32668, -100}},
        InPlaceCase{"AddConstantSaturatesDown", AddConstant(-8335), {-30000, 8335, 0},
                    {-32768, 0, -8335}},
        // 1450 is the preamp at setting 0; the shift floors, so -1 stays -1.
        InPlaceCase{"GainShiftQ11Floors", GainShift(1450, 11), {2048, -2048, 32767, -32768, 1, -1},
                    {1450, -1450, 23199, -23200, 0, -1}},
        InPlaceCase{"GainShiftSaturates", GainShift(8153, 11), {10000, -10000, 0},
                    {32767, -32768, 0}},
        InPlaceCase{"GainShiftWithoutShift", GainShift(3, 0), {10000, -11000, -2},
                    {30000, -32768, -6}},
        // After a left shift by 1 only -16384 .. 16383 fit.
        InPlaceCase{"GainShiftLeftLimitsFirst", GainShift(1, -1), {16383, 16384, -16384, -16385},
                    {32766, 32766, -32768, -32768}},
        InPlaceCase{"GainShiftLeftBeyondSixteenBits", GainShift(1, -16), {5, -5}, {0, 0}}),
    [](const testing::TestParamInfo<InPlaceCase>& info) { return info.param.name; });

TEST(DspKernels, AddVectorsSaturatesIntoSecond) {
  const Samples a = {30000, -30000, 5, -1};
  Samples b = {30000, -30000, -5, 0};
  DspAddVectorsSat(a.data(), b.data(), 4);
  EXPECT_EQ(b, (Samples{32767, -32768, 0, -1}));
  EXPECT_EQ(a, (Samples{30000, -30000, 5, -1}));
}

TEST(DspKernels, ExtremesCoverTheFullRange) {
  const Samples x = {3, -7, 32767, -32768, 0};
  int16_t largest = 0, smallest = 0;
  DspMax(x.data(), 5, &largest);
  DspMin(x.data(), 5, &smallest);
  EXPECT_EQ(largest, 32767);
  EXPECT_EQ(smallest, -32768);
  DspMax(x.data(), 2, &largest);
  DspMin(x.data(), 1, &smallest);
  EXPECT_EQ(largest, 3);
  EXPECT_EQ(smallest, 3);
}

// The level meter's kernel reads samples where they lie, at odd addresses
// too, and must find what the two extreme kernels find in any length.
TEST(DspKernels, MinMaxOverBytesFindsWhatTheExtremeKernelsFind) {
  uint32_t seed = 3;
  std::vector<uint8_t> bytes(2 * 100 + 1);
  for (uint8_t& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  for (int n = 0; n <= 100; ++n) {
    const uint8_t* samples = bytes.data() + 1;  // odd address
    Samples copy(n);
    for (int i = 0; i < n; ++i) copy[i] = static_cast<int16_t>(samples[2 * i] | samples[2 * i + 1] << 8);
    int16_t expectedLow, expectedHigh, low, high;
    DspMin(copy.data(), n, &expectedLow);
    DspMax(copy.data(), n, &expectedHigh);
    DspMinMax(samples, n, &low, &high);
    ASSERT_EQ(low, expectedLow) << n;
    ASSERT_EQ(high, expectedHigh) << n;
  }
}

TEST(DspKernels, EmptyCountsTouchNothing) {
  int16_t sample = 1234, out = 0;
  DspAddConstantSat(5, &sample, 0);
  DspGainShift(3, &sample, 0, 1);
  DspIirFilter(&sample, &sample, 0, nullptr, 2, nullptr);
  EXPECT_EQ(sample, 1234);
  DspMax(nullptr, 0, &out);
  EXPECT_EQ(out, -32768);
  DspMin(nullptr, 0, &out);
  EXPECT_EQ(out, 32767);
}

struct IirCase {
  std::string name;
  std::vector<int16_t> coefs;
  int order;
  Samples input;
  Samples expected;
  friend std::ostream& operator<<(std::ostream& os, const IirCase& c) { return os << c.name; }
};

class DspIir : public testing::TestWithParam<IirCase> {};

TEST_P(DspIir, ProducesHandComputedSamples) {
  const IirCase& c = GetParam();
  Samples out(c.input.size(), 0x5555);
  std::vector<int32_t> state(c.order + 1, 0);
  DspIirFilter(c.input.data(), out.data(), static_cast<int>(c.input.size()), c.coefs.data(),
               c.order, state.data());
  EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, DspIir,
    testing::Values(
        // y = x + y[n-1] / 2: the impulse halves each step.
        IirCase{"FirstOrderDecay", {16384, 0, 14, -8192}, 1, {1000, 0, 0, 0}, {1000, 500, 250, 125}},
        // The 31 Hz band of the equalizer rings up after an impulse: 250000
        // gives 15 and carries 4240, so the next accumulator is 490725 + 4240
        // = 494965, which gives 30 and carries 3445; then 29, 28.
        IirCase{"EqualizerBandImpulse", {25, 0, -25, 14, -32715, 16332}, 2, {10000, 0, 0, 0},
                {15, 30, 29, 28}},
        // Arithmetic shifts floor: -250000 gives -16 and carries 12144;
        // -523440 + 12144 = -511296 gives -32 and carries 12992; then
        // -535568 + 12992 = -522576 gives -32 again.
        IirCase{"EqualizerBandNegativeImpulseFloors", {25, 0, -25, 14, -32715, 16332}, 2,
                {-10000, 0, 0}, {-16, -32, -32}},
        // y = x / 4 floored, the dropped bits joining the next sample: -9
        // gives -3 and carries 3, so -7 + 3 gives -1; 7 gives 1 and carries 3,
        // so 1 + 3 gives 1.
        IirCase{"ShiftCarriesDroppedBits", {1, 0, 2, 0}, 1, {-8, -9, -7, 7, 1}, {-2, -3, -1, 1, 1}},
        // The feedback uses y before saturation: 40000 is fed back, not 32767.
        IirCase{"FeedbackUsesUnsaturatedOutput", {4, 0, 0, -1}, 1, {10000, -10000}, {32767, 0}},
        // 5 gives 0 and carries 5, which cancels the -5; the next -5 gives -1.
        IirCase{"ShiftAboveThirtyOneGivesSign", {1, 0, 40, 0}, 1, {5, -5, -5}, {0, 0, -1}},
        IirCase{"OnlyLowByteOfShiftCounts", {4, 0, 0x0102, 0}, 1, {3}, {3}}),
    [](const testing::TestParamInfo<IirCase>& info) { return info.param.name; });

TEST(DspKernels, IirStateCarriesAcrossCallsAndWorksInPlace) {
  const std::vector<int16_t> coefs = {25, 0, -25, 14, -32715, 16332};
  Samples whole = {10000, -3000, 0, 22000, -32768, 7};
  std::vector<int32_t> wholeState(3, 0);
  Samples expected(whole.size());
  DspIirFilter(whole.data(), expected.data(), 6, coefs.data(), 2, wholeState.data());

  std::vector<int32_t> state(3, 0);
  DspIirFilter(whole.data(), whole.data(), 2, coefs.data(), 2, state.data());
  DspIirFilter(whole.data() + 2, whole.data() + 2, 4, coefs.data(), 2, state.data());
  EXPECT_EQ(whole, expected);
  EXPECT_EQ(state, wholeState);
}

TEST(DspKernels, Mix255RoundsTowardZero) {
  // (127 x 1000 + 128 x -1000) / 255 = -1000 / 255 = -3.9; 255: y alone;
  // both at -32768 stay -32768.
  const Samples x = {1000, 1000, -32768, 1}, y = {-1000, -1000, -32768, 2};
  Samples out(4);
  DspMix255(x.data(), y.data(), out.data(), 4, 128, SimdPath::Scalar);
  EXPECT_EQ(out, (Samples{-3, -3, -32768, 1}));
  DspMix255(x.data(), y.data(), out.data(), 4, 255, SimdPath::Scalar);
  EXPECT_EQ(out, y);
}

class DspMix255Forms : public testing::TestWithParam<filter_test::SimdForm> {};

// Each vector form gives the scalar code's samples at the strengths' ends
// and middle, on noise and on the 16-bit corners, in place and in runs
// that end inside a register.
TEST_P(DspMix255Forms, GiveTheScalarSamples) {
  SKIP_UNLESS_THE_PROCESSOR_RUNS(GetParam().path);
  Samples x, y;
  uint32_t seed = 23;
  for (int i = 0; i < 4099; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int16_t corners[] = {-32768, 32767, -32767, 0, 1, -1, 255, -255};
    x.push_back(i < 512 ? corners[i % 8] : static_cast<int16_t>(seed >> 16));
    y.push_back(i < 512 ? corners[(i / 8) % 8] : static_cast<int16_t>(seed));
  }
  for (int32_t strength : {0, 1, 127, 128, 254, 255}) {
    for (int count : {4099, 31, 33, 16}) {
      Samples fast = x, plain(count);
      DspMix255(fast.data(), y.data(), fast.data(), count, strength, GetParam().path);
      DspMix255(x.data(), y.data(), plain.data(), count, strength, SimdPath::Scalar);
      ASSERT_EQ(Samples(fast.begin(), fast.begin() + count), plain) << "strength " << strength << ", " << count;
      ASSERT_TRUE(std::equal(fast.begin() + count, fast.end(), x.begin() + count));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, DspMix255Forms, filter_test::VectorForms(), filter_test::FormName);

}  // namespace
