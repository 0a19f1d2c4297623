#include "audio/filters/GateEnvelope.h"

#include <algorithm>

#ifdef VOCEL_SIMD_X86
#include <immintrin.h>
#endif

namespace {

// The stages over input[from, to), the plain way.
void SmoothScalar(const int16_t* input, int from, int to, int32_t* stage1, int32_t* stage2, int32_t* smoothed) {
  int32_t one = *stage1, two = *stage2;
  for (int j = from; j < to; ++j) {
    one += GateEnvelope::ScaleQ14(input[j] - one, GateEnvelope::kSmoothing);
    two += GateEnvelope::ScaleQ14(one - two, GateEnvelope::kSmoothing);
    smoothed[j] = two;
  }
  *stage1 = one;
  *stage2 = two;
}

#ifdef VOCEL_SIMD_X86
// Samples smoothed in one go by the vector form: those of a piece of the
// envelope.
constexpr int kSmoothedPiece = 1024;
void SmoothSegmentsAvx2(const int16_t* input, int count, int32_t* stage1, int32_t* stage2, int32_t* smoothed,
                        int warmUp);
#endif

}  // namespace

void GateEnvelope::Reset() {
  m_stage1 = 0;
  m_stage2 = 0;
  m_high = -32767;
  m_low = 32767;
  m_gate = 0;
  m_counter = 0;
}

void GateEnvelope::Smooth(const int16_t* input, int count, int32_t* stage1, int32_t* stage2, int32_t* smoothed,
                          SimdPath path, int warmUp) {
#ifdef VOCEL_SIMD_X86
  if (ResolveSimdPath(path) != SimdPath::Scalar) {
    for (int done = 0; done < count; done += kSmoothedPiece)
      SmoothSegmentsAvx2(input + done, std::min(kSmoothedPiece, count - done), stage1, stage2, smoothed + done, warmUp);
    return;
  }
#endif
  SmoothScalar(input, 0, count, stage1, stage2, smoothed);
}

#ifdef VOCEL_SIMD_X86

namespace {

using Fields = GateEnvelope::Fields;

constexpr int kPiece = kSmoothedPiece;  // samples smoothed before their gates are worked out
constexpr int kMaxLanes = 16;   // the widest register shape
constexpr int kSwingShift = 9;  // the swing is compared at a resolution of 512
constexpr int32_t kSwingLimit = 3;

bool Opens(int32_t low, int32_t high) { return (high >> kSwingShift) - (low >> kSwingShift) > kSwingLimit; }

// gates[k] = value for k < count, a register at a time: up to a register
// past count is written too (the gates have room for it).
template <class Shape>
void FillGates(int32_t* gates, int count, int32_t value) {
  const typename Shape::Vec lanes = Shape::Set(value);
  for (int k = 0; k < count; k += Shape::kLanes) Shape::Store(gates + k, lanes);
}

// The gates of count closed samples: the gate falls by the release factor
// at each, and once shut stays shut.
template <class Shape>
void CloseGates(int32_t* gate, int count, int32_t* gates) {
  int32_t value = *gate;
  int k = 0;
  for (; k < count && value != 0; ++k) {
    value = GateEnvelope::ScaleQ14(value, GateEnvelope::kReleaseFactor);
    gates[k] = value;
  }
  FillGates<Shape>(gates + k, count - k, 0);
  *gate = value;
}

// The gates of count open samples: the gate climbs by the attack step to the
// ceiling, where it stays.
template <class Shape>
void OpenGates(int32_t* gate, int count, int32_t* gates) {
  int32_t value = *gate;
  int k = 0;
  for (; k < count && value != GateEnvelope::kGateCeiling; ++k) {
    value = std::min(value + GateEnvelope::kAttackStep, GateEnvelope::kGateCeiling);
    gates[k] = value;
  }
  FillGates<Shape>(gates + k, count - k, GateEnvelope::kGateCeiling);
  *gate = value;
}

// The smallest and the largest of count values: whole registers, the last
// one overlapping the one before where count is not a multiple of the
// lanes (a value taken twice changes neither).
template <class Shape>
void MinMax(const int32_t* values, int count, int32_t* smallest, int32_t* largest) {
  using Vec = typename Shape::Vec;
  constexpr int kLanes = Shape::kLanes;
  if (count < kLanes) {
    for (int k = 0; k < count; ++k) {
      *smallest = std::min(*smallest, values[k]);
      *largest = std::max(*largest, values[k]);
    }
    return;
  }
  Vec low = Shape::Load(values + count - kLanes), high = low;
  for (int k = 0; k + kLanes < count; k += kLanes) {
    const Vec v = Shape::Load(values + k);
    low = Shape::Min(low, v);
    high = Shape::Max(high, v);
  }
  *smallest = std::min(*smallest, Shape::ReduceMin(low));
  *largest = std::max(*largest, Shape::ReduceMax(high));
}

// The gates of count samples between two collapses of the range. There the
// range only widens, so the swing only grows and the samples open the gate
// from the first that does on: the range at the start says whether they
// all do, the range at the end whether none does, and only otherwise are
// the samples walked to find the first.
template <class Shape>
void GatePeriod(const int32_t* smoothed, int count, int32_t* low, int32_t* high, int32_t* gate, int32_t* gates) {
  int firstOpen = Opens(*low, *high) ? 0 : count;
  int32_t lowest = *low, highest = *high;
  MinMax<Shape>(smoothed, count, &lowest, &highest);
  if (firstOpen == count && Opens(lowest, highest)) {
    int32_t l = *low, h = *high;
    for (firstOpen = 0; !Opens(l, h); ++firstOpen) {
      l = std::min(l, smoothed[firstOpen]);
      h = std::max(h, smoothed[firstOpen]);
    }
    --firstOpen;
  }
  *low = lowest;
  *high = highest;
  CloseGates<Shape>(gate, firstOpen, gates);
  OpenGates<Shape>(gate, count - firstOpen, gates + firstOpen);
}

// One piece of at most kPiece samples: the two low-pass stages first, in
// segments side by side; then the range and the gate, from one collapse of
// the range to the next; then the output, a register of samples at a time.
template <class Shape>
void RunPiece(Fields* fields, const int16_t* input, int16_t* gated, int count) {
  using Vec = typename Shape::Vec;
  constexpr int kLanes = Shape::kLanes;
  // Registers are loaded whole: lanes past the samples are loaded but never
  // used (zeroed only so that they are defined).
  alignas(64) int32_t smoothed[kPiece + kMaxLanes], gates[kPiece + kMaxLanes];
  std::fill(smoothed + count, smoothed + count + kMaxLanes, 0);
  std::fill(gates + count, gates + count + kMaxLanes, 0);
  int32_t stage1 = fields->stage1, stage2 = fields->stage2;
  SmoothSegmentsAvx2(input, count, &stage1, &stage2, smoothed, GateEnvelope::kWarmUp);
  int32_t low = fields->low, high = fields->high, gate = fields->gate, counter = fields->counter;
  for (int j = 0; j < count;) {
    if (counter == GateEnvelope::kCollapsePeriod - 1) {
      // The next sample collapses the range (counter 50, back to 0).
      if (high > low + GateEnvelope::kCollapseStep) {
        low += GateEnvelope::kCollapseStep;
        high -= GateEnvelope::kCollapseStep;
      }
      counter = -1;
    }
    const int n = std::min(count - j, GateEnvelope::kCollapsePeriod - 1 - counter);
    GatePeriod<Shape>(smoothed + j, n, &low, &high, &gate, gates + j);
    counter += n;
    j += n;
  }
  // gate x stage 2 / 16384 rounded toward zero; the gate is never
  // negative, so the product has the sign of stage 2.
  const Vec roundingBits = Shape::Set(GateEnvelope::kQ14One - 1);
  for (int j = 0; j < count; j += kLanes) {
    const Vec smooth = Shape::Load(smoothed + j);
    const Vec rounding = Shape::And(Shape::Shift(smooth, 31), roundingBits);
    const Vec product = Shape::Add(Shape::Mullo(smooth, Shape::Load(gates + j)), rounding);
    Shape::StoreSamples(gated + j, Shape::Shift(product, 14), std::min(kLanes, count - j));
  }
  *fields = Fields{stage1, stage2, high, low, gate, counter};
}

void RunPieceAvx2(Fields* fields, const int16_t* input, int16_t* gated, int count);
void RunPieceAvx512(Fields* fields, const int16_t* input, int16_t* gated, int count);

}  // namespace

#endif

void GateEnvelope::Run(const int16_t* input, int16_t* gated, int count, SimdPath path) {
#ifdef VOCEL_SIMD_X86
  const SimdPath shape = ResolveSimdPath(path);
  if (shape != SimdPath::Scalar) {
    Fields fields{m_stage1, m_stage2, m_high, m_low, m_gate, m_counter};
    for (int done = 0; done < count; done += kPiece) {
      const int n = std::min(kPiece, count - done);
      if (shape == SimdPath::Avx512)
        RunPieceAvx512(&fields, input + done, gated + done, n);
      else
        RunPieceAvx2(&fields, input + done, gated + done, n);
    }
    m_stage1 = fields.stage1;
    m_stage2 = fields.stage2;
    m_high = fields.high;
    m_low = fields.low;
    m_gate = fields.gate;
    m_counter = fields.counter;
    return;
  }
#endif
  for (int j = 0; j < count; ++j) gated[j] = Step(input[j]);
}

#ifdef VOCEL_SIMD_X86

// ---- The register shapes ----

VOCEL_SIMD_AVX2_BEGIN

namespace {

struct Avx2Shape {
  using Vec = __m256i;
  static constexpr int kLanes = 8;
  static Vec Load(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(int32_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static Vec Set(int32_t value) { return _mm256_set1_epi32(value); }
  static Vec Add(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
  static Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
  static Vec Min(Vec a, Vec b) { return _mm256_min_epi32(a, b); }
  static Vec Max(Vec a, Vec b) { return _mm256_max_epi32(a, b); }
  static Vec Mullo(Vec a, Vec b) { return _mm256_mullo_epi32(a, b); }
  static Vec Shift(Vec a, int bits) { return _mm256_srai_epi32(a, bits); }
  static int32_t ReduceMin(Vec v) {
    __m128i m = _mm_min_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
    return _mm_cvtsi128_si32(_mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
  }
  static int32_t ReduceMax(Vec v) {
    __m128i m = _mm_max_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0x4E));
    return _mm_cvtsi128_si32(_mm_max_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
  }
  // The low 16 bits of the first count lanes (the values fit 16 bits).
  static void StoreSamples(int16_t* out, Vec v, int count) {
    const __m128i samples = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    if (count == kLanes) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), samples);
      return;
    }
    alignas(16) int16_t lanes[kLanes];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), samples);
    std::copy(lanes, lanes + count, out);
  }
};

// Made here, where the shape's instructions are enabled (the helpers first,
// which would otherwise be made at the end of the file, without them).
template void FillGates<Avx2Shape>(int32_t*, int, int32_t);
template void CloseGates<Avx2Shape>(int32_t*, int, int32_t*);
template void OpenGates<Avx2Shape>(int32_t*, int, int32_t*);
template void MinMax<Avx2Shape>(const int32_t*, int, int32_t*, int32_t*);
template void GatePeriod<Avx2Shape>(const int32_t*, int, int32_t*, int32_t*, int32_t*, int32_t*);
template void RunPiece<Avx2Shape>(Fields*, const int16_t*, int16_t*, int);

constexpr int kSegments = 8;  // one per lane
constexpr int kMaxSegment = kPiece / kSegments;
constexpr int kMaxWarmUp = kMaxSegment;

// One low-pass stage in every lane: value += (target - value) x 11632 /
// 16384 with the quotient rounded toward zero, that is the quotient of the
// difference's magnitude with its sign put back. Both values lie in the
// 16-bit range, so the magnitude fits 16 bits unsigned, and its quotient is
// the high half of its product with 11632 x 4 (which fits 16 bits too): five
// steps in all.
inline __m256i SmoothLanes(__m256i value, __m256i target) {
  const __m256i factor = _mm256_set1_epi32(GateEnvelope::kSmoothing * 4);
  const __m256i difference = _mm256_sub_epi32(target, value);
  const __m256i quotient = _mm256_mulhi_epu16(_mm256_abs_epi32(difference), factor);
  return _mm256_add_epi32(value, _mm256_sign_epi32(quotient, difference));
}

// rows[t][k] = first[k * stride + t] for t < 8 (16-bit samples to 32 bits).
inline void TransposeSamples(const int16_t* first, int stride, __m256i rows[8]) {
  __m128i r[8];
  for (int k = 0; k < 8; ++k)
    r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + k * stride));
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  const __m128i c[8] = {_mm_unpacklo_epi64(b0, b4), _mm_unpackhi_epi64(b0, b4), _mm_unpacklo_epi64(b1, b5),
                        _mm_unpackhi_epi64(b1, b5), _mm_unpacklo_epi64(b2, b6), _mm_unpackhi_epi64(b2, b6),
                        _mm_unpacklo_epi64(b3, b7), _mm_unpackhi_epi64(b3, b7)};
  for (int t = 0; t < 8; ++t)
    rows[t] = _mm256_cvtepi16_epi32(c[t]);
}

// out[k * stride + t] = lane k of rows[t], for t < 8: eight rows of lanes
// back into eight runs of samples.
inline void TransposeOutputs(const __m256i rows[8], int32_t* out, int stride) {
  const __m256i a0 = _mm256_unpacklo_epi32(rows[0], rows[1]), a1 = _mm256_unpackhi_epi32(rows[0], rows[1]);
  const __m256i a2 = _mm256_unpacklo_epi32(rows[2], rows[3]), a3 = _mm256_unpackhi_epi32(rows[2], rows[3]);
  const __m256i a4 = _mm256_unpacklo_epi32(rows[4], rows[5]), a5 = _mm256_unpackhi_epi32(rows[4], rows[5]);
  const __m256i a6 = _mm256_unpacklo_epi32(rows[6], rows[7]), a7 = _mm256_unpackhi_epi32(rows[6], rows[7]);
  const __m256i b0 = _mm256_unpacklo_epi64(a0, a2), b1 = _mm256_unpackhi_epi64(a0, a2);
  const __m256i b2 = _mm256_unpacklo_epi64(a1, a3), b3 = _mm256_unpackhi_epi64(a1, a3);
  const __m256i b4 = _mm256_unpacklo_epi64(a4, a6), b5 = _mm256_unpackhi_epi64(a4, a6);
  const __m256i b6 = _mm256_unpacklo_epi64(a5, a7), b7 = _mm256_unpackhi_epi64(a5, a7);
  // b0 holds lanes 0 and 4 of rows 0-3, b4 the same of rows 4-7, and so on.
  const __m256i runs[8] = {
      _mm256_permute2x128_si256(b0, b4, 0x20), _mm256_permute2x128_si256(b1, b5, 0x20),
      _mm256_permute2x128_si256(b2, b6, 0x20), _mm256_permute2x128_si256(b3, b7, 0x20),
      _mm256_permute2x128_si256(b0, b4, 0x31), _mm256_permute2x128_si256(b1, b5, 0x31),
      _mm256_permute2x128_si256(b2, b6, 0x31), _mm256_permute2x128_si256(b3, b7, 0x31)};
  for (int k = 0; k < 8; ++k)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k * stride), runs[k]);
}

// The stages over count samples in kSegments segments of equal length (a
// multiple of 8), one per lane, all stepped together. Lanes 1 to 7 start
// warmUp samples before their segments, from that sample taken as both
// stages' state; lane 0 waits out the warm-up on zeros and takes the exact
// state at the start. Then segment by segment, a guess is held against the
// exact end of the segment before, and a miss is smoothed again from there.
// What no lane covers is smoothed the plain way.
void SmoothSegmentsAvx2(const int16_t* input, int count, int32_t* stage1, int32_t* stage2, int32_t* smoothed,
                        int warmUp) {
  const int length = count / kSegments / 8 * 8;
  if (warmUp < 8 || warmUp > kMaxWarmUp || warmUp % 8 != 0 || length < warmUp) {
    SmoothScalar(input, 0, count, stage1, stage2, smoothed);
    return;
  }
  // The piece behind warmUp zeros, so that every lane's warm-up lies in the
  // buffer; lane k starts at padded + k * length.
  alignas(32) int16_t padded[kMaxWarmUp + kPiece + 8];
  std::fill(padded, padded + warmUp, 0);
  std::copy(input, input + kSegments * length, padded + warmUp);
  __m256i one = _mm256_setr_epi32(0, padded[length], padded[2 * length], padded[3 * length], padded[4 * length],
                                  padded[5 * length], padded[6 * length], padded[7 * length]);
  __m256i two = one;
  alignas(32) int32_t startOne[kSegments], startTwo[kSegments];
  __m256i rows[8];
  for (int t = 0; t < warmUp + length; t += 8) {
    if (t == warmUp) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(startOne), one);
      _mm256_store_si256(reinterpret_cast<__m256i*>(startTwo), two);
      one = _mm256_insert_epi32(one, *stage1, 0);
      two = _mm256_insert_epi32(two, *stage2, 0);
    }
    TransposeSamples(padded + t, length, rows);
    for (int i = 0; i < 8; ++i) {
      one = SmoothLanes(one, rows[i]);
      two = SmoothLanes(two, one);
      rows[i] = two;
    }
    if (t >= warmUp)
      TransposeOutputs(rows, smoothed + (t - warmUp), length);  // a missed guess's are redone below
  }
  alignas(32) int32_t endOne[kSegments], endTwo[kSegments];
  _mm256_store_si256(reinterpret_cast<__m256i*>(endOne), one);
  _mm256_store_si256(reinterpret_cast<__m256i*>(endTwo), two);
  int32_t exactOne = *stage1, exactTwo = *stage2;
  for (int k = 0; k < kSegments; ++k) {
    const int from = k * length;
    if (k > 0 && (startOne[k] != exactOne || startTwo[k] != exactTwo)) {
      SmoothScalar(input, from, from + length, &exactOne, &exactTwo, smoothed);
      continue;
    }
    exactOne = endOne[k];
    exactTwo = endTwo[k];
  }
  SmoothScalar(input, kSegments * length, count, &exactOne, &exactTwo, smoothed);
  *stage1 = exactOne;
  *stage2 = exactTwo;
}

void RunPieceAvx2(Fields* fields, const int16_t* input, int16_t* gated, int count) {
  RunPiece<Avx2Shape>(fields, input, gated, count);
}

}  // namespace

VOCEL_SIMD_AVX2_END

VOCEL_SIMD_AVX512_BEGIN

namespace {

struct Avx512Shape {
  using Vec = __m512i;
  static constexpr int kLanes = 16;
  static Vec Load(const int32_t* p) { return _mm512_loadu_si512(p); }
  static void Store(int32_t* p, Vec v) { _mm512_storeu_si512(p, v); }
  static Vec Set(int32_t value) { return _mm512_set1_epi32(value); }
  static Vec Add(Vec a, Vec b) { return _mm512_add_epi32(a, b); }
  static Vec And(Vec a, Vec b) { return _mm512_and_si512(a, b); }
  static Vec Min(Vec a, Vec b) { return _mm512_min_epi32(a, b); }
  static Vec Max(Vec a, Vec b) { return _mm512_max_epi32(a, b); }
  static Vec Mullo(Vec a, Vec b) { return _mm512_mullo_epi32(a, b); }
  static Vec Shift(Vec a, int bits) { return _mm512_srai_epi32(a, bits); }
  static int32_t ReduceMin(Vec v) { return _mm512_reduce_min_epi32(v); }
  static int32_t ReduceMax(Vec v) { return _mm512_reduce_max_epi32(v); }
  static void StoreSamples(int16_t* out, Vec v, int count) {
    _mm256_mask_storeu_epi16(out, static_cast<__mmask16>((1u << count) - 1), _mm512_cvtepi32_epi16(v));
  }
};

// Made here, where the shape's instructions are enabled (the helpers first,
// which would otherwise be made at the end of the file, without them).
template void FillGates<Avx512Shape>(int32_t*, int, int32_t);
template void CloseGates<Avx512Shape>(int32_t*, int, int32_t*);
template void OpenGates<Avx512Shape>(int32_t*, int, int32_t*);
template void MinMax<Avx512Shape>(const int32_t*, int, int32_t*, int32_t*);
template void GatePeriod<Avx512Shape>(const int32_t*, int, int32_t*, int32_t*, int32_t*, int32_t*);
template void RunPiece<Avx512Shape>(Fields*, const int16_t*, int16_t*, int);

void RunPieceAvx512(Fields* fields, const int16_t* input, int16_t* gated, int count) {
  RunPiece<Avx512Shape>(fields, input, gated, count);
}

}  // namespace

VOCEL_SIMD_AVX512_END

#endif
