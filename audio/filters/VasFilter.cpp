#include "audio/filters/VasFilter.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "audio/filters/SampleIo.h"

namespace {

// Far beyond any real format (three seconds of 8 channels at 768 kHz is
// about 37 MB); a format that asks for more is refused rather than allocated.
constexpr uint64_t kMaxPauseBytes = 64u << 20;

// Frames classed by the envelope before their runs are moved.
constexpr DWORD kClassifyFrames = 1024;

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

constexpr DWORD kWords = kClassifyFrames / 64;

// Bit j of bits: frame j is quiet (its gated envelope lies within the
// limit). Bits past count are 0.
void QuietBits(const int16_t* gated, DWORD count, uint64_t* bits) {
  for (DWORD w = 0; w < kWords; ++w) bits[w] = 0;
  DWORD j = 0;
#if defined(__SSE2__)
  // Eight frames a step.
  const __m128i below = _mm_set1_epi16(-VasFilter::kQuietLimit - 1);
  const __m128i above = _mm_set1_epi16(VasFilter::kQuietLimit + 1);
  for (; j + 8 <= count; j += 8) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gated + j));
    const __m128i quiet = _mm_and_si128(_mm_cmpgt_epi16(eight, below), _mm_cmplt_epi16(eight, above));
    const uint64_t mask = static_cast<uint64_t>(_mm_movemask_epi8(_mm_packs_epi16(quiet, quiet)) & 0xFF);
    bits[j / 64] |= mask << (j % 64);
  }
#endif
  for (; j < count; ++j) {
    const bool quiet = gated[j] >= -VasFilter::kQuietLimit && gated[j] <= VasFilter::kQuietLimit;
    bits[j / 64] |= uint64_t{quiet} << (j % 64);
  }
}

bool Bit(const uint64_t* bits, DWORD j) { return (bits[j / 64] >> (j % 64)) & 1; }

// The end of the run of frames classed like frame j: the first frame after
// it classed otherwise, or count.
DWORD RunEnd(const uint64_t* bits, DWORD j, DWORD count) {
  const uint64_t other = Bit(bits, j) ? ~uint64_t{0} : 0;
  for (DWORD w = j / 64; w * 64 < count; ++w) {
    uint64_t differs = bits[w] ^ other;
    if (w == j / 64) differs &= ~uint64_t{0} << (j % 64);
    if (differs) return std::min<DWORD>(count, w * 64 + static_cast<DWORD>(__builtin_ctzll(differs)));
  }
  return count;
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

bool VasFilter::ReleasePause(BYTE* data, DWORD frames, DWORD room, const Pause& pause, DWORD* readFrame,
                             DWORD* writeFrame) const {
  const DWORD frameBytes = FrameBytes();
  if (pause.stored > 0) {
    // The pause began in an earlier buffer, so nothing has been written yet
    // and its frames of this buffer lie at its start: move the buffer up
    // behind the frames of the pause buffer and copy those in front.
    if (room < pause.held + frames) return false;
    std::memmove(data + DWORD_PTR{pause.stored} * frameBytes, data, DWORD_PTR{frames} * frameBytes);
    std::memcpy(data, m_pause, DWORD_PTR{pause.stored} * frameBytes);
    *readFrame = pause.held;
  } else if (pause.start > *writeFrame) {
    // The pause lies in this buffer just before the read position.
    std::memmove(data + DWORD_PTR{*writeFrame} * frameBytes, data + DWORD_PTR{pause.start} * frameBytes,
                 DWORD_PTR{pause.held} * frameBytes);
  }
  *writeFrame += pause.held;
  return true;
}

void VasFilter::StorePause(const BYTE* data, const Pause& pause) {
  const DWORD frameBytes = FrameBytes();
  std::memcpy(m_pause + DWORD_PTR{pause.stored} * frameBytes, data + DWORD_PTR{pause.start} * frameBytes,
              DWORD_PTR{pause.held - pause.stored} * frameBytes);
  m_held = pause.held;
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
  // The frames of a pause held from earlier buffers are in the pause
  // buffer; those of this buffer stay where they are (no frame is written
  // while a pause lasts) and go to the pause buffer only when the buffer
  // ends inside the pause.
  Pause pause{m_held, m_held, 0};
  DWORD readFrame = 0, writeFrame = 0;
  for (DWORD base = 0; base < frames; base += kClassifyFrames) {
    const DWORD count = frames - base < kClassifyFrames ? frames - base : kClassifyFrames;
    // The envelope classes a piece of frames first: its chain of dependent
    // steps then never waits for the branches of the copying below, which
    // moves whole runs of quiet or loud frames.
    const GateEnvelope pieceStart = envelope;
    int16_t mixes[kClassifyFrames], gated[kClassifyFrames];
    uint64_t quiet[kWords];
    MonoMix(data + DWORD_PTR{readFrame} * frameBytes, frameBytes, stereo, mixes, count);
    envelope.Run(mixes, gated, static_cast<int>(count), m_path);
    QuietBits(gated, count, quiet);
    for (DWORD j = 0; j < count;) {
      const DWORD end = RunEnd(quiet, j, count);
      const DWORD run = end - j;
      if (Bit(quiet, j)) {
        // Held back while the pause buffer has room; the rest is dropped.
        if (pause.held == 0) pause.start = readFrame;
        pause.held += std::min(run, m_capacity - pause.held);
        readFrame += run;
        j = end;
        continue;
      }
      // A pause that filled the buffer is dropped whole.
      const bool putBack = pause.held > 0 && pause.held < m_capacity;
      if (putBack && !ReleasePause(data, frames, room, pause, &readFrame, &writeFrame)) {
        // The envelope has taken the frames up to this one, as frame by frame.
        envelope = pieceStart;
        envelope.Run(mixes, gated, static_cast<int>(j + 1), m_path);
        m_envelope = envelope;
        StorePause(data, pause);
        return FALSE;
      }
      pause = Pause{};
      if (readFrame != writeFrame)
        std::memmove(data + DWORD_PTR{writeFrame} * frameBytes, data + DWORD_PTR{readFrame} * frameBytes,
                     DWORD_PTR{run} * frameBytes);
      readFrame += run;
      writeFrame += run;
      j = end;
    }
  }
  m_envelope = envelope;
  StorePause(data, pause);
  buffer->length = writeFrame * frameBytes;
  return TRUE;
}

BOOL CreateVasFilter(void** out, const CodecEntry*, const CodecEntry*) {
  if (out) *out = static_cast<AudioFilter*>(new (std::nothrow) VasFilter());
  return TRUE;
}
