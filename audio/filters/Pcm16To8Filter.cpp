#include "audio/filters/Pcm16To8Filter.h"

#include <new>

#include "audio/filters/SampleIo.h"

DWORD Pcm16To8Filter::Convert(BYTE* data, DWORD length) {
  const DWORD samples = length / 2;
  // Byte i is written after bytes 2i and 2i + 1 were read, so the front-to-
  // back walk never overwrites a sample it still needs.
  for (DWORD i = 0; i < samples; ++i)
    data[i] = static_cast<BYTE>((ReadSample(data + 2 * i) >> 8) + 128);
  return samples;
}

BOOL Pcm16To8Filter::OpenLocked(const WAVEFORMATEX& format) {
  m_format = format;  // kept even when refused
  m_bypassed = false;
  return format.wBitsPerSample == 16;
}

BOOL Pcm16To8Filter::ProcessLocked(AudioBuffer* buffer) {
  buffer->length = Convert(buffer->data, buffer->length);
  return TRUE;
}

void Pcm16To8Filter::OutFormatLocked(WAVEFORMATEX* out) const {
  *out = m_format;
  out->wBitsPerSample = 8;
  out->nBlockAlign = out->nChannels;
  out->nAvgBytesPerSec = out->nSamplesPerSec * out->nBlockAlign;
}

BOOL CreatePcm16To8Filter(void** out, const CodecEntry*, const CodecEntry*) {
  if (out) *out = static_cast<AudioFilter*>(new (std::nothrow) Pcm16To8Filter());
  return TRUE;
}
