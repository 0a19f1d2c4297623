// The 16-to-8 and 8-to-16 bit converters.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "FilterTestSupport.h"
#include "audio/filters/Pcm16To8Filter.h"
#include "audio/filters/Pcm8To16Filter.h"
#include "audio/filters/VolumeFilter.h"

namespace {

using namespace filter_test;

struct NarrowCase {
  std::string name;
  std::vector<BYTE> input;  // raw bytes, so odd lengths can be written
  std::vector<BYTE> expected;
  // Lets a failing case print its name instead of its raw bytes.
  friend std::ostream& operator<<(std::ostream& os, const NarrowCase& c) { return os << c.name; }
};

class Pcm16To8 : public testing::TestWithParam<NarrowCase> {};

// Dropping the low byte floors, and inverting the top bit turns signed into unsigned: -1 is
// 0xFFFF, whose high byte 0xFF becomes 0x7F or 127, while 255 is 0x00FF and becomes 0x80 or 128.
TEST_P(Pcm16To8, KeepsHighByteWithTopBitInverted) {
  FilterRef filter(CreateOpened(CreatePcm16To8Filter, Pcm(8000, 1)));
  ASSERT_TRUE(filter);
  PcmBuffer pcm(GetParam().input, 4);
  ASSERT_TRUE(filter->Process(&pcm.buffer));
  EXPECT_EQ(pcm.Bytes(), GetParam().expected);
}

// Appends to its own copy of the first vector; it serves to add half a sample after whole ones.
std::vector<BYTE> Concat(std::vector<BYTE> a, const std::vector<BYTE>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// In the odd-length case 256 is 0x0100 and gives 0x81 or 129, -257 is 0xFEFF and gives 0x7E or
// 126, and the lone 0x7F has no partner, so it yields no output.
INSTANTIATE_TEST_SUITE_P(
    Samples, Pcm16To8,
    testing::Values(
        NarrowCase{"Corners", Bytes({-32768, -256, -1, 0, 255, 32767}), {0, 127, 127, 128, 128, 255}},
        NarrowCase{"Silence", Bytes({0, 0, 0}), {128, 128, 128}},
        NarrowCase{"OddLengthDropsLastByte", Concat(Bytes({256, -257}), {0x7F}), {129, 126}},
        NarrowCase{"OneByteConvertsNothing", {0x40}, {}}),
    [](const testing::TestParamInfo<NarrowCase>& info) { return info.param.name; });

struct WidenCase {
  std::string name;
  std::vector<BYTE> input;
  std::vector<int16_t> expected;
  friend std::ostream& operator<<(std::ostream& os, const WidenCase& c) { return os << c.name; }
};

class Pcm8To16 : public testing::TestWithParam<WidenCase> {};

// Each byte b becomes (b - 128) x 255, so 0 gives -32640 and 255 gives 127 x 255 = 32385; neither
// end reaches the 16-bit limits.
TEST_P(Pcm8To16, CentresOn128AndScalesBy255) {
  FilterRef filter(CreateOpened(CreatePcm8To16Filter, Pcm(8000, 1, 8)));
  ASSERT_TRUE(filter);
  // The spare room equals the input size, which is exactly what the doubled data needs.
  PcmBuffer pcm(GetParam().input, static_cast<DWORD>(GetParam().input.size()));
  ASSERT_TRUE(filter->Process(&pcm.buffer));
  EXPECT_EQ(pcm.Samples(), GetParam().expected);
  EXPECT_EQ(pcm.buffer.length, 2 * GetParam().input.size());
}

// The ramp has distinct bytes to expose a wrong order: the first output sample fills bytes 0 and
// 1, so working from the front would overwrite the 20 before it was read.
INSTANTIATE_TEST_SUITE_P(
    Samples, Pcm8To16,
    testing::Values(WidenCase{"Corners", {0, 128, 255, 1}, {-32640, 0, 32385, -32385}},
                    WidenCase{"OneByte", {129}, {255}},
                    // Converted from the back: the first bytes survive until read.
                    WidenCase{"Ramp", {10, 20, 30, 40, 50}, {-30090, -27540, -24990, -22440, -19890}}),
    [](const testing::TestParamInfo<WidenCase>& info) { return info.param.name; });

// The room has to be checked before the first write, because a refused buffer must keep both its
// bytes and its length.
TEST(Pcm8To16, BufferWithoutRoomForDoubleFailsUntouched) {
  FilterRef filter(CreateOpened(CreatePcm8To16Filter, Pcm(8000, 1, 8)));
  ASSERT_TRUE(filter);
  PcmBuffer pcm(std::vector<BYTE>{1, 2, 3, 4}, 3);  // capacity 7 < 8
  // Copies the whole storage, so a stray write into the three spare bytes would show up too.
  const std::vector<BYTE> before = pcm.storage;
  EXPECT_FALSE(filter->Process(&pcm.buffer));
  EXPECT_EQ(pcm.storage, before);
  EXPECT_EQ(pcm.buffer.length, 4u);
}

// The widener is the tail and runs the narrower first: 12 bytes of zeros shrink to six bytes of
// 128, which grow back to 12 bytes of zeros. The narrowing frees the room that the widening needs.
TEST(Pcm8To16, SilenceRoundTripsThroughBothConverters) {
  FilterRef narrow(CreateOpened(CreatePcm16To8Filter, Pcm(8000, 2)));
  FilterRef widen(CreateOpened(CreatePcm8To16Filter, Pcm(8000, 2, 8)));
  ASSERT_TRUE(narrow && widen);
  Link(widen.get(), narrow.get());
  PcmBuffer pcm(std::vector<int16_t>(6, 0));
  ASSERT_TRUE(widen->Process(&pcm.buffer));
  EXPECT_EQ(pcm.Samples(), std::vector<int16_t>(6, 0));
}

// A rejected Open still stores the format it was given, and the same filter can be opened again
// with a format that fits.
TEST(Converters, OpenChecksSampleSizeButKeepsFormat) {
  FilterRef narrow(Create(CreatePcm16To8Filter));
  FilterRef widen(Create(CreatePcm8To16Filter));
  const WAVEFORMATEX eightBit = Pcm(22050, 2, 8);
  const WAVEFORMATEX sixteenBit = Pcm(22050, 2, 16);
  EXPECT_FALSE(narrow->Open(&eightBit));
  EXPECT_FALSE(widen->Open(&sixteenBit));
  // Starts zeroed, so the 8 expected below can only come from the filter.
  WAVEFORMATEX stored{};
  narrow->GetInFormat(&stored);
  EXPECT_EQ(stored.wBitsPerSample, 8);
  EXPECT_TRUE(narrow->Open(&sixteenBit));
  EXPECT_TRUE(widen->Open(&eightBit));
}

// The sizes that depend on the sample width must follow it: narrowed stereo has 2 x 1 = 2 bytes a
// frame and 22050 x 2 = 44100 a second, and widened mono has 1 x 2 = 2 bytes a frame and 11025 x 2
// = 22050 a second.
TEST(Converters, OutputFormatsChangeOnlyTheSampleSize) {
  FilterRef narrow(CreateOpened(CreatePcm16To8Filter, Pcm(22050, 2)));
  FilterRef widen(CreateOpened(CreatePcm8To16Filter, Pcm(11025, 1, 8)));
  WAVEFORMATEX out{};
  narrow->GetOutFormat(&out);
  EXPECT_EQ(out.wBitsPerSample, 8);
  EXPECT_EQ(out.nBlockAlign, 2);
  EXPECT_EQ(out.nAvgBytesPerSec, 44100u);
  EXPECT_EQ(out.nChannels, 2);
  EXPECT_EQ(out.nSamplesPerSec, 22050u);
  widen->GetOutFormat(&out);
  EXPECT_EQ(out.wBitsPerSample, 16);
  EXPECT_EQ(out.nBlockAlign, 2);
  EXPECT_EQ(out.nAvgBytesPerSec, 22050u);
}

TEST(Converters, ChainQuestionsScaleByTwo) {
  // level meter (head) -> 16-to-8 (tail): the tail halves what the head gives
  // and asks the head for twice what it must give.
  FilterRef meter(CreateOpened(CreateVolumeFilter, Pcm(8000, 1)));
  FilterRef narrow(CreateOpened(CreatePcm16To8Filter, Pcm(8000, 1)));
  Link(narrow.get(), meter.get());
  // An odd count rounds down: 1001 bytes hold 500 whole samples, and each leaves one byte.
  EXPECT_EQ(narrow->Control(kFilterOutputBytes, 1001, 0), 500u);
  EXPECT_EQ(narrow->Control(kFilterInputBytes, 1000, 0), 2000u);

  // With no upstream linked, the answers come from the widener alone. Asked for 1001 output bytes
  // it again rounds down, to the 500 input bytes that make 1000.
  FilterRef widen(CreateOpened(CreatePcm8To16Filter, Pcm(8000, 1, 8)));
  EXPECT_EQ(widen->Control(kFilterOutputBytes, 1000, 0), 2000u);
  EXPECT_EQ(widen->Control(kFilterInputBytes, 1001, 0), 500u);
}

}  // namespace
