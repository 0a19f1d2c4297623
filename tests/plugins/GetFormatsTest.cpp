// The plug-in's export and the encoder's answers that need no audio.
#include <gtest/gtest.h>

#include <cstring>

#include "MemoryStream.h"
#include "SonarixPlugin.h"

namespace {

// Holds the one reference that CreateEncoder gives and releases it at the end of the scope, also
// when an ASSERT leaves the test early. The arrow does not check for null, so tests check get()
// first.
class EncoderHolder {
 public:
  EncoderHolder() : m_encoder(sonarix::CreateEncoder()) {}
  ~EncoderHolder() {
    if (m_encoder != nullptr) m_encoder->Release();
  }
  Encoder* operator->() const { return m_encoder; }
  Encoder* get() const { return m_encoder; }

 private:
  Encoder* m_encoder;
};

}  // namespace

TEST(SonarixGetFormats, ListsTheOneOggEncoder) {
  GetFormatsFn getFormats = sonarix::LoadGetFormats();
  ASSERT_NE(nullptr, getFormats) << "Sonarix.dll or its GetFormats export is missing";
  const CodecDescriptor* descriptors = nullptr;
  int count = 0;
  ASSERT_TRUE(getFormats(&descriptors, &count, 3));
  ASSERT_EQ(1, count);
  const CodecDescriptor& ogg = descriptors[0];
  EXPECT_EQ(std::u16string(u"OGG encoder"), std::u16string(ogg.name));
  ASSERT_NE(nullptr, ogg.extensions);
  // The literal is o, g, g, the written zero and the zero the compiler adds: 5 units. A string
  // comparison would stop at the first zero and miss the empty entry that ends the list.
  EXPECT_EQ(0, std::memcmp(u"ogg\0", ogg.extensions, 5 * sizeof(char16_t))) << "one extension, then the empty end";
  EXPECT_EQ(kCodecTypeEncoder, ogg.type);
  EXPECT_EQ(0u, ogg.iconId);
  EXPECT_NE(nullptr, ogg.factory);
}

TEST(SonarixGetFormats, RefusesNullOutputsAndLeavesTheOtherUntouched) {
  GetFormatsFn getFormats = sonarix::LoadGetFormats();
  ASSERT_NE(nullptr, getFormats);
  const CodecDescriptor* descriptors = nullptr;
  // An unlikely count, so that a write to it, even of 0, would be seen.
  int count = -5;
  EXPECT_FALSE(getFormats(&descriptors, nullptr, 0));
  EXPECT_EQ(nullptr, descriptors);
  EXPECT_FALSE(getFormats(nullptr, &count, 0));
  EXPECT_EQ(-5, count);
}

TEST(SonarixFactory, GivesTheEncoderItsFirstReference) {
  // Held as a plain pointer because the test counts the references down to 0 itself; an
  // EncoderHolder would release once more.
  Encoder* encoder = sonarix::CreateEncoder();
  ASSERT_NE(nullptr, encoder);
  // 2 after one AddRef means that the factory handed the encoder over with a count of 1.
  EXPECT_EQ(2, encoder->AddRef());
  EXPECT_EQ(1, encoder->Release());
  FormatBlock* format = nullptr;
  encoder->GetFormat(&format);
  // The block is reached through the encoder, so it is compared before the last Release.
  ASSERT_NE(nullptr, format);
  const FormatBlock zero{};
  EXPECT_EQ(0, std::memcmp(&zero, format, sizeof zero)) << "the format is zeroed before Open";
  EXPECT_EQ(0, encoder->Release());
}

// One question to Control and its answer. Rows whose id needs no format leave the format fields at
// 0.
struct ControlCase {
  const char* name;
  DWORD id;
  WORD bitsPerSample;  // 0: the argument is a null format
  WORD channels;
  DWORD rate;
  int expected;
};
// ctest lists each row by its name.
void PrintTo(const ControlCase& row, std::ostream* os) { *os << row.name; }

class SonarixControl : public testing::TestWithParam<ControlCase> {};

TEST_P(SonarixControl, Answers) {
  const ControlCase& row = GetParam();
  EncoderHolder encoder;
  ASSERT_NE(nullptr, encoder.get());
  const FormatBlock block = sonarix::MakeFormat(row.rate, row.channels, 0, row.bitsPerSample);
  // Control takes the format's address as an integer, so block must live until the call returns. 0
  // stands for a null pointer.
  const UINT_PTR format = row.bitsPerSample ? reinterpret_cast<UINT_PTR>(&block.format) : 0;
  // The encoder has never been opened, so these answers must not depend on Open.
  EXPECT_EQ(row.expected, encoder->Control(row.id, format, 0));
}

// The accepting rows show that 16 bits pass even at 11 Hz, while 8 and 24 bits are refused. A
// bitrate that cannot be worked out, for want of a format, a rate or channels, is 0, and so is the
// answer to an unknown id.
INSTANTIATE_TEST_SUITE_P(
    Ids, SonarixControl,
    testing::Values(ControlCase{"Version", 2, 0, 0, 0, 100},
                    ControlCase{"QualityLevels", kEncoderQualityLevels, 0, 0, 0, 5},
                    ControlCase{"Accepts16BitMono8k", kEncoderAcceptsFormat, 16, 1, 8000, 1},
                    ControlCase{"Accepts16BitStereo44k", kEncoderAcceptsFormat, 16, 2, 44100, 1},
                    ControlCase{"Accepts16BitAtAnyRate", kEncoderAcceptsFormat, 16, 1, 11, 1},
                    ControlCase{"Refuses8Bit", kEncoderAcceptsFormat, 8, 1, 8000, 0},
                    ControlCase{"Refuses24Bit", kEncoderAcceptsFormat, 24, 2, 48000, 0},
                    ControlCase{"RefusesNullFormat", kEncoderAcceptsFormat, 0, 0, 0, 0},
                    ControlCase{"BitrateOfNullFormatIsZero", kEncoderBitrateKbps, 0, 0, 0, 0},
                    ControlCase{"BitrateWithoutVorbisSetUpIsZero", kEncoderBitrateKbps, 16, 1, 0, 0},
                    ControlCase{"BitrateOfZeroChannelsIsZero", kEncoderBitrateKbps, 16, 0, 44100, 0},
                    ControlCase{"UnknownIdIsZero", 205, 16, 2, 44100, 0}),
    [](const testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

struct RateCase {
  const char* name;
  DWORD rate;
  WORD channels;
};
// ctest lists each row by its name.
void PrintTo(const RateCase& row, std::ostream* os) { *os << row.name; }

class SonarixBitrate : public testing::TestWithParam<RateCase> {};

// The settings pages show these estimates next to the five levels; a higher
// level must never promise a smaller file.
TEST_P(SonarixBitrate, RisesWithEveryQualityLevel) {
  const RateCase& row = GetParam();
  EncoderHolder encoder;
  ASSERT_NE(nullptr, encoder.get());
  // The block's own level stays at 0 while the argument runs from 0 to 4, so the rise can come
  // only from the argument.
  const FormatBlock block = sonarix::MakeFormat(row.rate, row.channels, 0);
  const UINT_PTR format = reinterpret_cast<UINT_PTR>(&block.format);
  // Starting at 0 makes the lowest level prove that its estimate is above zero. From there each
  // must be strictly higher than the one before.
  int previous = 0;
  for (UINT_PTR level = 0; level < 5; ++level) {
    const int kbps = encoder->Control(kEncoderBitrateKbps, format, level);
    EXPECT_GT(kbps, previous) << "level " << level;
    previous = kbps;
  }
}

TEST_P(SonarixBitrate, ReadsTheLevelFromTheFormatBlockWhenNoFormatIsGiven) {
  const RateCase& row = GetParam();
  EncoderHolder encoder;
  ASSERT_NE(nullptr, encoder.get());
  for (BYTE level = 0; level < 5; ++level) {
    // The level is stored in the block as well, so both ways of asking describe the same thing:
    // the format's address plus a level, or no format and the address of the whole block.
    const FormatBlock block = sonarix::MakeFormat(row.rate, row.channels, level);
    EXPECT_EQ(encoder->Control(kEncoderBitrateKbps, reinterpret_cast<UINT_PTR>(&block.format), level),
              encoder->Control(kEncoderBitrateKbps, 0, reinterpret_cast<UINT_PTR>(&block)));
  }
}

TEST_P(SonarixBitrate, TakesUnknownLevelsAsTheLowest) {
  const RateCase& row = GetParam();
  EncoderHolder encoder;
  ASSERT_NE(nullptr, encoder.get());
  const FormatBlock block = sonarix::MakeFormat(row.rate, row.channels, 0);
  const UINT_PTR format = reinterpret_cast<UINT_PTR>(&block.format);
  EXPECT_EQ(encoder->Control(kEncoderBitrateKbps, format, 0), encoder->Control(kEncoderBitrateKbps, format, 7));
  EXPECT_EQ(encoder->Control(kEncoderBitrateKbps, format, 0), encoder->Control(kEncoderBitrateKbps, format, 255));
  // 257 is 0x101. Cut to its low byte it would be level 1, whose estimate is higher than that of
  // level 0, so the comparison would fail.
  EXPECT_EQ(encoder->Control(kEncoderBitrateKbps, format, 0), encoder->Control(kEncoderBitrateKbps, format, 257))
      << "the whole level counts, not its low byte";
}

INSTANTIATE_TEST_SUITE_P(Formats, SonarixBitrate,
                         testing::Values(RateCase{"Mono8k", 8000, 1}, RateCase{"Mono16k", 16000, 1},
                                         RateCase{"Stereo22k", 22050, 2}, RateCase{"Stereo44k", 44100, 2}),
                         [](const testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

// A row names no expected answer, because the test only asks that Control and Open agree on the
// format.
struct OfferedFormatCase {
  const char* name;
  WORD bitsPerSample;
  WORD channels;
  DWORD rate;
};
void PrintTo(const OfferedFormatCase& row, std::ostream* os) { *os << row.name; }

class SonarixOfferedFormat : public testing::TestWithParam<OfferedFormatCase> {};

// The settings pages offer the formats Control 202 accepts: each of them must
// open, and each one that cannot open must be refused.
TEST_P(SonarixOfferedFormat, IsAcceptedExactlyWhenItOpens) {
  const OfferedFormatCase& row = GetParam();
  const FormatBlock block = sonarix::MakeFormat(row.rate, row.channels, 2, row.bitsPerSample);
  // Two encoders, so that the question put to one cannot influence how the other opens.
  EncoderHolder asked;
  EncoderHolder opened;
  MemoryStream output;
  const int accepted = asked->Control(kEncoderAcceptsFormat, reinterpret_cast<UINT_PTR>(&block.format), 0);
  // Both sides are turned into bool first, so they are compared as yes or no and not by their
  // numbers.
  EXPECT_EQ(accepted != 0, opened->Open(&output, &block) != FALSE);
}

// The rows mix ordinary formats with doubtful ones, such as 11 Hz, no channels, more than two
// channels and 8 bits, where the two answers could most easily drift apart.
INSTANTIATE_TEST_SUITE_P(
    Formats, SonarixOfferedFormat,
    testing::Values(OfferedFormatCase{"Mono8k", 16, 1, 8000}, OfferedFormatCase{"Stereo44k", 16, 2, 44100},
                    OfferedFormatCase{"Mono11Hz", 16, 1, 11}, OfferedFormatCase{"NoChannels", 16, 0, 8000},
                    OfferedFormatCase{"ThreeChannels", 16, 3, 44100}, OfferedFormatCase{"SixChannels", 16, 6, 48000},
                    OfferedFormatCase{"EightBit", 8, 1, 8000}),
    [](const testing::TestParamInfo<OfferedFormatCase>& info) { return std::string(info.param.name); });
