// The equalizer's inner loop for one channel: the preamp, the ten band
// resonators with their gains, and the pairwise saturating sum,
// sample by sample.
//
// Per sample this is exactly the kernel sequence of the design
// (DspGainShift for the preamp; per band DspIirFilter and DspGainShift;
// DspAddVectorsSat pairwise), but with the ten
// independent recursions side by side: as lanes of vector registers where the
// processor has 8-lane integer vectors, else interleaved in scalar code.
// Both give the same samples.
#pragma once

#include <cstdint>

#include "audio/filters/EqualizerMath.h"

class EqBandBank {
 public:
  // Lanes beyond the ten bands carry zero coefficients and are not summed.
  static constexpr int kLanes = 16;

  // Takes the bands' records, Q11 gains and the channel's state words (two
  // per band and the carried low bits).
  void Load(const EqBandRecord* bands, const uint16_t* gains, const int32_t (*state)[3]);
  // Hands the state words back.
  void Store(int32_t (*state)[3]) const;

  // Which code runs the bands: the fastest this processor has, or the plain
  // scalar code (which every processor runs; the tests compare the two).
  enum class Path { Fastest, Scalar };

  // Runs frames samples spaced stride bytes apart, starting at first, in
  // place; preamp in Q11.
  void Run(uint8_t* first, uint32_t stride, uint32_t frames, int32_t preamp,
           Path path = Path::Fastest);

 private:
  void RunScalar(uint8_t* first, uint32_t stride, uint32_t frames, int32_t preamp);
  void RunVector(uint8_t* first, uint32_t stride, uint32_t frames, int32_t preamp);

  alignas(32) int32_t m_b0[kLanes];
  alignas(32) int32_t m_b1[kLanes];
  alignas(32) int32_t m_b2[kLanes];
  alignas(32) int32_t m_a1[kLanes];
  alignas(32) int32_t m_a2[kLanes];
  alignas(32) int32_t m_shift[kLanes];
  alignas(32) int32_t m_gain[kLanes];
  alignas(32) uint32_t m_s0[kLanes];
  alignas(32) uint32_t m_s1[kLanes];
  alignas(32) uint32_t m_carry[kLanes];  // the low bits the last shift dropped
};
