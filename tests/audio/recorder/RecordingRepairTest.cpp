// Recordings cut off before they were finished, mended in place: WAV sizes
// from the file's length, Ogg ended at its last whole page, checked by sox,
// ogginfo and oggdec.
#include <gtest/gtest.h>

#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <ogg/ogg.h>

#include "audio/recorder/RecordingRepair.h"
#include "support/OggTools.h"
#include "support/TestDevice.h"

namespace {

constexpr char16_t kWav[] = u"\\My Documents\\cut.wav";
constexpr char kWavHost[] = "\\My Documents\\cut.wav";
constexpr char16_t kOgg[] = u"\\My Documents\\cut.ogg";
constexpr char kOggHost[] = "\\My Documents\\cut.ogg";

void PutLe32(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
}

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

std::string Chunk(const char* id, const std::string& body) {
  std::string chunk(id, 4);
  chunk.append(4, '\0');
  PutLe32(&chunk, 4, static_cast<uint32_t>(body.size()));
  return chunk + body;
}

// 16 kHz, 16-bit mono: a header as the encoder leaves it before its end
// (sizes 0), a chunk before the data when asked, then pcmBytes of audio.
std::string CutWav(size_t pcmBytes, uint32_t claimedData = 0, bool listChunk = false) {
  std::string format(16, '\0');
  PutLe32(&format, 0, 1 | 1 << 16);  // PCM, one channel
  PutLe32(&format, 4, 16000);
  PutLe32(&format, 8, 32000);
  PutLe32(&format, 12, 2 | 16 << 16);  // block align 2, 16 bits
  std::string file = "RIFF" + std::string(4, '\0') + "WAVE" + Chunk("fmt ", format);
  if (listChunk)
    file += Chunk("LIST", "INFOsome");
  file += Chunk("data", std::string(pcmBytes, '\x11'));
  PutLe32(&file, file.size() - pcmBytes - 4, claimedData);
  return file;
}

// A finished recording of 4000 bytes of audio, followed by a chunk of its own.
std::string WholeWavWithTrailer() {
  return CutWav(4000, 4000) + Chunk("LIST", "INFOtail");
}

struct WavCase {
  const char* name;
  std::string bytes;
  RepairResult result;
  uint32_t dataBytes;   // the mended data chunk's size
  size_t dataChunk;     // where the "data" chunk begins
  size_t fileSize = 0;  // the file's size when the audio is not all of it
};

class WavRepair : public testing::TestWithParam<WavCase> {};

TEST_P(WavRepair, SizesComeFromWhatTheFileHolds) {
  const WavCase& c = GetParam();
  const std::string host = testing_support::HostPath(kWavHost);
  ASSERT_TRUE(testing_support::WriteHostFile(host, c.bytes));
  EXPECT_EQ(RepairRecording(kWav), c.result);
  if (c.result != RepairResult::kRecording)
    return;
  const std::string mended = testing_support::ReadHostFile(host);
  if (c.fileSize) {
    EXPECT_EQ(mended, c.bytes) << "a whole file is left as it is";
    return;
  }
  ASSERT_EQ(mended.size(), c.dataChunk + 8 + c.dataBytes) << "a partial frame is cut";
  EXPECT_EQ(Le32(mended, 4), mended.size() - 8);
  EXPECT_EQ(Le32(mended, c.dataChunk + 4), c.dataBytes);
  int exitCode = 0;
  const std::string seconds = oggtest::RunCommand("soxi -D '" + host + "'", &exitCode);
  ASSERT_EQ(exitCode, 0) << seconds;
  EXPECT_NEAR(std::stod(seconds), c.dataBytes / 32000.0, 0.001);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, WavRepair,
    testing::Values(WavCase{"SizesStillZero", CutWav(32000), RepairResult::kRecording, 32000, 36},
                    WavCase{"HalfAFrameAtTheEnd", CutWav(32001), RepairResult::kRecording, 32000, 36},
                    WavCase{"SizesClaimMoreThanThere", CutWav(6000, 91000), RepairResult::kRecording, 6000, 36},
                    WavCase{"ChunkBeforeTheData", CutWav(4000, 0, true), RepairResult::kRecording, 4000, 52},
                    // A whole file keeps its chunks after the audio; the
                    // audio that reached the file after sizes written
                    // earlier is kept too.
                    WavCase{"WholeWithAChunkAfterTheData", WholeWavWithTrailer(), RepairResult::kRecording, 4000, 36,
                            WholeWavWithTrailer().size()},
                    WavCase{"SizesBehindTheAudio", CutWav(6000, 2000), RepairResult::kRecording, 6000, 36},
                    WavCase{"HeaderOnly", CutWav(0), RepairResult::kNoAudio, 0, 0},
                    WavCase{"HalfAFrameOnly", CutWav(1), RepairResult::kNoAudio, 0, 0},
                    WavCase{"TornHeader", CutWav(100).substr(0, 30), RepairResult::kNoAudio, 0, 0},
                    WavCase{"RiffMagicOnly", "RIF", RepairResult::kNoAudio, 0, 0},
                    WavCase{"Empty", "", RepairResult::kNoAudio, 0, 0}),
    [](const testing::TestParamInfo<WavCase>& info) { return std::string(info.param.name); });

// A real Ogg Vorbis file from oggenc.
class OggRepair : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Tests of this suite run in processes of their own, side by side.
    const std::string wav = testing::TempDir() + "/repair-noise-" + std::to_string(getpid()) + ".wav";
    std::string pcm = oggtest::NoisePcm(16000, 1, 8.0);
    std::string file = CutWav(pcm.size());
    file.replace(44, pcm.size(), pcm);
    PutLe32(&file, 40, static_cast<uint32_t>(pcm.size()));
    PutLe32(&file, 4, static_cast<uint32_t>(file.size() - 8));
    ASSERT_TRUE(testing_support::WriteHostFile(wav, file));
    const std::string ogg = wav + ".ogg";
    int exitCode = 0;
    const std::string log = oggtest::RunCommand("oggenc -Q -q 8 -o '" + ogg + "' '" + wav + "'", &exitCode);
    ASSERT_EQ(exitCode, 0) << log;
    s_whole = new std::string(testing_support::ReadHostFile(ogg));
    std::remove(wav.c_str());
    std::remove(ogg.c_str());
  }
  static void TearDownTestSuite() {
    delete s_whole;
    s_whole = nullptr;
  }

  // The first size bytes of the whole file, mended.
  RepairResult RepairCut(size_t size) {
    EXPECT_TRUE(testing_support::WriteHostFile(Host(), s_whole->substr(0, size)));
    return RepairRecording(kOgg);
  }
  static std::string Host() { return testing_support::HostPath(kOggHost); }
  static std::vector<oggtest::Page> Pages() { return oggtest::WalkPages(*s_whole); }

  static std::string* s_whole;
};

std::string* OggRepair::s_whole = nullptr;

// Cut anywhere after the first audio page: the file ends at the last whole
// page that completes a packet, marked as the end, and plays to that
// page's granule position.
TEST_F(OggRepair, CutAnywhereEndsAtTheLastWholePageThatCompletesAPacket) {
  ASSERT_TRUE(s_whole);
  const std::vector<oggtest::Page> pages = Pages();
  ASSERT_GT(pages.size(), 6u);

  size_t firstAudio = 0;
  while (pages[firstAudio].granule <= 0)
    ++firstAudio;
  for (size_t i = firstAudio; i + 1 < pages.size(); ++i) {
    const oggtest::Page& page = pages[i];
    for (size_t cut : {page.offset + page.size, page.offset + page.size + pages[i + 1].size / 2}) {
      SCOPED_TRACE("cut after page " + std::to_string(i) + " at " + std::to_string(cut));
      ASSERT_EQ(RepairCut(cut), RepairResult::kRecording);
      const std::string mended = testing_support::ReadHostFile(Host());
      const std::vector<oggtest::Page> kept = oggtest::WalkPages(mended);
      ASSERT_FALSE(kept.empty());
      EXPECT_TRUE(kept.back().Eos());
      EXPECT_EQ(kept.back().offset + kept.back().size, mended.size()) << "nothing after the last page";
      size_t last = i;
      while (pages[last].granule == -1)
        --last;
      EXPECT_EQ(kept.back().granule, pages[last].granule);
      const oggtest::OggInfo info = oggtest::RunOggInfo(Host());
      EXPECT_TRUE(info.problems.empty() && info.ended) << info.text;
    }
  }
  ASSERT_EQ(RepairCut(pages[firstAudio + 2].offset + 10), RepairResult::kRecording);
  const oggtest::Decoded decoded = oggtest::DecodeWithOggdec(Host());
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_EQ(static_cast<int64_t>(decoded.Frames()), pages[firstAudio + 1].granule);
}

TEST_F(OggRepair, WholeFileStaysAsItIs) {
  ASSERT_TRUE(s_whole);
  ASSERT_EQ(RepairCut(s_whole->size()), RepairResult::kRecording);
  EXPECT_EQ(testing_support::ReadHostFile(Host()), *s_whole);
}

TEST_F(OggRepair, HeaderPagesAloneHoldNoAudio) {
  ASSERT_TRUE(s_whole);
  const std::vector<oggtest::Page> pages = Pages();
  size_t firstAudio = 0;
  while (pages[firstAudio].granule <= 0)
    ++firstAudio;
  for (size_t cut : {size_t(3), size_t(30), pages[1].offset + 5, pages[firstAudio].offset,
                     pages[firstAudio].offset + pages[firstAudio].size - 1})
    EXPECT_EQ(RepairCut(cut), RepairResult::kNoAudio) << cut;
}

// One flipped byte in page 10 costs that page alone: repair passes over
// it and keeps every later whole page. A file whose last page ends the
// stream already is left byte for byte, with a damaged page in it or a tag
// someone appended.
TEST_F(OggRepair, ADamagedPageCostsOnlyItself) {
  ASSERT_TRUE(s_whole);
  const std::vector<oggtest::Page> pages = Pages();
  ASSERT_GT(pages.size(), 14u);
  std::string damaged = *s_whole;
  const size_t flipped = pages[10].offset + pages[10].size - 7;
  damaged[flipped] = static_cast<char>(damaged[flipped] ^ 0x5A);

  struct Case {
    const char* name;
    std::string bytes;
  };
  for (const Case& row : {Case{"DamagedWhole", damaged}, Case{"TagAfterTheEnd", *s_whole + "TAG" + std::string(125, 't')},
                          Case{"DamagedWithTag", damaged + "TAG" + std::string(125, 't')}}) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(testing_support::WriteHostFile(Host(), row.bytes));
    EXPECT_EQ(RepairRecording(kOgg), RepairResult::kRecording);
    EXPECT_EQ(testing_support::ReadHostFile(Host()), row.bytes);
  }

  size_t last = pages.size() - 3;
  const size_t cut = pages[last + 1].offset + pages[last + 1].size / 2;
  while (pages[last].granule == -1)
    --last;
  ASSERT_GT(last, 11u);
  ASSERT_TRUE(testing_support::WriteHostFile(Host(), damaged.substr(0, cut)));
  ASSERT_EQ(RepairRecording(kOgg), RepairResult::kRecording);
  const std::string mended = testing_support::ReadHostFile(Host());
  const std::vector<oggtest::Page> kept = oggtest::WalkPages(mended);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back().offset, pages[last].offset) << "every whole page after the damaged one is kept";
  EXPECT_EQ(kept.back().granule, pages[last].granule);
  EXPECT_TRUE(kept.back().Eos());
  EXPECT_EQ(kept.back().offset + kept.back().size, mended.size());
  EXPECT_EQ(mended.compare(0, pages[last].offset, damaged, 0, pages[last].offset), 0) << "nothing before it changes";
}

// The packets that libogg gets back out of an Ogg file, and whether it
// met the end of the stream; holes or damage make it fail.
bool ReadPackets(const std::string& bytes, std::vector<std::string>* packets, bool* ended) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
  std::memcpy(buffer, bytes.data(), bytes.size());
  ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
  ogg_stream_state stream;
  bool started = false;
  bool clean = true;
  ogg_page page;
  *ended = false;
  while (ogg_sync_pageout(&sync, &page) == 1) {
    if (!started) {
      ogg_stream_init(&stream, ogg_page_serialno(&page));
      started = true;
    }
    clean = clean && ogg_stream_pagein(&stream, &page) == 0;
    ogg_packet packet;
    int got;
    while ((got = ogg_stream_packetout(&stream, &packet)) != 0) {
      clean = clean && got == 1;
      if (got == 1)
        packets->emplace_back(reinterpret_cast<const char*>(packet.packet), packet.bytes);
    }
    *ended = *ended || ogg_page_eos(&page);
  }
  if (started)
    ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  return clean && started;
}

// A stream made with libogg whose second page completes a packet and then
// begins a big one that runs on: a cut after it drops the big packet's
// beginning from the last page kept.
TEST(RecordingRepair, APacketCutAcrossPagesIsDroppedWhole) {
  const std::vector<std::pair<std::string, ogg_int64_t>> packets = {
      {"header", 0}, {std::string(500, 'a'), 1000}, {std::string(70000, 'b'), 2000}, {std::string(500, 'c'), 3000}};
  ogg_stream_state stream;
  ogg_stream_init(&stream, 7);
  std::string bytes;
  for (size_t i = 0; i < packets.size(); ++i) {
    ogg_packet packet = {};
    packet.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(packets[i].first.data()));
    packet.bytes = static_cast<long>(packets[i].first.size());
    packet.b_o_s = i == 0;
    packet.e_o_s = i + 1 == packets.size();
    packet.granulepos = packets[i].second;
    packet.packetno = static_cast<ogg_int64_t>(i);
    ogg_stream_packetin(&stream, &packet);
    ogg_page page;
    while (i != 1 && ogg_stream_flush(&stream, &page)) {  // the first two audio packets share a page
      bytes.append(reinterpret_cast<const char*>(page.header), page.header_len);
      bytes.append(reinterpret_cast<const char*>(page.body), page.body_len);
    }
  }
  ogg_stream_clear(&stream);
  const std::vector<oggtest::Page> pages = oggtest::WalkPages(bytes);
  ASSERT_EQ(pages.size(), 4u);
  ASSERT_EQ(pages[1].granule, 1000) << "the page completes the small packet and begins the big one";
  ASSERT_EQ(pages[2].granule, 2000);

  const std::string host = testing_support::HostPath(kOggHost);
  for (size_t cut : {pages[1].offset + pages[1].size, pages[2].offset + 100}) {
    ASSERT_TRUE(testing_support::WriteHostFile(host, bytes.substr(0, cut)));
    ASSERT_EQ(RepairRecording(kOgg), RepairResult::kRecording) << cut;
    std::vector<std::string> read;
    bool ended = false;
    ASSERT_TRUE(ReadPackets(testing_support::ReadHostFile(host), &read, &ended)) << cut;
    EXPECT_TRUE(ended);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1], packets[1].first) << "the whole packet before the cut";
  }
}

TEST(RecordingRepair, LeavesOtherFormatsAndFilesInUseAlone) {
  const std::string host = testing_support::HostPath(kWavHost);
  ASSERT_TRUE(testing_support::WriteHostFile(host, "ID3 an mp3 stream needs no end"));
  EXPECT_EQ(RepairRecording(kWav), RepairResult::kRecording);
  EXPECT_EQ(testing_support::ReadHostFile(host), "ID3 an mp3 stream needs no end");

  ASSERT_TRUE(testing_support::WriteHostFile(host, CutWav(320)));
  HANDLE writer = CreateFileW(kWav, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RepairRecording(kWav), RepairResult::kUnreachable) << "a recording still being made";
  CloseHandle(writer);
  EXPECT_EQ(Le32(testing_support::ReadHostFile(host), 40), 0u);
  EXPECT_EQ(RepairRecording(u"\\Gone\\x.wav"), RepairResult::kUnreachable);
}

TEST(RecordingRepair, SettlingMakesARecordingVisibleAndRemovesOneWithoutAudio) {
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath(kWavHost), CutWav(3200)));
  ASSERT_TRUE(SetFileAttributesW(kWav, FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(SettleRecording(kWav), RepairResult::kRecording);
  EXPECT_EQ(GetFileAttributesW(kWav), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));

  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath(kWavHost), CutWav(0)));
  ASSERT_TRUE(SetFileAttributesW(kWav, FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(SettleRecording(kWav), RepairResult::kNoAudio);
  EXPECT_EQ(GetFileAttributesW(kWav), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
