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
#pragma once

#include <windows.h>

#include <cstdint>

class SampleRateConverter {
 public:
  // Input samples per channel held at once (history included).
  static constexpr int kBlockFrames = 4096;

  SampleRateConverter(bool largeFilter, bool linear, bool interpolate);
  ~SampleRateConverter();
  SampleRateConverter(const SampleRateConverter&) = delete;
  SampleRateConverter& operator=(const SampleRateConverter&) = delete;

  // factor = output rate / input rate. Frees earlier buffers and starts a
  // fresh stream (zero history). FALSE when the buffers cannot be allocated
  // or the arguments are unusable (factor not positive, channels < 1).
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

  bool m_interpolate;
  bool m_largeFilter;
  bool m_linear;
  int16_t** m_input = nullptr;  // one block per channel
  // The coefficients of one output in the order of the samples they weigh
  // (a wing reaches less than half a block).
  int16_t* m_taps = nullptr;
  uint32_t m_time = 0;          // position in m_input, Q15
  DWORD m_filled = 0;           // samples per channel in m_input
  double m_factor = 0;
  int m_channels = 0;
  bool m_fresh = true;
  double m_gain = 1.0;
};
