// The control loop of the automatic gain filter.
//
// An integer gain from 1 to 100 follows the amplified peak through four
// states: rising (the gain climbs along a five-second release table), falling
// (it drops along a five-millisecond attack table while the amplified peak is
// loud), holding (the amplified peak lies in the comfort band) and waiting
// (half a second of quiet before the gain rises again).
//
// Track moves the loop by one frame: the plain code, which is the
// reference. TrackRun moves it over a run of frames and has vector forms
// with the same results: while the loop only holds or waits, or rises along
// its table with every frame quiet, a register of frames is settled at once.
#pragma once

#include <cstdint>

#include "audio/filters/SimdPath.h"

class GainControl {
 public:
  enum class State : uint32_t { Rising = 0, Falling = 1, Holding = 2, Waiting = 3 };

  static constexpr int kMaxGain = 100;
  static constexpr int32_t kLoud = 22000;     // amplified peaks from here make the gain fall
  static constexpr int32_t kComfort = 15000;  // amplified peaks from here hold it
  static constexpr uint32_t kMaxRate = 768000;

  GainControl() = default;
  ~GainControl();
  GainControl(const GainControl&) = delete;
  GainControl& operator=(const GainControl&) = delete;

  // Builds the tables for the rate and starts rising at full gain, with the
  // release table already at its end. False when the rate is beyond any PCM
  // format or the tables cannot be allocated (the loop is then unusable).
  [[nodiscard]] bool Open(uint32_t samplesPerSec);

  // Moves the loop on by one frame whose larger sample magnitude is peak.
  void Track(int32_t peak);

  // Moves the loop on by count frames, whose samples are first[i] and, for
  // stereo, second[i] (null for mono), and stores the gain after each frame
  // in gains[i]. path: the code that runs (Scalar: Track frame by frame).
  void TrackRun(const int16_t* first, const int16_t* second, int count, int16_t* gains,
                SimdPath path = SimdPath::Fastest);

  int Gain() const { return m_gain; }
  State CurrentState() const { return m_state; }

  int AttackLength() const { return m_attackLength; }
  int ReleaseLength() const { return m_releaseLength; }
  int HoldLength() const { return m_holdLength; }
  uint8_t AttackEntry(int index) const { return m_attack[index]; }
  uint8_t ReleaseEntry(int index) const { return m_release[index]; }

  // One sample amplified by gain. An amplified value from 32000 on passes
  // the sample nearly unamplified for that frame instead of clipping it.
  static int16_t Amplified(int16_t sample, int gain) {
    int32_t amplified = gain * int32_t{sample};
    if (amplified >= 32000 || amplified <= -32000) amplified = int32_t{sample} * 32000 / 32767;
    if (amplified > 32767) amplified = 32767;
    if (amplified < -32767) amplified = -32767;
    return static_cast<int16_t>(amplified);
  }

  // One sample amplified by gain and mixed with the untouched sample by
  // strength (0 .. 255).
  static int16_t Amplify(int16_t sample, int gain, int strength) {
    return static_cast<int16_t>(((255 - strength) * int32_t{sample} + strength * Amplified(sample, gain)) / 255);
  }

  // out[i] = Amplify(samples[i], gains[i], strength); out may be samples.
  static void AmplifyRun(const int16_t* samples, const int16_t* gains, int16_t* out, int count, int strength,
                         SimdPath path = SimdPath::Fastest);

  // The strength for the application's gain setting: 2^(setting / 40) / 64
  // of full strength, taken as a signed 16-bit value and limited to 0 .. 255.
  static int StrengthFromSetting(uintptr_t setting);

 private:
  void FreeTables();
  int AttackPosition() const;
  int ReleasePosition() const;
  void StartFalling();
  // Settles a batch of frames at once where the loop takes them without
  // changing the gain or along its release table; false (nothing changed)
  // where it has to step frame by frame.
  template <class Shape>
  bool SettleBatch(const int16_t* first, const int16_t* second, int16_t* gains);
  template <class Shape>
  void TrackBatches(const int16_t* first, const int16_t* second, int count, int16_t* gains);
  void TrackAvx2(const int16_t* first, const int16_t* second, int count, int16_t* gains);
  void TrackAvx512(const int16_t* first, const int16_t* second, int count, int16_t* gains);

  State m_state = State::Rising;
  int m_index = 0;
  int m_gain = kMaxGain;
  uint8_t* m_attack = nullptr;
  int m_attackLength = 0;
  int m_holdLength = 0;
  uint8_t* m_release = nullptr;
  int m_releaseLength = 0;
};
