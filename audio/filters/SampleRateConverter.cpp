#include "audio/filters/SampleRateConverter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#ifdef VOCEL_SIMD_X86
#include <immintrin.h>
#endif

namespace {

constexpr int kPhaseBits = 15;                     // fractional bits of a position
constexpr uint32_t kOne = 1u << kPhaseBits;        // one input sample
constexpr uint32_t kPhaseMask = kOne - 1;
constexpr int kFractionBits = 7;                   // bits between two table entries
constexpr int kFractionMask = (1 << kFractionBits) - 1;
constexpr int kEntriesPerSample = 256;             // table entries per input sample period
constexpr int kProductShift = 14;                  // table entry x sample, back to a sample
constexpr int kGuardBits = 2;                      // dropped from the sum of the terms
constexpr int kScaleBits = 13;                     // the output scale is Q13
constexpr int kLinearHistory = 10;
// Samples the vector code may read in front of and behind an input block,
// and coefficients behind the last polyphase row: a register's worth.
constexpr int kReadSlack = 32;
// A row of coefficients starts on a cache line: with many phases the rows
// are read from all over a table larger than the nearer caches.
constexpr size_t kLineBytes = 64;
constexpr uint32_t kLineTaps = kLineBytes / sizeof(int16_t);
// Outputs ahead whose rows are fetched while one is summed.
constexpr uint32_t kPrefetchAhead = 4;

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 50 && term > 1e-12 * sum; ++k) {
    const double half = x / (2 * k);
    term *= half * half;
    sum += term;
  }
  return sum;
}

// One lowpass design: the right wing of the impulse response, sampled at
// 256 entries per input sample, and the differences between neighbouring
// entries for interpolating between them. A Kaiser-windowed sinc with the
// cutoff scale/16384 of the Nyquist rate, so that the sum of the taps times
// the output scale is one; 32767 at the centre.
struct LowpassTable {
  LowpassTable(int nmultValue, int wingValue, int scaleValue, double beta)
      : nmult(nmultValue), wing(wingValue), scale(scaleValue) {
    const double cutoff = scale / 16384.0;
    const double halfLength = static_cast<double>(wing) / kEntriesPerSample;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < wing; ++i) {
      const double x = static_cast<double>(i) / kEntriesPerSample;
      const double sinc = i == 0 ? 1.0 : std::sin(pi * cutoff * x) / (pi * cutoff * x);
      const double ratio = x / halfLength;
      const double window = BesselI0(beta * std::sqrt(1 - ratio * ratio)) / BesselI0(beta);
      entries[i] = static_cast<int16_t>(std::lround(32767 * sinc * window));
    }
    for (int i = 0; i + 1 < wing; ++i) diffs[i] = static_cast<int16_t>(entries[i + 1] - entries[i]);
    diffs[wing - 1] = static_cast<int16_t>(-entries[wing - 1]);
  }

  int nmult;  // length of the whole response in input samples
  int wing;   // entries of the right wing
  int scale;  // Q13 output scale that gives unity gain for this table
  int16_t entries[8192];
  int16_t diffs[8192];
};

const LowpassTable& SmallTable() {
  static const LowpassTable table(13, 1536, 13128, 6.0);
  return table;
}

const LowpassTable& LargeTable() {
  static const LowpassTable table(65, 8192, 14746, 8.0);
  return table;
}

inline int16_t Clamp16(int64_t value) {
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return static_cast<int16_t>(value);
}

// One wing's coefficient at a table position in 1/128 entries.
inline int16_t Coefficient(const LowpassTable& table, uint32_t position, bool interpolate) {
  const uint32_t entry = position >> kFractionBits;
  int32_t value = table.entries[entry];
  if (interpolate) value += (table.diffs[entry] * static_cast<int32_t>(position & kFractionMask)) >> kFractionBits;
  return static_cast<int16_t>(value);
}

// Both wings walk the table from the position's phase: the left one over
// x[i], x[i-1], ..., the right one over x[i+1], x[i+2], ... The right wing
// stops one entry earlier and, at phase 0, starts one step later (the
// centre belongs to the left wing). Up-sampling steps one input sample
// (256 entries) at a time; down-sampling stretches the response by
// 1 / factor, so it steps less.
//
// step is in 1/128 entries per input sample: 256 x 128 when up-sampling,
// so that a wing's first position is its phase itself.
int FillTaps(const LowpassTable& table, bool interpolate, uint32_t time, uint32_t step, int16_t* taps, int* left) {
  const uint32_t leftPhase = time & kPhaseMask;
  const uint32_t rightPhase = (kOne - leftPhase) & kPhaseMask;
  const uint32_t leftEnd = static_cast<uint32_t>(table.wing) << kFractionBits;
  const uint32_t rightEnd = static_cast<uint32_t>(table.wing - 1) << kFractionBits;
  uint32_t position = (leftPhase * step) >> kPhaseBits;
  const int leftCount = position < leftEnd ? static_cast<int>((leftEnd - 1 - position) / step + 1) : 0;
  for (int k = leftCount - 1; k >= 0; --k, position += step) taps[k] = Coefficient(table, position, interpolate);
  position = (rightPhase * step) >> kPhaseBits;
  if (rightPhase == 0) position += step;
  int count = leftCount;
  for (; position < rightEnd; position += step) taps[count++] = Coefficient(table, position, interpolate);
  *left = leftCount;
  return count;
}

// The sum of the products of the taps and as many samples, each rounded at
// bit 13 and shifted down by 14: the scalar code's inner loop. The compiler
// is asked to vectorise it (the build's -O2 leaves loops of unknown length
// scalar), which halves its time where the vector code cannot run.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("tree-vectorize")
#endif
int32_t Dot(const int16_t* taps, const int16_t* x, int count) {
  int32_t sum = 0;
  for (int k = 0; k < count; ++k) {
    int32_t t = taps[k] * x[k];
    t += t & (1 << (kProductShift - 1));
    sum += t >> kProductShift;
  }
  return sum;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

inline int16_t Scaled(int32_t sum, int scale) {
  const int64_t v = static_cast<int64_t>(sum >> kGuardBits) * scale;
  return Clamp16((v + (1 << (kScaleBits - 1))) >> kScaleBits);
}

}  // namespace

// The coefficients of every position a wing can start from. A wing's
// coefficients lie at the table positions p, p + step, p + 2 step, ...
// (1/128 entries) with p below step, so row p holds those from p on: the
// coefficients of all outputs, whatever their phase, are rows of one table
// of about wing x 128 values (2 MB for the large filter). A row is worked
// out the first time a position needs it, so a rate pair whose phases repeat
// (44.1 to 22.05 kHz: one phase) builds only the rows it uses.
struct SampleRateConverter::PhaseRows {
  const LowpassTable* table;
  bool interpolate;
  uint32_t step;         // table positions per input sample
  uint32_t leftEnd;      // the left wing's positions lie below
  uint32_t rightEnd;     // the right wing's (one entry earlier)
  uint32_t length;       // coefficients per row: the most a left wing has
  uint32_t stride;       // length rounded up to whole cache lines
  uint32_t rightLength;  // the most a right wing has
  int16_t* taps;         // step rows, then kReadSlack zeros
  uint8_t* built;        // per row

  ~PhaseRows() {
    ::operator delete[](taps, std::align_val_t{kLineBytes});
    delete[] built;
  }

  const int16_t* Row(uint32_t start) {
    int16_t* row = taps + size_t{start} * stride;
    if (!built[start]) {
      uint32_t position = start;
      for (uint32_t k = 0; k < length; ++k, position += step)
        row[k] = position < leftEnd ? Coefficient(*table, position, interpolate) : 0;
      built[start] = 1;
    }
    return row;
  }

  // Coefficients of a wing starting at position (below step for the left
  // wing, at most step for the right one): one fewer than the most where
  // the last would lie past the wing's end.
  int LeftCount(uint32_t position) const {
    return static_cast<int>(position + (length - 1) * step < leftEnd ? length : length - 1);
  }
  int RightCount(uint32_t position) const {
    return static_cast<int>(position + (rightLength - 1) * step < rightEnd ? rightLength : rightLength - 1);
  }
};

namespace {

// Rows for a table and step, or null when they cannot be allocated.
SampleRateConverter::PhaseRows* MakePhaseRows(const LowpassTable& table, bool interpolate, uint32_t step) {
  auto* rows = new (std::nothrow) SampleRateConverter::PhaseRows{};
  if (!rows) return nullptr;
  rows->table = &table;
  rows->interpolate = interpolate;
  rows->step = step;
  rows->leftEnd = static_cast<uint32_t>(table.wing) << kFractionBits;
  rows->rightEnd = static_cast<uint32_t>(table.wing - 1) << kFractionBits;
  rows->length = (rows->leftEnd + step - 1) / step;
  rows->stride = (rows->length + kLineTaps - 1) / kLineTaps * kLineTaps;
  rows->rightLength = (rows->rightEnd + step - 1) / step;
  const size_t coefficients = size_t{step} * rows->stride + kReadSlack;
  // Not cleared: a row is written when first used, and only the pages of
  // used rows become resident.
  rows->taps = new (std::align_val_t{kLineBytes}, std::nothrow) int16_t[coefficients];
  rows->built = new (std::nothrow) uint8_t[step]();
  if (!rows->taps || !rows->built) {
    delete rows;
    return nullptr;
  }
  std::memset(rows->taps + size_t{step} * rows->stride, 0, kReadSlack * sizeof(int16_t));
  return rows;
}

// Where one output's wings start and how many coefficients each has; the
// left wing runs over x[i], x[i-1], ..., the right over x[i+1], x[i+2], ...
struct Wings {
  const int16_t* left;
  const int16_t* right;
  int leftCount;
  int rightCount;
};


// Asks for the rows of the output at time to be brought into the cache:
// with many phases they lie all over a table larger than the nearer caches,
// and fetching them a few outputs ahead saves about a fifth of the time.
inline void PrefetchWings(const SampleRateConverter::PhaseRows* rows, uint32_t time) {
  const uint32_t leftPhase = time & kPhaseMask;
  const uint32_t rightPhase = (kOne - leftPhase) & kPhaseMask;
  const int16_t* left = rows->taps + rows->stride * size_t{(leftPhase * rows->step) >> kPhaseBits};
  const int16_t* right = rows->taps + rows->stride * size_t{(rightPhase * rows->step) >> kPhaseBits};
  for (uint32_t k = 0; k < rows->stride; k += kLineTaps) {
    __builtin_prefetch(left + k);
    __builtin_prefetch(right + k);
  }
}

inline Wings WingsAt(SampleRateConverter::PhaseRows* rows, uint32_t time) {
  const uint32_t step = rows->step;
  const uint32_t leftPhase = time & kPhaseMask;
  const uint32_t rightPhase = (kOne - leftPhase) & kPhaseMask;
  const uint32_t left = (leftPhase * step) >> kPhaseBits;
  uint32_t right = (rightPhase * step) >> kPhaseBits;
  if (rightPhase == 0) right += step;  // the centre belongs to the left wing
  Wings wings;
  wings.left = rows->Row(left);
  wings.leftCount = rows->LeftCount(left);
  // Position step is row 0 a coefficient on.
  wings.right = right < step ? rows->Row(right) : rows->Row(0) + 1;
  wings.rightCount = rows->RightCount(right);
  return wings;
}

#ifdef VOCEL_SIMD_X86
void ProduceAvx2(SampleRateConverter::PhaseRows* rows, const int16_t* const* input, int channels, uint32_t time,
                 uint32_t step, DWORD count, int scale, int16_t* const* output);
void ProduceAvx512(SampleRateConverter::PhaseRows* rows, const int16_t* const* input, int channels, uint32_t time,
                   uint32_t step, DWORD count, int scale, int16_t* const* output);
#endif

}  // namespace

SampleRateConverter::SampleRateConverter(bool largeFilter, bool linear, bool interpolate, SimdPath path)
    : m_interpolate(interpolate), m_largeFilter(largeFilter), m_linear(linear), m_path(ResolveSimdPath(path)) {}

SampleRateConverter::~SampleRateConverter() { FreeBuffers(); }

void SampleRateConverter::FreeBuffers() {
  delete[] m_taps;
  m_taps = nullptr;
  delete m_rows;
  m_rows = nullptr;
  if (!m_input) return;
  for (int ch = 0; ch < m_channels; ++ch) {
    if (m_input[ch]) delete[] (m_input[ch] - kReadSlack);
  }
  delete[] m_input;
  m_input = nullptr;
}

BOOL SampleRateConverter::Init(double factor, int channels, double gain) {
  FreeBuffers();
  m_channels = 0;
  if (!(factor > 0) || channels < 1) return FALSE;
  m_taps = new (std::nothrow) int16_t[kBlockFrames];
  m_input = new (std::nothrow) int16_t*[channels]();
  if (!m_taps || !m_input) {
    FreeBuffers();
    return FALSE;
  }
  m_channels = channels;
  for (int ch = 0; ch < channels; ++ch) {
    int16_t* block = new (std::nothrow) int16_t[kBlockFrames + 2 * kReadSlack]();
    if (!block) {
      FreeBuffers();
      m_channels = 0;
      return FALSE;
    }
    m_input[ch] = block + kReadSlack;
  }
  m_factor = factor;
  m_gain = gain;
  m_fresh = true;
  m_filled = 0;
  m_time = 0;
  if (!m_linear && m_path != SimdPath::Scalar)
    m_rows = MakePhaseRows(m_largeFilter ? LargeTable() : SmallTable(), m_interpolate, TableStep());
  return TRUE;
}

int SampleRateConverter::HistoryFrames() const {
  if (m_linear) return kLinearHistory;
  const int nmult = m_largeFilter ? LargeTable().nmult : SmallTable().nmult;
  const double stretch = m_factor < 1 ? 1 / m_factor : 1;
  const double history = (nmult + 1) / 2.0 * stretch + 10;
  // Anything this large fails the block check; keep the cast defined.
  return history > kBlockFrames ? kBlockFrames + 1 : static_cast<int>(history);
}

uint32_t SampleRateConverter::Step() const { return static_cast<uint32_t>(kOne / m_factor + 0.5); }

DWORD SampleRateConverter::OutputFramesFor(DWORD inFrames) const {
  if (!m_input) return 0;
  const uint64_t history = static_cast<uint64_t>(HistoryFrames());
  const uint64_t filled = m_fresh ? history : m_filled;
  const uint64_t time = m_fresh ? history << kPhaseBits : m_time;
  const uint64_t end = (filled + inFrames - std::min<uint64_t>(history, filled + inFrames)) << kPhaseBits;
  if (time >= end) return 0;
  const uint64_t step = Step();
  return static_cast<DWORD>((end - time + step - 1) / step);
}

int16_t SampleRateConverter::Linear(const int16_t* x, uint32_t time) const {
  const int32_t phase = static_cast<int32_t>(time & kPhaseMask);
  const int32_t i = static_cast<int32_t>(time >> kPhaseBits);
  const int32_t v = (static_cast<int32_t>(kOne) - phase) * x[i] + phase * x[i + 1];
  return Clamp16((v + (1 << (kPhaseBits - 1))) >> kPhaseBits);
}

int SampleRateConverter::FilterScale() const {
  const LowpassTable& table = m_largeFilter ? LargeTable() : SmallTable();
  const double gainScale = table.scale * m_gain;
  return m_factor < 1 ? static_cast<int>(gainScale * m_factor + 0.5) : static_cast<int>(gainScale);
}

uint32_t SampleRateConverter::TableStep() const {
  // In 1/128 table entries per input sample: the response is stretched by
  // 1 / factor when down-sampling.
  return static_cast<uint32_t>((m_factor < 1 ? kEntriesPerSample * m_factor : kEntriesPerSample) *
                                   (1 << kFractionBits) +
                               0.5);
}

DWORD SampleRateConverter::Produce(DWORD limit, DWORD wanted, int16_t* output, DWORD outStride, DWORD outOffset) {
  const uint32_t step = Step();
  const uint32_t end = limit << kPhaseBits;
  DWORD count = 0;
  for (uint32_t time = m_time; count < wanted && time < end; time += step) ++count;

  if (m_linear) {
    for (int ch = 0; ch < m_channels; ++ch) {
      int16_t* y = output + ch * outStride + outOffset;
      uint32_t time = m_time;
      for (DWORD n = 0; n < count; ++n, time += step) y[n] = Linear(m_input[ch], time);
    }
  } else if (m_rows) {
    ProduceFromRows(count, output, outStride, outOffset);
  } else {
    ProduceScalar(count, output, outStride, outOffset);
  }
  m_time += count * step;
  return count;
}

void SampleRateConverter::ProduceScalar(DWORD count, int16_t* output, DWORD outStride, DWORD outOffset) {
  const LowpassTable& table = m_largeFilter ? LargeTable() : SmallTable();
  const int scale = FilterScale();
  const uint32_t tableStep = TableStep();
  const uint32_t step = Step();
  // The coefficients depend on the position only: one set serves every
  // channel.
  uint32_t time = m_time;
  for (DWORD n = 0; n < count; ++n, time += step) {
    int left = 0;
    const int taps = FillTaps(table, m_interpolate, time, tableStep, m_taps, &left);
    const int first = static_cast<int>(time >> kPhaseBits) - left + 1;
    for (int ch = 0; ch < m_channels; ++ch)
      output[ch * outStride + outOffset + n] = Scaled(Dot(m_taps, m_input[ch] + first, taps), scale);
  }
}

void SampleRateConverter::ProduceFromRows(DWORD count, int16_t* output, DWORD outStride, DWORD outOffset) {
#ifdef VOCEL_SIMD_X86
  const int scale = FilterScale();
  // Channels in pairs, which share the coefficients' loads.
  for (int ch = 0; ch < m_channels; ch += 2) {
    const int channels = m_channels - ch >= 2 ? 2 : 1;
    int16_t* outputs[2] = {output + ch * outStride + outOffset, output + (ch + channels - 1) * outStride + outOffset};
    const int16_t* inputs[2] = {m_input[ch], m_input[ch + channels - 1]};
    if (m_path == SimdPath::Avx512)
      ProduceAvx512(m_rows, inputs, channels, m_time, Step(), count, scale, outputs);
    else
      ProduceAvx2(m_rows, inputs, channels, m_time, Step(), count, scale, outputs);
  }
#else
  ProduceScalar(count, output, outStride, outOffset);
#endif
}

int SampleRateConverter::Resample(DWORD* inFrames, DWORD outFrames, const int16_t* input, int16_t* output) {
  if (!m_input || !inFrames) return -1;
  const DWORD history = static_cast<DWORD>(HistoryFrames());
  if (2 * history > kBlockFrames) return -1;
  if (m_fresh) {
    for (int ch = 0; ch < m_channels; ++ch) std::memset(m_input[ch], 0, history * sizeof(int16_t));
    m_filled = history;
    m_time = history << kPhaseBits;
    m_fresh = false;
  }
  const DWORD available = *inFrames;
  DWORD consumed = 0;
  DWORD produced = 0;
  while (produced < outFrames) {
    const DWORD take = std::min<DWORD>(available - consumed, kBlockFrames - m_filled);
    for (int ch = 0; ch < m_channels; ++ch)
      std::memcpy(m_input[ch] + m_filled, input + ch * available + consumed, take * sizeof(int16_t));
    m_filled += take;
    consumed += take;
    // The block ends where the filter would reach past the buffered input.
    const DWORD limit = m_filled - history;
    if ((m_time >> kPhaseBits) >= limit) break;
    produced += Produce(limit, outFrames - produced, output, outFrames, produced);
    // Keep history samples in front of the next position.
    const DWORD used = (m_time >> kPhaseBits) - history;
    if (used == 0) continue;
    for (int ch = 0; ch < m_channels; ++ch)
      std::memmove(m_input[ch], m_input[ch] + used, (m_filled - used) * sizeof(int16_t));
    m_filled -= used;
    m_time -= used << kPhaseBits;
  }
  // Input left over when the output was full joins the buffered input, so
  // that the next call goes on without a gap.
  const DWORD rest = std::min<DWORD>(available - consumed, kBlockFrames - m_filled);
  for (int ch = 0; ch < m_channels; ++ch)
    std::memcpy(m_input[ch] + m_filled, input + ch * available + consumed, rest * sizeof(int16_t));
  m_filled += rest;
  consumed += rest;
  *inFrames = consumed;
  return static_cast<int>(produced);
}

#ifdef VOCEL_SIMD_X86

// ---- The vector code ----
//
// Written once over a register shape (16 or 32 coefficients a register) and
// made for each shape below, each compiled for the instructions it needs.
//
// Each term is (c x + 8192) >> 14: the scalar code's rounding (it adds bit 13
// of the product, which carries exactly when adding 8192 does). With the
// product split into its signed high and unsigned low 16 bits, that is
// 4 high + ((low + 8192) >> 14), and the second part is the unsigned
// average of low and 8191 shifted down by 13: both parts are worked out in
// 16-bit lanes and summed pairwise into 32-bit lanes by multiply-adds. The
// sums wrap, so any order gives the same bits.

namespace {

constexpr int16_t kHighWeight = 1 << (16 - kProductShift);  // 65536 / 16384
constexpr int16_t kHalfLess = (1 << (kProductShift - 1)) - 1;
constexpr int kCarryShift = kProductShift - 1;

template <class Shape, int kChannels>
void ProduceWith(SampleRateConverter::PhaseRows* rows, const int16_t* const* input, uint32_t time, uint32_t step,
                 DWORD count, int scale, int16_t* const* output) {
  static_assert(kChannels == 1 || kChannels == 2, "channels in ones or pairs");
  using Vec = typename Shape::Vec;
  constexpr int kWidth = Shape::kWidth;
  const int16_t* first = input[0];
  const int16_t* second = input[kChannels - 1];
  for (DWORD n = 0; n < count; ++n, time += step) {
    PrefetchWings(rows, time + kPrefetchAhead * step);
    const Wings wings = WingsAt(rows, time);
    const ptrdiff_t i = static_cast<ptrdiff_t>(time >> kPhaseBits);
    // Named sums, not an array: they stay in registers.
    Vec sum0 = Shape::Zero(), sum1 = Shape::Zero();
    // The left wing's coefficients reversed, a register at a time, so that
    // they meet x[i - k - width + 1] .. x[i - k] in order.
    for (int k = 0; k < wings.leftCount; k += kWidth) {
      const Vec taps = Shape::Reverse(Shape::LoadTaps(wings.left + k, wings.leftCount - k));
      const ptrdiff_t at = i - k - (kWidth - 1);
      sum0 = Shape::AddTerms(sum0, taps, Shape::Load(first + at));
      if constexpr (kChannels == 2) sum1 = Shape::AddTerms(sum1, taps, Shape::Load(second + at));
    }
    for (int k = 0; k < wings.rightCount; k += kWidth) {
      const Vec taps = Shape::LoadTaps(wings.right + k, wings.rightCount - k);
      const ptrdiff_t at = i + 1 + k;
      sum0 = Shape::AddTerms(sum0, taps, Shape::Load(first + at));
      if constexpr (kChannels == 2) sum1 = Shape::AddTerms(sum1, taps, Shape::Load(second + at));
    }
    output[0][n] = Scaled(Shape::Sum(sum0), scale);
    if constexpr (kChannels == 2) output[1][n] = Scaled(Shape::Sum(sum1), scale);
  }
}

template <class Shape>
void ProduceShape(SampleRateConverter::PhaseRows* rows, const int16_t* const* input, int channels, uint32_t time,
                  uint32_t step, DWORD count, int scale, int16_t* const* output) {
  if (channels == 2)
    ProduceWith<Shape, 2>(rows, input, time, step, count, scale, output);
  else
    ProduceWith<Shape, 1>(rows, input, time, step, count, scale, output);
}

}  // namespace

VOCEL_SIMD_AVX2_BEGIN

namespace {

struct Avx2Shape {
  using Vec = __m256i;
  static constexpr int kWidth = 16;
  static Vec Zero() { return _mm256_setzero_si256(); }
  static Vec Load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  // count coefficients from p (beyond 16: 16); the lanes past them are 0.
  // Reads a whole register: the rows are followed by slack.
  static Vec LoadTaps(const int16_t* p, int count) {
    alignas(32) static const int16_t kKeep[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                  -1, -1, -1, -1, -1};
    if (count >= kWidth) return Load(p);
    return _mm256_and_si256(Load(p), Load(kKeep + kWidth - count));
  }
  static Vec Reverse(Vec v) {
    const __m256i words = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1,  //
                                           14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, words), 0x4E);
  }
  static Vec AddTerms(Vec sums, Vec taps, Vec x) {
    const __m256i high = _mm256_mulhi_epi16(taps, x);
    const __m256i carry = _mm256_srli_epi16(_mm256_avg_epu16(_mm256_mullo_epi16(taps, x), _mm256_set1_epi16(kHalfLess)),
                                            kCarryShift);
    return _mm256_add_epi32(sums, _mm256_add_epi32(_mm256_madd_epi16(high, _mm256_set1_epi16(kHighWeight)),
                                                   _mm256_madd_epi16(carry, _mm256_set1_epi16(1))));
  }
  static int32_t Sum(Vec v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
  }
};

// Made here, where the shape's instructions are enabled.
template void ProduceWith<Avx2Shape, 1>(SampleRateConverter::PhaseRows*, const int16_t* const*, uint32_t, uint32_t,
                                        DWORD, int, int16_t* const*);
template void ProduceWith<Avx2Shape, 2>(SampleRateConverter::PhaseRows*, const int16_t* const*, uint32_t, uint32_t,
                                        DWORD, int, int16_t* const*);

void ProduceAvx2(SampleRateConverter::PhaseRows* rows, const int16_t* const* input, int channels, uint32_t time,
                 uint32_t step, DWORD count, int scale, int16_t* const* output) {
  ProduceShape<Avx2Shape>(rows, input, channels, time, step, count, scale, output);
}

}  // namespace

VOCEL_SIMD_AVX2_END

VOCEL_SIMD_AVX512_BEGIN

namespace {

struct Avx512Shape {
  using Vec = __m512i;
  static constexpr int kWidth = 32;
  static Vec Zero() { return _mm512_setzero_si512(); }
  static Vec Load(const int16_t* p) { return _mm512_loadu_si512(p); }
  // count coefficients from p (beyond 32: 32); the lanes past them are 0
  // and not read.
  static Vec LoadTaps(const int16_t* p, int count) {
    if (count >= kWidth) return Load(p);
    return _mm512_maskz_loadu_epi16(static_cast<__mmask32>((1u << count) - 1), p);
  }
  static Vec Reverse(Vec v) {
    const __m512i order = _mm512_set_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                           21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    return _mm512_permutexvar_epi16(order, v);
  }
  static Vec AddTerms(Vec sums, Vec taps, Vec x) {
    const __m512i high = _mm512_mulhi_epi16(taps, x);
    const __m512i carry = _mm512_srli_epi16(_mm512_avg_epu16(_mm512_mullo_epi16(taps, x), _mm512_set1_epi16(kHalfLess)),
                                            kCarryShift);
    return _mm512_add_epi32(sums, _mm512_add_epi32(_mm512_madd_epi16(high, _mm512_set1_epi16(kHighWeight)),
                                                   _mm512_madd_epi16(carry, _mm512_set1_epi16(1))));
  }
  static int32_t Sum(Vec v) { return _mm512_reduce_add_epi32(v); }
};

// Made here, where the shape's instructions are enabled.
template void ProduceWith<Avx512Shape, 1>(SampleRateConverter::PhaseRows*, const int16_t* const*, uint32_t, uint32_t,
                                          DWORD, int, int16_t* const*);
template void ProduceWith<Avx512Shape, 2>(SampleRateConverter::PhaseRows*, const int16_t* const*, uint32_t, uint32_t,
                                          DWORD, int, int16_t* const*);

void ProduceAvx512(SampleRateConverter::PhaseRows* rows, const int16_t* const* input, int channels, uint32_t time,
                   uint32_t step, DWORD count, int scale, int16_t* const* output) {
  ProduceShape<Avx512Shape>(rows, input, channels, time, step, count, scale, output);
}

}  // namespace

VOCEL_SIMD_AVX512_END

#endif
