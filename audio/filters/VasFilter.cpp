#include "audio/filters/VasFilter.h"

#include <cstring>
#include <new>

#include "audio/filters/SampleIo.h"

namespace {

// Far beyond any real format (three seconds of 8 channels at 768 kHz is
// about 37 MB); a format that asks for more is refused rather than allocated.
constexpr uint64_t kMaxPauseBytes = 64u << 20;

// Frames are two or four bytes almost always; a call to memcpy per frame
// would cost more than the envelope.
inline void CopyFrame(BYTE* to, const BYTE* from, DWORD frameBytes) {
  if (frameBytes == 2) {
    to[0] = from[0];
    to[1] = from[1];
  } else if (frameBytes == 4) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = from[3];
  } else {
    std::memmove(to, from, frameBytes);
  }
}

}  // namespace

VasFilter::~VasFilter() { delete[] m_pause; }

BOOL VasFilter::OpenLocked(const WAVEFORMATEX& format) {
  if (format.nChannels == 0 || format.wBitsPerSample != 16) return FALSE;
  const uint64_t sampleBytes = format.wBitsPerSample / 8;
  uint64_t capacity = uint64_t{format.nSamplesPerSec} * sampleBytes * 1500 / 1000;
  capacity = (capacity + sampleBytes - 1) / sampleBytes * sampleBytes;
  const uint64_t pauseBytes = capacity * format.nChannels * 2;
  if (pauseBytes > kMaxPauseBytes) return FALSE;
  BYTE* pause = new (std::nothrow) BYTE[pauseBytes ? pauseBytes : 1];
  if (!pause) return FALSE;
  delete[] m_pause;
  m_pause = pause;
  m_capacity = static_cast<DWORD>(capacity);
  m_format = format;
  m_envelope.Reset();
  m_held = 0;
  m_bypassed = false;
  return TRUE;
}

bool VasFilter::IsQuiet(const BYTE* frame) {
  int32_t mono = ReadSample(frame);
  if (m_format.nChannels >= 2) mono = (mono + ReadSample(frame + 2)) / 2;
  const int32_t gated = m_envelope.Step(mono);
  return gated >= -kQuietLimit && gated <= kQuietLimit;
}

bool VasFilter::ReleasePause(BYTE* data, DWORD frames, DWORD room, DWORD processed,
                             DWORD* readFrame, DWORD* writeFrame) {
  const DWORD frameBytes = FrameBytes();
  if (*writeFrame == 0 && m_held > *readFrame) {
    // The pause began in an earlier buffer: make room in front of the
    // unread frames and copy the whole pause there.
    if (room < m_held + frames) return false;
    std::memmove(data + DWORD_PTR{m_held} * frameBytes, data + DWORD_PTR{*readFrame} * frameBytes,
                 DWORD_PTR{frames - processed} * frameBytes);
    std::memcpy(data, m_pause, DWORD_PTR{m_held} * frameBytes);
    *readFrame = m_held;
  } else {
    // The pause lies in this buffer just before the read position.
    const DWORD start = *readFrame - m_held;
    if (start > *writeFrame)
      std::memmove(data + DWORD_PTR{*writeFrame} * frameBytes, data + DWORD_PTR{start} * frameBytes,
                   DWORD_PTR{m_held} * frameBytes);
  }
  *writeFrame += m_held;
  return true;
}

BOOL VasFilter::ProcessLocked(AudioBuffer* buffer) {
  const DWORD frameBytes = FrameBytes();
  const DWORD frames = buffer->length / frameBytes;
  const DWORD room = buffer->capacity / frameBytes;
  BYTE* data = buffer->data;
  DWORD readFrame = 0, writeFrame = 0;
  for (DWORD i = 0; i < frames; ++i, ++readFrame) {
    BYTE* frame = data + DWORD_PTR{readFrame} * frameBytes;
    if (IsQuiet(frame)) {
      if (m_held < m_capacity) {
        CopyFrame(m_pause + DWORD_PTR{m_held} * frameBytes, frame, frameBytes);
        ++m_held;
      }
      continue;
    }
    // A pause that filled the buffer is dropped whole.
    if (m_held > 0 && m_held < m_capacity &&
        !ReleasePause(data, frames, room, i, &readFrame, &writeFrame))
      return FALSE;
    m_held = 0;
    if (readFrame != writeFrame)
      CopyFrame(data + DWORD_PTR{writeFrame} * frameBytes, data + DWORD_PTR{readFrame} * frameBytes,
                frameBytes);
    ++writeFrame;
  }
  buffer->length = writeFrame * frameBytes;
  return TRUE;
}

BOOL CreateVasFilter(void** out, const CodecEntry*, const CodecEntry*) {
  if (out) *out = static_cast<AudioFilter*>(new (std::nothrow) VasFilter());
  return TRUE;
}
