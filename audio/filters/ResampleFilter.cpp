#include "audio/filters/ResampleFilter.h"

#include <algorithm>
#include <new>

#include "audio/filters/SampleIo.h"

namespace {

bool Complete(const WAVEFORMATEX& format) {
  return format.nChannels != 0 && format.nSamplesPerSec != 0 && format.wBitsPerSample != 0;
}

bool SupportedBits(WORD bits) { return bits == 8 || bits == 16; }

// Channel counts converted: equal ones, and mono and stereo either way.
bool SupportedChannels(WORD in, WORD out) { return in == out || (in <= 2 && out <= 2); }

// The size estimates of Control 2 and 3 count every conversion's 16-bit
// intermediate at the larger channel count, so that a buffer sized by them
// also holds what a chain upstream of this filter made of it.
constexpr double kIntermediateBits = 16;

UINT_PTR RoundUpToBlocks(double bytes, UINT_PTR blockAlign) {
  const UINT_PTR truncated = static_cast<UINT_PTR>(bytes);
  if (blockAlign == 0 || truncated < blockAlign) return 0;
  return (truncated + blockAlign - 1) / blockAlign * blockAlign;
}

// Quality rows: large filter, linear interpolation, coefficient interpolation.
SampleRateConverter* MakeConverter(int quality, SimdPath path) {
  switch (quality) {
    case 0:
      return new (std::nothrow) SampleRateConverter(true, true, false, path);
    case 1:
      return new (std::nothrow) SampleRateConverter(false, false, false, path);
    default:
      return new (std::nothrow) SampleRateConverter(true, false, true, path);
  }
}

}  // namespace

ResampleFilter::~ResampleFilter() {
  delete[] m_work;
  delete m_converter;
}

BOOL ResampleFilter::OpenLocked(const WAVEFORMATEX& format) {
  if (!Complete(format)) return FALSE;
  m_format = format;
  delete[] m_work;
  m_work = nullptr;
  m_workSamples = 0;
  m_bypassed = false;
  m_quality = 0;
  SetOutFormat(format);
  return TRUE;
}

void ResampleFilter::SetOutFormat(const WAVEFORMATEX& format) {
  m_outFormat = format;
  m_outFormat.nBlockAlign = static_cast<WORD>(format.wBitsPerSample * format.nChannels / 8);
  // A stream of other rates or channels starts from fresh history.
  DropConverter();
}

void ResampleFilter::DropConverter() {
  delete m_converter;
  m_converter = nullptr;
}

UINT_PTR ResampleFilter::ControlLocked(DWORD id, UINT_PTR a, UINT_PTR) {
  switch (id) {
    case kResampleSetQuality:
      if (a <= 2 && static_cast<int>(a) != m_quality) {
        m_quality = static_cast<int>(a);
        DropConverter();
      }
      return 0;
    case kResampleSetOutFormat: {
      const WAVEFORMATEX* format = reinterpret_cast<const WAVEFORMATEX*>(a);
      if (format && Complete(*format)) SetOutFormat(*format);
      return 0;
    }
    default:
      return 0;
  }
}

UINT_PTR ResampleFilter::OutputBytesFor(UINT_PTR inputBytes) const {
  const WAVEFORMATEX& in = m_format;
  const WAVEFORMATEX& out = m_outFormat;
  if (!Complete(in)) return 0;
  const double maxChannels = std::max(in.nChannels, out.nChannels);
  const double bytes = static_cast<double>(inputBytes) * (out.nSamplesPerSec * maxChannels * kIntermediateBits) /
                       (static_cast<double>(in.wBitsPerSample) * in.nSamplesPerSec * in.nChannels);
  return RoundUpToBlocks(bytes, out.wBitsPerSample * out.nChannels / 8u);
}

UINT_PTR ResampleFilter::InputBytesFor(UINT_PTR outputBytes) const {
  const WAVEFORMATEX& in = m_format;
  const WAVEFORMATEX& out = m_outFormat;
  if (!Complete(out)) return 0;
  const double maxChannels = std::max(in.nChannels, out.nChannels);
  const double bytes = static_cast<double>(outputBytes) *
                       (static_cast<double>(in.nSamplesPerSec) * in.wBitsPerSample * in.nChannels) /
                       (maxChannels * out.nSamplesPerSec * kIntermediateBits);
  return RoundUpToBlocks(bytes, in.wBitsPerSample * in.nChannels / 8u);
}

SampleRateConverter* ResampleFilter::Converter() {
  if (m_converter) return m_converter;
  SampleRateConverter* converter = MakeConverter(m_quality, m_path);
  if (!converter) return nullptr;
  const double factor = static_cast<double>(m_outFormat.nSamplesPerSec) / m_format.nSamplesPerSec;
  if (!converter->Init(factor, m_format.nChannels, 1.0)) {
    delete converter;
    return nullptr;
  }
  m_converter = converter;
  return converter;
}

bool ResampleFilter::GrowWork(size_t samples) {
  if (samples <= m_workSamples) return true;
  int16_t* grown = new (std::nothrow) int16_t[samples];
  if (!grown) return false;
  delete[] m_work;
  m_work = grown;
  m_workSamples = samples;
  return true;
}

void ResampleFilter::LoadInput(const BYTE* data, DWORD frames, int16_t* runs) const {
  const int channels = m_format.nChannels;
  const DWORD sampleBytes = m_format.wBitsPerSample / 8u;
  const DWORD frameBytes = sampleBytes * channels;
  // A channel at a time: each loop is a plain strided copy.
  for (int ch = 0; ch < channels; ++ch) {
    int16_t* run = runs + static_cast<size_t>(ch) * frames;
    const BYTE* at = data + ch * sampleBytes;
    if (sampleBytes == 1) {
      for (DWORD f = 0; f < frames; ++f, at += frameBytes) run[f] = static_cast<int16_t>((*at - 128) * 256);
    } else {
      for (DWORD f = 0; f < frames; ++f, at += frameBytes) run[f] = ReadSample(at);
    }
  }
}

namespace {

// One output channel: frames samples of run (or, mixing stereo down, the
// halves of run and the run stride samples on), every step bytes from at.
template <bool kNarrow, bool kMixDown>
void StoreRun(BYTE* at, DWORD step, DWORD frames, const int16_t* run, DWORD stride) {
  for (DWORD f = 0; f < frames; ++f, at += step) {
    const int16_t sample = kMixDown ? static_cast<int16_t>(run[f] / 2 + run[f + stride] / 2) : run[f];
    if (kNarrow)
      *at = static_cast<BYTE>((sample >> 8) + 128);
    else
      WriteSample(at, sample);
  }
}

}  // namespace

void ResampleFilter::StoreOutput(BYTE* data, DWORD frames, const int16_t* runs, DWORD stride) const {
  const int inChannels = m_format.nChannels;
  const int outChannels = m_outFormat.nChannels;
  const bool narrow = m_outFormat.wBitsPerSample == 8;
  const bool mixDown = inChannels == 2 && outChannels == 1;
  const DWORD sampleBytes = narrow ? 1 : 2;
  const DWORD step = sampleBytes * outChannels;
  for (int ch = 0; ch < outChannels; ++ch) {
    // Mono to stereo repeats the one run.
    const int16_t* run = runs + static_cast<size_t>(std::min(ch, inChannels - 1)) * stride;
    BYTE* at = data + ch * sampleBytes;
    if (narrow && mixDown)
      StoreRun<true, true>(at, step, frames, run, stride);
    else if (narrow)
      StoreRun<true, false>(at, step, frames, run, stride);
    else if (mixDown)
      StoreRun<false, true>(at, step, frames, run, stride);
    else
      StoreRun<false, false>(at, step, frames, run, stride);
  }
}

BOOL ResampleFilter::ProcessLocked(AudioBuffer* buffer) {
  const WAVEFORMATEX& in = m_format;
  const WAVEFORMATEX& out = m_outFormat;
  const bool sameRate = in.nSamplesPerSec == out.nSamplesPerSec;
  if (sameRate && in.nChannels == out.nChannels && in.wBitsPerSample == out.wBitsPerSample) return TRUE;
  if (!Complete(in) || !Complete(out) || !SupportedBits(in.wBitsPerSample) || !SupportedBits(out.wBitsPerSample) ||
      !SupportedChannels(in.nChannels, out.nChannels))
    return FALSE;

  const DWORD frames = buffer->length / (in.wBitsPerSample / 8u * in.nChannels);
  const DWORD outFrames = static_cast<DWORD>(static_cast<double>(frames) * out.nSamplesPerSec / in.nSamplesPerSec);
  const DWORD outFrameBytes = out.wBitsPerSample / 8u * out.nChannels;
  if (static_cast<uint64_t>(outFrames) * outFrameBytes > buffer->capacity) return FALSE;

  // The converter runs a little behind its input (the filter's reach) and
  // steps by a rounded ratio, so one buffer may give a frame or more beyond
  // its share; those are produced when the buffer has room for them.
  DWORD maxFrames = frames;
  SampleRateConverter* converter = nullptr;
  if (!sameRate) {
    converter = Converter();
    if (!converter) return FALSE;
    maxFrames = std::min(buffer->capacity / outFrameBytes, converter->OutputFramesFor(frames));
  }
  // The input's runs, then, converting the rate, the output's.
  const size_t samples = (static_cast<size_t>(frames) + (sameRate ? 0 : maxFrames)) * in.nChannels;
  if (!GrowWork(std::max<size_t>(samples, 1))) return FALSE;
  int16_t* inRuns = m_work;
  LoadInput(buffer->data, frames, inRuns);
  const int16_t* outRuns = inRuns;
  DWORD stride = frames;
  DWORD produced = frames;
  if (!sameRate) {
    int16_t* converted = inRuns + static_cast<size_t>(frames) * in.nChannels;
    DWORD consumed = frames;
    const int resampled = converter->Resample(&consumed, maxFrames, inRuns, converted);
    if (resampled < 0) return FALSE;
    produced = static_cast<DWORD>(resampled);
    outRuns = converted;
    stride = maxFrames;
  }
  StoreOutput(buffer->data, produced, outRuns, stride);
  buffer->length = produced * outFrameBytes;
  return TRUE;
}

BOOL CreateResampleFilter(void** out, const CodecEntry*, const CodecEntry*) {
  if (out) *out = static_cast<AudioFilter*>(new (std::nothrow) ResampleFilter());
  return TRUE;
}
