/*
 * Plays PCM data through the waveOut calls and checks the bytes that reach the output, the order
 * in which buffers return and the effect of volume, pause and reset. The fixture usually directs
 * the output to a WAVE file: Open selects it, Write queues a copy of the data, ExpectDone reads
 * the notice of one returned buffer, and Played reads the file after Close. Notices come as
 * messages to this thread, so they have to be consumed in the order they were posted. With the
 * manual clock a test decides how many milliseconds play.
 */
#include <gtest/gtest.h>
#include <vocel/audio.h>

#include <cstdlib>
#include <deque>
#include <ostream>

#include "WaveTestSupport.h"
#include "support/TestDevice.h"

namespace {

using wavetest::Buffer;
using wavetest::NextNotice;
using wavetest::Pcm;

class WaveOut : public testing::Test {
 protected:
  void SetUp() override {
    wavetest::EnsureQueue();
    device::SetAudioClock("0");
    m_path = testing_support::DeviceRoot() + "/out.wav";
  }

  // An empty output name stands for the WAVE file that Played reads; tests that need no file pass
  // another name.
  void Open(const WAVEFORMATEX& format, const std::string& output = "") {
    device::SetAudioOutput(output.empty() ? "wav:" + m_path : output);
    ASSERT_EQ(waveOutOpen(&m_device, 0, &format, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    ASSERT_TRUE(wavetest::NextNoticeIs(MM_WOM_OPEN));
  }

  // Copies the data into a buffer the fixture keeps, since the driver reads it after this call has
  // returned. The deque keeps earlier headers at their addresses as it grows.
  WAVEHDR* Write(const std::vector<BYTE>& pcm) {
    m_buffers.emplace_back(static_cast<DWORD>(pcm.size()));
    std::copy(pcm.begin(), pcm.end(), m_buffers.back().data.begin());
    WAVEHDR* header = &m_buffers.back().header;
    EXPECT_EQ(waveOutPrepareHeader(m_device, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(m_device, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    return header;
  }

  // Takes exactly one notice, so calling it in the order of writing also proves the order of
  // return.
  void ExpectDone(WAVEHDR* expected) {
    WAVEHDR* header = NextNotice(MM_WOM_DONE);
    ASSERT_EQ(header, expected);
    EXPECT_EQ(header->dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  }

  // Every buffer must be back and its notice read before this: a queued one would make the close
  // fail, and an unread notice would be found in place of the close notice.
  void Close() {
    ASSERT_EQ(waveOutClose(m_device), MMSYSERR_NOERROR);
    EXPECT_TRUE(wavetest::NextNoticeIs(MM_WOM_CLOSE)) << "the close notice is the next message";
  }

  // The data chunk of the output file.
  std::vector<BYTE> Played() {
    std::string file = testing_support::ReadHostFile(m_path);
    EXPECT_GE(file.size(), 44u);
    EXPECT_EQ(file.compare(0, 4, "RIFF"), 0);
    uint32_t size = 0;
    // In the plain 44-byte header the last four bytes, from offset 40, hold the size of the data
    // chunk.
    std::memcpy(&size, file.data() + 40, 4);
    EXPECT_EQ(size + 44, file.size()) << "the header states the data size";
    return std::vector<BYTE>(file.begin() + 44, file.end());
  }

  HWAVEOUT m_device = nullptr;
  std::deque<Buffer> m_buffers;
  std::string m_path;
};

// The same seed gives the same bytes on every run. The unsigned arithmetic wraps by definition,
// and the byte is taken from bit 16 up because the low bits of such a generator repeat after few
// steps.
std::vector<BYTE> RandomPcm(size_t bytes, unsigned seed) {
  std::vector<BYTE> out(bytes);
  for (BYTE& b : out) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<BYTE>(seed >> 16);
  }
  return out;
}

TEST_F(WaveOut, FileHoldsExactlyWhatWasWrittenAndBuffersReturnInOrder) {
  WAVEFORMATEX format = Pcm(22050, 2, 16);
  // The sizes differ but are all whole frames of 4 bytes; 1236 is 309 frames.
  std::vector<BYTE> parts[] = {RandomPcm(4000, 1), RandomPcm(1236, 2), RandomPcm(8820, 3)};
  Open(format);
  std::vector<WAVEHDR*> written;
  for (const auto& part : parts)
    written.push_back(Write(part));
  for (WAVEHDR* header : written)
    ExpectDone(header);
  MMTIME position = {};
  // Asks for the position in bytes, to be compared with the sum of the parts, 14056.
  position.wType = TIME_BYTES;
  ASSERT_EQ(waveOutGetPosition(m_device, &position, sizeof position), MMSYSERR_NOERROR);
  EXPECT_EQ(position.u.cb, 4000u + 1236 + 8820);
  Close();
  std::vector<BYTE> expected;
  for (const auto& part : parts)
    expected.insert(expected.end(), part.begin(), part.end());
  EXPECT_EQ(Played(), expected);
  EXPECT_EQ(device::AudioBytesPlayed(), expected.size());
}

// A volume word with the factors expected from it. The low half is for the left channel and the
// high half for the right, with 0xFFFF as full: 0x4000FFFF leaves the left alone and quarters the
// right. Mono cases use only the left factor.
struct VolumeCase {
  const char* name;
  WORD channels;
  WORD bits;
  DWORD volume;
  double left;
  double right;
};

// Names the case in test listings.
void PrintTo(const VolumeCase& c, std::ostream* out) {
  *out << c.name;
}

class WaveOutVolume : public WaveOut, public testing::WithParamInterface<VolumeCase> {};

TEST_P(WaveOutVolume, ScalesEachChannelByItsHalf) {
  const VolumeCase& c = GetParam();
  WAVEFORMATEX format = Pcm(8000, c.channels, c.bits);
  std::vector<BYTE> pcm = RandomPcm(1600, 7);
  Open(format);
  // Set before the first write, so that no sample plays at another volume.
  ASSERT_EQ(waveOutSetVolume(m_device, c.volume), MMSYSERR_NOERROR);
  DWORD volume = 0;
  ASSERT_EQ(waveOutGetVolume(m_device, &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, c.volume);
  ExpectDone(Write(pcm));
  Close();
  std::vector<BYTE> played = Played();
  ASSERT_EQ(played.size(), pcm.size());
  for (int channel = 0; channel < c.channels; ++channel) {
    std::vector<double> in = wavetest::Channel(pcm, format, channel);
    std::vector<double> out = wavetest::Channel(played, format, channel);
    double factor = channel == 0 ? c.left : c.right;
    // Scaling rounds to a whole sample value, so the result may be off by one step: 1/128 for 8
    // bits, 1/32768 for 16.
    double step = c.bits == 8 ? 1.0 / 128 : 1.0 / 32768;
    for (size_t i = 0; i < in.size(); ++i)
      ASSERT_NEAR(out[i], in[i] * factor, step) << "channel " << channel << " sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, WaveOutVolume,
                         testing::Values(VolumeCase{"FullStereoIsUntouched", 2, 16, 0xFFFFFFFFu, 1.0, 1.0},
                                         VolumeCase{"HalfStereo", 2, 16, 0x80008000u, 0.5, 0.5},
                                         VolumeCase{"LeftOnly", 2, 16, 0x0000FFFFu, 1.0, 0.0},
                                         VolumeCase{"QuarterRight", 2, 16, 0x4000FFFFu, 1.0, 0.25},
                                         VolumeCase{"HalfMono8Bit", 1, 8, 0x80008000u, 0.5, 0.5},
                                         VolumeCase{"MonoTakesTheLowWord", 1, 16, 0xFFFF8000u, 0.5, 0.5}),
                         [](const testing::TestParamInfo<VolumeCase>& info) { return info.param.name; });

// Stricter than the volume cases above, which allow a rounding step: at full volume not a single
// byte may change.
TEST_F(WaveOut, FullVolumeIsBitExact) {
  WAVEFORMATEX format = Pcm(8000, 1, 16);
  std::vector<BYTE> pcm = RandomPcm(800, 9);
  Open(format);
  ASSERT_EQ(waveOutSetVolume(m_device, 0xFFFFFFFFu), MMSYSERR_NOERROR);
  ExpectDone(Write(pcm));
  Close();
  EXPECT_EQ(Played(), pcm);
}

TEST_F(WaveOut, PauseHoldsPlaybackUntilRestart) {
  device::SetAudioClock("manual");
  WAVEFORMATEX format = Pcm(8000, 1, 16);
  Open(format);
  WAVEHDR* first = Write(RandomPcm(1600, 1));  // 100 ms each
  WAVEHDR* second = Write(RandomPcm(1600, 2));
  device::AdvanceAudioClock(100);
  ExpectDone(first);
  // The first buffer's notice was read above, so the pause falls exactly at the start of the
  // second.
  ASSERT_EQ(waveOutPause(m_device), MMSYSERR_NOERROR);
  device::AdvanceAudioClock(1000);  // paused: this time does not play
  ASSERT_EQ(waveOutRestart(m_device), MMSYSERR_NOERROR);
  // 50 ms are 800 bytes, which with the 1600 of the first buffer make the 2400 expected below.
  device::AdvanceAudioClock(50);
  ASSERT_TRUE(wavetest::WaitForCount(device::AudioBytesPlayed, 2400));
  EXPECT_EQ(device::AudioBytesPlayed(), 2400u) << "only the 50 ms after the restart played";
  device::AdvanceAudioClock(50);
  ExpectDone(second);
  Close();
  // Both buffers reached the file whole, so the pause neither dropped nor repeated anything.
  EXPECT_EQ(Played().size(), 3200u);
}

TEST_F(WaveOut, ResetWhilePausedReturnsEveryBufferInOrder) {
  device::SetAudioClock("manual");
  Open(Pcm(8000, 1, 16));
  // Paused before anything is written, so all three buffers stay queued.
  ASSERT_EQ(waveOutPause(m_device), MMSYSERR_NOERROR);
  std::vector<WAVEHDR*> written = {Write(RandomPcm(800, 1)), Write(RandomPcm(800, 2)), Write(RandomPcm(800, 3))};
  // The buffers hold 150 ms in all; this step would finish them if the pause did not hold.
  device::AdvanceAudioClock(1000);
  // Queued buffers block both closing the device and unpreparing their headers, and neither
  // refused call disturbs the queue.
  EXPECT_EQ(waveOutClose(m_device), static_cast<MMRESULT>(WAVERR_STILLPLAYING));
  EXPECT_EQ(waveOutUnprepareHeader(m_device, written[1], sizeof(WAVEHDR)), static_cast<MMRESULT>(WAVERR_STILLPLAYING));
  ASSERT_EQ(waveOutReset(m_device), MMSYSERR_NOERROR);
  for (WAVEHDR* header : written)
    ExpectDone(header);
  // Buffers returned by a reset are marked done like played ones, so only the count shows that
  // nothing was played.
  EXPECT_EQ(device::AudioBytesPlayed(), 0u);
  for (WAVEHDR* header : written)
    EXPECT_EQ(waveOutUnprepareHeader(m_device, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  Close();
  EXPECT_EQ(waveOutWrite(m_device, written[0], sizeof(WAVEHDR)), static_cast<MMRESULT>(MMSYSERR_INVALHANDLE));
}

TEST_F(WaveOut, ResetFromTheCallbackThreadDuringPlayStopsFurtherBuffers) {
  // The player resets from its own device thread while refilling: the
  // remaining buffers come back after the current notice, nothing later.
  device::SetAudioClock("manual");
  Open(Pcm(8000, 1, 16));
  WAVEHDR* first = Write(RandomPcm(160, 1));
  WAVEHDR* second = Write(RandomPcm(1600, 2));
  WAVEHDR* third = Write(RandomPcm(1600, 3));
  // 10 ms are the 160 bytes of the first buffer, so the other two are still unplayed at the reset.
  device::AdvanceAudioClock(10);
  ExpectDone(first);
  ASSERT_EQ(waveOutReset(m_device), MMSYSERR_NOERROR);
  ExpectDone(second);
  ExpectDone(third);
  // If a buffer were still queued, this step would post another notice, and Close would find it
  // ahead of the close notice.
  device::AdvanceAudioClock(1000);
  Close();
}

TEST_F(WaveOut, ClockFactorPlaysTenSecondsQuickly) {
  device::SetAudioClock("100");
  WAVEFORMATEX format = Pcm(44100, 2, 16);
  Open(format, "null");
  // One second of zero bytes, 176400 of them; only their number matters here, so the null output
  // is enough.
  std::vector<BYTE> second(format.nAvgBytesPerSec);
  std::vector<WAVEHDR*> written;
  for (int i = 0; i < 10; ++i)
    written.push_back(Write(second));
  for (WAVEHDR* header : written)
    ExpectDone(header);
  EXPECT_EQ(device::AudioBytesPlayed(), 10ull * format.nAvgBytesPerSec);
  Close();
}

TEST_F(WaveOut, DefaultVolumeAppliesToNewOutputs) {
  // A null device sets the volume that outputs opened later start with, so this has to precede
  // Open.
  ASSERT_EQ(waveOutSetVolume(nullptr, 0x40004000u), MMSYSERR_NOERROR);
  Open(Pcm(8000, 1, 16));
  DWORD volume = 0;
  EXPECT_EQ(waveOutGetVolume(m_device, &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, 0x40004000u);
  Close();
  // The default outlives the output, so it is put back to full for the tests that follow.
  ASSERT_EQ(waveOutSetVolume(nullptr, 0xFFFFFFFFu), MMSYSERR_NOERROR);
}

TEST_F(WaveOut, SoundCardOutputReturnsBuffers) {
  // SDL's dummy driver stands for a card: it consumes at the card's pace.
  wavetest::SdlAudioDriver dummy("dummy");
  device::SetAudioClock("1");
  WAVEFORMATEX format = Pcm(22050, 1, 16);
  device::SetAudioOutput("sdl");
  // Opened directly, because a build without SDL audio should skip this test, not fail it.
  if (waveOutOpen(&m_device, 0, &format, GetCurrentThreadId(), 0, CALLBACK_THREAD) != MMSYSERR_NOERROR)
    GTEST_SKIP() << "no SDL audio in this build";
  ASSERT_TRUE(wavetest::NextNoticeIs(MM_WOM_OPEN));
  // 4410 bytes are 100 ms at 22050 Hz mono 16-bit, so the two buffers take about 0.2 s at the
  // card's pace.
  WAVEHDR* first = Write(RandomPcm(4410, 1));
  WAVEHDR* second = Write(RandomPcm(4410, 2));
  ExpectDone(first);
  ExpectDone(second);
  Close();
}

}  // namespace
