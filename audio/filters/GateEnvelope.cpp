#include "audio/filters/GateEnvelope.h"

#include <algorithm>

#ifdef VOCEL_SIMD_X86
#include <immintrin.h>
#endif

void GateEnvelope::Reset() {
  m_stage1 = 0;
  m_stage2 = 0;
  m_high = -32767;
  m_low = 32767;
  m_gate = 0;
  m_counter = 0;
}

#ifdef VOCEL_SIMD_X86

namespace {

using Fields = GateEnvelope::Fields;

constexpr int kPiece = 256;     // samples smoothed before their gates are worked out
constexpr int kMaxLanes = 16;   // the widest register shape
constexpr int kSwingShift = 9;  // the swing is compared at a resolution of 512
constexpr int32_t kSwingLimit = 3;

// One low-pass stage, value += (target - value) x 11632 / 16384 with the
// quotient rounded toward zero, written as
// (value x 4752 + target x 11632 + rounding) >> 14: value x 16384 is a
// whole multiple of 16384 and passes the shift unchanged. The rounding
// (16383 below the target) is chosen by a comparison while the multiply
// runs, so the next value waits for one multiply, one addition and the
// shift. Every sum fits 32 bits: both values lie in the 16-bit range.
inline int32_t Smooth(int32_t value, int32_t target) {
  constexpr int32_t kKeep = GateEnvelope::kQ14One - GateEnvelope::kSmoothing;
  const int32_t toward = target * GateEnvelope::kSmoothing;
  const int32_t rounded = toward + (GateEnvelope::kQ14One - 1);
  return (value * kKeep + (target < value ? rounded : toward)) >> 14;
}

// The gate of the samples whose open flags (bit k for sample k) are mixed,
// one at a time.
void StepGates(int32_t* gate, unsigned open, int count, int32_t* gates) {
  int32_t value = *gate;
  for (int k = 0; k < count; ++k) {
    value = (open >> k) & 1 ? std::min(value + GateEnvelope::kAttackStep, GateEnvelope::kGateCeiling)
                            : GateEnvelope::ScaleQ14(value, GateEnvelope::kReleaseFactor);
    gates[k] = value;
  }
  *gate = value;
}

// One piece of at most kPiece samples. The two low-pass stages run a
// register of samples ahead of the rest: the range, the gate and the output,
// worked out a register of samples at a time, so that the processor works on
// those while the stages' chain from sample to sample waits for its
// multiplies.
//
// A batch never holds a collapse of the range but as its first sample (the
// collapse is applied before the batch), so within a batch the range is the
// running minimum and maximum. While every sample of a batch opens the gate
// it climbs in steps of 163 to the ceiling; while every sample closes a shut
// gate it stays 0; other batches step the gate sample by sample.
template <class Shape>
void RunPiece(Fields* fields, const int16_t* input, int16_t* gated, int count) {
  using Vec = typename Shape::Vec;
  constexpr int kLanes = Shape::kLanes;
  // Registers are loaded whole: lanes past the samples smoothed so far are
  // loaded but never used.
  alignas(64) int32_t smoothed[kPiece + kMaxLanes] = {};
  int32_t stage1 = fields->stage1, stage2 = fields->stage2;
  int ahead = 0;  // samples smoothed
  int32_t low = fields->low, high = fields->high, gate = fields->gate, counter = fields->counter;
  for (int j = 0; j < count;) {
    for (const int end = std::min(count, std::max(ahead, j) + kLanes); ahead < end; ++ahead) {
      stage1 = Smooth(stage1, input[ahead]);
      stage2 = Smooth(stage2, stage1);
      smoothed[ahead] = stage2;
    }
    int n = std::min(count - j, kLanes);
    if (counter == GateEnvelope::kCollapsePeriod - 1) {
      // The first sample collapses the range (counter 50, back to 0).
      if (high > low + GateEnvelope::kCollapseStep) {
        low += GateEnvelope::kCollapseStep;
        high -= GateEnvelope::kCollapseStep;
      }
      counter = -1;
    } else {
      n = std::min(n, GateEnvelope::kCollapsePeriod - 1 - counter);
    }
    counter += n;
    const unsigned batch = (1u << n) - 1;
    const Vec smooth = Shape::Load(smoothed + j);
    const Vec lows = Shape::Min(Shape::PrefixMin(smooth), Shape::Set(low));
    const Vec highs = Shape::Max(Shape::PrefixMax(smooth), Shape::Set(high));
    const Vec swing = Shape::Sub(Shape::Shift(highs, kSwingShift), Shape::Shift(lows, kSwingShift));
    const unsigned open = Shape::Above(swing, kSwingLimit) & batch;
    Vec gates;
    if (open == batch) {
      gates = Shape::Min(Shape::Add(Shape::Set(gate), Shape::AttackRamp()), Shape::Set(GateEnvelope::kGateCeiling));
    } else if (open == 0 && gate == 0) {
      gates = Shape::Set(0);
    } else {
      alignas(64) int32_t stepped[kLanes] = {};
      StepGates(&gate, open, n, stepped);
      gates = Shape::Load(stepped);
    }
    gate = Shape::Lane(gates, n - 1);
    low = Shape::Lane(lows, n - 1);
    high = Shape::Lane(highs, n - 1);
    // gate x stage 2 / 16384 rounded toward zero; the gate is never
    // negative, so the product has the sign of stage 2.
    const Vec rounding = Shape::And(Shape::Shift(smooth, 31), Shape::Set(GateEnvelope::kQ14One - 1));
    Shape::StoreSamples(gated + j, Shape::Shift(Shape::Add(Shape::Mullo(smooth, gates), rounding), 14), n);
    j += n;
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
  static Vec Set(int32_t value) { return _mm256_set1_epi32(value); }
  static Vec Add(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm256_sub_epi32(a, b); }
  static Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
  static Vec Min(Vec a, Vec b) { return _mm256_min_epi32(a, b); }
  static Vec Max(Vec a, Vec b) { return _mm256_max_epi32(a, b); }
  static Vec Mullo(Vec a, Vec b) { return _mm256_mullo_epi32(a, b); }
  static Vec Shift(Vec a, int bits) { return _mm256_srai_epi32(a, bits); }
  // Lane k gets lane k - kBy; the lanes below kBy get fill.
  template <int kBy>
  static Vec Up(Vec v, Vec fill) {
    const __m256i from = _mm256_setr_epi32(0 - kBy, 1 - kBy, 2 - kBy, 3 - kBy, 4 - kBy, 5 - kBy, 6 - kBy, 7 - kBy);
    return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v, from), fill, (1 << kBy) - 1);
  }
  static Vec PrefixMin(Vec v) {
    const Vec top = Set(INT32_MAX);
    v = Min(v, Up<1>(v, top));
    v = Min(v, Up<2>(v, top));
    return Min(v, Up<4>(v, top));
  }
  static Vec PrefixMax(Vec v) {
    const Vec bottom = Set(INT32_MIN);
    v = Max(v, Up<1>(v, bottom));
    v = Max(v, Up<2>(v, bottom));
    return Max(v, Up<4>(v, bottom));
  }
  static unsigned Above(Vec v, int32_t limit) {
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(v, Set(limit)))));
  }
  static Vec AttackRamp() {
    constexpr int32_t a = GateEnvelope::kAttackStep;
    return _mm256_setr_epi32(a, 2 * a, 3 * a, 4 * a, 5 * a, 6 * a, 7 * a, 8 * a);
  }
  static int32_t Lane(Vec v, int lane) {
    return _mm_cvtsi128_si32(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(v, Set(lane))));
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

// Made here, where the shape's instructions are enabled.
template void RunPiece<Avx2Shape>(Fields*, const int16_t*, int16_t*, int);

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
  static Vec Set(int32_t value) { return _mm512_set1_epi32(value); }
  static Vec Add(Vec a, Vec b) { return _mm512_add_epi32(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm512_sub_epi32(a, b); }
  static Vec And(Vec a, Vec b) { return _mm512_and_si512(a, b); }
  static Vec Min(Vec a, Vec b) { return _mm512_min_epi32(a, b); }
  static Vec Max(Vec a, Vec b) { return _mm512_max_epi32(a, b); }
  static Vec Mullo(Vec a, Vec b) { return _mm512_mullo_epi32(a, b); }
  static Vec Shift(Vec a, int bits) { return _mm512_srai_epi32(a, bits); }
  // Lane k gets lane k - by; the lanes below by get fill.
  template <int kBy>
  static Vec Up(Vec v, Vec fill) {
    return _mm512_alignr_epi32(v, fill, kLanes - kBy);
  }
  static Vec PrefixMin(Vec v) {
    const Vec top = Set(INT32_MAX);
    v = Min(v, Up<1>(v, top));
    v = Min(v, Up<2>(v, top));
    v = Min(v, Up<4>(v, top));
    return Min(v, Up<8>(v, top));
  }
  static Vec PrefixMax(Vec v) {
    const Vec bottom = Set(INT32_MIN);
    v = Max(v, Up<1>(v, bottom));
    v = Max(v, Up<2>(v, bottom));
    v = Max(v, Up<4>(v, bottom));
    return Max(v, Up<8>(v, bottom));
  }
  static unsigned Above(Vec v, int32_t limit) { return _mm512_cmpgt_epi32_mask(v, Set(limit)); }
  static Vec AttackRamp() {
    constexpr int32_t a = GateEnvelope::kAttackStep;
    return _mm512_setr_epi32(a, 2 * a, 3 * a, 4 * a, 5 * a, 6 * a, 7 * a, 8 * a, 9 * a, 10 * a, 11 * a, 12 * a,
                             13 * a, 14 * a, 15 * a, 16 * a);
  }
  static int32_t Lane(Vec v, int lane) {
    return _mm_cvtsi128_si32(_mm512_castsi512_si128(_mm512_permutexvar_epi32(Set(lane), v)));
  }
  static void StoreSamples(int16_t* out, Vec v, int count) {
    _mm256_mask_storeu_epi16(out, static_cast<__mmask16>((1u << count) - 1), _mm512_cvtepi32_epi16(v));
  }
};

// Made here, where the shape's instructions are enabled.
template void RunPiece<Avx512Shape>(Fields*, const int16_t*, int16_t*, int);

void RunPieceAvx512(Fields* fields, const int16_t* input, int16_t* gated, int count) {
  RunPiece<Avx512Shape>(fields, input, gated, count);
}

}  // namespace

VOCEL_SIMD_AVX512_END

#endif
