// Files the Sonarix encoder writes, read back by ogginfo, oggdec and sox.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "MemoryStream.h"
#include "SonarixPlugin.h"
#include "support/OggTools.h"
#include "support/TestDevice.h"

using oggtest::Decoded;
using oggtest::OggInfo;
using oggtest::Page;

namespace {

// 100 ms of PCM: the piece the recorder hands over.
size_t TenthOfASecond(const FormatBlock& format) {
  // Dividing before multiplying gives a whole number of frames: stereo at 22050 Hz has 2205 frames
  // of 4 bytes, 8820 bytes in all.
  return format.format.nSamplesPerSec / 10 * format.format.nBlockAlign;
}

// Root mean square of one channel, scaled so that full range is 1. Samples are interleaved, so the
// channel index must be below decoded.channels. A stream without frames gives 0 instead of a
// division by zero.
double Rms(const Decoded& decoded, int channel) {
  double sum = 0;
  const size_t frames = decoded.Frames();
  for (size_t i = 0; i < frames; ++i) {
    const double value = decoded.samples[i * decoded.channels + channel] / 32768.0;
    sum += value * value;
  }
  return frames ? std::sqrt(sum / frames) : 0;
}

// Stereo PCM with a sine on the left and silence on the right, so that a
// shifted or swapped channel shows.
std::string LeftOnlySine(long rate, double seconds, double hz) {
  const std::string mono = oggtest::SinePcm(rate, 1, seconds, hz);
  std::string stereo;
  // Each step copies one 16-bit sample and adds two zero bytes for the right channel. The bound i
  // + 1 leaves out an odd last byte.
  for (size_t i = 0; i + 1 < mono.size(); i += 2) {
    stereo.append(mono, i, 2);
    stereo.append(2, '\0');
  }
  return stereo;
}

::testing::AssertionResult IsCleanFinishedStream(const OggInfo& info) {
  // The exit code alone is not enough: a remark in the report or a missing end of stream also
  // counts as a failure. The whole report goes into the message.
  if (info.exitCode != 0 || !info.problems.empty() || !info.ended)
    return ::testing::AssertionFailure() << "ogginfo exit " << info.exitCode << ":\n" << info.text;
  return ::testing::AssertionSuccess();
}

}  // namespace

struct FormatCase {
  const char* name;
  DWORD rate;
  WORD channels;
};
// ctest lists each row by its name.
void PrintTo(const FormatCase& row, std::ostream* os) { *os << row.name; }

class OggEncoderFormats : public testing::TestWithParam<FormatCase> {};

// Runs each rate and channel count through the encoder and compares what ogginfo and oggdec report
// with what went in.
TEST_P(OggEncoderFormats, WritesAStreamTheToolsDecodeToTheSameLength) {
  const FormatCase& row = GetParam();
  const FormatBlock format = sonarix::MakeFormat(row.rate, row.channels, 2);
  const std::string pcm = oggtest::SinePcm(row.rate, row.channels, 1.0, 440);
  sonarix::EncodeResult result;
  const std::string path = sonarix::EncodeToFile("sine.ogg", format, pcm, TenthOfASecond(format), &result);
  ASSERT_TRUE(result.opened && result.encoded && result.finished);

  const OggInfo info = oggtest::RunOggInfo(path);
  EXPECT_TRUE(IsCleanFinishedStream(info));
  EXPECT_EQ(row.channels, info.channels);
  EXPECT_EQ(static_cast<long>(row.rate), info.rate);

  const Decoded decoded = oggtest::DecodeWithOggdec(path);
  ASSERT_TRUE(decoded.ok) << decoded.log;
  // One second of input must give exactly as many frames as the rate. Vorbis codes in overlapping
  // blocks, so the exact length depends on the granule position of the last page, which tells the
  // decoder where to trim.
  EXPECT_EQ(static_cast<size_t>(row.rate), decoded.Frames());
}

INSTANTIATE_TEST_SUITE_P(RatesAndChannels, OggEncoderFormats,
                         testing::Values(FormatCase{"Mono8k", 8000, 1}, FormatCase{"Stereo8k", 8000, 2},
                                         FormatCase{"Mono16k", 16000, 1}, FormatCase{"Stereo16k", 16000, 2},
                                         FormatCase{"Mono22k", 22050, 1}, FormatCase{"Stereo22k", 22050, 2},
                                         FormatCase{"Mono44k", 44100, 1}, FormatCase{"Stereo44k", 44100, 2}),
                         [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(OggEncoder, WritesOnlyHeadersAndAnEndPageForAnEmptyRecording) {
  const FormatBlock format = sonarix::MakeFormat(16000, 1, 1);
  MemoryStream output;
  // With no PCM the loop in EncodeAll never runs, so this is Open followed directly by Finish. The
  // chunk size has no effect.
  const sonarix::EncodeResult result = sonarix::EncodeAll(&output, format, std::string(), 1);
  ASSERT_TRUE(result.opened && result.finished);

  size_t wholeBytes = 0;
  const std::vector<Page> pages = oggtest::WalkPages(output.Bytes(), &wholeBytes);
  EXPECT_EQ(output.Bytes().size(), wholeBytes) << "nothing but whole pages";
  // The identification header has a page to itself, and the end page comes on top of the headers.
  ASSERT_GE(pages.size(), 2u);
  for (size_t i = 0; i + 1 < pages.size(); ++i) {
    EXPECT_EQ(0, pages[i].granule) << "header page " << i;
    EXPECT_FALSE(pages[i].Eos()) << "page " << i;
  }
  EXPECT_TRUE(pages.back().Eos());
  EXPECT_EQ(0, pages.back().granule) << "no audio";

  // ogginfo reads the stream to its end. It remarks on the end page's zero
  // granule position, which libvorbis gives every stream without audio.
  const std::string path = testing_support::DeviceRoot() + "/empty.ogg";
  testing_support::WriteHostFile(path, output.Bytes());
  const OggInfo info = oggtest::RunOggInfo(path);
  EXPECT_TRUE(info.ended) << info.text;
  // Exactly one remark is allowed, so another complaint from ogginfo fails the test even when the
  // expected one is there too.
  ASSERT_EQ(1u, info.problems.size()) << info.text;
  EXPECT_NE(std::string::npos, info.problems[0].find("zero granulepos")) << info.text;
}

TEST(OggEncoder, CarriesTheOneEncoderComment) {
  const FormatBlock format = sonarix::MakeFormat(22050, 2, 3);
  const std::string path = sonarix::EncodeToFile("comment.ogg", format, oggtest::SinePcm(22050, 2, 0.2, 440), 4410);
  const OggInfo info = oggtest::RunOggInfo(path);
  // The whole list is compared, so a second comment would fail as well as a changed one.
  EXPECT_EQ(std::vector<std::string>{"ENCODER=TARVO Vocello"}, info.comments) << info.text;
}

// The file announces the bit rate that Control 204 promised for its level, so
// the level in the FormatBlock reaches libvorbis.
TEST(OggEncoder, EncodesAtTheBitrateItEstimatesForEachLevel) {
  for (BYTE level = 0; level < 5; ++level) {
    const FormatBlock format = sonarix::MakeFormat(44100, 2, level);
    Encoder* encoder = sonarix::CreateEncoder();
    ASSERT_NE(nullptr, encoder);
    // The question is put to an encoder that has not been opened, and the format travels as a
    // pointer inside the last integer argument.
    const int estimate = encoder->Control(kEncoderBitrateKbps, 0, reinterpret_cast<UINT_PTR>(&format));
    encoder->Release();

    // No audio is needed, as the nominal bit rate stands in the identification header that Open
    // writes.
    const std::string path = sonarix::EncodeToFile("level.ogg", format, std::string(), 1);
    const OggInfo info = oggtest::RunOggInfo(path);
    EXPECT_EQ(estimate, static_cast<int>(info.nominalKbps)) << "level " << int(level) << "\n" << info.text;
  }
}

TEST(OggEncoder, TakesItsSerialFromTheProcessRandomGenerator) {
  std::srand(7);
  const unsigned expected = static_cast<unsigned>(std::rand());
  // Seeding again with the same value rewinds the generator, so the encoder draws the number just
  // taken as expected. Another call to rand between here and the encoder's own draw would break
  // the match.
  std::srand(7);
  const std::string path = sonarix::EncodeToFile("serial.ogg", sonarix::MakeFormat(8000, 1, 0), std::string(), 1);
  EXPECT_EQ(expected, oggtest::RunOggInfo(path).serial);
}

TEST(OggEncoder, KeepsTheFrequencyOfASineAtTheTopLevel) {
  const FormatBlock format = sonarix::MakeFormat(44100, 2, 4);
  const std::string path =
      sonarix::EncodeToFile("tone.ogg", format, oggtest::SinePcm(44100, 2, 2.0, 1000, 0.5), TenthOfASecond(format));
  const Decoded decoded = oggtest::DecodeWithOggdec(path);
  ASSERT_TRUE(decoded.ok) << decoded.log;
  // Sox measures the WAV file that oggdec produced. The result may lie between 990 and 1010 Hz.
  EXPECT_NEAR(1000.0, oggtest::MeasureFrequencyWithSox(decoded.wavPath), 10.0);
  // A sine of amplitude 0.5 has an RMS of 0.5 / 1.414, about 0.354, so values from about 0.344 to
  // 0.364 pass.
  EXPECT_NEAR(0.5 / std::sqrt(2.0), Rms(decoded, 0), 0.01) << "the level survives too";
}

struct PartialFrameCase {
  const char* name;
  WORD channels;
  size_t frames;    // whole frames per buffer
  size_t trailing;  // extra bytes after them
};
// ctest lists each row by its name.
void PrintTo(const PartialFrameCase& row, std::ostream* os) { *os << row.name; }

class OggEncoderPartialFrames : public testing::TestWithParam<PartialFrameCase> {};

// A trailing partial frame is dropped, not carried into the next buffer: the
// decoded length counts whole frames only, and the channels stay in place.
TEST_P(OggEncoderPartialFrames, IgnoresTheTrailingBytesOfEachBuffer) {
  // Feeds 20 buffers by hand, as EncodeAll cannot add stray bytes to each piece. Rows with 800
  // frames use up the full second of 16000 frames, and those with 2 use only the first 40.
  const PartialFrameCase& row = GetParam();
  constexpr long kRate = 16000;
  constexpr int kBuffers = 20;
  const FormatBlock format = sonarix::MakeFormat(kRate, row.channels, 2);
  const size_t frameBytes = row.channels * 2u;
  const std::string pcm = row.channels == 2 ? LeftOnlySine(kRate, 1.0, 500) : oggtest::SinePcm(kRate, 1, 1.0, 500);

  Encoder* encoder = sonarix::CreateEncoder();
  ASSERT_NE(nullptr, encoder);
  MemoryStream output;
  ASSERT_TRUE(encoder->Open(&output, &format));
  for (int i = 0; i < kBuffers; ++i) {
    // Pieces are cut at whole frames of the source, so the stray bytes appended next are the only
    // thing that can upset the alignment. If the encoder carried them over, the samples of the
    // next buffer would start at the wrong byte.
    std::string piece = pcm.substr(i * row.frames * frameBytes, row.frames * frameBytes);
    piece.append(row.trailing, '\x7f');
    AudioBuffer buffer{reinterpret_cast<BYTE*>(&piece[0]), static_cast<DWORD>(piece.size()),
                       static_cast<DWORD>(piece.size())};
    ASSERT_TRUE(encoder->Encode(&buffer)) << "buffer " << i;
  }
  ASSERT_TRUE(encoder->Finish());
  encoder->Release();

  const std::string path = testing_support::DeviceRoot() + "/partial.ogg";
  testing_support::WriteHostFile(path, output.Bytes());
  const Decoded decoded = oggtest::DecodeWithOggdec(path);
  ASSERT_TRUE(decoded.ok) << decoded.log;
  // This is 20 * 800 = 16000 frames for the long stereo rows, 40 for the two-frame rows, and 0
  // where a buffer holds nothing but stray bytes.
  EXPECT_EQ(kBuffers * row.frames, decoded.Frames());
  // The right channel went in silent, so sound above one percent of the left shows shifted or
  // swapped channels. Rows without frames are left out because both values would be 0 and the
  // strict comparison would fail.
  if (row.channels == 2 && row.frames > 0) {
    EXPECT_LT(Rms(decoded, 1), 0.01 * Rms(decoded, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, OggEncoderPartialFrames,
    testing::Values(PartialFrameCase{"MonoTwoFramesExact", 1, 2, 0}, PartialFrameCase{"MonoTwoFramesAndAByte", 1, 2, 1},
                    PartialFrameCase{"MonoOnlyAByte", 1, 0, 1}, PartialFrameCase{"StereoAndOneByte", 2, 800, 1},
                    PartialFrameCase{"StereoAndThreeBytes", 2, 800, 3}, PartialFrameCase{"StereoOnlyThreeBytes", 2, 0, 3}),
    [](const testing::TestParamInfo<PartialFrameCase>& info) { return std::string(info.param.name); });

// An empty buffer carries no frames; it must not end the stream early.
TEST(OggEncoder, GoesOnAfterAnEmptyBuffer) {
  const FormatBlock format = sonarix::MakeFormat(8000, 1, 0);
  std::string pcm = oggtest::SinePcm(8000, 1, 0.5, 300);
  Encoder* encoder = sonarix::CreateEncoder();
  ASSERT_NE(nullptr, encoder);
  MemoryStream output;
  ASSERT_TRUE(encoder->Open(&output, &format));
  // The pointer and the second field describe real data while the third field is zero, so the
  // encoder must go by the third to see that the buffer is empty.
  AudioBuffer empty{reinterpret_cast<BYTE*>(&pcm[0]), static_cast<DWORD>(pcm.size()), 0};
  AudioBuffer nullEmpty{nullptr, 0, 0};
  AudioBuffer audio{reinterpret_cast<BYTE*>(&pcm[0]), static_cast<DWORD>(pcm.size()), static_cast<DWORD>(pcm.size())};
  EXPECT_TRUE(encoder->Encode(&empty));
  // A null pointer is accepted here because the length is zero. RefusesBadCallsWithoutWriting
  // covers null with a length of 4, which fails.
  EXPECT_TRUE(encoder->Encode(&nullEmpty));
  // In libvorbis, submitting zero samples marks the end of the stream. An empty buffer passed on
  // as it is would therefore make this later audio fail or get lost.
  EXPECT_TRUE(encoder->Encode(&audio));
  EXPECT_TRUE(encoder->Finish());
  encoder->Release();

  const std::string path = testing_support::DeviceRoot() + "/gap.ogg";
  testing_support::WriteHostFile(path, output.Bytes());
  const Decoded decoded = oggtest::DecodeWithOggdec(path);
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_EQ(4000u, decoded.Frames());
}

// Walks one encoder through its states and makes the calls that do not fit each of them. The byte
// count of the output shows that a refused call leaves no trace.
TEST(OggEncoder, RefusesBadCallsWithoutWriting) {
  const FormatBlock good = sonarix::MakeFormat(8000, 1, 0);
  MemoryStream output;
  Encoder* encoder = sonarix::CreateEncoder();
  ASSERT_NE(nullptr, encoder);
  BYTE sample[4] = {};
  AudioBuffer buffer{sample, 4, 4};
  AudioBuffer noData{nullptr, 4, 4};

  EXPECT_FALSE(encoder->Encode(&buffer)) << "before Open";
  EXPECT_FALSE(encoder->Finish()) << "before Open";
  EXPECT_FALSE(encoder->Open(nullptr, &good));
  EXPECT_FALSE(encoder->Open(&output, nullptr));
  EXPECT_TRUE(output.Bytes().empty());

  // The two refused Open calls before this must leave the encoder unopened, so that a proper Open
  // still works.
  ASSERT_TRUE(encoder->Open(&output, &good));
  // Open has already written the header pages, so later checks compare with this size and not with
  // zero.
  const size_t headerBytes = output.Bytes().size();
  EXPECT_FALSE(encoder->Open(&output, &good)) << "an encoder is opened once";
  EXPECT_FALSE(encoder->Encode(nullptr));
  EXPECT_FALSE(encoder->Encode(&noData));
  EXPECT_EQ(headerBytes, output.Bytes().size());

  // The refused calls since Open must not put the encoder into the failed state that a short write
  // causes, so Finish still succeeds.
  EXPECT_TRUE(encoder->Finish());
  const size_t finishedBytes = output.Bytes().size();
  EXPECT_FALSE(encoder->Encode(&buffer)) << "after Finish";
  EXPECT_FALSE(encoder->Finish()) << "twice";
  EXPECT_EQ(finishedBytes, output.Bytes().size());
  EXPECT_EQ(0, encoder->Release());
}

struct BadFormatCase {
  const char* name;
  DWORD rate;
  WORD channels;
  WORD bitsPerSample;
};
// ctest lists each row by its name.
void PrintTo(const BadFormatCase& row, std::ostream* os) { *os << row.name; }

class OggEncoderBadFormats : public testing::TestWithParam<BadFormatCase> {};

TEST_P(OggEncoderBadFormats, FailToOpenAndWriteNothing) {
  const BadFormatCase& row = GetParam();
  const FormatBlock format = sonarix::MakeFormat(row.rate, row.channels, 2, row.bitsPerSample);
  MemoryStream output;
  // The 64 bytes of PCM are there to be refused: EncodeAll goes no further when Open fails, so
  // neither headers nor audio may reach the output.
  const sonarix::EncodeResult result = sonarix::EncodeAll(&output, format, std::string(64, '\1'), 64);
  EXPECT_FALSE(result.opened);
  EXPECT_TRUE(output.Bytes().empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, OggEncoderBadFormats,
                         testing::Values(BadFormatCase{"EightBit", 8000, 1, 8}, BadFormatCase{"ZeroRate", 0, 1, 16},
                                         BadFormatCase{"ZeroChannels", 8000, 0, 16},
                                         BadFormatCase{"ThreeChannels", 8000, 3, 16},
                                         BadFormatCase{"RateWithoutVorbisSetUp", 1000000, 2, 16}),
                         [](const testing::TestParamInfo<BadFormatCase>& info) { return std::string(info.param.name); });

// A wrong nBlockAlign in a stored format must neither crash nor read past the
// buffer: the frame size follows the channel count.
TEST(OggEncoder, IgnoresAZeroBlockAlign) {
  FormatBlock format = sonarix::MakeFormat(8000, 2, 0);
  format.format.nBlockAlign = 0;
  format.format.nAvgBytesPerSec = 0;
  // The chunk size is given as a number because TenthOfASecond multiplies by nBlockAlign, which is
  // zero here, and a chunk size of zero would keep EncodeAll from ever moving forward. 1600 bytes
  // are 400 stereo frames.
  const std::string path = sonarix::EncodeToFile("align.ogg", format, LeftOnlySine(8000, 0.5, 300), 1600);
  const Decoded decoded = oggtest::DecodeWithOggdec(path);
  ASSERT_TRUE(decoded.ok) << decoded.log;
  // Half a second at 8000 Hz is 4000 frames, which comes out only if the encoder counts 4 bytes to
  // a frame.
  EXPECT_EQ(4000u, decoded.Frames());
}

// Encoders of one process share nothing that changes their output: the
// second stream equals the first.
TEST(OggEncoder, GivesTheSameBytesForTheSameInputAndSerial) {
  const FormatBlock format = sonarix::MakeFormat(22050, 2, 3);
  const std::string pcm = oggtest::NoisePcm(22050, 2, 1.0);
  MemoryStream first;
  MemoryStream second;
  std::srand(1);
  ASSERT_TRUE(sonarix::EncodeAll(&first, format, pcm, 4400).finished);
  // The serial is written into each page and covered by the page checksum, so without the same
  // seed the two streams would differ throughout.
  std::srand(1);
  ASSERT_TRUE(sonarix::EncodeAll(&second, format, pcm, 4400).finished);
  // Comparing inside EXPECT_TRUE keeps a failure from printing both binary streams.
  EXPECT_TRUE(first.Bytes() == second.Bytes());
}

TEST(OggEncoder, CanBeReleasedInEveryState) {
  const FormatBlock format = sonarix::MakeFormat(8000, 1, 0);
  std::string pcm = oggtest::NoisePcm(8000, 1, 2.0);
  // Two seconds of noise in a single buffer give Encode enough to write pages at once, which the
  // WriteFailed stage relies on.
  AudioBuffer audio{reinterpret_cast<BYTE*>(&pcm[0]), static_cast<DWORD>(pcm.size()), static_cast<DWORD>(pcm.size())};
  FormatBlock bad = format;
  bad.format.wBitsPerSample = 8;

  // The order of the values matters, since the steps below are chosen with >=. Each stage from
  // Opened on takes all steps before it, and WriteFailed comes last so that it also tries Encode
  // and Finish. OpenFailed must stay below Opened, or it would go on to a successful Open.
  enum Stage { Created, OpenFailed, Opened, Encoded, Finished, WriteFailed };
  for (Stage stage : {Created, OpenFailed, Opened, Encoded, Finished, WriteFailed}) {
    SCOPED_TRACE(stage);
    MemoryStream output;
    Encoder* encoder = sonarix::CreateEncoder();
    ASSERT_NE(nullptr, encoder);
    if (stage == OpenFailed) {
      EXPECT_FALSE(encoder->Open(&output, &bad));
    }
    if (stage >= Opened) {
      ASSERT_TRUE(encoder->Open(&output, &format));
    }
    // The capacity is set after Open, to one byte more than the headers took, so the first audio
    // page is cut short.
    if (stage == WriteFailed) output.SetCapacity(static_cast<DWORD>(output.Bytes().size() + 1));
    if (stage >= Encoded) {
      EXPECT_EQ(stage != WriteFailed, encoder->Encode(&audio));
    }
    if (stage >= Finished) {
      EXPECT_EQ(stage == Finished, encoder->Finish());
    }
    // AddRef and Release return the new count. Going from 2 through 1 to 0 shows that no stage
    // leaves an extra reference behind.
    EXPECT_EQ(2, encoder->AddRef());
    EXPECT_EQ(1, encoder->Release());
    EXPECT_EQ(0, encoder->Release());
  }
}

// The platform's generator is never seeded: the first recording of a process
// gets its first value, 41, as on the device.
TEST(OggEncoder, GivesTheFirstStreamOfAProcessTheGeneratorsFirstValue) {
  // The helper loads the library from the device path, so the file has to be there before the
  // process starts.
  ASSERT_TRUE(sonarix::Stage());
  int exitCode = -1;
  // A process of its own is needed because earlier tests in this one may have seeded the generator
  // or drawn from it. The single quotes keep the shell from treating the backslashes and the space
  // specially.
  const std::string output = oggtest::RunCommand(
      std::string(VOCEL_BUILD_DIR) + "/tests/helpers/sonarix_firstserial '\\Program Files\\Vocel\\Sonarix.dll'",
      &exitCode);
  EXPECT_EQ(0, exitCode) << output;
  EXPECT_EQ("41\n", output);
}
