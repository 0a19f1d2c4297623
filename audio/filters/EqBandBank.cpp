#include "audio/filters/EqBandBank.h"

#include <algorithm>

#include "audio/filters/DspKernels.h"
#include "audio/filters/SampleIo.h"

#ifdef VOCEL_SIMD_X86
#include <immintrin.h>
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

#ifdef VOCEL_SIMD_X86

void RunEightLanes(const EqBandBank::Bands& bands, EqBandBank::Resonators* const* channels, int count,
                   uint8_t* const* first, uint32_t stride, uint32_t frames, int32_t preamp);
void RunSixteenLanes(const EqBandBank::Bands& bands, EqBandBank::Resonators* const* channels, int count,
                     uint8_t* const* first, uint32_t stride, uint32_t frames, int32_t preamp);

#endif

}  // namespace

void EqBandBank::Load(const EqBandRecord* bands, const uint16_t* gains, const int32_t (*state)[3]) {
  for (int k = 0; k < kLanes; ++k) {
    const bool band = k < kEqBandCount;
    m_bands.b0[k] = band ? bands[k].b0 : 0;
    m_bands.b1[k] = band ? bands[k].b1 : 0;
    m_bands.b2[k] = band ? bands[k].b2 : 0;
    m_bands.a1[k] = band ? bands[k].a1 : 0;
    m_bands.a2[k] = band ? bands[k].a2 : 0;
    const unsigned shift = band ? static_cast<uint8_t>(bands[k].shift) : 0;
    m_bands.shift[k] = static_cast<int32_t>(shift > 31 ? 31 : shift);  // beyond 31 only the sign is left
    m_bands.gain[k] = band ? gains[k] : 0;
    m_state.s0[k] = band ? static_cast<uint32_t>(state[k][0]) : 0;
    m_state.s1[k] = band ? static_cast<uint32_t>(state[k][1]) : 0;
    m_state.carry[k] = band ? static_cast<uint32_t>(state[k][2]) : 0;
  }
}

void EqBandBank::Store(int32_t (*state)[3]) const {
  for (int k = 0; k < kEqBandCount; ++k) {
    state[k][0] = static_cast<int32_t>(m_state.s0[k]);
    state[k][1] = static_cast<int32_t>(m_state.s1[k]);
    state[k][2] = static_cast<int32_t>(m_state.carry[k]);
  }
}

EqBandBank::Path EqBandBank::VectorShape(Path path, EqBandBank* const* banks, int channels) {
  for (int c = 0; c < channels; ++c) {
    for (int k = 0; k < kEqBandCount; ++k) {
      if (banks[c]->m_bands.gain[k] > INT16_MAX) return Path::Scalar;
    }
  }
  return ResolveSimdPath(path);
}

void EqBandBank::RunChannels(Path path, EqBandBank* const* banks, uint8_t* const* first, int channels,
                             uint32_t stride, uint32_t frames, int32_t preamp) {
#ifdef VOCEL_SIMD_X86
  const Path shape = VectorShape(path, banks, channels);
  if (shape != Path::Scalar) {
    // The bands are the same for every channel of a filter.
    Resonators* state[2] = {&banks[0]->m_state, &banks[channels - 1]->m_state};
    if (shape == Path::Avx512)
      RunSixteenLanes(banks[0]->m_bands, state, channels, first, stride, frames, preamp);
    else
      RunEightLanes(banks[0]->m_bands, state, channels, first, stride, frames, preamp);
    return;
  }
#endif
  for (int c = 0; c < channels; ++c) banks[c]->RunScalar(first[c], stride, frames, preamp);
}

void EqBandBank::Run(uint8_t* first, uint32_t stride, uint32_t frames, int32_t preamp,
                     Path path) {
  EqBandBank* banks[1] = {this};
  uint8_t* firsts[1] = {first};
  RunChannels(path, banks, firsts, 1, stride, frames, preamp);
}

void EqBandBank::RunStereo(EqBandBank* left, EqBandBank* right, uint8_t* frames, uint32_t count,
                           int32_t preamp, Path path) {
  EqBandBank* banks[2] = {left, right};
  uint8_t* firsts[2] = {frames, frames + 2};
  RunChannels(path, banks, firsts, 2, 4, count, preamp);
}

void EqBandBank::RunScalar(uint8_t* first, uint32_t stride, uint32_t frames, int32_t preamp) {
  const Bands& b = m_bands;
  uint8_t* at = first;
  for (uint32_t i = 0; i < frames; ++i, at += stride) {
    const uint32_t x = static_cast<uint32_t>(Preamplified(at, preamp));
    int32_t o[kEqBandCount];
#pragma GCC unroll 10
    for (int k = 0; k < kEqBandCount; ++k) {
      // 32-bit wrapping state and the carried low bits, as DspIirFilter
      // keeps them.
      uint32_t* s0 = &m_state.s0[k];
      uint32_t* s1 = &m_state.s1[k];
      uint32_t* carry = &m_state.carry[k];
      const uint32_t acc = *s0 + static_cast<uint32_t>(b.b0[k]) * x + *carry;
      const int32_t y = static_cast<int32_t>(acc) >> b.shift[k];
      const uint32_t uy = static_cast<uint32_t>(y);
      *carry = acc - (uy << b.shift[k]);
      *s0 = *s1 + static_cast<uint32_t>(b.b1[k]) * x - static_cast<uint32_t>(b.a1[k]) * uy;
      *s1 = static_cast<uint32_t>(b.b2[k]) * x - static_cast<uint32_t>(b.a2[k]) * uy;
      o[k] = Saturate16((Saturate16(y) * b.gain[k]) >> kQ11Shift);
    }
    WriteSample(at, SumBands(o));
  }
}

#ifdef VOCEL_SIMD_X86

// ---- The vector code ----
//
// Written once over a register shape (two 8-lane registers, or one 16-lane
// register) and made for each shape below, each compiled for the
// instructions it needs.

namespace {

constexpr int kLanes = EqBandBank::kLanes;
constexpr int kBatch = 8;  // samples summed together

// Where each band's clamped output stands among the 16-bit outputs of all
// lanes packed into one register. Chosen so that the gain stage, which
// multiplies even and odd positions apart and packs the two halves again,
// sets bands 0-7 in order in the low half of a register and bands 8 and 9
// at the start of its high half, where the pairwise sums take them.
constexpr int kBandPosition[kEqBandCount] = {0, 2, 4, 6, 1, 3, 5, 7, 8, 10};

// The bands in lane order. x enters as a pair of 16-bit halves (x[n] low,
// x[n-1] high), so that one multiply-add gives b0 x[n] + b1 x[n-1].
struct alignas(64) LaneBands {
  int32_t b01[kLanes];  // b0 low, b1 high
  int32_t b2[kLanes];   // b2 low
  int32_t a1[kLanes];
  int32_t a1Carry[kLanes];  // a1 + 2^shift: the feedback with the carried bits' share
  int32_t a2[kLanes];
  int32_t shift[kLanes];
  uint32_t dropped[kLanes];    // the bits the shift drops
  int16_t gainEven[kLanes];    // by packed position
  int16_t gainOdd[kLanes];
};

struct alignas(64) LaneState {
  int32_t s0[kLanes], s1[kLanes], carry[kLanes];
};

template <class Shape>
void SpreadBands(const EqBandBank::Bands& bands, LaneBands* out) {
  *out = LaneBands{};
  for (int band = 0; band < kEqBandCount; ++band) {
    const int position = kBandPosition[band];
    const int lane = Shape::Lane(position);
    out->b01[lane] = static_cast<int32_t>(static_cast<uint16_t>(bands.b0[band]) |
                                          static_cast<uint32_t>(static_cast<uint16_t>(bands.b1[band])) << 16);
    out->b2[lane] = static_cast<uint16_t>(bands.b2[band]);
    out->a1[lane] = bands.a1[band];
    out->a2[lane] = bands.a2[band];
    out->a1Carry[lane] = static_cast<int32_t>(static_cast<uint32_t>(bands.a1[band]) + (1u << bands.shift[band]));
    out->shift[lane] = bands.shift[band];
    out->dropped[lane] = (1u << bands.shift[band]) - 1;
    (position % 2 ? out->gainOdd : out->gainEven)[position] = static_cast<int16_t>(bands.gain[band]);
  }
}

template <class Shape>
void SpreadState(const EqBandBank::Resonators& state, LaneState* out) {
  *out = LaneState{};
  for (int band = 0; band < kEqBandCount; ++band) {
    const int lane = Shape::Lane(kBandPosition[band]);
    out->s0[lane] = static_cast<int32_t>(state.s0[band]);
    out->s1[lane] = static_cast<int32_t>(state.s1[band]);
    out->carry[lane] = static_cast<int32_t>(state.carry[band]);
  }
}

template <class Shape>
void GatherState(const LaneState& lanes, EqBandBank::Resonators* state) {
  for (int band = 0; band < kEqBandCount; ++band) {
    const int lane = Shape::Lane(kBandPosition[band]);
    state->s0[band] = static_cast<uint32_t>(lanes.s0[lane]);
    state->s1[band] = static_cast<uint32_t>(lanes.s1[lane]);
    state->carry[band] = static_cast<uint32_t>(lanes.carry[lane]);
  }
}

// The input pair of a sample: x[n] low, x[n-1] high.
inline uint32_t InputPair(int16_t x, int16_t previous) {
  return static_cast<uint16_t>(x) | static_cast<uint32_t>(static_cast<uint16_t>(previous)) << 16;
}

template <class Shape, int kChannels>
void RunLanes(const EqBandBank::Bands& design, EqBandBank::Resonators* const* resonators,
              uint8_t* const* first, uint32_t stride, uint32_t frames, int32_t preamp) {
  using Vec = typename Shape::Vec;
  constexpr int kVectors = Shape::kVectors;
  constexpr int kWidth = kLanes / kVectors;
  if (frames == 0) return;
  LaneBands k;
  SpreadBands<Shape>(design, &k);
  Vec b01[kVectors], b2[kVectors], a1[kVectors], a1Carry[kVectors], a2[kVectors], shift[kVectors],
      dropped[kVectors];
  for (int v = 0; v < kVectors; ++v) {
    b01[v] = Shape::Load(k.b01 + kWidth * v);
    b2[v] = Shape::Load(k.b2 + kWidth * v);
    a1[v] = Shape::Load(k.a1 + kWidth * v);
    a1Carry[v] = Shape::Load(k.a1Carry + kWidth * v);
    a2[v] = Shape::Load(k.a2 + kWidth * v);
    shift[v] = Shape::Load(k.shift + kWidth * v);
    dropped[v] = Shape::Load(reinterpret_cast<const int32_t*>(k.dropped) + kWidth * v);
  }
  const __m256i gainEven = _mm256_load_si256(reinterpret_cast<const __m256i*>(k.gainEven));
  const __m256i gainOdd = _mm256_load_si256(reinterpret_cast<const __m256i*>(k.gainOdd));

  // The recursion runs on the accumulator itself. With the carried bits
  // c[n+1] = acc[n] - 2^shift y[n] and s0[n+1] = s1[n] + b1 x[n] - a1 y[n]:
  //   acc[n+1] = acc[n] + s1[n] + (b0 x[n+1] + b1 x[n]) - (a1 + 2^shift) y[n],
  // modular sums that give the kernel's bits, with one operation fewer per
  // sample and one fewer between one output and the next. Per channel and
  // register: the last accumulator and output, s1 of the sample before
  // (s1Before) and of the last one (s1Last). Before the first sample the
  // accumulator is the stored carry c and the output c >> shift, whose
  // feedback s1 before it cancels: the stored s0 (which holds its b1 x term
  // already) plus (a1 + 2^shift) (c >> shift).
  Vec acc[kChannels][kVectors], y[kChannels][kVectors], s1Before[kChannels][kVectors], s1Last[kChannels][kVectors];
  int16_t previousX[kChannels] = {};
  for (int c = 0; c < kChannels; ++c) {
    LaneState state;
    SpreadState<Shape>(*resonators[c], &state);
    for (int v = 0; v < kVectors; ++v) {
      acc[c][v] = Shape::Load(state.carry + kWidth * v);
      y[c][v] = Shape::Shift(acc[c][v], shift[v]);
      s1Before[c][v] = Shape::Add(Shape::Load(state.s0 + kWidth * v), Shape::Mullo(a1Carry[v], y[c][v]));
      s1Last[c][v] = Shape::Load(state.s1 + kWidth * v);
    }
  }

  for (uint32_t done = 0; done < frames; done += kBatch) {
    const uint32_t count = frames - done < kBatch ? frames - done : kBatch;
    alignas(32) uint32_t pairs[kChannels][kBatch];
    Shape::ReadBatch(first, kChannels, stride, done, count, preamp, previousX, pairs);
    alignas(64) __m256i packed[kBatch][kChannels];
    if (count < kBatch) {
      for (uint32_t n = count; n < kBatch; ++n) {
        for (int c = 0; c < kChannels; ++c) packed[n][c] = _mm256_setzero_si256();
      }
    }
    for (uint32_t n = 0; n < count; ++n) {
      __m256i clamped[kChannels];
#pragma GCC unroll 2
      for (int c = 0; c < kChannels; ++c) {
        const Vec x = Shape::Broadcast(pairs[c][n]);
#pragma GCC unroll 2
        for (int v = 0; v < kVectors; ++v) {
          // The input terms join the accumulator while the feedback's
          // multiply runs, so that one subtraction lies between that
          // multiply and the next shift.
          // With few registers the last output is worked out again from the
          // accumulator rather than kept.
          if (!Shape::kKeepsOutputs) y[c][v] = Shape::Shift(acc[c][v], shift[v]);
          const Vec inputs = Shape::Add(s1Before[c][v], Shape::Madd(x, b01[v]));
          acc[c][v] = Shape::Sub(Shape::Settled(Shape::Add(acc[c][v], inputs)), Shape::Mullo(a1Carry[v], y[c][v]));
          y[c][v] = Shape::Shift(acc[c][v], shift[v]);
          s1Before[c][v] = s1Last[c][v];
          s1Last[c][v] = Shape::Sub(Shape::Madd(x, b2[v]), Shape::Mullo(a2[v], y[c][v]));
        }
        clamped[c] = Shape::Clamp16(y[c]);
      }
      // sat16((sat16(y) g) >> 11) per band, packed in the order the sums take.
      Shape::template ApplyGains<kChannels>(clamped, gainEven, gainOdd, packed[n]);
    }
    Shape::template WriteBatch<kChannels>(packed, first, stride, done, count);
  }

  for (int c = 0; c < kChannels; ++c) {
    // The kernel's words for the next buffer: the carried bits of the last
    // accumulator, s0 = s1 + b1 x - a1 y of the last sample, and s1.
    const Vec x = Shape::Broadcast(InputPair(0, previousX[c]));
    LaneState state;
    for (int v = 0; v < kVectors; ++v) {
      const Vec s0 = Shape::Sub(Shape::Add(s1Before[c][v], Shape::Madd(x, b01[v])), Shape::Mullo(a1[v], y[c][v]));
      Shape::Store(state.s0 + kWidth * v, s0);
      Shape::Store(state.s1 + kWidth * v, s1Last[c][v]);
      Shape::Store(state.carry + kWidth * v, Shape::And(acc[c][v], dropped[v]));
    }
    GatherState<Shape>(state, resonators[c]);
  }
}

}  // namespace

VOCEL_SIMD_AVX2_BEGIN

namespace {

// What both register shapes share: reading a batch of input pairs.
struct BatchInput {
  // Eight samples (32-bit lanes) after the preamp, as input pairs; previous is
  // the sample before the first and becomes the last.
  static void PreampPairs(__m256i samples, __m256i preamp, int16_t* previous, uint32_t* pairs) {
    const __m256i scaled = _mm256_srai_epi32(_mm256_mullo_epi32(samples, preamp), kQ11Shift);
    const __m128i x = _mm_packs_epi32(_mm256_castsi256_si128(scaled), _mm256_extracti128_si256(scaled, 1));
    const __m128i before = _mm_insert_epi16(_mm_slli_si128(x, 2), *previous, 0);
    _mm_store_si128(reinterpret_cast<__m128i*>(pairs), _mm_unpacklo_epi16(x, before));
    _mm_store_si128(reinterpret_cast<__m128i*>(pairs + 4), _mm_unpackhi_epi16(x, before));
    *previous = static_cast<int16_t>(_mm_extract_epi16(x, 7));
  }

  // The input pairs of count samples of each channel from done on: a whole
  // batch of mono or interleaved stereo samples with vector loads, else one
  // sample at a time.
  static void ReadBatch(uint8_t* const* first, int channels, uint32_t stride, uint32_t done, uint32_t count,
                        int32_t preamp, int16_t* previousX, uint32_t (*pairs)[kBatch]) {
    const bool whole = count == kBatch;
    if (whole && channels == 1 && stride == 2) {
      const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first[0] + size_t{done} * 2));
      PreampPairs(_mm256_cvtepi16_epi32(raw), _mm256_set1_epi32(preamp), &previousX[0], pairs[0]);
      return;
    }
    if (whole && channels == 2 && stride == 4 && first[1] == first[0] + 2) {
      const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first[0] + size_t{done} * 4));
      const __m256i factor = _mm256_set1_epi32(preamp);
      PreampPairs(_mm256_srai_epi32(_mm256_slli_epi32(raw, 16), 16), factor, &previousX[0], pairs[0]);
      PreampPairs(_mm256_srai_epi32(raw, 16), factor, &previousX[1], pairs[1]);
      return;
    }
    for (int c = 0; c < channels; ++c) {
      const uint8_t* at = first[c] + size_t{done} * stride;
      for (uint32_t n = 0; n < count; ++n, at += stride) {
        const int16_t x = static_cast<int16_t>(Preamplified(at, preamp));
        pairs[c][n] = InputPair(x, previousX[c]);
        previousX[c] = x;
      }
    }
  }

  // ((01 + 23) + (45 + 67)) of eight registers (sample n at packed[n *
  // step]), each sum saturating: the horizontal adds pair neighbours, so
  // three rounds leave the sums of the bands of the eight samples in order.
  static __m256i PairwiseSums(const __m256i* packed, int step) {
    const auto at = [&](int n) { return packed[n * step]; };
    return _mm256_hadds_epi16(_mm256_hadds_epi16(_mm256_hadds_epi16(at(0), at(1)), _mm256_hadds_epi16(at(2), at(3))),
                              _mm256_hadds_epi16(_mm256_hadds_epi16(at(4), at(5)), _mm256_hadds_epi16(at(6), at(7))));
  }

  // Writes count summed samples of each channel (out[c]) from done on: a
  // whole batch of mono or interleaved stereo samples with vector stores,
  // else one sample at a time.
  template <int kChannels>
  static void WriteSums(const __m128i* out, uint8_t* const* first, uint32_t stride, uint32_t done, uint32_t count) {
    if (count == kBatch && kChannels == 1 && stride == 2) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(first[0] + size_t{done} * 2), out[0]);
    } else if (count == kBatch && kChannels == 2 && stride == 4 && first[1] == first[0] + 2) {
      uint8_t* at = first[0] + size_t{done} * 4;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_unpacklo_epi16(out[0], out[kChannels - 1]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16), _mm_unpackhi_epi16(out[0], out[kChannels - 1]));
    } else {
      for (int c = 0; c < kChannels; ++c) {
        alignas(16) int16_t samples[kBatch];
        _mm_store_si128(reinterpret_cast<__m128i*>(samples), out[c]);
        uint8_t* at = first[c] + size_t{done} * stride;
        for (uint32_t n = 0; n < count; ++n, at += stride) WriteSample(at, samples[n]);
      }
    }
  }

  // Sums the gained band outputs of count samples (packed[n][c]: sample n of
  // channel c) and writes them from done on. ((01 + 23) + (45 + 67)) + 89:
  // the pairwise sums leave bands 0-7 in the low half and 8-9 in the high.
  template <int kChannels>
  static void WriteBatch(const __m256i (*packed)[kChannels], uint8_t* const* first, uint32_t stride,
                         uint32_t done, uint32_t count) {
    __m128i out[kChannels];
    for (int c = 0; c < kChannels; ++c) {
      const __m256i sums = PairwiseSums(&packed[0][c], kChannels);
      out[c] = _mm_adds_epi16(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    }
    WriteSums<kChannels>(out, first, stride, done, count);
  }
};

// Two 8-lane registers. Packing both to 16 bits interleaves their halves:
// lanes 0-3 of each, then lanes 4-7 of each.
struct EightLaneShape : BatchInput {
  using Vec = __m256i;
  static constexpr int kVectors = 2;
  static constexpr bool kKeepsOutputs = false;
  static constexpr int Lane(int position) {
    return position % 8 < 4 ? position % 4 + (position / 8) * 4 : position % 4 + 8 + (position / 8) * 4;
  }
  static Vec Load(const int32_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(int32_t* p, Vec v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
  static Vec Broadcast(uint32_t value) { return _mm256_set1_epi32(static_cast<int32_t>(value)); }
  static Vec Add(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm256_sub_epi32(a, b); }
  static Vec Madd(Vec a, Vec b) { return _mm256_madd_epi16(a, b); }
  static Vec Mullo(Vec a, Vec b) { return _mm256_mullo_epi32(a, b); }
  static Vec Shift(Vec a, Vec counts) { return _mm256_srav_epi32(a, counts); }
  static Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
  // The value as it stands: the compiler may not regroup sums through it.
  static Vec Settled(Vec v) {
    asm("" : "+v"(v));
    return v;
  }
  static __m256i Clamp16(const Vec* y) { return _mm256_packs_epi32(y[0], y[1]); }
  // The gained outputs of one sample's clamped band outputs, per channel.
  template <int kChannels>
  static void ApplyGains(const __m256i* clamped, __m256i gainEven, __m256i gainOdd, __m256i* packed) {
    for (int c = 0; c < kChannels; ++c) {
      const __m256i even = _mm256_srai_epi32(_mm256_madd_epi16(clamped[c], gainEven), kQ11Shift);
      const __m256i odd = _mm256_srai_epi32(_mm256_madd_epi16(clamped[c], gainOdd), kQ11Shift);
      packed[c] = _mm256_packs_epi32(even, odd);
    }
  }
};

// Made here, where the shape's instructions are enabled.
template void RunLanes<EightLaneShape, 1>(const EqBandBank::Bands&, EqBandBank::Resonators* const*, uint8_t* const*, uint32_t, uint32_t, int32_t);

// ---- Stereo in three 8-lane registers ----
//
// The twenty recursions of two channels fill three registers rather than
// four, each register the left channel's bands in lanes 0-3 and the right's
// in lanes 4-7: bands 0, 4, 1, 5 in the first, 2, 6, 3, 7 in the second, and
// 8 and 9 in lanes 0 and 2 of the third. Narrowed to 16 bits together, the
// first two give each channel's bands 0-7 in one half of a register, so the
// gains and the pairwise sums of both channels take one register per
// sample; the third register's outputs of a batch are gained and summed
// (8 + 9) in pairs of samples.

constexpr int kStereoRegisters = 3;
constexpr int kShared = 2;  // the register of bands 8 and 9

// Where a channel's band stands: its register and lane.
struct StereoSlot {
  int reg, lane;
};
StereoSlot SlotOf(int channel, int band) {
  if (band >= 8) return StereoSlot{kShared, channel * 4 + (band - 8) * 2};
  return StereoSlot{(band / 2) % 2, channel * 4 + (band % 2) * 2 + band / 4};
}

// The bands by register, and the gains by 16-bit position: of bands 0-7
// after narrowing the first two registers together, and of bands 8 and 9
// after narrowing the third of two samples together.
struct alignas(32) StereoBands {
  int32_t b01[kStereoRegisters][8], b2[kStereoRegisters][8], a1[kStereoRegisters][8],
      a1Carry[kStereoRegisters][8], a2[kStereoRegisters][8], shift[kStereoRegisters][8],
      dropped[kStereoRegisters][8];
  int16_t gainEven[16], gainOdd[16], gainShared[16];
};

struct alignas(32) StereoState {
  int32_t s0[kStereoRegisters][8], s1[kStereoRegisters][8], carry[kStereoRegisters][8];
};

void SpreadStereoBands(const EqBandBank::Bands& bands, StereoBands* out) {
  *out = StereoBands{};
  for (int c = 0; c < 2; ++c) {
    for (int band = 0; band < kEqBandCount; ++band) {
      const StereoSlot slot = SlotOf(c, band);
      const int r = slot.reg, lane = slot.lane;
      out->b01[r][lane] = static_cast<int32_t>(static_cast<uint16_t>(bands.b0[band]) |
                                               static_cast<uint32_t>(static_cast<uint16_t>(bands.b1[band])) << 16);
      out->b2[r][lane] = static_cast<uint16_t>(bands.b2[band]);
      out->a1[r][lane] = bands.a1[band];
      out->a2[r][lane] = bands.a2[band];
      out->a1Carry[r][lane] = static_cast<int32_t>(static_cast<uint32_t>(bands.a1[band]) + (1u << bands.shift[band]));
      out->shift[r][lane] = bands.shift[band];
      out->dropped[r][lane] = static_cast<int32_t>((1u << bands.shift[band]) - 1);
      const int16_t gain = static_cast<int16_t>(bands.gain[band]);
      // Narrowing two registers puts lanes 0-3 of each in the low half, lanes
      // 4-7 of each in the high half.
      const int half = lane / 4 * 8, quarter = lane % 4;
      if (r == kShared) {
        out->gainShared[half + quarter] = gain;  // the first sample of a pair
        out->gainShared[half + 4 + quarter] = gain;  // the second
      } else {
        const int position = half + r * 4 + quarter;
        (position % 2 ? out->gainOdd : out->gainEven)[position] = gain;
      }
    }
  }
}

void SpreadStereoState(EqBandBank::Resonators* const* channels, StereoState* out) {
  *out = StereoState{};
  for (int c = 0; c < 2; ++c) {
    for (int band = 0; band < kEqBandCount; ++band) {
      const StereoSlot slot = SlotOf(c, band);
      out->s0[slot.reg][slot.lane] = static_cast<int32_t>(channels[c]->s0[band]);
      out->s1[slot.reg][slot.lane] = static_cast<int32_t>(channels[c]->s1[band]);
      out->carry[slot.reg][slot.lane] = static_cast<int32_t>(channels[c]->carry[band]);
    }
  }
}

void GatherStereoState(const StereoState& state, EqBandBank::Resonators* const* channels) {
  for (int c = 0; c < 2; ++c) {
    for (int band = 0; band < kEqBandCount; ++band) {
      const StereoSlot slot = SlotOf(c, band);
      channels[c]->s0[band] = static_cast<uint32_t>(state.s0[slot.reg][slot.lane]);
      channels[c]->s1[band] = static_cast<uint32_t>(state.s1[slot.reg][slot.lane]);
      channels[c]->carry[band] = static_cast<uint32_t>(state.carry[slot.reg][slot.lane]);
    }
  }
}

// The input pairs of every register: the left channel's in lanes 0-3, the
// right's in lanes 4-7.
inline __m256i StereoInput(uint32_t left, uint32_t right) {
  return _mm256_blend_epi32(_mm256_set1_epi32(static_cast<int32_t>(left)),
                            _mm256_set1_epi32(static_cast<int32_t>(right)), 0xF0);
}

inline __m256i Load8(const int32_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
inline __m256i Load16(const int16_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }

// sat16(g8 o8 >> 11) + sat16(g9 o9 >> 11), saturating, of the eight samples
// of a batch whose shared registers are shared[n]: the left channel's in
// the low half, the right's in the high half.
inline __m256i SharedSums(const __m256i* shared, __m256i gains) {
  __m256i gained[4];
  for (int pair = 0; pair < 4; ++pair) {
    const __m256i clamped = _mm256_packs_epi32(shared[2 * pair], shared[2 * pair + 1]);
    gained[pair] = _mm256_srai_epi32(_mm256_madd_epi16(clamped, gains), kQ11Shift);
  }
  return _mm256_hadds_epi16(_mm256_packs_epi32(gained[0], gained[1]), _mm256_packs_epi32(gained[2], gained[3]));
}

// Samples of a chunk that the stereo form reads, filters and sums apart.
constexpr uint32_t kStereoChunk = 64;

// ((01 + 23) + (45 + 67)) + 89, each sum saturating, as WriteBatch takes
// them, of the eight samples of a batch with the two channels in the two
// halves; count of them are written from done on.
inline void StereoSums(const __m256i* packed, const __m256i* shared, __m256i gainShared, uint8_t* const* first,
                       uint32_t stride, uint32_t done, uint32_t count) {
  const __m256i sums = _mm256_adds_epi16(BatchInput::PairwiseSums(packed, 1), SharedSums(shared, gainShared));
  const __m128i out[2] = {_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1)};
  BatchInput::WriteSums<2>(out, first, stride, done, count);
}

// The same recursion as RunLanes (see there), on three registers.
void RunStereoThreeRegisters(const EqBandBank::Bands& design, EqBandBank::Resonators* const* resonators,
                             uint8_t* const* first, uint32_t stride, uint32_t frames, int32_t preamp) {
  if (frames == 0) return;
  StereoBands k;
  SpreadStereoBands(design, &k);
  __m256i b01[kStereoRegisters], b2[kStereoRegisters], a1Carry[kStereoRegisters], a2[kStereoRegisters],
      shift[kStereoRegisters];
  for (int r = 0; r < kStereoRegisters; ++r) {
    b01[r] = Load8(k.b01[r]);
    b2[r] = Load8(k.b2[r]);
    a1Carry[r] = Load8(k.a1Carry[r]);
    a2[r] = Load8(k.a2[r]);
    shift[r] = Load8(k.shift[r]);
  }
  const __m256i gainEven = Load16(k.gainEven), gainOdd = Load16(k.gainOdd), gainShared = Load16(k.gainShared);
  StereoState state;
  SpreadStereoState(resonators, &state);
  // Per register, what the next accumulator takes besides its input terms:
  // acc + s1 of the sample before - (a1 + 2^shift) y, which the s1 before
  // joins as soon as it is known, so that only it and the last s1 go from
  // one sample to the next. Before the first sample it is the stored carry
  // plus the stored s0 (their feedback terms cancel).
  __m256i acc[kStereoRegisters], y[kStereoRegisters], pending[kStereoRegisters], s1Last[kStereoRegisters];
  for (int r = 0; r < kStereoRegisters; ++r) {
    acc[r] = Load8(state.carry[r]);
    y[r] = _mm256_srav_epi32(acc[r], shift[r]);
    pending[r] = _mm256_add_epi32(acc[r], Load8(state.s0[r]));
    s1Last[r] = Load8(state.s1[r]);
  }
  int16_t previousX[2] = {};
  // A chunk of samples at a time: the input pairs of all its batches, then
  // the recursions over all of it, then its sums, so that each pass runs
  // without waiting on the others' chains.
  for (uint32_t chunkStart = 0; chunkStart < frames; chunkStart += kStereoChunk) {
    const uint32_t chunk = frames - chunkStart < kStereoChunk ? frames - chunkStart : kStereoChunk;
    const uint32_t batches = (chunk + kBatch - 1) / kBatch;
    alignas(32) uint32_t pairs[kStereoChunk / kBatch][2][kBatch];
    for (uint32_t b = 0; b < batches; ++b) {
      const uint32_t done = b * kBatch;
      BatchInput::ReadBatch(first, 2, stride, chunkStart + done, std::min<uint32_t>(kBatch, chunk - done), preamp, previousX,
                            pairs[b]);
    }
    alignas(64) __m256i packed[kStereoChunk], shared[kStereoChunk];
    for (uint32_t n = chunk; n < batches * kBatch; ++n) packed[n] = shared[n] = _mm256_setzero_si256();
    // One sample, its accumulators and outputs left in sampleAcc and sampleY.
    auto step = [&](uint32_t n, __m256i* sampleAcc, __m256i* sampleY) {
      const __m256i x = StereoInput(pairs[n / kBatch][0][n % kBatch], pairs[n / kBatch][1][n % kBatch]);
#pragma GCC unroll 3
      for (int r = 0; r < kStereoRegisters; ++r) {
        sampleAcc[r] = _mm256_add_epi32(pending[r], _mm256_madd_epi16(x, b01[r]));
        sampleY[r] = _mm256_srav_epi32(sampleAcc[r], shift[r]);
        pending[r] = _mm256_sub_epi32(EightLaneShape::Settled(_mm256_add_epi32(sampleAcc[r], s1Last[r])),
                                      _mm256_mullo_epi32(a1Carry[r], sampleY[r]));
        s1Last[r] = _mm256_sub_epi32(_mm256_madd_epi16(x, b2[r]), _mm256_mullo_epi32(a2[r], sampleY[r]));
      }
      // sat16((sat16(y) g) >> 11) per band: the left channel's bands 0-7 in
      // order in the low half, the right's in the high half.
      const __m256i clamped = _mm256_packs_epi32(sampleY[0], sampleY[1]);
      const __m256i even = _mm256_srai_epi32(_mm256_madd_epi16(clamped, gainEven), kQ11Shift);
      const __m256i odd = _mm256_srai_epi32(_mm256_madd_epi16(clamped, gainOdd), kQ11Shift);
      packed[n] = _mm256_packs_epi32(even, odd);
      shared[n] = sampleY[kShared];
    };
    // Only the last sample's accumulators and outputs go on from the loop,
    // so that the loop carries no more than it must from sample to sample.
    for (uint32_t n = 0; n + 1 < chunk; ++n) {
      __m256i sampleAcc[kStereoRegisters], sampleY[kStereoRegisters];
      step(n, sampleAcc, sampleY);
    }
    step(chunk - 1, acc, y);
    for (uint32_t b = 0; b < batches; ++b) {
      const uint32_t done = b * kBatch;
      StereoSums(packed + done, shared + done, gainShared, first, stride, chunkStart + done,
                 std::min<uint32_t>(kBatch, chunk - done));
    }
  }
  // The kernel's words for the next buffer, as RunLanes leaves them.
  const __m256i x = StereoInput(InputPair(0, previousX[0]), InputPair(0, previousX[1]));
  for (int r = 0; r < kStereoRegisters; ++r) {
    // The s1 before the last sample is what pending holds besides acc and
    // the feedback.
    const __m256i s1Before =
        _mm256_add_epi32(_mm256_sub_epi32(pending[r], acc[r]), _mm256_mullo_epi32(a1Carry[r], y[r]));
    const __m256i s0 = _mm256_sub_epi32(_mm256_add_epi32(s1Before, _mm256_madd_epi16(x, b01[r])),
                                        _mm256_mullo_epi32(Load8(k.a1[r]), y[r]));
    _mm256_store_si256(reinterpret_cast<__m256i*>(state.s0[r]), s0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(state.s1[r]), s1Last[r]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(state.carry[r]), _mm256_and_si256(acc[r], Load8(k.dropped[r])));
  }
  GatherStereoState(state, resonators);
}

void RunEightLanes(const EqBandBank::Bands& bands, EqBandBank::Resonators* const* channels, int count,
                   uint8_t* const* first, uint32_t stride, uint32_t frames, int32_t preamp) {
  if (count == 2)
    RunStereoThreeRegisters(bands, channels, first, stride, frames, preamp);
  else
    RunLanes<EightLaneShape, 1>(bands, channels, first, stride, frames, preamp);
}

}  // namespace

VOCEL_SIMD_AVX2_END

VOCEL_SIMD_AVX512_BEGIN

namespace {

// One 16-lane register, narrowed to 16 bits lane by lane.
struct SixteenLaneShape : BatchInput {
  using Vec = __m512i;
  static constexpr int kVectors = 1;
  static constexpr bool kKeepsOutputs = true;
  static constexpr int Lane(int position) { return position; }
  static Vec Load(const int32_t* p) { return _mm512_load_si512(p); }
  static void Store(int32_t* p, Vec v) { _mm512_store_si512(p, v); }
  static Vec Broadcast(uint32_t value) { return _mm512_set1_epi32(static_cast<int32_t>(value)); }
  static Vec Add(Vec a, Vec b) { return _mm512_add_epi32(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm512_sub_epi32(a, b); }
  static Vec Madd(Vec a, Vec b) { return _mm512_madd_epi16(a, b); }
  static Vec Mullo(Vec a, Vec b) { return _mm512_mullo_epi32(a, b); }
  static Vec Shift(Vec a, Vec counts) { return _mm512_srav_epi32(a, counts); }
  static Vec And(Vec a, Vec b) { return _mm512_and_si512(a, b); }
  static Vec Settled(Vec v) {
    asm("" : "+v"(v));
    return v;
  }
  static __m256i Clamp16(const Vec* y) { return _mm512_cvtsepi32_epi16(y[0]); }
  // The two channels of a stereo sample in one register.
  template <int kChannels>
  static void ApplyGains(const __m256i* clamped, __m256i gainEven, __m256i gainOdd, __m256i* packed) {
    if (kChannels == 1) {
      EightLaneShape::ApplyGains<1>(clamped, gainEven, gainOdd, packed);
      return;
    }
    const __m512i both = _mm512_inserti64x4(_mm512_castsi256_si512(clamped[0]), clamped[1], 1);
    const __m512i even = _mm512_srai_epi32(_mm512_madd_epi16(both, _mm512_broadcast_i64x4(gainEven)), kQ11Shift);
    const __m512i odd = _mm512_srai_epi32(_mm512_madd_epi16(both, _mm512_broadcast_i64x4(gainOdd)), kQ11Shift);
    _mm512_store_si512(packed, _mm512_packs_epi32(even, odd));
  }
};

// Made here, where the shape's instructions are enabled.
template void RunLanes<SixteenLaneShape, 1>(const EqBandBank::Bands&, EqBandBank::Resonators* const*, uint8_t* const*, uint32_t, uint32_t, int32_t);
template void RunLanes<SixteenLaneShape, 2>(const EqBandBank::Bands&, EqBandBank::Resonators* const*, uint8_t* const*, uint32_t, uint32_t, int32_t);

void RunSixteenLanes(const EqBandBank::Bands& bands, EqBandBank::Resonators* const* channels, int count,
                     uint8_t* const* first, uint32_t stride, uint32_t frames, int32_t preamp) {
  if (count == 2)
    RunLanes<SixteenLaneShape, 2>(bands, channels, first, stride, frames, preamp);
  else
    RunLanes<SixteenLaneShape, 1>(bands, channels, first, stride, frames, preamp);
}

}  // namespace

VOCEL_SIMD_AVX512_END

#endif
