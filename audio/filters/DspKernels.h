// The 16-bit signal kernels under the equalizer and the level meter.
//
// Every kernel works on arrays of signed 16-bit samples; results that are
// stored as samples saturate to -32768 .. 32767. A count below 1 processes
// nothing (the extreme-value kernels then answer the identity of their
// operation, so a caller never reads a sample that is not there).
#pragma once

#include <cstdint>

#include "audio/filters/SimdPath.h"

// x[i] = sat16(x[i] + c)
void DspAddConstantSat(int32_t c, int16_t* x, int n);

// b[i] = sat16(a[i] + b[i])
void DspAddVectorsSat(const int16_t* a, int16_t* b, int n);

// *out = the largest x[i] (-32768 for n < 1).
void DspMax(const int16_t* x, int n, int16_t* out);

// *out = the smallest x[i] (32767 for n < 1).
void DspMin(const int16_t* x, int n, int16_t* out);
// Both extremes of n little-endian 16-bit samples at any byte address, as
// DspMin and DspMax give them, in one pass and without copying the samples
// to an aligned array first.
void DspMinMax(const uint8_t* samples, int n, int16_t* smallest, int16_t* largest);

// x[i] = sat16((x[i] * g) >> s) for s > 0 (arithmetic shift), sat16(x[i] * g)
// for s = 0. For s < 0 the product is first limited to what still fits 16 bits
// after a left shift by -s, then shifted left.
void DspGainShift(int32_t g, int16_t* x, int n, int s);

// Recursive filter of order N in transposed direct form.
// coefs: b0 .. bN, the shift (its low 8 bits count), a1 .. aN (2N + 2 values).
// state: N + 1 words carried from call to call (all 0 at the start); 32-bit
// and wrapping, as the fixed-point design assumes. For each x:
// acc = state[0] + b0 x + carry; y = acc >> shift (arithmetic; a shift above
// 31 counts as 31); carry = the bits shifted out, kept in state[N]; the state
// moves on with bj x - aj y, the feedback using y before saturation;
// out = sat16(y). in and out may be the same array.
void DspIirFilter(const int16_t* in, int16_t* out, int n, const int16_t* coefs, int order,
                  int32_t* state);

// out[i] = ((255 - strength) x[i] + strength y[i]) / 255, the quotient
// rounded toward zero: two signals mixed by an 8-bit strength (0 .. 255).
// out may be x or y. path: the code that runs (Scalar: the reference).
void DspMix255(const int16_t* x, const int16_t* y, int16_t* out, int n, int32_t strength,
               SimdPath path = SimdPath::Fastest);

// Limits a value to the 16-bit sample range.
inline int16_t Saturate16(int64_t value) {
  if (value > INT16_MAX) return INT16_MAX;
  if (value < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(value);
}
