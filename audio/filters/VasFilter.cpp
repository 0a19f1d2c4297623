#include "audio/filters/VasFilter.h"

#include <cstring>
#include <new>

#include "audio/filters/SampleIo.h"

namespace {

// Far beyond any real format (three seconds of 8 channels at 768 kHz is
// about 37 MB); a format that asks for more is refused rather than allocated.
constexpr uint64_t kMaxPauseBytes = 64u << 20;

// Frames classed by the envelope before their runs are moved.
constexpr DWORD kClassifyFrames = 256;

// The mono mix of count frames: each frame's first sample, or the mean of
// its first two (rounded toward zero).
void MonoMix(const BYTE* frames, DWORD frameBytes, bool stereo, int16_t* mixes, DWORD count) {
  if (!stereo) {
    ReadSamples(frames, frameBytes, mixes, count);
    return;
  }
  for (DWORD j = 0; j < count; ++j) {
    const BYTE* frame = frames + DWORD_PTR{j} * frameBytes;
    mixes[j] = static_cast<int16_t>((ReadSample(frame) + ReadSample(frame + 2)) / 2);
  }
}

bool IsQuiet(int32_t gated) { return gated >= -VasFilter::kQuietLimit && gated <= VasFilter::kQuietLimit; }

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

bool VasFilter::ReleasePause(BYTE* data, DWORD frames, DWORD room, DWORD processed, DWORD held,
                             DWORD* readFrame, DWORD* writeFrame) const {
  const DWORD frameBytes = FrameBytes();
  if (*writeFrame == 0 && held > *readFrame) {
    // The pause began in an earlier buffer: make room in front of the
    // unread frames and copy the whole pause there.
    if (room < held + frames) return false;
    std::memmove(data + DWORD_PTR{held} * frameBytes, data + DWORD_PTR{*readFrame} * frameBytes,
                 DWORD_PTR{frames - processed} * frameBytes);
    std::memcpy(data, m_pause, DWORD_PTR{held} * frameBytes);
    *readFrame = held;
  } else {
    // The pause lies in this buffer just before the read position.
    const DWORD start = *readFrame - held;
    if (start > *writeFrame)
      std::memmove(data + DWORD_PTR{*writeFrame} * frameBytes, data + DWORD_PTR{start} * frameBytes,
                   DWORD_PTR{held} * frameBytes);
  }
  *writeFrame += held;
  return true;
}

BOOL VasFilter::ProcessLocked(AudioBuffer* buffer) {
  const DWORD frameBytes = FrameBytes();
  const DWORD frames = buffer->length / frameBytes;
  const DWORD room = buffer->capacity / frameBytes;
  const bool stereo = m_format.nChannels >= 2;
  BYTE* data = buffer->data;
  // Local copies: the frame writes could alias the members, which would then
  // be stored and loaded again for every frame.
  GateEnvelope envelope = m_envelope;
  DWORD held = m_held;
  DWORD readFrame = 0, writeFrame = 0;
  for (DWORD base = 0; base < frames; base += kClassifyFrames) {
    const DWORD count = frames - base < kClassifyFrames ? frames - base : kClassifyFrames;
    // The envelope classes a piece of frames first: its chain of dependent
    // steps then never waits for the branches of the copying below, which
    // moves whole runs of quiet or loud frames.
    const GateEnvelope pieceStart = envelope;
    int16_t mixes[kClassifyFrames], gated[kClassifyFrames];
    bool quiet[kClassifyFrames];
    MonoMix(data + DWORD_PTR{readFrame} * frameBytes, frameBytes, stereo, mixes, count);
    envelope.Run(mixes, gated, static_cast<int>(count), m_path);
    for (DWORD j = 0; j < count; ++j) quiet[j] = IsQuiet(gated[j]);
    for (DWORD j = 0; j < count;) {
      DWORD end = j + 1;
      while (end < count && quiet[end] == quiet[j]) ++end;
      const DWORD run = end - j;
      if (quiet[j]) {
        // Held back while the pause buffer has room; the rest is dropped.
        const DWORD kept = run < m_capacity - held ? run : m_capacity - held;
        std::memcpy(m_pause + DWORD_PTR{held} * frameBytes, data + DWORD_PTR{readFrame} * frameBytes,
                    DWORD_PTR{kept} * frameBytes);
        held += kept;
        readFrame += run;
        j = end;
        continue;
      }
      // A pause that filled the buffer is dropped whole.
      if (held > 0 && held < m_capacity &&
          !ReleasePause(data, frames, room, base + j, held, &readFrame, &writeFrame)) {
        // The envelope has taken the frames up to this one, as frame by frame.
        envelope = pieceStart;
        envelope.Run(mixes, gated, static_cast<int>(j + 1), m_path);
        m_envelope = envelope;
        m_held = held;
        return FALSE;
      }
      held = 0;
      if (readFrame != writeFrame)
        std::memmove(data + DWORD_PTR{writeFrame} * frameBytes, data + DWORD_PTR{readFrame} * frameBytes,
                     DWORD_PTR{run} * frameBytes);
      readFrame += run;
      writeFrame += run;
      j = end;
    }
  }
  m_envelope = envelope;
  m_held = held;
  buffer->length = writeFrame * frameBytes;
  return TRUE;
}

BOOL CreateVasFilter(void** out, const CodecEntry*, const CodecEntry*) {
  if (out) *out = static_cast<AudioFilter*>(new (std::nothrow) VasFilter());
  return TRUE;
}
