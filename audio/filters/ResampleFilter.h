// "Resample Audio Filter": converts PCM from its input format to an output
// format the caller sets (Control 18): sample rate, mono and stereo either
// way, and 8 or 16-bit samples. The export puts it between a decoder and an
// encoder. Opening makes the output format the input format; until a
// different one is set the filter passes buffers through untouched.
//
// The buffer must hold the converted output (Control 2 answers how many
// bytes that is for a given input); a buffer too small fails and is left
// untouched. The input is converted in a work buffer of the filter's own,
// so the buffer itself never needs room for intermediate forms.
#pragma once

#include "audio/codecs/CodecDescriptor.h"
#include "audio/filters/FilterBase.h"
#include "audio/filters/SampleRateConverter.h"

#include <cstdint>

// a: 0 (linear interpolation), 1 (small filter) or 2 (large filter with
// interpolated coefficients); other values are ignored.
constexpr DWORD kResampleSetQuality = 17;
// a: a WAVEFORMATEX* with non-zero rate, sample size and channel count.
constexpr DWORD kResampleSetOutFormat = 18;

class ResampleFilter final : public FilterBase {
 public:
  ResampleFilter() : m_outFormat{} {}
  ~ResampleFilter() override;

  // The code the rate conversion runs (SampleRateConverter), from the next
  // converter on: Fastest (the default) or one form by name, which the tests
  // hold to the scalar code. Not locked: set it before the filter is shared.
  void UseSimdPath(SimdPath path) { m_path = path; }

 private:
  BOOL OpenLocked(const WAVEFORMATEX& format) override;
  BOOL ProcessLocked(AudioBuffer* buffer) override;
  UINT_PTR OutputBytesFor(UINT_PTR inputBytes) const override;
  UINT_PTR InputBytesFor(UINT_PTR outputBytes) const override;
  void OutFormatLocked(WAVEFORMATEX* out) const override { *out = m_outFormat; }
  UINT_PTR ControlLocked(DWORD id, UINT_PTR a, UINT_PTR b) override;

  void SetOutFormat(const WAVEFORMATEX& format);
  // The converter of the current formats and quality, made when missing.
  SampleRateConverter* Converter();
  void DropConverter();
  [[nodiscard]] bool GrowWork(size_t samples);
  // The input as 16-bit samples in runs, one per channel of frames samples,
  // the form the converter takes.
  void LoadInput(const BYTE* data, DWORD frames, int16_t* runs) const;
  // Writes frames of runs (one per input channel, stride samples apart)
  // into data in the output format.
  void StoreOutput(BYTE* data, DWORD frames, const int16_t* runs, DWORD stride) const;

  int16_t* m_work = nullptr;  // owned; grown on demand, never shrunk
  size_t m_workSamples = 0;
  SampleRateConverter* m_converter = nullptr;  // owned, or null
  WAVEFORMATEX m_outFormat;
  int m_quality = 0;
  SimdPath m_path = SimdPath::Fastest;
};

BOOL CreateResampleFilter(void** out, const CodecEntry* entry, const CodecEntry* table);
