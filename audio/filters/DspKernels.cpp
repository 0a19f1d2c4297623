#include "audio/filters/DspKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// 32-bit arithmetic that wraps like the processor's registers: the recursive
// filters' state words rely on it, and C++ leaves signed overflow undefined.
inline int32_t Wrap(uint32_t value) { return static_cast<int32_t>(value); }
inline uint32_t U(int32_t value) { return static_cast<uint32_t>(value); }

// Shifts above 31 leave only the sign.
inline unsigned ClampShift(unsigned shift) { return shift > 31 ? 31 : shift; }

// The recursive filters scale their accumulator down by an arithmetic shift,
// which floors, and feed the floored output back. The bits shifted out are
// carried into the next sample's accumulator. Dropping them would bias every
// output half a step downward, which the low bands' feedback (all but 1/16384
// of a constant output at 31 Hz) piles up into a steady offset of about 8000;
// and it would swallow inputs whose per-sample change stays below one step,
// so quiet low tones never rang the band at all. With the carry the error
// averages out: no DC, the levels of exact arithmetic, and silence in rings
// down to exact silence out.

// The second-order case is the one the equalizer runs ten times per sample.
void IirOrder2(const int16_t* in, int16_t* out, int n, const int16_t* coefs, int32_t* state) {
  const uint32_t b0 = U(coefs[0]), b1 = U(coefs[1]), b2 = U(coefs[2]);
  const unsigned shift = ClampShift(static_cast<uint8_t>(coefs[3]));
  const uint32_t a1 = U(coefs[4]), a2 = U(coefs[5]);
  uint32_t s0 = U(state[0]), s1 = U(state[1]), carry = U(state[2]);
  for (int i = 0; i < n; ++i) {
    const uint32_t x = U(in[i]);
    const uint32_t acc = s0 + b0 * x + carry;
    const int32_t y = Wrap(acc) >> shift;
    carry = acc - (U(y) << shift);
    s0 = s1 + b1 * x - a1 * U(y);
    s1 = b2 * x - a2 * U(y);
    out[i] = Saturate16(y);
  }
  state[0] = Wrap(s0);
  state[1] = Wrap(s1);
  state[2] = Wrap(carry);
}

void IirGeneral(const int16_t* in, int16_t* out, int n, const int16_t* coefs, int order,
                int32_t* state) {
  const int16_t* b = coefs;
  const unsigned shift = ClampShift(static_cast<uint8_t>(coefs[order + 1]));
  const int16_t* a = coefs + order + 1;  // a[j] is aj for j = 1 .. order
  int32_t& carry = state[order];
  for (int i = 0; i < n; ++i) {
    const uint32_t x = U(in[i]);
    const uint32_t acc = U(state[0]) + U(b[0]) * x + U(carry);
    const int32_t y = Wrap(acc) >> shift;
    carry = Wrap(acc - (U(y) << shift));
    for (int j = 1; j < order; ++j)
      state[j - 1] = Wrap(U(state[j]) + U(b[j]) * x - U(a[j]) * U(y));
    state[order - 1] = Wrap(U(b[order]) * x - U(a[order]) * U(y));
    out[i] = Saturate16(y);
  }
}

}  // namespace

void DspAddConstantSat(int32_t c, int16_t* x, int n) {
  for (int i = 0; i < n; ++i) x[i] = Saturate16(int64_t{x[i]} + c);
}

void DspAddVectorsSat(const int16_t* a, int16_t* b, int n) {
  for (int i = 0; i < n; ++i) b[i] = Saturate16(int32_t{a[i]} + b[i]);
}

void DspMax(const int16_t* x, int n, int16_t* out) {
  int16_t largest = INT16_MIN;
  for (int i = 0; i < n; ++i)
    if (x[i] > largest) largest = x[i];
  *out = largest;
}

void DspMin(const int16_t* x, int n, int16_t* out) {
  int16_t smallest = INT16_MAX;
  for (int i = 0; i < n; ++i)
    if (x[i] < smallest) smallest = x[i];
  *out = smallest;
}

void DspMinMax(const uint8_t* samples, int n, int16_t* smallest, int16_t* largest) {
  int16_t low = INT16_MAX, high = INT16_MIN;
  int i = 0;
#if defined(__SSE2__)
  // Eight samples a step, on unaligned loads (x86 reads little-endian).
  if (n >= 8) {
    __m128i lows = _mm_set1_epi16(INT16_MAX), highs = _mm_set1_epi16(INT16_MIN);
    for (; i + 8 <= n; i += 8) {
      const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 2 * i));
      lows = _mm_min_epi16(lows, eight);
      highs = _mm_max_epi16(highs, eight);
    }
    alignas(16) int16_t lanes[2][8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), lows);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), highs);
    for (int lane = 0; lane < 8; ++lane) {
      if (lanes[0][lane] < low) low = lanes[0][lane];
      if (lanes[1][lane] > high) high = lanes[1][lane];
    }
  }
#endif
  for (; i < n; ++i) {
    const int16_t sample = static_cast<int16_t>(samples[2 * i] | samples[2 * i + 1] << 8);
    if (sample < low) low = sample;
    if (sample > high) high = sample;
  }
  *smallest = low;
  *largest = high;
}

void DspGainShift(int32_t g, int16_t* x, int n, int s) {
  if (s >= 0) {
    const int shift = s > 63 ? 63 : s;
    for (int i = 0; i < n; ++i) x[i] = Saturate16((int64_t{x[i]} * g) >> shift);
    return;
  }
  if (s < -15) {  // only 0 still fits 16 bits after such a shift
    for (int i = 0; i < n; ++i) x[i] = 0;
    return;
  }
  const int left = -s;
  const int64_t high = INT16_MAX >> left;
  const int64_t low = INT16_MIN >> left;
  for (int i = 0; i < n; ++i) {
    int64_t product = int64_t{x[i]} * g;
    if (product > high) product = high;
    if (product < low) product = low;
    x[i] = static_cast<int16_t>(product * (int64_t{1} << left));
  }
}

void DspIirFilter(const int16_t* in, int16_t* out, int n, const int16_t* coefs, int order,
                  int32_t* state) {
  if (n < 1 || order < 1) return;
  if (order == 2)
    IirOrder2(in, out, n, coefs, state);
  else
    IirGeneral(in, out, n, coefs, order, state);
}
