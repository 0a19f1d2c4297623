// The recording format handed to encoders and kept in the quality presets.
#pragma once

#include <cstddef>

#include "mmsystem.h"
#include "win/types.h"

// 19 bytes, packed, little-endian: a PCM WAVEFORMATEX (cbSize 18 in every block
// the system builds or stores) followed by the encoder's quality level,
// 0 .. Encoder::Control(kEncoderQualityLevels) - 1. Stored inside QualityPreset,
// so the layout must not change. Readers do not trust nBlockAlign and
// nAvgBytesPerSec of a stored block; the recorder recomputes both.
#pragma pack(push, 1)
struct FormatBlock {
  WAVEFORMATEX format;
  BYTE quality;
};
#pragma pack(pop)

static_assert(sizeof(FormatBlock) == 19, "FormatBlock is a 19-byte stored record");
static_assert(offsetof(FormatBlock, quality) == 18, "quality follows the 18-byte WAVEFORMATEX");

// The cbSize every FormatBlock carries: the size of the format record itself.
constexpr WORD kFormatBlockCbSize = 18;
