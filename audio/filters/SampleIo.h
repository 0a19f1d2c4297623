// Reading and writing 16-bit little-endian samples at any byte address of a
// PCM buffer (buffers are byte arrays and need not be aligned).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline int16_t ReadSample(const uint8_t* at) {
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

inline void WriteSample(uint8_t* at, int16_t sample) {
  const uint16_t bits = static_cast<uint16_t>(sample);
  at[0] = static_cast<uint8_t>(bits & 0xFF);
  at[1] = static_cast<uint8_t>(bits >> 8);
}

// count samples stride bytes apart from at into samples, and back: one
// channel of interleaved frames (stride = the frame size). Adjacent samples
// on a little-endian processor are a plain copy.
inline void ReadSamples(const uint8_t* at, size_t stride, int16_t* samples, size_t count) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (stride == 2) {
    std::memcpy(samples, at, count * 2);
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i) samples[i] = ReadSample(at + i * stride);
}

inline void WriteSamples(uint8_t* at, size_t stride, const int16_t* samples, size_t count) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (stride == 2) {
    std::memcpy(at, samples, count * 2);
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i) WriteSample(at + i * stride, samples[i]);
}
