// The formats the MP3 encoder takes and the average bit rate of each of its
// quality levels.
#pragma once

#include "mmsystem.h"
#include "win/types.h"

namespace mp3plugin {

constexpr int kQualityLevels = 5;

// 16-bit PCM, one or two channels, at a rate MPEG audio layer III has
// (MPEG-1: 32000, 44100, 48000; MPEG-2: 16000, 22050, 24000; MPEG-2.5: 8000,
// 11025, 12000 Hz). The file keeps the PCM's rate: nothing is resampled.
bool IsAcceptedPcm(const WAVEFORMATEX& format);

// The bit rate in kbit/s of quality level 0 .. kQualityLevels - 1 (any other
// level counts as level 0) for that rate and channel count; each is one the
// rate's MPEG version has. 0 when the format is not accepted.
int BitrateKbps(DWORD rate, WORD channels, int quality);

}  // namespace mp3plugin
