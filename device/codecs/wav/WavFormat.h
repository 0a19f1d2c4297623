// The RIFF WAVE layout shared by the test plug-in's decoder and encoder.
#pragma once

#include "mmsystem.h"
#include "win/types.h"

namespace wavplugin {

// "RIFF" size "WAVE" "fmt " 16 <16 bytes of format> "data" size.
constexpr DWORD kHeaderBytes = 44;
constexpr DWORD kFmtChunkBytes = 16;

inline DWORD FourCc(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<BYTE>(a)) | static_cast<DWORD>(static_cast<BYTE>(b)) << 8 |
         static_cast<DWORD>(static_cast<BYTE>(c)) << 16 | static_cast<DWORD>(static_cast<BYTE>(d)) << 24;
}

// PCM the plug-in handles: 8 or 16 bits, one or two channels, a sane rate.
inline bool IsSupportedPcm(const WAVEFORMATEX& format) {
  return format.wFormatTag == WAVE_FORMAT_PCM && (format.nChannels == 1 || format.nChannels == 2) &&
         (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) && format.nSamplesPerSec >= 1000 &&
         format.nSamplesPerSec <= 192000;
}

// The format with block align and byte rate computed from the other fields.
inline WAVEFORMATEX NormalisedPcm(const WAVEFORMATEX& format) {
  WAVEFORMATEX pcm = format;
  pcm.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
  pcm.nAvgBytesPerSec = format.nSamplesPerSec * pcm.nBlockAlign;
  pcm.cbSize = 0;
  return pcm;
}

}  // namespace wavplugin
