// PCM formats and sample conversions of the wave devices.

#include "mmsystem/PcmFormat.h"

#include <cmath>
#include <cstring>

namespace platform {
namespace audio {
namespace {

// Decides which PCM formats are accepted and converts or scales their samples. The conversions
// treat any width other than 8 bits as 16 and do not check it, so they rely on a format that
// IsSupportedPcm accepted. 16-bit samples go through two byte-wise helpers, which keeps them
// little-endian on any host and needs no alignment.
const DWORD kMinRate = 1000;
const DWORD kMaxRate = 192000;

int16_t ReadSample16(const BYTE* at) {
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

void WriteSample16(BYTE* at, int value) {
  at[0] = static_cast<BYTE>(value & 0xFF);
  at[1] = static_cast<BYTE>((value >> 8) & 0xFF);
}

// Full volume must leave samples bit-exact, so 0xFFFF is not a factor.
int Scale(int sample, DWORD level) {
  if (level >= 0xFFFF)
    return sample;
  // The signed 64-bit product keeps negative samples negative, which unsigned DWORD arithmetic
  // would not: -100 at level 0x8000 gives -50, rounded toward zero.
  return static_cast<int>((static_cast<long long>(sample) * level) / 0xFFFF);
}

}  // namespace

bool IsSupportedPcm(const WAVEFORMATEX& format) {
  if (format.wFormatTag != WAVE_FORMAT_PCM)
    return false;
  if (format.nChannels != 1 && format.nChannels != 2)
    return false;
  if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16)
    return false;
  if (format.nSamplesPerSec < kMinRate || format.nSamplesPerSec > kMaxRate)
    return false;
  // 16-bit stereo gives 2 * 16 / 8 = 4 bytes a frame, so 44100 Hz needs a byte rate of 176400.
  DWORD blockAlign = format.nChannels * format.wBitsPerSample / 8;
  return format.nBlockAlign == blockAlign && format.nAvgBytesPerSec == format.nSamplesPerSec * blockAlign;
}

void FloatsToPcm(const float* samples, size_t count, WORD bits, BYTE* out) {
  for (size_t i = 0; i < count; ++i) {
    float value = samples[i];
    if (value > 1.0f)
      value = 1.0f;
    if (value < -1.0f)
      value = -1.0f;
    if (bits == 8) {
      // Silence is 128; -1 becomes 1 and +1 becomes 255, so 0 is not produced.
      out[i] = static_cast<BYTE>(std::lround(value * 127.0f) + 128);
    } else {
      WriteSample16(out + 2 * i, static_cast<int>(std::lround(value * 32767.0f)));
    }
  }
}

// Divides by 128 or 32768 so that the lowest sample is exactly -1. FloatsToPcm scales by 127 or
// 32767, so a round trip can change a sample: 8-bit 255 comes back as 254.
void PcmToFloats(const BYTE* pcm, size_t count, WORD bits, float* out) {
  for (size_t i = 0; i < count; ++i) {
    if (bits == 8)
      out[i] = (static_cast<int>(pcm[i]) - 128) / 128.0f;
    else
      out[i] = ReadSample16(pcm + 2 * i) / 32768.0f;
  }
}

void ApplyVolume(BYTE* pcm, size_t bytes, const WAVEFORMATEX& format, DWORD volume) {
  DWORD left = LOWORD(volume);
  DWORD right = format.nChannels == 2 ? HIWORD(volume) : left;
  if (left == 0xFFFF && right == 0xFFFF)
    return;
  size_t sampleBytes = format.wBitsPerSample / 8;
  size_t count = bytes / sampleBytes;
  for (size_t i = 0; i < count; ++i) {
    DWORD level = (format.nChannels == 2 && (i & 1)) ? right : left;
    if (sampleBytes == 1) {
      // Scaling works on the distance from 128, so silence stays put: 228 at level 0x8000 becomes
      // 178.
      pcm[i] = static_cast<BYTE>(Scale(static_cast<int>(pcm[i]) - 128, level) + 128);
    } else {
      BYTE* at = pcm + 2 * i;
      WriteSample16(at, Scale(ReadSample16(at), level));
    }
  }
}

}  // namespace audio
}  // namespace platform
