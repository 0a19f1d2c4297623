// The fast-forward skip filter.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/player/SkipFilter.h"
#include "windows.h"

namespace {

// With 0 channels nBlockAlign comes out as 0 as well, which the refusal test uses; 2 channels of
// 16 bits give frames of 4 bytes.
WAVEFORMATEX Format(WORD channels, WORD bits) {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = 8000;
  format.wBitsPerSample = bits;
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = 8000u * format.nBlockAlign;
  return format;
}

class SkipFixture : public ::testing::Test {
 protected:
  // A failed ASSERT here leaves only this helper, not the test that called it.
  void Open(WORD channels, WORD bits) {
    AudioFilter* filter = nullptr;
    ASSERT_TRUE(CreateSkipFilter(&filter));
    ASSERT_NE(nullptr, filter);
    // Stored before the filter's own Open, so TearDown releases it even when that fails.
    m_filter = filter;
    const WAVEFORMATEX format = Format(channels, bits);
    ASSERT_TRUE(m_filter->Open(&format));
  }
  void TearDown() override {
    if (m_filter != nullptr) {
      EXPECT_EQ(0, m_filter->Release());
    }
  }
  // Runs the filter over 16-bit samples numbered from first.
  std::vector<int16_t> Run(int first, int count) {
    std::vector<int16_t> samples(count);
    for (int i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(first + i);
    // The counts are in bytes, hence the 2 for each 16-bit sample. Process shortens the data in
    // place and lowers length, which the resize below follows.
    AudioBuffer buffer = {reinterpret_cast<BYTE*>(samples.data()), static_cast<DWORD>(count * 2),
                          static_cast<DWORD>(count * 2)};
    EXPECT_TRUE(m_filter->Process(&buffer));
    samples.resize(buffer.length / 2);
    return samples;
  }

  AudioFilter* m_filter = nullptr;
};

}  // namespace

TEST_F(SkipFixture, PassesBuffersUnchangedUntilActivated) {
  Open(2, 16);
  EXPECT_EQ(8u, Run(0, 8).size());
  // A zero turns the bypass off, which starts the skipping at the default ratio of 1 frame in 4.
  EXPECT_EQ(0u, m_filter->Control(kFilterBypass, 0, 0));
  EXPECT_EQ((std::vector<int16_t>{0, 1}), Run(0, 8)) << "one stereo frame of four";
}

TEST_F(SkipFixture, KeepsOneStereoFrameInFourAcrossBufferBoundaries) {
  Open(2, 16);
  m_filter->Control(kFilterBypass, 0, 0);
  // Frames of 2 samples; buffers of 3 frames split the pattern of 4 frames.
  std::vector<int16_t> kept;
  // Twelve frames, of which 0, 4 and 8 stay: one from each of the first three buffers and none
  // from the last. A count that restarted with each buffer would keep frames 0, 3, 6 and 9
  // instead.
  for (int buffer = 0; buffer < 4; ++buffer) {
    const std::vector<int16_t> out = Run(buffer * 6, 6);
    kept.insert(kept.end(), out.begin(), out.end());
  }
  EXPECT_EQ((std::vector<int16_t>{0, 1, 8, 9, 16, 17}), kept);
}

TEST_F(SkipFixture, WalksBytesOfEightBitSources) {
  Open(1, 8);
  m_filter->Control(kFilterBypass, 0, 0);
  // Keep 2 of every 3: 10 and 11 stay, 12 goes, 13 and 14 stay, 15 goes, and 16 begins the next
  // group. The kept bytes are moved together at the front of the buffer.
  m_filter->Control(kSkipSetRatio, 2, 3);
  BYTE bytes[7] = {10, 11, 12, 13, 14, 15, 16};
  AudioBuffer buffer = {bytes, 7, 7};
  ASSERT_TRUE(m_filter->Process(&buffer));
  ASSERT_EQ(5u, buffer.length);
  EXPECT_EQ((std::vector<BYTE>{10, 11, 13, 14, 16}), std::vector<BYTE>(bytes, bytes + 5));
}

TEST_F(SkipFixture, DropsAnOddTrailingByteOfSixteenBitData) {
  Open(1, 16);
  m_filter->Control(kFilterBypass, 0, 0);
  // One of one keeps every frame, so the only loss can be the fifth byte, which is half a sample.
  m_filter->Control(kSkipSetRatio, 1, 1);
  BYTE bytes[5] = {1, 2, 3, 4, 5};
  AudioBuffer buffer = {bytes, 5, 5};
  ASSERT_TRUE(m_filter->Process(&buffer));
  EXPECT_EQ(4u, buffer.length);
}

TEST_F(SkipFixture, RatioIgnoresZeroesAndAnswersThroughPointers) {
  Open(1, 16);
  DWORD keep = 0, every = 0;
  m_filter->Control(kSkipGetRatio, reinterpret_cast<UINT_PTR>(&keep), reinterpret_cast<UINT_PTR>(&every));
  EXPECT_EQ(1u, keep);
  EXPECT_EQ(4u, every);
  // A zero in either place voids the whole call: neither the 5 here nor the 3 below is taken over.
  m_filter->Control(kSkipSetRatio, 0, 5);
  m_filter->Control(kSkipSetRatio, 3, 0);
  m_filter->Control(kSkipGetRatio, reinterpret_cast<UINT_PTR>(&keep), reinterpret_cast<UINT_PTR>(&every));
  EXPECT_EQ(1u, keep);
  EXPECT_EQ(4u, every);
  m_filter->Control(kSkipSetRatio, 2, 5);
  m_filter->Control(kSkipGetRatio, reinterpret_cast<UINT_PTR>(&keep), reinterpret_cast<UINT_PTR>(&every));
  EXPECT_EQ(2u, keep);
  EXPECT_EQ(5u, every);
  EXPECT_EQ(0u, m_filter->Control(kSkipGetRatio, 0, 0)) << "null outputs are ignored";
}

TEST_F(SkipFixture, ByteCountQuestionsIgnoreTheRatio) {
  Open(2, 16);
  EXPECT_EQ(176400u, m_filter->Control(kFilterInputBytes, 176400, 0));
  m_filter->Control(kFilterBypass, 0, 0);
  // With skipping on at 1 in 4, a scaled answer would be 44100 or 705600; the count comes back as
  // given.
  EXPECT_EQ(176400u, m_filter->Control(kFilterInputBytes, 176400, 0));
  EXPECT_EQ(176400u, m_filter->Control(kFilterOutputBytes, 176400, 0));
}

TEST_F(SkipFixture, RefusesFormatsWithoutChannels) {
  AudioFilter* filter = nullptr;
  ASSERT_TRUE(CreateSkipFilter(&filter));
  const WAVEFORMATEX none = Format(0, 16);
  EXPECT_FALSE(filter->Open(&none));
  EXPECT_FALSE(filter->Open(nullptr));
  int16_t samples[4] = {1, 2, 3, 4};
  AudioBuffer buffer = {reinterpret_cast<BYTE*>(samples), 8, 8};
  // A refused Open leaves the filter usable as a pass-through: Process succeeds and the length
  // stays 8.
  EXPECT_TRUE(filter->Process(&buffer)) << "an unopened filter passes buffers";
  EXPECT_EQ(8u, buffer.length);
  // Released here because m_filter was never set, so TearDown has nothing to release.
  EXPECT_EQ(0, filter->Release());
}
