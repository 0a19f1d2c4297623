#include "Mp3Bitrates.h"

namespace mp3plugin {

namespace {

// Per MPEG version (by its lowest rate), the bit rates of the five levels in
// mono and in stereo. Every value is in the version's own table (MPEG-1: 32
// to 320, MPEG-2 and 2.5: 8 to 160 kbit/s).
struct VersionRates {
  DWORD lowestRate;
  int mono[kQualityLevels];
  int stereo[kQualityLevels];
};

const VersionRates kVersions[] = {
    {32000, {32, 48, 64, 96, 128}, {64, 96, 128, 192, 256}},  // MPEG-1
    {16000, {16, 24, 32, 48, 64}, {32, 48, 64, 96, 128}},     // MPEG-2
    {8000, {8, 16, 24, 32, 48}, {16, 24, 32, 48, 64}},        // MPEG-2.5
};

const DWORD kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

bool IsMp3Rate(DWORD rate) {
  for (DWORD known : kRates) {
    if (rate == known)
      return true;
  }
  return false;
}

}  // namespace

bool IsAcceptedPcm(const WAVEFORMATEX& format) {
  return format.wFormatTag == WAVE_FORMAT_PCM && format.wBitsPerSample == 16 &&
         (format.nChannels == 1 || format.nChannels == 2) && IsMp3Rate(format.nSamplesPerSec);
}

int BitrateKbps(DWORD rate, WORD channels, int quality) {
  if (!IsMp3Rate(rate) || (channels != 1 && channels != 2))
    return 0;
  if (quality < 0 || quality >= kQualityLevels)
    quality = 0;
  for (const VersionRates& version : kVersions) {
    if (rate >= version.lowestRate)
      return channels == 1 ? version.mono[quality] : version.stereo[quality];
  }
  return 0;
}

}  // namespace mp3plugin
