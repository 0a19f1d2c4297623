/*
 * Widens unsigned 8-bit audio to 16-bit in its own buffer, once the doubled length is known to
 * fit, and describes the resulting format.
 */
#include "audio/filters/Pcm8To16Filter.h"

#include <new>

#include "audio/filters/SampleIo.h"

DWORD Pcm8To16Filter::Convert(BYTE* data, DWORD length) {
  // Byte 0 becomes -32640 and byte 255 becomes 32385, so the product fits 16 bits.
  for (DWORD i = length; i-- > 0;)
    WriteSample(data + 2 * i, static_cast<int16_t>((int32_t{data[i]} - 128) * 255));
  return 2 * length;
}

BOOL Pcm8To16Filter::OpenLocked(const WAVEFORMATEX& format) {
  m_format = format;  // kept even when refused
  m_bypassed = false;
  return format.wBitsPerSample == 8;
}

BOOL Pcm8To16Filter::ProcessLocked(AudioBuffer* buffer) {
  // Halving the capacity, not doubling the length, keeps the comparison from wrapping.
  if (buffer->length > buffer->capacity / 2) return FALSE;
  buffer->length = Convert(buffer->data, buffer->length);
  return TRUE;
}

void Pcm8To16Filter::OutFormatLocked(WAVEFORMATEX* out) const {
  *out = m_format;
  out->wBitsPerSample = 16;
  out->nBlockAlign = static_cast<WORD>(2 * out->nChannels);
  out->nAvgBytesPerSec = out->nSamplesPerSec * out->nBlockAlign;
}

BOOL CreatePcm8To16Filter(void** out, const CodecEntry*, const CodecEntry*) {
  if (out) *out = static_cast<AudioFilter*>(new (std::nothrow) Pcm8To16Filter());
  return TRUE;
}
