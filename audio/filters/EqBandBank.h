// The equalizer's inner loop for one channel: the preamp, the ten band
// resonators with their gains, and the pairwise saturating sum,
// sample by sample.
//
// Per sample this is exactly the kernel sequence of the design
// (DspGainShift for the preamp; per band DspIirFilter and DspGainShift;
// DspAddVectorsSat pairwise), but with the ten independent recursions side
// by side: as lanes of vector registers where the processor has them (two
// 8-lane registers, or one 16-lane register), else interleaved in scalar
// code. All give the same samples; the scalar code is the reference the
// tests hold the vector code to.
//
// The vector code keeps every band's state in registers for a whole buffer
// and runs the two channels of a stereo buffer in the same pass, so that
// their recursions overlap; with 8-lane registers the twenty recursions of
// a stereo buffer share three registers, and both channels' gains and sums
// one. Per sample only the feedback (a multiply, a
// subtraction, an addition and the shift) lies on the path from one sample
// to the next; the input terms, the carried bits, the gains and the
// pairwise sums are worked out beside it, the sums eight samples at a time.
#pragma once

#include <cstdint>

#include "audio/filters/EqualizerMath.h"
#include "audio/filters/SimdPath.h"

class EqBandBank {
 public:
  // Lanes beyond the ten bands carry zero coefficients and are not summed.
  static constexpr int kLanes = 16;

  // The bands in band order: coefficients, the shift (at most 31) and the
  // Q11 gain.
  struct Bands {
    int32_t b0[kLanes], b1[kLanes], b2[kLanes], a1[kLanes], a2[kLanes], shift[kLanes], gain[kLanes];
  };
  // One channel's resonators: two 32-bit wrapping state words per band and
  // the low bits the last shift dropped.
  struct Resonators {
    uint32_t s0[kLanes], s1[kLanes], carry[kLanes];
  };

  // Takes the bands' records, Q11 gains and the channel's state words (two
  // per band and the carried low bits).
  void Load(const EqBandRecord* bands, const uint16_t* gains, const int32_t (*state)[3]);
  // Hands the state words back.
  void Store(int32_t (*state)[3]) const;

  // Which code runs the bands: the plain scalar code, two 8-lane registers
  // (Avx2) or one 16-lane register (Avx512); a vector form the processor
  // lacks falls back to the scalar code.
  using Path = SimdPath;

  // Runs frames samples spaced stride bytes apart, starting at first, in
  // place; preamp in Q11.
  void Run(uint8_t* first, uint32_t stride, uint32_t frames, int32_t preamp,
           Path path = Path::Fastest);
  // Runs the two channels of frames interleaved 16-bit stereo frames in
  // place, left through left's bands and right through right's.
  static void RunStereo(EqBandBank* left, EqBandBank* right, uint8_t* frames, uint32_t count,
                        int32_t preamp, Path path = Path::Fastest);

 private:
  void RunScalar(uint8_t* first, uint32_t stride, uint32_t frames, int32_t preamp);
  // The vector shape that runs path for these channels, or Path::Scalar:
  // the vector code takes the gains as signed 16-bit factors.
  static Path VectorShape(Path path, EqBandBank* const* banks, int channels);
  // channels banks, channel c's samples spaced stride bytes apart from
  // first[c].
  static void RunChannels(Path path, EqBandBank* const* banks, uint8_t* const* first, int channels,
                          uint32_t stride, uint32_t frames, int32_t preamp);

  Bands m_bands;
  Resonators m_state;
};
