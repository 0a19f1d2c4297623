#include "audio/filters/SampleRateConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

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
// bit 13 and shifted down by 14: the converter's inner loop. Vectorised, it
// takes half the time of the scalar loop (bench/resample.sh); the build's
// -O2 leaves loops of unknown length scalar, so it is asked for here.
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

SampleRateConverter::SampleRateConverter(bool largeFilter, bool linear, bool interpolate)
    : m_interpolate(interpolate), m_largeFilter(largeFilter), m_linear(linear) {}

SampleRateConverter::~SampleRateConverter() { FreeBuffers(); }

void SampleRateConverter::FreeBuffers() {
  delete[] m_taps;
  m_taps = nullptr;
  if (!m_input) return;
  for (int ch = 0; ch < m_channels; ++ch) delete[] m_input[ch];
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
    m_input[ch] = new (std::nothrow) int16_t[kBlockFrames]();
    if (!m_input[ch]) {
      FreeBuffers();
      m_channels = 0;
      return FALSE;
    }
  }
  m_factor = factor;
  m_gain = gain;
  m_fresh = true;
  m_filled = 0;
  m_time = 0;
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
    m_time += count * step;
    return count;
  }

  const LowpassTable& table = m_largeFilter ? LargeTable() : SmallTable();
  const double gainScale = table.scale * m_gain;
  const int scale = m_factor < 1 ? static_cast<int>(gainScale * m_factor + 0.5) : static_cast<int>(gainScale);
  // In 1/128 table entries per input sample: the response is stretched by
  // 1 / factor when down-sampling.
  const uint32_t tableStep =
      static_cast<uint32_t>((m_factor < 1 ? kEntriesPerSample * m_factor : kEntriesPerSample) * (1 << kFractionBits) + 0.5);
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
  m_time = time;
  return count;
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
