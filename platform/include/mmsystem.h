// Multimedia: waveform audio formats. The wave devices add their calls here.
#pragma once

#include "win/types.h"

#define WAVE_FORMAT_PCM 1

// The PCM format record of the platform: 18 bytes, no padding, as it is stored
// in files and registry values.
#pragma pack(push, 1)
typedef struct tWAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
} WAVEFORMATEX, *PWAVEFORMATEX, *LPWAVEFORMATEX;
#pragma pack(pop)
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;

static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is an 18-byte stored record");
