// The device's MP3 plug-in: what its encoder writes, mpg123 reads at the
// format and length it was given, for every format the presets and the
// change-format dialog offer; its decoder reads the same back, seeks and
// reports the length; damaged files fail cleanly.
#include <gtest/gtest.h>

#include <string>

#include "StagedCodecs.h"
#include "audio/codecs/Encoder.h"
#include "support/OggTools.h"
#include "support/TestDevice.h"

namespace {

using codecs_test::DecodeFile;
using codecs_test::EncodeFile;
using codecs_test::Format;

struct Mp3Case {
  DWORD rate;
  WORD channels;
  BYTE quality;
};

std::string CaseName(const testing::TestParamInfo<Mp3Case>& info) {
  return "Hz" + std::to_string(info.param.rate) + (info.param.channels == 1 ? "Mono" : "Stereo") + "Level" +
         std::to_string(info.param.quality);
}

class Mp3EveryFormat : public codecs_test::StagedCodecs, public testing::WithParamInterface<Mp3Case> {};

// Two seconds of noise; mpg123 gives back exactly as many frames (the LAME
// tag names the encoder delay and padding), at the rate and channels given,
// and the file's size agrees with the bit rate the encoder announces (noise
// takes all the bits a level allows; the tag's frame and the frames of the
// encoder delay come on top).
TEST_P(Mp3EveryFormat, Mpg123ReadsTheFormatAndLengthGiven) {
  const Mp3Case& c = GetParam();
  const FormatBlock format = Format(c.rate, c.channels, c.quality);
  Encoder* encoder = nullptr;
  ASSERT_TRUE(m_registry->CreateEncoder(&encoder, nullptr, u"MP3 encoder"));
  ASSERT_NE(encoder, nullptr);
  EXPECT_EQ(encoder->Control(kEncoderAcceptsFormat, reinterpret_cast<UINT_PTR>(&format.format), 0), 1);
  const int kbps = encoder->Control(kEncoderBitrateKbps, 0, reinterpret_cast<UINT_PTR>(&format));
  encoder->Release();

  const std::string pcm = oggtest::NoisePcm(c.rate, c.channels, 2.0);
  const std::string file = EncodeFile(m_registry, u"MP3 encoder", u"\\My Documents\\tone.mp3", format, pcm);
  ASSERT_FALSE(file.empty());
  const oggtest::Decoded decoded = oggtest::DecodeWithMpg123(file);
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_EQ(decoded.rate, static_cast<long>(c.rate));
  EXPECT_EQ(decoded.channels, c.channels);
  EXPECT_EQ(decoded.Frames(), 2 * c.rate) << "two seconds";
  const double bytesExpected = 2 * kbps * 1000.0 / 8;
  const double bytes = static_cast<double>(testing_support::ReadHostFile(file).size());
  EXPECT_GT(bytes, bytesExpected * 0.8) << kbps << " kbps";
  EXPECT_LT(bytes, bytesExpected * 1.25 + 600) << kbps << " kbps";
}

std::vector<Mp3Case> EveryOfferedFormat() {
  std::vector<Mp3Case> cases;
  for (DWORD rate : {8000u, 11025u, 12000u, 16000u, 22050u, 24000u, 32000u, 44100u}) {
    for (WORD channels : {1, 2}) {
      for (BYTE quality = 0; quality < 5; ++quality)
        cases.push_back({rate, channels, quality});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, Mp3EveryFormat, testing::ValuesIn(EveryOfferedFormat()), CaseName);

class Mp3Plugin : public codecs_test::StagedCodecs {};

// The default presets store a block align of 8 and byte rates that do not
// fit their channels and bits: the encoder goes by channels and bits.
TEST_F(Mp3Plugin, StoredPresetsWithBogusByteRatesEncodeTheirLength) {
  struct Stored {
    DWORD rate;
    DWORD bytesPerSecond;
  };
  for (const Stored& stored : {Stored{11025, 88200}, Stored{44100, 352800}}) {
    FormatBlock format = Format(stored.rate, 1, 2);
    format.format.nAvgBytesPerSec = stored.bytesPerSecond;
    format.format.nBlockAlign = 8;
    const std::string file = EncodeFile(m_registry, u"MP3 encoder", u"\\My Documents\\preset.mp3", format,
                                        oggtest::SinePcm(stored.rate, 1, 2.0, 440));
    ASSERT_FALSE(file.empty());
    const oggtest::Decoded decoded = oggtest::DecodeWithMpg123(file);
    ASSERT_TRUE(decoded.ok) << decoded.log;
    EXPECT_EQ(decoded.rate, static_cast<long>(stored.rate));
    EXPECT_EQ(decoded.Frames(), 2 * stored.rate);
  }
}

TEST_F(Mp3Plugin, EncoderOffersFiveLevelsOfSixteenBitMp3Rates) {
  Encoder* encoder = nullptr;
  ASSERT_TRUE(m_registry->CreateEncoder(&encoder, nullptr, u"MP3 encoder"));
  ASSERT_NE(encoder, nullptr);
  EXPECT_EQ(encoder->Control(kEncoderQualityLevels, 0, 0), 5);
  struct Accepts {
    DWORD rate;
    WORD channels;
    WORD bits;
    int accepted;
  };
  for (const Accepts& row : {Accepts{11025, 1, 16, 1}, Accepts{48000, 2, 16, 1}, Accepts{11025, 1, 8, 0},
                             Accepts{44100, 3, 16, 0}, Accepts{96000, 2, 16, 0}, Accepts{11000, 1, 16, 0}}) {
    FormatBlock format = Format(row.rate, row.channels, 0);
    format.format.wBitsPerSample = row.bits;
    EXPECT_EQ(encoder->Control(kEncoderAcceptsFormat, reinterpret_cast<UINT_PTR>(&format.format), 0), row.accepted)
        << row.rate << " Hz, " << row.channels << " channels, " << row.bits << " bits";
  }
  const FormatBlock speech = Format(11025, 1, 0);
  EXPECT_EQ(encoder->Control(kEncoderBitrateKbps, reinterpret_cast<UINT_PTR>(&speech.format), 2), 24);
  EXPECT_EQ(encoder->Control(kEncoderBitrateKbps, reinterpret_cast<UINT_PTR>(&speech.format), 7), 8)
      << "an unknown level is the lowest";
  encoder->Release();
}

// The decoder gives back what mpg123 gives, with the length from the LAME
// tag, and seeks to the millisecond.
TEST_F(Mp3Plugin, DecoderReadsSeeksAndReportsTheLength) {
  const FormatBlock format = Format(22050, 2, 2);
  const std::string file = EncodeFile(m_registry, u"MP3 encoder", u"\\My Documents\\music.mp3", format,
                                      oggtest::SinePcm(22050, 2, 2.0, 440));
  ASSERT_FALSE(file.empty());
  const codecs_test::Decoded whole = DecodeFile(m_registry, u"\\My Documents\\music.mp3");
  ASSERT_TRUE(whole.opened);
  EXPECT_EQ(whole.format.nSamplesPerSec, 22050u);
  EXPECT_EQ(whole.format.nChannels, 2);
  EXPECT_EQ(whole.format.wBitsPerSample, 16);
  EXPECT_EQ(whole.format.nBlockAlign, 4);
  EXPECT_EQ(whole.durationMs, 2000u);
  EXPECT_EQ(whole.Frames(), 44100u);
  EXPECT_EQ(static_cast<size_t>(whole.Frames()), oggtest::DecodeWithMpg123(file).Frames());

  const codecs_test::Decoded rest = DecodeFile(m_registry, u"\\My Documents\\music.mp3", 1500);
  ASSERT_TRUE(rest.opened);
  EXPECT_EQ(rest.positionAfterSeek, 1500u);
  EXPECT_EQ(rest.Frames(), 44100u - 33075u);
}

// Not an MP3, an empty file: no decoder opens. A cut file plays what is
// there.
TEST_F(Mp3Plugin, DamagedFilesFailOrPlayWhatIsThere) {
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\My Documents\\text.mp3"),
                                             std::string(4000, 'x')));
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\My Documents\\empty.mp3"), ""));
  EXPECT_FALSE(DecodeFile(m_registry, u"\\My Documents\\text.mp3").opened);
  EXPECT_FALSE(DecodeFile(m_registry, u"\\My Documents\\empty.mp3").opened);

  const std::string file = EncodeFile(m_registry, u"MP3 encoder", u"\\My Documents\\whole.mp3",
                                      Format(44100, 1, 2), oggtest::SinePcm(44100, 1, 4.0, 440));
  const std::string bytes = testing_support::ReadHostFile(file);
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\My Documents\\cut.mp3"),
                                             bytes.substr(0, bytes.size() / 2)));
  const codecs_test::Decoded cut = DecodeFile(m_registry, u"\\My Documents\\cut.mp3");
  ASSERT_TRUE(cut.opened);
  EXPECT_GT(cut.Frames(), 44100u * 3 / 2);
  EXPECT_LT(cut.Frames(), 44100u * 5 / 2);
}

}  // namespace
