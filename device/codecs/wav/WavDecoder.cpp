/*
 * Plays PCM from a RIFF/WAVE stream by copying its bytes, without converting samples. Open has
 * ReadHeader walk the chunks, which leaves the stream at the first sample and the place and size
 * of the data in m_dataStart and m_dataBytes. Read and Seek move m_readBytes in whole frames and
 * never above m_dataBytes, and GetPosition works out the time from it.
 */
#include "WavDecoder.h"

#include <cstring>

#include "WavFormat.h"

namespace wavplugin {

namespace {

// Bounds the walk in ReadHeader. The "fmt " and "data" chunks count too, so "data" must be among
// the first 64.
constexpr DWORD kMaxChunksBeforeData = 64;

// The product needs 64 bits: 10,000,000 bytes times 1000 does not fit in 32. At 176400 bytes per
// second, 88200 bytes give 500 ms; a zero rate, as before Open, gives 0.
DWORD BytesToMs(DWORD bytes, DWORD bytesPerSecond) {
  return bytesPerSecond ? static_cast<DWORD>(static_cast<unsigned long long>(bytes) * 1000 / bytesPerSecond) : 0;
}

}  // namespace

bool WavDecoder::ReadExactly(void* data, DWORD count) {
  return m_input->Read(data, count) == count;
}

// ReadHeader reads the chunks on from the stream's position, so both ways must leave it just past
// these 12 bytes.
bool WavDecoder::TakeRiffHeader(DWORD* riff) {
  if (m_access == HeaderAccess::Read)
    return ReadExactly(riff, 3 * sizeof(DWORD));
  const BYTE* data = nullptr;
  DWORD length = 3 * sizeof(DWORD);
  if (m_input->GetBuffer(&data, &length) < length || !data)
    return false;
  std::memcpy(riff, data, length);
  return true;
}

// RIFF/WAVE with a PCM "fmt " chunk before the "data" chunk; other chunks
// are skipped. A data chunk longer than the file is cut to what is there.
bool WavDecoder::ReadHeader() {
  DWORD riff[3];
  if (!TakeRiffHeader(riff) || riff[0] != FourCc('R', 'I', 'F', 'F') || riff[2] != FourCc('W', 'A', 'V', 'E'))
    return false;
  bool haveFormat = false;
  for (DWORD chunk = 0; chunk < kMaxChunksBeforeData; ++chunk) {
    DWORD header[2];
    if (!ReadExactly(header, sizeof header))
      return false;
    const DWORD size = header[1];
    if (header[0] == FourCc('f', 'm', 't', ' ')) {
      if (size < kFmtChunkBytes || !ReadExactly(&m_info.format, kFmtChunkBytes))
        return false;
      m_info.format.cbSize = 0;
      if (!IsSupportedPcm(m_info.format))
        return false;
      m_info.format = NormalisedPcm(m_info.format);
      haveFormat = true;
      // Skips format bytes beyond the first 16 and the pad byte of an odd chunk: size 18 skips 2,
      // size 17 skips 1 + 1.
      const DWORD rest = size - kFmtChunkBytes + (size & 1);
      if (rest && m_input->Seek(static_cast<LONG>(rest), kSeekFromCurrent) == 0xFFFFFFFFu)
        return false;
    } else if (header[0] == FourCc('d', 'a', 't', 'a')) {
      if (!haveFormat)
        return false;
      m_dataStart = m_input->Tell();
      m_dataBytes = size;
      const DWORD fileSize = m_input->GetSize();
      // With data starting at 44 in a file of 1046 bytes, a stated size of 4000 becomes 1002, then
      // 1000 for 4-byte frames.
      if (fileSize != kUnknownStreamSize && fileSize >= m_dataStart && fileSize - m_dataStart < m_dataBytes)
        m_dataBytes = fileSize - m_dataStart;
      m_dataBytes -= m_dataBytes % m_info.format.nBlockAlign;
      return true;
    } else {
      if (m_input->Seek(static_cast<LONG>(size + (size & 1)), kSeekFromCurrent) == 0xFFFFFFFFu)
        return false;
    }
  }
  return false;
}

BOOL WavDecoder::Open(Stream* input, MediaInfo* out) {
  if (!input || !out)
    return FALSE;
  m_input = input;
  m_info = MediaInfo{};
  m_readBytes = 0;
  if (!ReadHeader()) {
    m_input = nullptr;
    return FALSE;
  }
  m_info.durationMs = BytesToMs(m_dataBytes, m_info.format.nAvgBytesPerSec);
  *out = m_info;
  return TRUE;
}

BOOL WavDecoder::Read(AudioBuffer* buffer) {
  if (!m_input || !buffer || !buffer->data) {
    if (buffer)
      buffer->length = 0;
    return FALSE;
  }
  const DWORD align = m_info.format.nBlockAlign;
  DWORD wanted = buffer->capacity - buffer->capacity % align;
  // Stops at the end of the data chunk, so that chunks after it are not played as sound.
  if (wanted > m_dataBytes - m_readBytes)
    wanted = m_dataBytes - m_readBytes;
  const DWORD got = wanted ? m_input->Read(buffer->data, wanted) : 0;
  buffer->length = got - got % align;
  m_readBytes += buffer->length;
  return buffer->length > 0;
}

int WavDecoder::Control(DWORD, UINT_PTR, UINT_PTR) {
  return 0;
}

void WavDecoder::GetInfo(MediaInfo** out) {
  if (out)
    *out = &m_info;
}

DWORD WavDecoder::GetPosition(DWORD unit) {
  return unit == kPositionMilliseconds ? BytesToMs(m_readBytes, m_info.format.nAvgBytesPerSec) : 0;
}

int WavDecoder::Seek(DWORD position, DWORD unit) {
  if (!m_input || unit != kPositionMilliseconds)
    return -1;
  unsigned long long offset = static_cast<unsigned long long>(position) * m_info.format.nAvgBytesPerSec / 1000;
  // A position past the end goes to the end, where Read returns FALSE. At 176400 bytes per second,
  // 3 ms is byte 529, cut to 528 for 4-byte frames so that reading starts on a whole frame.
  if (offset > m_dataBytes)
    offset = m_dataBytes;
  offset -= offset % m_info.format.nBlockAlign;
  const DWORD target = m_dataStart + static_cast<DWORD>(offset);
  if (m_input->Seek(static_cast<LONG>(target), kSeekFromStart) != target)
    return -1;
  m_readBytes = static_cast<DWORD>(offset);
  return 0;
}

void WavDecoder::Release() {
  delete this;
}

}  // namespace wavplugin
