// The PCM the device's MP3 and Ogg Vorbis plug-ins take and deliver: signed
// 16-bit samples, one or two channels, interleaved.
#pragma once

#include "mmsystem.h"
#include "win/types.h"

namespace codecs {

constexpr WORD kPcmBits = 16;
constexpr WORD kBytesPerSample = kPcmBits / 8;

inline WAVEFORMATEX Pcm16(DWORD rate, WORD channels) {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.nBlockAlign = static_cast<WORD>(channels * kBytesPerSample);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  format.wBitsPerSample = kPcmBits;
  return format;
}

// Sample frames at rate as milliseconds, cut to what a DWORD holds.
inline DWORD FramesToMs(long long frames, DWORD rate) {
  if (frames <= 0 || rate == 0)
    return 0;
  const long long ms = frames * 1000 / rate;
  return ms > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<DWORD>(ms);
}

inline long long MsToFrames(DWORD ms, DWORD rate) {
  return static_cast<long long>(ms) * rate / 1000;
}

}  // namespace codecs
