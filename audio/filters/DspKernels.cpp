#include "audio/filters/DspKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#ifdef VOCEL_SIMD_X86
#include <immintrin.h>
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

inline int16_t Mix255(int32_t x, int32_t y, int32_t strength) {
  return static_cast<int16_t>(((255 - strength) * x + strength * y) / 255);
}

#ifdef VOCEL_SIMD_X86
int DspMix255Avx2(const int16_t* x, const int16_t* y, int16_t* out, int n, int32_t strength);
int DspMix255Avx512(const int16_t* x, const int16_t* y, int16_t* out, int n, int32_t strength);
#endif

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

void DspMix255(const int16_t* x, const int16_t* y, int16_t* out, int n, int32_t strength, SimdPath path) {
  int i = 0;
#ifdef VOCEL_SIMD_X86
  switch (ResolveSimdPath(path)) {
    case SimdPath::Avx512: i = DspMix255Avx512(x, y, out, n, strength); break;
    case SimdPath::Avx2: i = DspMix255Avx2(x, y, out, n, strength); break;
    default: break;
  }
#endif
  for (; i < n; ++i) out[i] = Mix255(x[i], y[i], strength);
}

#ifdef VOCEL_SIMD_X86

// ---- The vector forms of DspMix255 ----
//
// Each pair (x, y) sits in a 32-bit lane, so one multiply-add gives
// (255 - strength) x + strength y, at most 255 x 32768 in size. The quotient
// by 255 rounded toward zero is that of the magnitude u with the sign put
// back; with u = 256 a + b (b below 256), u / 255 = a + (a + b) / 255, and
// for a + b below 66052 the second part is ((a + b) x 32897) >> 23 exactly.
// Both forms stop at the last whole register and return where they stopped.

VOCEL_SIMD_AVX2_BEGIN

namespace {

__m256i Quotient255(__m256i value) {
  const __m256i magnitude = _mm256_abs_epi32(value);
  const __m256i high = _mm256_srli_epi32(magnitude, 8);
  const __m256i sum = _mm256_add_epi32(high, _mm256_and_si256(magnitude, _mm256_set1_epi32(255)));
  const __m256i quotient =
      _mm256_add_epi32(high, _mm256_srli_epi32(_mm256_mullo_epi32(sum, _mm256_set1_epi32(32897)), 23));
  return _mm256_sign_epi32(quotient, value);
}

int DspMix255Avx2(const int16_t* x, const int16_t* y, int16_t* out, int n, int32_t strength) {
  const __m256i weights = _mm256_set1_epi32(static_cast<int32_t>((255 - strength) | (strength << 16)));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i));
    const __m256i low = Quotient255(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights));
    const __m256i high = Quotient255(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packs_epi32(low, high));
  }
  return i;
}

}  // namespace

VOCEL_SIMD_AVX2_END

VOCEL_SIMD_AVX512_BEGIN

namespace {

__m512i Quotient255(__m512i value) {
  const __m512i magnitude = _mm512_abs_epi32(value);
  const __m512i high = _mm512_srli_epi32(magnitude, 8);
  const __m512i sum = _mm512_add_epi32(high, _mm512_and_si512(magnitude, _mm512_set1_epi32(255)));
  const __m512i quotient =
      _mm512_add_epi32(high, _mm512_srli_epi32(_mm512_mullo_epi32(sum, _mm512_set1_epi32(32897)), 23));
  const __mmask16 negative = _mm512_cmplt_epi32_mask(value, _mm512_setzero_si512());
  return _mm512_mask_sub_epi32(quotient, negative, _mm512_setzero_si512(), quotient);
}

int DspMix255Avx512(const int16_t* x, const int16_t* y, int16_t* out, int n, int32_t strength) {
  const __m512i weights = _mm512_set1_epi32(static_cast<int32_t>((255 - strength) | (strength << 16)));
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m512i a = _mm512_loadu_si512(x + i);
    const __m512i b = _mm512_loadu_si512(y + i);
    const __m512i low = Quotient255(_mm512_madd_epi16(_mm512_unpacklo_epi16(a, b), weights));
    const __m512i high = Quotient255(_mm512_madd_epi16(_mm512_unpackhi_epi16(a, b), weights));
    _mm512_storeu_si512(out + i, _mm512_packs_epi32(low, high));
  }
  return i;
}

}  // namespace

VOCEL_SIMD_AVX512_END

#endif
