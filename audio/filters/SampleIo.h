// Reading and writing 16-bit little-endian samples at any byte address of a
// PCM buffer (buffers are byte arrays and need not be aligned).
#pragma once

#include <cstdint>

inline int16_t ReadSample(const uint8_t* at) {
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

inline void WriteSample(uint8_t* at, int16_t sample) {
  const uint16_t bits = static_cast<uint16_t>(sample);
  at[0] = static_cast<uint8_t>(bits & 0xFF);
  at[1] = static_cast<uint8_t>(bits >> 8);
}
