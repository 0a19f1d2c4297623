// Stored and shared records of the audio interfaces keep their byte layout.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/codecs/AudioBuffer.h"
#include "audio/filters/AudioFilter.h"
#include "audio/codecs/CodecDescriptor.h"
#include "audio/codecs/Decoder.h"
#include "audio/codecs/Encoder.h"
#include "audio/codecs/FormatBlock.h"
#include "audio/codecs/MediaInfo.h"

TEST(FormatBlock, StoresFieldsLittleEndianWithQualityLast) {
  FormatBlock block{};
  block.format.wFormatTag = WAVE_FORMAT_PCM;
  block.format.nChannels = 2;
  block.format.nSamplesPerSec = 44100;
  block.format.nAvgBytesPerSec = 176400;
  block.format.nBlockAlign = 4;
  block.format.wBitsPerSample = 16;
  block.format.cbSize = kFormatBlockCbSize;
  block.quality = 3;

  const unsigned char expected[19] = {0x01, 0x00, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x10, 0xB1,
                                      0x02, 0x00, 0x04, 0x00, 0x10, 0x00, 0x12, 0x00, 0x03};
  EXPECT_EQ(0, std::memcmp(&block, expected, sizeof expected));
}

TEST(MediaInfo, KeepsDurationAtOffset28) {
  unsigned char bytes[32] = {};
  bytes[28] = 0x10;
  bytes[29] = 0x27;  // 10000 ms
  MediaInfo info;
  std::memcpy(&info, bytes, sizeof info);
  EXPECT_EQ(10000u, info.durationMs);
}

TEST(AudioBuffer, SharesItsLayoutWithTheWaveHeaderStart) {
  // A wave header starts with {data pointer, buffer length, bytes recorded}.
  struct WaveHeaderStart {
    char* data;
    DWORD bufferLength;
    DWORD bytesRecorded;
  };
  EXPECT_EQ(sizeof(WaveHeaderStart), sizeof(AudioBuffer));
  EXPECT_EQ(offsetof(WaveHeaderStart, bytesRecorded), offsetof(AudioBuffer, length));
}

// Plug-ins built separately see only the table pointer: an interface that
// grew a data member would shift every implementation's fields.
TEST(ComponentInterfaces, CarryNothingButTheirTablePointer) {
  EXPECT_EQ(sizeof(void*), sizeof(Stream));
  EXPECT_EQ(sizeof(void*), sizeof(Encoder));
  EXPECT_EQ(sizeof(void*), sizeof(Decoder));
  EXPECT_EQ(sizeof(void*), sizeof(AudioFilter));
}
