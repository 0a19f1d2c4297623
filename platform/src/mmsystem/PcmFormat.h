// PCM of the wave devices: which formats they take, and samples as floats
// for the signal sources and the volume.
#pragma once

#include <mmsystem.h>

#include <cstddef>

namespace platform {
namespace audio {

// Mono or stereo, 8 or 16 bits, 1000..192000 Hz, with a consistent block
// align and byte rate.
bool IsSupportedPcm(const WAVEFORMATEX& format);

// Floats in [-1, 1] (clipped) to interleaved PCM of 8 (unsigned) or 16
// (signed little-endian) bits, and back.
void FloatsToPcm(const float* samples, size_t count, WORD bits, BYTE* out);
void PcmToFloats(const BYTE* pcm, size_t count, WORD bits, float* out);

// Scales samples by the output volume: left in the low word, right in the
// high word, 0xFFFF leaves them as they are. Mono uses the left volume.
void ApplyVolume(BYTE* pcm, size_t bytes, const WAVEFORMATEX& format, DWORD volume);

}  // namespace audio
}  // namespace platform
