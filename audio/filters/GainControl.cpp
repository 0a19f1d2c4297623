#include "audio/filters/GainControl.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "audio/filters/DspKernels.h"

#ifdef VOCEL_SIMD_X86
#include <immintrin.h>
#endif

namespace {

// Exponent step of a table of n entries that spans the factor 100.
double TableExponent(int n) { return std::log(100.0) / (n * std::log(2.0) - 1); }

// Table entries are gains: never above the full gain, and never below 1 (a
// quotient that lands a hair under 1 must not truncate to a muting 0).
uint8_t TableEntry(double value) {
  if (value > GainControl::kMaxGain) return GainControl::kMaxGain;
  if (value < 1) return 1;
  return static_cast<uint8_t>(value);
}

uint8_t* NewTable(int length) { return new (std::nothrow) uint8_t[length]; }

// Falls geometrically from about 100 to 1 over n entries.
void FillAttack(uint8_t* table, int n) {
  if (n == 2) {
    table[0] = 100;
    table[1] = 1;
    return;
  }
  const double exponent = TableExponent(n);
  const double ratio = std::pow(2.0, exponent);
  double value = std::pow(2.0, exponent * (n - 1));
  for (int i = 0; i < n; ++i) {
    table[i] = TableEntry(value);
    value /= ratio;
  }
}

// Rises geometrically from 1 to about 100 over n entries.
void FillRelease(uint8_t* table, int n) {
  if (n == 2) {
    table[0] = 1;
    table[1] = 100;
    return;
  }
  const double ratio = std::pow(2.0, TableExponent(n));
  double value = 1;
  for (int i = 0; i < n; ++i) {
    table[i] = TableEntry(value);
    value *= ratio;
  }
}

}  // namespace

GainControl::~GainControl() { FreeTables(); }

void GainControl::FreeTables() {
  delete[] m_attack;
  delete[] m_release;
  m_attack = nullptr;
  m_release = nullptr;
  m_attackLength = 0;
  m_releaseLength = 0;
}

bool GainControl::Open(uint32_t samplesPerSec) {
  FreeTables();
  if (samplesPerSec > kMaxRate) return false;
  const int rate = static_cast<int>(samplesPerSec);
  const int attackLength = rate * 5 / 1000 < 2 ? 2 : rate * 5 / 1000;      // 5 ms
  const int releaseLength = rate * 500 / 100 < 2 ? 2 : rate * 500 / 100;  // 5 s
  m_attack = NewTable(attackLength);
  m_release = NewTable(releaseLength);
  if (!m_attack || !m_release) {
    FreeTables();
    return false;
  }
  m_attackLength = attackLength;
  m_releaseLength = releaseLength;
  FillAttack(m_attack, attackLength);
  FillRelease(m_release, releaseLength);
  m_holdLength = rate * 500 / 1000;  // half a second
  m_state = State::Rising;
  m_index = releaseLength - 1;
  m_gain = kMaxGain;
  return true;
}

int GainControl::AttackPosition() const {
  for (int i = 0; i < m_attackLength; ++i)
    if (m_attack[i] < m_gain) return i;
  return 0;
}

int GainControl::ReleasePosition() const {
  for (int i = 0; i < m_releaseLength; ++i)
    if (m_release[i] > m_gain) return i;
  return m_releaseLength - 1;
}

void GainControl::StartFalling() {
  m_state = State::Falling;
  m_index = AttackPosition();
}

void GainControl::Track(int32_t peak) {
  const int32_t amplified = m_gain * peak;
  switch (m_state) {
    case State::Rising:
      if (amplified >= kLoud) {
        StartFalling();
      } else if (amplified >= kComfort) {
        m_state = State::Holding;
        m_index = 0;
      } else if (m_index < m_releaseLength - 1) {
        m_gain = m_release[++m_index];
      }
      break;
    case State::Falling:
      if (amplified < kLoud) {
        m_state = amplified < kComfort ? State::Waiting : State::Holding;
        m_index = 0;
      } else if (m_index < m_attackLength - 1) {
        m_gain = m_attack[++m_index];
      }
      break;
    case State::Holding:
      if (amplified >= kLoud) {
        StartFalling();
      } else if (amplified < kComfort) {
        m_state = State::Waiting;
        m_index = 0;
      }
      break;
    case State::Waiting:
      if (amplified >= kLoud) {
        StartFalling();
      } else if (amplified >= kComfort) {
        m_state = State::Holding;
        m_index = 0;
      } else if (m_index >= m_holdLength - 1) {
        m_state = State::Rising;
        m_index = ReleasePosition();
      } else {
        ++m_index;
      }
      break;
  }
}

int GainControl::StrengthFromSetting(uintptr_t setting) {
  const double exponent = static_cast<double>(static_cast<uint32_t>(setting) / 40);
  const double full = std::ldexp(1.0, exponent > 64 ? 64 : static_cast<int>(exponent)) / 64 * 255;
  // The conversion to a whole number saturates at the 32-bit limits, as the
  // processor's own conversion does, before the value is cut to 16 bits.
  const int32_t whole = full >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(full);
  const int16_t cut = static_cast<int16_t>(static_cast<uint16_t>(whole & 0xFFFF));
  if (cut < 0) return 0;
  return cut > 255 ? 255 : cut;
}

namespace {

int32_t Magnitude(int16_t sample) { return sample < 0 ? -int32_t{sample} : sample; }

// The larger magnitude of a frame's samples.
int32_t Peak(const int16_t* first, const int16_t* second, int i) {
  return second ? std::max(Magnitude(first[i]), Magnitude(second[i])) : Magnitude(first[i]);
}

#ifdef VOCEL_SIMD_X86
int AmplifyAvx2(const int16_t* samples, const int16_t* gains, int16_t* out, int count);
int AmplifyAvx512(const int16_t* samples, const int16_t* gains, int16_t* out, int count);
#endif

}  // namespace

void GainControl::TrackRun(const int16_t* first, const int16_t* second, int count, int16_t* gains, SimdPath path) {
#ifdef VOCEL_SIMD_X86
  switch (ResolveSimdPath(path)) {
    case SimdPath::Avx512:
      TrackAvx512(first, second, count, gains);
      return;
    case SimdPath::Avx2:
      TrackAvx2(first, second, count, gains);
      return;
    default:
      break;
  }
#endif
  for (int i = 0; i < count; ++i) {
    Track(Peak(first, second, i));
    gains[i] = static_cast<int16_t>(m_gain);
  }
}

void GainControl::AmplifyRun(const int16_t* samples, const int16_t* gains, int16_t* out, int count, int strength,
                             SimdPath path) {
  // At most a piece at a time: the amplified samples wait in a local array
  // for the mix.
  constexpr int kPiece = 256;
  int16_t amplified[kPiece];
  for (int done = 0; done < count; done += kPiece) {
    const int n = std::min(kPiece, count - done);
    int i = 0;
#ifdef VOCEL_SIMD_X86
    switch (ResolveSimdPath(path)) {
      case SimdPath::Avx512: i = AmplifyAvx512(samples + done, gains + done, amplified, n); break;
      case SimdPath::Avx2: i = AmplifyAvx2(samples + done, gains + done, amplified, n); break;
      default: break;
    }
#endif
    for (; i < n; ++i) amplified[i] = Amplified(samples[done + i], gains[done + i]);
    DspMix255(samples + done, amplified, out + done, n, strength, path);
  }
}

#ifdef VOCEL_SIMD_X86

// ---- The vector forms ----
//
// Written once over a register shape (8 or 16 frames) and made for each
// shape below, each compiled for the instructions it needs.

// A whole register of frames at once, where the loop's course over them
// does not depend on the order of their outcomes:
// - holding or waiting, or rising with the release table at its end, and
//   no frame loud at the constant gain: frames in the comfort band hold,
//   quiet frames wait (their count from the last holding frame is the
//   index), provided the wait cannot run out within the register;
// - rising along the release table with every frame quiet at the gain it
//   meets (the gain before the frame): the gains follow the table.
template <class Shape>
bool GainControl::SettleBatch(const int16_t* first, const int16_t* second, int16_t* gains) {
  using Vec = typename Shape::Vec;
  constexpr int kLanes = Shape::kLanes;
  const Vec peaks = Shape::Peaks(first, second);
  if (m_state == State::Falling) return false;
  if (m_state == State::Rising && m_index < m_releaseLength - 1) {
    if (m_index + kLanes > m_releaseLength - 1) return false;
    const Vec before = Shape::FirstLane(Shape::Gains(m_release + m_index), m_gain);
    if (Shape::AtLeast(Shape::Mul(before, peaks), kComfort) != 0) return false;
    Shape::StoreGains(gains, Shape::Gains(m_release + m_index + 1));
    m_index += kLanes;
    m_gain = m_release[m_index];
    return true;
  }
  const int waited = m_state == State::Waiting ? m_index : 0;
  if (waited + kLanes >= m_holdLength) return false;
  const Vec amplified = Shape::Mul(Shape::Set(m_gain), peaks);
  if (Shape::AtLeast(amplified, kLoud) != 0) return false;
  const unsigned comfort = Shape::AtLeast(amplified, kComfort);
  if (comfort != 0) {
    const int after = kLanes - 1 - (31 - __builtin_clz(comfort));  // quiet frames after the last holding one
    m_state = after == 0 ? State::Holding : State::Waiting;
    m_index = after == 0 ? 0 : after - 1;
  } else if (m_state == State::Holding) {
    m_state = State::Waiting;
    m_index = kLanes - 1;
  } else if (m_state == State::Waiting) {
    m_index += kLanes;
  }
  Shape::StoreGains(gains, Shape::Set(m_gain));
  return true;
}

template <class Shape>
void GainControl::TrackBatches(const int16_t* first, const int16_t* second, int count, int16_t* gains) {
  constexpr int kLanes = Shape::kLanes;
  int i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    if (SettleBatch<Shape>(first + i, second ? second + i : nullptr, gains + i)) continue;
    for (int k = i; k < i + kLanes; ++k) {
      Track(Peak(first, second, k));
      gains[k] = static_cast<int16_t>(m_gain);
    }
  }
  for (; i < count; ++i) {
    Track(Peak(first, second, i));
    gains[i] = static_cast<int16_t>(m_gain);
  }
}

namespace {

// gain x sample, or the sample x 32000 / 32767 rounded toward zero where
// that reaches 32000 in magnitude: with u = |sample| x 32000 = 32768 a + b,
// u / 32767 = a + (a + b) / 32767 and a + b stays below 2 x 32767, so the
// quotient is a, plus one from 32767 on. Neither value reaches the 16-bit
// limits, so they pack as they are.
template <class Shape>
int AmplifyLanes(const int16_t* samples, const int16_t* gains, int16_t* out, int count) {
  using Vec = typename Shape::Vec;
  constexpr int kLanes = Shape::kLanes;
  int i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    const Vec sample = Shape::Widen(samples + i);
    Vec amplified = Shape::Mul(sample, Shape::Widen(gains + i));
    const unsigned clipping = Shape::AtLeast(Shape::Abs(amplified), 32000);
    if (clipping != 0) {
      const Vec scaled = Shape::Mul(Shape::Abs(sample), Shape::Set(32000));
      const Vec high = Shape::ShiftRight(scaled, 15);
      const Vec low = Shape::And(scaled, Shape::Set(32767));
      const Vec quotient = Shape::Sub(high, Shape::Greater(Shape::Add(high, low), Shape::Set(32766)));
      amplified = Shape::Select(clipping, Shape::SignOf(quotient, sample), amplified);
    }
    Shape::StoreGains(out + i, amplified);
  }
  return i;
}

}  // namespace

VOCEL_SIMD_AVX2_BEGIN

namespace {

struct Avx2Shape {
  using Vec = __m256i;
  static constexpr int kLanes = 8;
  static Vec Set(int32_t value) { return _mm256_set1_epi32(value); }
  static Vec Widen(const int16_t* p) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static Vec Peaks(const int16_t* first, const int16_t* second) {
    const Vec peaks = _mm256_abs_epi32(Widen(first));
    return second ? _mm256_max_epi32(peaks, _mm256_abs_epi32(Widen(second))) : peaks;
  }
  // Table entries from p on.
  static Vec Gains(const uint8_t* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }
  static Vec FirstLane(Vec v, int32_t value) { return _mm256_blend_epi32(v, Set(value), 1); }
  static Vec Mul(Vec a, Vec b) { return _mm256_mullo_epi32(a, b); }
  static Vec Abs(Vec v) { return _mm256_abs_epi32(v); }
  static Vec Add(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm256_sub_epi32(a, b); }
  static Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
  static Vec ShiftRight(Vec v, int bits) { return _mm256_srli_epi32(v, bits); }
  // All ones where a > b.
  static Vec Greater(Vec a, Vec b) { return _mm256_cmpgt_epi32(a, b); }
  static Vec SignOf(Vec magnitude, Vec sign) { return _mm256_sign_epi32(magnitude, sign); }
  // Bit k: lane k is at least limit.
  static unsigned AtLeast(Vec v, int32_t limit) {
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(Greater(v, Set(limit - 1)))));
  }
  static Vec Select(unsigned lanes, Vec chosen, Vec other) {
    const Vec bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const Vec mask = _mm256_cmpeq_epi32(_mm256_and_si256(Set(static_cast<int32_t>(lanes)), bits), bits);
    return _mm256_blendv_epi8(other, chosen, mask);
  }
  // The lanes as 16-bit values (they fit).
  static void StoreGains(int16_t* p, Vec v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
  }
};

template int AmplifyLanes<Avx2Shape>(const int16_t*, const int16_t*, int16_t*, int);

int AmplifyAvx2(const int16_t* samples, const int16_t* gains, int16_t* out, int count) {
  return AmplifyLanes<Avx2Shape>(samples, gains, out, count);
}

}  // namespace

// Made here, where the shape's instructions are enabled.
template bool GainControl::SettleBatch<Avx2Shape>(const int16_t*, const int16_t*, int16_t*);
template void GainControl::TrackBatches<Avx2Shape>(const int16_t*, const int16_t*, int, int16_t*);

void GainControl::TrackAvx2(const int16_t* first, const int16_t* second, int count, int16_t* gains) {
  TrackBatches<Avx2Shape>(first, second, count, gains);
}

VOCEL_SIMD_AVX2_END

VOCEL_SIMD_AVX512_BEGIN

namespace {

struct Avx512Shape {
  using Vec = __m512i;
  static constexpr int kLanes = 16;
  static Vec Set(int32_t value) { return _mm512_set1_epi32(value); }
  static Vec Widen(const int16_t* p) {
    return _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  }
  static Vec Peaks(const int16_t* first, const int16_t* second) {
    const Vec peaks = _mm512_abs_epi32(Widen(first));
    return second ? _mm512_max_epi32(peaks, _mm512_abs_epi32(Widen(second))) : peaks;
  }
  static Vec Gains(const uint8_t* p) {
    return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static Vec FirstLane(Vec v, int32_t value) { return _mm512_mask_set1_epi32(v, 1, value); }
  static Vec Mul(Vec a, Vec b) { return _mm512_mullo_epi32(a, b); }
  static Vec Abs(Vec v) { return _mm512_abs_epi32(v); }
  static Vec Add(Vec a, Vec b) { return _mm512_add_epi32(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm512_sub_epi32(a, b); }
  static Vec And(Vec a, Vec b) { return _mm512_and_si512(a, b); }
  static Vec ShiftRight(Vec v, int bits) { return _mm512_srli_epi32(v, bits); }
  static Vec Greater(Vec a, Vec b) { return _mm512_maskz_set1_epi32(_mm512_cmpgt_epi32_mask(a, b), -1); }
  static Vec SignOf(Vec magnitude, Vec sign) {
    const __mmask16 negative = _mm512_cmplt_epi32_mask(sign, _mm512_setzero_si512());
    return _mm512_mask_sub_epi32(magnitude, negative, _mm512_setzero_si512(), magnitude);
  }
  static unsigned AtLeast(Vec v, int32_t limit) { return _mm512_cmpge_epi32_mask(v, Set(limit)); }
  static Vec Select(unsigned lanes, Vec chosen, Vec other) {
    return _mm512_mask_blend_epi32(static_cast<__mmask16>(lanes), other, chosen);
  }
  static void StoreGains(int16_t* p, Vec v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvtepi32_epi16(v));
  }
};

template int AmplifyLanes<Avx512Shape>(const int16_t*, const int16_t*, int16_t*, int);

int AmplifyAvx512(const int16_t* samples, const int16_t* gains, int16_t* out, int count) {
  return AmplifyLanes<Avx512Shape>(samples, gains, out, count);
}

}  // namespace

// Made here, where the shape's instructions are enabled.
template bool GainControl::SettleBatch<Avx512Shape>(const int16_t*, const int16_t*, int16_t*);
template void GainControl::TrackBatches<Avx512Shape>(const int16_t*, const int16_t*, int, int16_t*);

void GainControl::TrackAvx512(const int16_t* first, const int16_t* second, int count, int16_t* gains) {
  TrackBatches<Avx512Shape>(first, second, count, gains);
}

VOCEL_SIMD_AVX512_END

#endif
