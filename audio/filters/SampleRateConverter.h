// Sample-rate conversion by bandlimited interpolation in 16-bit fixed point:
// each output sample is a windowed-sinc lowpass filter evaluated at a
// fractional input position, the filter taken from a table (two sizes) and
// optionally interpolated between table entries. Quality 0 interpolates
// linearly between neighbouring samples instead.
//
// The converter runs buffer after buffer: the fractional position and the
// last input samples (the filter's reach) carry over from one Resample call
// to the next, so a stream split into buffers converts like one long
// buffer. All channels of a call are converted from the same positions.
//
// Two codes run the filter qualities, with the same results: the plain
// scalar code, which works out each output's coefficients from the table
// (the reference), and vector code that looks them up in polyphase rows
// (the coefficients of every position a wing can start from, built as the
// positions come up) and sums the products in vector registers.
#pragma once

#include <windows.h>

#include <cstdint>

#include "audio/filters/SimdPath.h"

class SampleRateConverter {
 public:
  // Input samples per channel held at once (history included).
  static constexpr int kBlockFrames = 4096;

  // path: the code that runs the filter qualities (Fastest: vector code
  // where the processor has it).
  SampleRateConverter(bool largeFilter, bool linear, bool interpolate, SimdPath path = SimdPath::Fastest);
  ~SampleRateConverter();
  SampleRateConverter(const SampleRateConverter&) = delete;
  SampleRateConverter& operator=(const SampleRateConverter&) = delete;

  // factor = output rate / input rate. Frees earlier buffers and starts a
  // fresh stream (zero history). FALSE when the buffers cannot be allocated
  // or the arguments are unusable (factor not positive, channels < 1). When
  // the polyphase rows cannot be allocated the scalar code runs.
  [[nodiscard]] BOOL Init(double factor, int channels, double gain);

  // Converts *inFrames frames of input into at most outFrames frames of
  // output; returns the frames produced, or -1 on failure (not initialised,
  // or a factor so small that the filter's reach does not fit the block).
  // *inFrames returns the frames consumed. input holds one run of *inFrames
  // samples per channel, output one run per channel outFrames samples apart.
  int Resample(DWORD* inFrames, DWORD outFrames, const int16_t* input, int16_t* output);

  // The most frames a Resample call with inFrames more input produces.
  DWORD OutputFramesFor(DWORD inFrames) const;

  double Factor() const { return m_factor; }
  int Channels() const { return m_channels; }

  // The polyphase rows of one filter quality and step (defined in the .cpp).
  struct PhaseRows;

 private:
  void FreeBuffers();
  // Samples kept in front of the processed block (and behind it): the
  // filter's reach plus a margin.
  int HistoryFrames() const;
  // The output step: input samples per output sample, Q15.
  uint32_t Step() const;
  // Produces output frames from the buffered input while the position lies
  // before limit (in input samples); returns the frames produced.
  DWORD Produce(DWORD limit, DWORD wanted, int16_t* output, DWORD outStride, DWORD outOffset);
  int16_t Linear(const int16_t* x, uint32_t time) const;
  // The filter's output scale (Q13) and its step through the table (1/128
  // entries per input sample).
  int FilterScale() const;
  uint32_t TableStep() const;
  void ProduceScalar(DWORD count, int16_t* output, DWORD outStride, DWORD outOffset);
  void ProduceFromRows(DWORD count, int16_t* output, DWORD outStride, DWORD outOffset);

  bool m_interpolate;
  bool m_largeFilter;
  bool m_linear;
  SimdPath m_path;              // as resolved for this processor
  // One block per channel, each with kReadSlack samples in front and behind
  // that the vector code may read (and weighs by zero).
  int16_t** m_input = nullptr;
  // The coefficients of one output in the order of the samples they weigh
  // (a wing reaches less than half a block).
  int16_t* m_taps = nullptr;
  PhaseRows* m_rows = nullptr;  // owned; null where the scalar code runs
  uint32_t m_time = 0;          // position in m_input, Q15
  DWORD m_filled = 0;           // samples per channel in m_input
  double m_factor = 0;
  int m_channels = 0;
  bool m_fresh = true;
  double m_gain = 1.0;
};
