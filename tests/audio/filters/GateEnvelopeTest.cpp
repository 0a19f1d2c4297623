// The gated envelope shared by the noise and voice-activation filters.
#include "audio/filters/GateEnvelope.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(GateEnvelope, FirstStepsMatchHandComputation) {
  // stage1: 10000 x 11632 / 16384 = 7099; stage2: 7099 x 11632 / 16384 = 5040;
  // no swing yet, gate 0. Then stage1 9158, stage2 7963: swing 15 - 9 > 3
  // opens the gate by 163, and 163 x 7963 / 16384 = 79.
  GateEnvelope envelope;
  EXPECT_EQ(envelope.Step(10000), 0);
  EXPECT_EQ(envelope.Smoothed(), 5040);
  EXPECT_EQ(envelope.Step(10000), 79);
  EXPECT_EQ(envelope.Gate(), 163);
}

TEST(GateEnvelope, NegativeInputRoundsTowardZero) {
  // Quotients round toward zero, so the envelope mirrors the positive case
  // even though the swing test uses flooring shifts (-10 - -16 = 6).
  GateEnvelope envelope;
  EXPECT_EQ(envelope.Step(-10000), 0);
  EXPECT_EQ(envelope.Smoothed(), -5040);
  EXPECT_EQ(envelope.Step(-10000), -79);
}

TEST(GateEnvelope, GateOpensFullyInOneHundredAndOneSteps) {
  GateEnvelope envelope;
  // A loud square wave keeps the tracked swing far above the threshold.
  int steps = 0;
  int previous = 0;
  for (int i = 0; i < 400 && envelope.Gate() < GateEnvelope::kGateCeiling; ++i) {
    envelope.Step((i / 8) % 2 ? 20000 : -20000);
    if (envelope.Gate() > 0) {
      EXPECT_EQ(envelope.Gate() - previous,
                std::min(163, GateEnvelope::kGateCeiling - previous));
      previous = envelope.Gate();
      ++steps;
    }
  }
  EXPECT_EQ(steps, 101);
}

TEST(GateEnvelope, SilenceKeepsGateClosedAndOutputZero) {
  GateEnvelope envelope;
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(envelope.Step(i % 2 ? 300 : -300), 0);
  EXPECT_EQ(envelope.Gate(), 0);
}

TEST(GateEnvelope, GateClosesByReleaseFactorOnceSwingCollapses) {
  GateEnvelope envelope;
  for (int i = 0; i < 200; ++i) envelope.Step((i / 8) % 2 ? 20000 : -20000);
  ASSERT_EQ(envelope.Gate(), GateEnvelope::kGateCeiling);
  // Silence: the tracked range shrinks by 510 every 50 samples until the
  // swing is small; from then on each sample scales the gate by 16220/16384.
  int32_t previous = envelope.Gate();
  bool released = false;
  for (int i = 0; i < 20000 && !released; ++i) {
    envelope.Step(0);
    if (envelope.Gate() < previous) {
      EXPECT_EQ(envelope.Gate(), previous * 16220 / 16384);
      released = true;
    }
    previous = envelope.Gate();
  }
  EXPECT_TRUE(released);
  for (int i = 0; i < 5; ++i) {
    envelope.Step(0);
    EXPECT_EQ(envelope.Gate(), previous * 16220 / 16384);
    previous = envelope.Gate();
  }
}

// A signal that takes the envelope through all its states: silence, quiet
// hiss, speech-like bursts that open the gate part way, full-scale square
// waves (the 16-bit limits, -32768 included), the slow collapse of the range
// and the gate's release after loud passages, and slow ramps.
std::vector<int16_t> EnvelopeWorkout() {
  std::vector<int16_t> samples;
  uint32_t seed = 9;
  auto noise = [&seed](int amplitude) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int16_t>(static_cast<int>((seed >> 16) % (2 * amplitude + 1)) - amplitude);
  };
  for (int i = 0; i < 700; ++i) samples.push_back(0);
  for (int i = 0; i < 3000; ++i) samples.push_back(noise(60));
  for (int burst = 0; burst < 12; ++burst) {
    const double level = 500.0 * (burst + 1) * (burst + 1);
    const int length = 150 + 97 * burst;
    for (int i = 0; i < length; ++i)
      samples.push_back(static_cast<int16_t>(std::lround(std::min(32767.0, level) * std::sin(0.07 * i * (burst + 1)))));
    for (int i = 0; i < 400 * (burst % 4); ++i) samples.push_back(noise(30 * burst));
  }
  for (int i = 0; i < 2000; ++i) samples.push_back((i / 9) % 2 ? -32768 : 32767);
  for (int i = 0; i < 6000; ++i) samples.push_back(noise(5));
  for (int i = 0; i < 4000; ++i) samples.push_back(static_cast<int16_t>(i * 16 - 32768));
  for (int i = 0; i < 3000; ++i) samples.push_back(noise(32767));
  return samples;
}

class GateEnvelopeRun : public testing::TestWithParam<filter_test::SimdForm> {};

// Each vector form gives Step's samples and leaves Step's state, in runs of
// lengths around the register widths, the collapse period and the piece
// size, with the state carried between runs.
TEST_P(GateEnvelopeRun, GivesTheStepByStepSamples) {
  SKIP_UNLESS_THE_PROCESSOR_RUNS(GetParam().path);
  std::vector<int16_t> input = EnvelopeWorkout();
  // And recording material at a low rate, where its sections are short.
  const std::vector<int16_t> recording = filter_test::RecordingWorkout(4000, 1);
  input.insert(input.end(), recording.begin(), recording.end());
  const int lengths[] = {1, 2, 7, 8, 9, 15, 16, 17, 48, 49, 50, 51, 255, 256, 257, 1000, 4410, 3};
  GateEnvelope vector, scalar;
  size_t at = 0;
  for (size_t round = 0; at < input.size(); ++round) {
    const int count = std::min<int>(lengths[round % (sizeof lengths / sizeof lengths[0])], int(input.size() - at));
    std::vector<int16_t> fast(count + 1, 7), plain(count + 1, 7);
    vector.Run(input.data() + at, fast.data(), count, GetParam().path);
    scalar.Run(input.data() + at, plain.data(), count, SimdPath::Scalar);
    ASSERT_EQ(fast, plain) << "run " << round << " from sample " << at;
    ASSERT_EQ(vector.Gate(), scalar.Gate()) << "run " << round;
    ASSERT_EQ(vector.Smoothed(), scalar.Smoothed()) << "run " << round;
    at += count;
  }
  // The same state: both go on alike.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(vector.Step(input[i]), scalar.Step(input[i])) << i;
}

// The stages alone, with warm-ups short enough that many guessed states
// miss the exact ones: every miss is found and smoothed again.
TEST_P(GateEnvelopeRun, SmoothsAsTheStepsDoWhateverTheGuessesMiss) {
  SKIP_UNLESS_THE_PROCESSOR_RUNS(GetParam().path);
  std::vector<int16_t> input = EnvelopeWorkout();
  const std::vector<int16_t> recording = filter_test::RecordingWorkout(4000, 1);
  input.insert(input.end(), recording.begin(), recording.end());
  for (int warmUp : {8, GateEnvelope::kWarmUp, 24, 32}) {
    int32_t fastOne = 0, fastTwo = 0, plainOne = 0, plainTwo = 0;
    std::vector<int32_t> fast(input.size()), plain(input.size());
    const int lengths[] = {256, 255, 100, 64, 1000};
    size_t at = 0;
    for (size_t round = 0; at < input.size(); ++round) {
      const int count = std::min<int>(lengths[round % 5], int(input.size() - at));
      GateEnvelope::Smooth(input.data() + at, count, &fastOne, &fastTwo, fast.data() + at, GetParam().path, warmUp);
      GateEnvelope::Smooth(input.data() + at, count, &plainOne, &plainTwo, plain.data() + at, SimdPath::Scalar);
      at += count;
      ASSERT_EQ(fastOne, plainOne) << "warm-up " << warmUp << ", run " << round;
      ASSERT_EQ(fastTwo, plainTwo) << "warm-up " << warmUp << ", run " << round;
    }
    ASSERT_EQ(fast, plain) << "warm-up " << warmUp;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, GateEnvelopeRun, filter_test::VectorForms(), filter_test::FormName);

}  // namespace
