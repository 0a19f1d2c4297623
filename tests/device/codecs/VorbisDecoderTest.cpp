// The device's Ogg Vorbis decoder: files of the independent encoder
// (oggenc) and of the system's own read back at their length, seek to the
// sample, and play from a source of unknown size; damaged files fail
// cleanly.
#include <gtest/gtest.h>

#include <string>

#include "StagedCodecs.h"
#include "audio/codecs/Decoder.h"
#include "support/OggTools.h"
#include "support/TestDevice.h"

namespace {

using codecs_test::DecodeFile;

class VorbisDecoder : public codecs_test::StagedCodecs {
 protected:
  // 2.5 s of noise at 44100 Hz stereo (it fills many pages), encoded by
  // oggenc into devicePath.
  void MakeOggencFile(const char* devicePath) {
    // The tool runs on the host, so it needs the host's path and not the device's.
    const std::string host = testing_support::HostPath(devicePath);
    const std::string pcm = oggtest::NoisePcm(44100, 2, 2.5);
    ASSERT_TRUE(testing_support::WriteHostFile(host + ".raw", pcm));
    int exitCode = -1;
    // The input is raw PCM without a header, so -B, -C and -R have to tell oggenc the bits,
    // channels and rate that NoisePcm was asked for above. The quotes hold the path together, as
    // its folder has a space in its name.
    const std::string log = oggtest::RunCommand(
        "oggenc -Q -r -B 16 -C 2 -R 44100 -o '" + host + "' '" + host + ".raw'", &exitCode);
    ASSERT_EQ(exitCode, 0) << log;
  }
};

TEST_F(VorbisDecoder, ReadsAnOggencFileAtItsLengthAndSeeksToTheSample) {
  // An ASSERT inside a helper only leaves the helper. This wrapper ends the test too, so that it
  // doesn't go on without its file.
  ASSERT_NO_FATAL_FAILURE(MakeOggencFile("\\My Documents\\song.ogg"));
  const codecs_test::Decoded whole = DecodeFile(m_registry, u"\\My Documents\\song.ogg");
  ASSERT_TRUE(whole.opened);
  EXPECT_EQ(whole.format.nSamplesPerSec, 44100u);
  EXPECT_EQ(whole.format.nChannels, 2);
  EXPECT_EQ(whole.format.wBitsPerSample, 16);
  EXPECT_EQ(whole.format.nAvgBytesPerSec, 44100u * 4);
  EXPECT_EQ(whole.durationMs, 2500u);
  // 2.5 s at 44100 Hz are 110250 frames, with nothing added or lost by the encoder's blocks.
  EXPECT_EQ(whole.Frames(), 110250u);

  const codecs_test::Decoded rest = DecodeFile(m_registry, u"\\My Documents\\song.ogg", 1000);
  ASSERT_TRUE(rest.opened);
  EXPECT_EQ(rest.positionAfterSeek, 1000u);
  // One second in, 44100 frames are skipped and 66150 remain. A seek that stopped at the start of
  // a page would leave more.
  EXPECT_EQ(rest.Frames(), 110250u - 44100u);
}

// What the system's OGG encoder writes (a recording) plays back whole.
TEST_F(VorbisDecoder, ReadsWhatTheSystemsEncoderWrote) {
  const std::string file = codecs_test::EncodeFile(m_registry, u"OGG encoder", u"\\My Documents\\memo.ogg",
                                                   codecs_test::Format(22050, 1, 2),
                                                   oggtest::SinePcm(22050, 1, 3.0, 440));
  ASSERT_FALSE(file.empty());
  const codecs_test::Decoded decoded = DecodeFile(m_registry, u"\\My Documents\\memo.ogg");
  ASSERT_TRUE(decoded.opened);
  EXPECT_EQ(decoded.format.nSamplesPerSec, 22050u);
  EXPECT_EQ(decoded.format.nChannels, 1);
  EXPECT_EQ(decoded.durationMs, 3000u);
  // 3 s at 22050 Hz are 66150 frames.
  EXPECT_EQ(decoded.Frames(), 66150u);
}

// A source of unknown size (as a web address is) is read straight through,
// all of the sound.
class UnsizedStream final : public Stream {
 public:
  explicit UnsizedStream(std::string bytes) : m_bytes(std::move(bytes)) {}
  HANDLE GetHandle() override { return reinterpret_cast<HANDLE>(1); }
  void SetBufferSize(DWORD) override {}
  DWORD Read(void* buffer, DWORD count) override {
    // Gives the smaller of what is asked for and what is left, so m_at never passes the size and
    // the subtraction can't wrap. At the end it answers 0.
    const DWORD got = static_cast<DWORD>(std::min<size_t>(count, m_bytes.size() - m_at));
    m_bytes.copy(static_cast<char*>(buffer), got, m_at);
    m_at += got;
    return got;
  }
  DWORD GetBuffer(const BYTE**, DWORD*) override { return 0; }
  DWORD Write(const void*, DWORD) override { return 0; }
  // Refuses each seek, so a decoder can't look at the end for the length and then come back.
  DWORD Seek(LONG, DWORD) override { return 0xFFFFFFFFu; }
  DWORD Tell() override { return static_cast<DWORD>(m_at); }
  DWORD GetSize() override { return kUnknownStreamSize; }
  BOOL IsEof() override { return m_at >= m_bytes.size(); }
  BOOL Query(DWORD, DWORD) override { return FALSE; }
  DWORD GetLastError() override { return 0; }
  // Does nothing, since the test holds the object on its stack.
  void Release() override {}

 private:
  std::string m_bytes;
  size_t m_at = 0;
};

struct UnsizedCase {
  const char* name;
  const char16_t* file;
};

class UnsizedSource : public VorbisDecoder, public testing::WithParamInterface<UnsizedCase> {};

TEST_P(UnsizedSource, PlaysThrough) {
  // Both files are made for each case, though a case plays only the one it names.
  ASSERT_NO_FATAL_FAILURE(MakeOggencFile("\\My Documents\\song.ogg"));
  ASSERT_FALSE(codecs_test::EncodeFile(m_registry, u"MP3 encoder", u"\\My Documents\\song.mp3",
                                       codecs_test::Format(44100, 2, 2), oggtest::SinePcm(44100, 2, 2.5, 440))
                   .empty());
  const std::u16string path = GetParam().file;
  UnsizedStream input(testing_support::ReadHostFile(testing_support::HostPath(std::string(path.begin(), path.end()))));
  Decoder* decoder = nullptr;
  // The path only serves to choose the decoder by its extension. The bytes come from the unsized
  // stream given to Open.
  ASSERT_TRUE(m_registry->CreateDecoder(&decoder, path.c_str(), nullptr));
  ASSERT_NE(decoder, nullptr);
  MediaInfo info{};
  ASSERT_TRUE(decoder->Open(&input, &info));
  EXPECT_EQ(info.format.nSamplesPerSec, 44100u);
  BYTE piece[4096];
  AudioBuffer buffer{piece, sizeof piece, 0};
  size_t bytes = 0;
  while (decoder->Read(&buffer))
    bytes += buffer.length;
  decoder->Release();
  // 110250 frames of 4 bytes are 441000 bytes. Both formats must give exactly that, with the MP3's
  // padding cut off even though the source names no size.
  EXPECT_EQ(bytes, 110250u * 4) << "the whole sound";
}

INSTANTIATE_TEST_SUITE_P(Decoders, UnsizedSource,
                         testing::Values(UnsizedCase{"Ogg", u"\\My Documents\\song.ogg"},
                                         UnsizedCase{"Mp3", u"\\My Documents\\song.mp3"}),
                         [](const testing::TestParamInfo<UnsizedCase>& info) { return std::string(info.param.name); });

TEST_F(VorbisDecoder, DamagedFilesFailOrPlayWhatIsThere) {
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\My Documents\\text.ogg"),
                                             std::string(4000, 'x')));
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\My Documents\\empty.ogg"), ""));
  EXPECT_FALSE(DecodeFile(m_registry, u"\\My Documents\\text.ogg").opened);
  EXPECT_FALSE(DecodeFile(m_registry, u"\\My Documents\\empty.ogg").opened);

  ASSERT_NO_FATAL_FAILURE(MakeOggencFile("\\My Documents\\whole.ogg"));
  // The cut file is the first half of a whole one: its headers are intact, but the data stops at
  // an arbitrary byte.
  const std::string bytes = testing_support::ReadHostFile(testing_support::HostPath("\\My Documents\\whole.ogg"));
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\My Documents\\cut.ogg"),
                                             bytes.substr(0, bytes.size() / 2)));
  const codecs_test::Decoded cut = DecodeFile(m_registry, u"\\My Documents\\cut.ogg");
  ASSERT_TRUE(cut.opened);
  // Half the bytes hold about half the sound, as noise takes a fairly even share of the file. The
  // bounds of 27562 and 82687 frames leave room for the headers and for a last page that is cut.
  EXPECT_GT(cut.Frames(), 110250u / 4);
  EXPECT_LT(cut.Frames(), 110250u * 3 / 4);
}

}  // namespace
