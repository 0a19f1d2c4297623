// Shared by the audio bench drivers (not part of the system).
#pragma once

#include <windows.h>

// 16-bit PCM of the given rate and channels.
inline WAVEFORMATEX Pcm(DWORD rate, WORD channels) {
  WAVEFORMATEX format{};
  format.wFormatTag = 1;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.nBlockAlign = static_cast<WORD>(2 * channels);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  format.wBitsPerSample = 16;
  format.cbSize = 18;
  return format;
}
