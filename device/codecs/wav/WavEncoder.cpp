#include "WavEncoder.h"

#include <windows.h>

#include <cstring>

#include "WavFormat.h"

namespace wavplugin {

// Sizes are patched in by Finish; until then they read as 0 (a recording
// cut off before it is finished has them mended from the file's length).
BOOL WavEncoder::WriteHeader() {
  const WAVEFORMATEX pcm = NormalisedPcm(m_format.format);
  DWORD header[kHeaderBytes / 4];
  header[0] = FourCc('R', 'I', 'F', 'F');
  header[1] = kHeaderBytes - 8 + m_dataBytes;
  header[2] = FourCc('W', 'A', 'V', 'E');
  header[3] = FourCc('f', 'm', 't', ' ');
  header[4] = kFmtChunkBytes;
  memcpy(&header[5], &pcm, kFmtChunkBytes);
  header[9] = FourCc('d', 'a', 't', 'a');
  header[10] = m_dataBytes;
  return m_output->Write(header, kHeaderBytes) == kHeaderBytes;
}

BOOL WavEncoder::Open(Stream* output, const FormatBlock* format) {
  if (!output || !format || !IsSupportedPcm(format->format))
    return FALSE;
  m_output = output;
  m_format = *format;
  m_dataBytes = 0;
  return WriteHeader();
}

BOOL WavEncoder::Encode(AudioBuffer* buffer) {
  if (!buffer || !m_output)
    return FALSE;
  if (buffer->length == 0)
    return TRUE;
  const DWORD written = m_output->Write(buffer->data, buffer->length);
  m_dataBytes += written;
  return written == buffer->length;
}

int WavEncoder::Control(DWORD id, UINT_PTR a, UINT_PTR b) {
  switch (id) {
    case kEncoderAcceptsFormat:
      return a && IsSupportedPcm(*reinterpret_cast<const WAVEFORMATEX*>(a)) ? 1 : 0;
    case kEncoderQualityLevels:
      return 1;
    case kEncoderBitrateKbps: {
      const WAVEFORMATEX* format = a ? reinterpret_cast<const WAVEFORMATEX*>(a)
                                     : (b ? &reinterpret_cast<const FormatBlock*>(b)->format : nullptr);
      if (!format || !IsSupportedPcm(*format))
        return 0;
      return static_cast<int>(NormalisedPcm(*format).nAvgBytesPerSec * 8 / 1000);
    }
    default:
      return 0;
  }
}

void WavEncoder::GetFormat(FormatBlock** out) {
  if (out)
    *out = &m_format;
}

// The header gets the sizes of what reached the file: a seek makes the
// stream write out what it holds, and after a failed write (a full card)
// its position is where the file's data ends. Only whole frames count.
BOOL WavEncoder::Finish() {
  if (!m_output)
    return FALSE;
  const BOOL flushed = m_output->Seek(0, kSeekFromCurrent) != INVALID_SET_FILE_POINTER;
  const DWORD end = m_output->Tell();
  const DWORD align = NormalisedPcm(m_format.format).nBlockAlign;
  m_dataBytes = end > kHeaderBytes ? (end - kHeaderBytes) / align * align : 0;
  if (m_output->Seek(0, kSeekFromStart) != 0)
    return FALSE;
  const BOOL written = WriteHeader();
  // The header overwrites its own bytes: that needs no room on a full card.
  const BOOL back = m_output->Seek(static_cast<LONG>(end), kSeekFromStart) == end;
  return flushed && written && back;
}

LONG WavEncoder::AddRef() {
  return InterlockedIncrement(&m_refCount);
}

LONG WavEncoder::Release() {
  const LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0)
    delete this;
  return count;
}

}  // namespace wavplugin
