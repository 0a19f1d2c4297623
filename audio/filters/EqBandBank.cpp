#include "audio/filters/EqBandBank.h"

#include "audio/filters/DspKernels.h"
#include "audio/filters/SampleIo.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define EQ_HAVE_AVX2_PATH 1
#endif

namespace {

constexpr int kQ11Shift = 11;

// The pairwise sums of the ten band outputs, each saturating:
// ((01 + 23) + (45 + 67)) + 89.
inline int16_t SumBands(const int32_t* o) {
  const int32_t s01 = Saturate16(o[0] + o[1]);
  const int32_t s23 = Saturate16(o[2] + o[3]);
  const int32_t s45 = Saturate16(o[4] + o[5]);
  const int32_t s67 = Saturate16(o[6] + o[7]);
  const int32_t s89 = Saturate16(o[8] + o[9]);
  const int32_t s0123 = Saturate16(s01 + s23);
  const int32_t s4567 = Saturate16(s45 + s67);
  const int32_t s0to7 = Saturate16(s0123 + s4567);
  return Saturate16(s0to7 + s89);
}

inline int32_t Preamplified(const uint8_t* at, int32_t preamp) {
  // A 16-bit sample times a 16-bit Q11 factor fits 32 bits.
  return Saturate16((ReadSample(at) * preamp) >> kQ11Shift);
}

#ifdef EQ_HAVE_AVX2_PATH
bool HasVectorUnit() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
bool HasVectorUnit() { return false; }
#endif

}  // namespace

void EqBandBank::Load(const EqBandRecord* bands, const uint16_t* gains, const int32_t (*state)[3]) {
  for (int k = 0; k < kLanes; ++k) {
    const bool band = k < kEqBandCount;
    m_b0[k] = band ? bands[k].b0 : 0;
    m_b1[k] = band ? bands[k].b1 : 0;
    m_b2[k] = band ? bands[k].b2 : 0;
    m_a1[k] = band ? bands[k].a1 : 0;
    m_a2[k] = band ? bands[k].a2 : 0;
    const unsigned shift = band ? static_cast<uint8_t>(bands[k].shift) : 0;
    m_shift[k] = static_cast<int32_t>(shift > 31 ? 31 : shift);  // beyond 31 only the sign is left
    m_gain[k] = band ? gains[k] : 0;
    m_s0[k] = band ? static_cast<uint32_t>(state[k][0]) : 0;
    m_s1[k] = band ? static_cast<uint32_t>(state[k][1]) : 0;
    m_carry[k] = band ? static_cast<uint32_t>(state[k][2]) : 0;
  }
}

void EqBandBank::Store(int32_t (*state)[3]) const {
  for (int k = 0; k < kEqBandCount; ++k) {
    state[k][0] = static_cast<int32_t>(m_s0[k]);
    state[k][1] = static_cast<int32_t>(m_s1[k]);
    state[k][2] = static_cast<int32_t>(m_carry[k]);
  }
}

void EqBandBank::Run(uint8_t* first, uint32_t stride, uint32_t frames, int32_t preamp,
                     Path path) {
  if (path == Path::Fastest && HasVectorUnit())
    RunVector(first, stride, frames, preamp);
  else
    RunScalar(first, stride, frames, preamp);
}

void EqBandBank::RunScalar(uint8_t* first, uint32_t stride, uint32_t frames, int32_t preamp) {
  uint8_t* at = first;
  for (uint32_t i = 0; i < frames; ++i, at += stride) {
    const uint32_t x = static_cast<uint32_t>(Preamplified(at, preamp));
    int32_t o[kEqBandCount];
#pragma GCC unroll 10
    for (int k = 0; k < kEqBandCount; ++k) {
      // 32-bit wrapping state and the carried low bits, as DspIirFilter
      // keeps them.
      const uint32_t acc = m_s0[k] + static_cast<uint32_t>(m_b0[k]) * x + m_carry[k];
      const int32_t y = static_cast<int32_t>(acc) >> m_shift[k];
      const uint32_t uy = static_cast<uint32_t>(y);
      m_carry[k] = acc - (uy << m_shift[k]);
      m_s0[k] = m_s1[k] + static_cast<uint32_t>(m_b1[k]) * x - static_cast<uint32_t>(m_a1[k]) * uy;
      m_s1[k] = static_cast<uint32_t>(m_b2[k]) * x - static_cast<uint32_t>(m_a2[k]) * uy;
      o[k] = Saturate16((Saturate16(y) * m_gain[k]) >> kQ11Shift);
    }
    WriteSample(at, SumBands(o));
  }
}

#ifdef EQ_HAVE_AVX2_PATH

namespace {

__attribute__((target("avx2"))) inline __m256i load(const int32_t* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}
__attribute__((target("avx2"))) inline __m256i loadU(const uint32_t* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}
__attribute__((target("avx2"))) inline void store(uint32_t* p, __m256i v) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
}
__attribute__((target("avx2"))) inline __m256i saturate(__m256i v) {
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_set1_epi32(-32768)), _mm256_set1_epi32(32767));
}

}  // namespace

__attribute__((target("avx2"))) void EqBandBank::RunVector(uint8_t* first, uint32_t stride,
                                                            uint32_t frames, int32_t preamp) {
  const __m256i b0[2] = {load(m_b0), load(m_b0 + 8)}, b1[2] = {load(m_b1), load(m_b1 + 8)};
  const __m256i b2[2] = {load(m_b2), load(m_b2 + 8)}, a1[2] = {load(m_a1), load(m_a1 + 8)};
  const __m256i a2[2] = {load(m_a2), load(m_a2 + 8)}, shift[2] = {load(m_shift), load(m_shift + 8)};
  const __m256i gain[2] = {load(m_gain), load(m_gain + 8)};
  __m256i s0[2] = {loadU(m_s0), loadU(m_s0 + 8)}, s1[2] = {loadU(m_s1), loadU(m_s1 + 8)};
  __m256i carry[2] = {loadU(m_carry), loadU(m_carry + 8)};

  alignas(32) int32_t o[kLanes];
  uint8_t* at = first;
  for (uint32_t i = 0; i < frames; ++i, at += stride) {
    const __m256i x = _mm256_set1_epi32(Preamplified(at, preamp));
    for (int v = 0; v < 2; ++v) {
      // Low 32 bits of the products: the same wrapping arithmetic as above.
      const __m256i acc =
          _mm256_add_epi32(_mm256_add_epi32(s0[v], _mm256_mullo_epi32(b0[v], x)), carry[v]);
      const __m256i y = _mm256_srav_epi32(acc, shift[v]);
      carry[v] = _mm256_sub_epi32(acc, _mm256_sllv_epi32(y, shift[v]));
      s0[v] = _mm256_sub_epi32(_mm256_add_epi32(s1[v], _mm256_mullo_epi32(b1[v], x)),
                               _mm256_mullo_epi32(a1[v], y));
      s1[v] = _mm256_sub_epi32(_mm256_mullo_epi32(b2[v], x), _mm256_mullo_epi32(a2[v], y));
      const __m256i scaled = _mm256_srai_epi32(_mm256_mullo_epi32(saturate(y), gain[v]), kQ11Shift);
      _mm256_store_si256(reinterpret_cast<__m256i*>(o + 8 * v), saturate(scaled));
    }
    WriteSample(at, SumBands(o));
  }
  store(m_s0, s0[0]);
  store(m_s0 + 8, s0[1]);
  store(m_s1, s1[0]);
  store(m_s1 + 8, s1[1]);
  store(m_carry, carry[0]);
  store(m_carry + 8, carry[1]);
}

#else

void EqBandBank::RunVector(uint8_t* first, uint32_t stride, uint32_t frames, int32_t preamp) {
  RunScalar(first, stride, frames, preamp);
}

#endif
