// What a decoder reports about its source.
#pragma once

#include <cstddef>

#include "mmsystem.h"
#include "win/types.h"

// 32 bytes, filled by Decoder::Open; the caller zeroes all of it first. Decoders
// come from plug-ins outside the system, so the offsets are a fixed contract.
#pragma pack(push, 1)
struct MediaInfo {
  WAVEFORMATEX format;  // the PCM that Decoder::Read delivers
  BYTE reserved[10];    // the decoder's own; the system never reads them
  DWORD durationMs;     // length of the source
};
#pragma pack(pop)

static_assert(sizeof(MediaInfo) == 32, "MediaInfo is a 32-byte record shared with plug-ins");
static_assert(offsetof(MediaInfo, durationMs) == 28, "durationMs sits at offset 28");
