// The unit of PCM passed to Decoder::Read, AudioFilter::Process and
// Encoder::Encode.
#pragma once

#include <cstddef>

#include "win/types.h"

// Laid out as the first three fields of a WAVEHDR, so that a wave header can be
// passed wherever an AudioBuffer is expected. The caller owns the memory at
// data. A producer (decoder, filter) may write up to capacity bytes and sets
// length; a consumer reads length bytes. Samples are interleaved and
// little-endian.
struct AudioBuffer {
  BYTE* data;
  DWORD capacity;
  DWORD length;
};

static_assert(offsetof(AudioBuffer, capacity) == sizeof(void*), "capacity follows the data pointer");
static_assert(offsetof(AudioBuffer, length) == sizeof(void*) + 4, "length follows capacity");
