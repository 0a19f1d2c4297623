// The gated envelope shared by the noise and voice-activation filters.
#include "audio/filters/GateEnvelope.h"

#include <gtest/gtest.h>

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

}  // namespace
