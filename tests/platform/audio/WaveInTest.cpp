/*
 * Records from generated tones, WAVE files and an SDL driver through the waveIn calls, and checks
 * the captured bytes and the state of the headers. The fixture opens the device with this thread
 * as the callback target, so notices arrive as messages and are read in order. Most tests follow
 * one path: Open, Capture, which queues buffers and collects them, then CloseAfterReset. Tests of
 * stopping and resetting drive a manual clock by hand, so the amount captured is known exactly.
 * The input and clock have to be chosen before the device starts.
 */
#include <gtest/gtest.h>
#include <vocel/audio.h>

#include <chrono>
#include <deque>
#include <ostream>

#include "WaveTestSupport.h"
#include "support/TestDevice.h"

namespace {

using wavetest::Buffer;
using wavetest::NextNotice;
using wavetest::Pcm;

// Runs driver and test on one message queue: a test sees a returned buffer only when it reads the
// notice, and an unread notice would be taken for the next one expected.
class WaveIn : public testing::Test {
 protected:
  void SetUp() override {
    // Notices are posted to this thread, which needs a message queue before the device opens.
    wavetest::EnsureQueue();
    device::SetAudioClock("0");
  }

  void Open(const std::string& input, const WAVEFORMATEX& format) {
    device::SetAudioInput(input);
    m_format = format;
    ASSERT_EQ(waveInOpen(&m_device, WAVE_MAPPER, &format, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    // Takes the open notice off the queue, so that the next message a test reads concerns a
    // buffer.
    ASSERT_TRUE(wavetest::NextNoticeIs(MM_WIM_OPEN));
  }

  // The fixture owns the buffer; the returned header address is what later notices are compared
  // with.
  WAVEHDR* AddBuffer(DWORD bytes) {
    m_buffers.emplace_back(bytes);
    WAVEHDR* header = &m_buffers.back().header;
    EXPECT_EQ(waveInPrepareHeader(m_device, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInAddBuffer(m_device, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    return header;
  }

  // Captures `count` buffers of `bytes`, re-queueing each as it comes back
  // (as the recorder does), and returns the captured stream.
  std::vector<BYTE> Capture(DWORD bytes, int count, int queued) {
    // Headers in the order they were queued. Since each goes back to the tail, notice i must carry
    // order[i % queued]: with 4 queued, notice 5 is again order[1].
    std::vector<WAVEHDR*> order;
    for (int i = 0; i < queued; ++i)
      order.push_back(AddBuffer(bytes));
    EXPECT_EQ(waveInStart(m_device), MMSYSERR_NOERROR);
    std::vector<BYTE> stream;
    for (int i = 0; i < count; ++i) {
      WAVEHDR* header = NextNotice(MM_WIM_DATA);
      if (!header) {
        ADD_FAILURE() << "no buffer " << i;
        break;
      }
      EXPECT_EQ(header, order[i % queued]) << "buffers come back in the order they were added";
      EXPECT_EQ(header->dwBytesRecorded, bytes);
      // A returned buffer is marked done and no longer counts as queued.
      EXPECT_EQ(header->dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
      // The bytes are copied before the buffer is queued again, as the driver may then overwrite
      // them.
      stream.insert(stream.end(), header->lpData, header->lpData + header->dwBytesRecorded);
      // Stops re-queueing once enough buffers are under way. Capture(1600, 12, 4) starts with 4
      // and adds 8 more, for i from 0 to 7, so exactly 12 are filled and none is left over. The
      // header stays prepared, so it can be added again directly.
      if (i + queued < count) {
        EXPECT_EQ(waveInAddBuffer(m_device, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
      }
    }
    return stream;
  }

  // The reset must come first, because a device that still holds buffers refuses to close. The
  // loop then drains the data notices up to the close notice.
  void CloseAfterReset() {
    EXPECT_EQ(waveInReset(m_device), MMSYSERR_NOERROR);
    while (WAVEHDR* header = NextNoticeOrClose())
      EXPECT_TRUE(header->dwFlags & WHDR_DONE);
  }

  // After a reset: takes returned buffers until the close notice.
  WAVEHDR* NextNoticeOrClose() {
    if (m_closing)
      return nullptr;
    // The first call closes the device; later calls only read on. Buffers returned by the reset
    // were posted earlier, so they come out ahead of the close notice.
    if (!m_closeRequested) {
      m_closeRequested = true;
      EXPECT_EQ(waveInClose(m_device), MMSYSERR_NOERROR);
    }
    MSG msg;
    if (!wavetest::NextMessage(&msg)) {
      ADD_FAILURE() << "no close notice";
      return nullptr;
    }
    if (msg.message == MM_WIM_CLOSE) {
      m_closing = true;
      return nullptr;
    }
    // Between the reset and the close notice nothing but returned buffers may arrive.
    EXPECT_EQ(msg.message, static_cast<UINT>(MM_WIM_DATA));
    return reinterpret_cast<WAVEHDR*>(msg.lParam);
  }

  HWAVEIN m_device = nullptr;
  WAVEFORMATEX m_format = {};
  // A deque, because adding at its end leaves earlier elements in place; the driver and the tests
  // hold pointers to their headers.
  std::deque<Buffer> m_buffers;
  // Set when waveInClose has been called, whereas m_closing is set when its notice has been read.
  bool m_closeRequested = false;
  bool m_closing = false;
};

TEST_F(WaveIn, SineBuffersComeBackInOrderAndContinuous) {
  Open("sine:1000", Pcm(8000, 1, 16));
  std::vector<BYTE> stream = Capture(1600, 12, 4);
  CloseAfterReset();
  // The generated tone is known exactly: any lost, doubled or reordered
  // stretch shows as a mismatch.
  ASSERT_EQ(stream.size(), 1600u * 12);
  // The index runs on across buffer edges, so the phase must too. At 8 samples a period, sample 2
  // is a crest of 16383.5; the tolerance of 1 leaves room for rounding.
  for (size_t i = 0; i < stream.size() / 2; ++i) {
    double expected = 0.5 * std::sin(2 * M_PI * 1000.0 * i / 8000.0) * 32767.0;
    ASSERT_NEAR(wavetest::Sample16(&stream[2 * i]), expected, 1.0) << "sample " << i;
  }
}

// One format with the tone to record in it. The frequency is cut to an integer when the source is
// named, so it should be a whole number.
struct FormatCase {
  const char* name;
  DWORD rate;
  WORD channels;
  WORD bits;
  double frequency;
};

// Names the case in test listings.
void PrintTo(const FormatCase& c, std::ostream* out) {
  *out << c.name;
}

// Joins the fixture with a parameter, so each format runs as a test of its own.
class WaveInFormat : public WaveIn, public testing::WithParamInterface<FormatCase> {};

TEST_P(WaveInFormat, CapturesTheToneAtTheAskedFrequency) {
  const FormatCase& c = GetParam();
  WAVEFORMATEX format = Pcm(c.rate, c.channels, c.bits);
  Open("sine:" + std::to_string(static_cast<int>(c.frequency)), format);
  // Each buffer holds a tenth of a second, for example 17640 bytes for 44100 Hz stereo 16-bit, so
  // ten give about one second to measure the frequency over.
  std::vector<BYTE> stream = Capture(format.nAvgBytesPerSec / 10, 10, 3);
  CloseAfterReset();
  for (int channel = 0; channel < c.channels; ++channel) {
    std::vector<double> samples = wavetest::Channel(stream, format, channel);
    EXPECT_NEAR(wavetest::MeasureFrequency(samples, c.rate), c.frequency, c.frequency * 0.01);
    // The generated tone has half of full scale as its amplitude, in whatever sample format was
    // asked for.
    EXPECT_NEAR(wavetest::Peak(samples), 0.5, 0.02);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, WaveInFormat,
                         testing::Values(FormatCase{"Mono16At8000", 8000, 1, 16, 440},
                                         FormatCase{"Stereo16At44100", 44100, 2, 16, 3000},
                                         FormatCase{"Mono8At11025", 11025, 1, 8, 700},
                                         FormatCase{"Stereo8At22050", 22050, 2, 8, 1234}),
                         [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST_F(WaveIn, ResetReturnsEveryQueuedBufferMarkedDoneAndNothingAfter) {
  device::SetAudioClock("manual");  // nothing is captured unless the test says so
  Open("noise", Pcm(8000, 1, 16));
  std::vector<WAVEHDR*> added = {AddBuffer(800), AddBuffer(800), AddBuffer(800)};
  ASSERT_EQ(waveInStart(m_device), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInReset(m_device), MMSYSERR_NOERROR);
  for (WAVEHDR* expected : added) {
    WAVEHDR* header = NextNotice(MM_WIM_DATA);
    ASSERT_EQ(header, expected);
    // The reset takes the buffers out of the queue but leaves them prepared.
    EXPECT_EQ(header->dwFlags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED), WHDR_DONE | WHDR_PREPARED);
    EXPECT_EQ(header->dwBytesRecorded, 0u);
  }
  // 1000 ms are 16000 bytes, far more than the 2400 the three buffers held.
  device::AdvanceAudioClock(1000);  // would fill the buffers if any were still queued
  ASSERT_EQ(waveInClose(m_device), MMSYSERR_NOERROR);
  EXPECT_TRUE(wavetest::NextNoticeIs(MM_WIM_CLOSE)) << "the close notice is the next message";
  // The device-wide count confirms that the clock step after the reset captured nothing.
  EXPECT_EQ(device::AudioBytesCaptured(), 0u);
}

TEST_F(WaveIn, StopReturnsThePartlyFilledHeadAndKeepsEmptyBuffers) {
  device::SetAudioClock("manual");
  Open("sine:500", Pcm(8000, 1, 16));
  WAVEHDR* first = AddBuffer(1600);  // 100 ms
  WAVEHDR* second = AddBuffer(1600);
  ASSERT_EQ(waveInStart(m_device), MMSYSERR_NOERROR);
  // 150 ms are 2400 bytes: 1600 fill the first buffer and 800 go into the second.
  device::AdvanceAudioClock(150);
  ASSERT_EQ(NextNotice(MM_WIM_DATA), first);
  // The second buffer holds 50 ms once the captured count says so.
  ASSERT_TRUE(wavetest::WaitForCount(device::AudioBytesCaptured, 2400));
  // Stopping hands back the buffer being filled, with the 800 bytes it has so far.
  ASSERT_EQ(waveInStop(m_device), MMSYSERR_NOERROR);
  ASSERT_EQ(NextNotice(MM_WIM_DATA), second);
  EXPECT_EQ(second->dwBytesRecorded, 800u);
  // Added after the stop, this buffer stays queued and empty. That is why the close below is
  // refused until a reset has returned it.
  WAVEHDR* third = AddBuffer(1600);
  EXPECT_EQ(waveInClose(m_device), static_cast<MMRESULT>(WAVERR_STILLPLAYING));
  ASSERT_EQ(waveInReset(m_device), MMSYSERR_NOERROR);
  EXPECT_EQ(NextNotice(MM_WIM_DATA), third);
  EXPECT_EQ(third->dwBytesRecorded, 0u);
  EXPECT_EQ(waveInClose(m_device), MMSYSERR_NOERROR);
  // The successful close ended the handle, so using it again is an error.
  EXPECT_EQ(waveInClose(m_device), static_cast<MMRESULT>(MMSYSERR_INVALHANDLE));
}

// On the wall clock a rendered input wakes once per buffer: nothing of a
// buffer moves before all of it is due, and a stop still returns the part
// of the head that was due by then.
TEST_F(WaveIn, WallClockFillsEachBufferAtOnceAndAStopTakesWhatWasDue) {
  using Clock = std::chrono::steady_clock;
  device::SetAudioClock("1");
  Open("sine:500", Pcm(8000, 1, 16));  // 16000 bytes a second
  WAVEHDR* first = AddBuffer(800);     // 50 ms
  WAVEHDR* second = AddBuffer(160000);  // 10 s: never full within this test
  // Counts below are taken relative to this value.
  const unsigned long long before = device::AudioBytesCaptured();
  // The exact moments of start and stop are unknown, so each call is bracketed by two readings.
  // From afterStart to beforeStop is the shortest time the input can have run, from beforeStart to
  // afterStop the longest.
  const Clock::time_point beforeStart = Clock::now();
  ASSERT_EQ(waveInStart(m_device), MMSYSERR_NOERROR);
  const Clock::time_point afterStart = Clock::now();
  ASSERT_EQ(NextNotice(MM_WIM_DATA), first);
  Sleep(100);  // the second buffer would have taken 1600 bytes in steps of 10 ms
  // Only the first buffer has been counted, though part of the second is already due.
  EXPECT_EQ(device::AudioBytesCaptured() - before, 800u);
  const Clock::time_point beforeStop = Clock::now();
  ASSERT_EQ(waveInStop(m_device), MMSYSERR_NOERROR);
  const Clock::time_point afterStop = Clock::now();
  ASSERT_EQ(NextNotice(MM_WIM_DATA), second);
  auto bytesIn = [](Clock::duration span) {
    return static_cast<DWORD>(std::chrono::duration<double>(span).count() * 16000);
  };
  // The total is the 800 bytes of the first buffer plus the part of the second. If the input ran
  // for 150 ms, 2400 bytes were due and the second holds 1600. The extra 2 allow for one frame of
  // rounding.
  EXPECT_GE(second->dwBytesRecorded + 800 + 2, bytesIn(beforeStop - afterStart));
  EXPECT_LE(second->dwBytesRecorded + 800, bytesIn(afterStop - beforeStart) + 2);
  EXPECT_EQ(second->dwBytesRecorded % 2, 0u) << "whole frames";
  // The stop moves the due part in one go and adds it to the count.
  EXPECT_EQ(device::AudioBytesCaptured() - before, 800u + second->dwBytesRecorded);
  EXPECT_EQ(waveInClose(m_device), MMSYSERR_NOERROR);
}

TEST_F(WaveIn, HeadersFollowThePrepareRules) {
  Open("silence", Pcm(8000, 1, 16));
  // Never prepared, so the driver has to refuse it; it is not added to m_buffers because it never
  // gets queued.
  Buffer unprepared(160);
  EXPECT_EQ(waveInAddBuffer(m_device, &unprepared.header, sizeof(WAVEHDR)), static_cast<MMRESULT>(WAVERR_UNPREPARED));
  EXPECT_EQ(waveInUnprepareHeader(m_device, &unprepared.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR)
      << "unpreparing what is not prepared is harmless";
  WAVEHDR* queued = AddBuffer(160);
  // While a buffer is queued it can be neither added a second time nor unprepared, since the
  // driver still uses it.
  EXPECT_EQ(waveInAddBuffer(m_device, queued, sizeof(WAVEHDR)), static_cast<MMRESULT>(WAVERR_STILLPLAYING));
  EXPECT_EQ(waveInUnprepareHeader(m_device, queued, sizeof(WAVEHDR)), static_cast<MMRESULT>(WAVERR_STILLPLAYING));
  EXPECT_EQ(waveInPrepareHeader(m_device, nullptr, sizeof(WAVEHDR)), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
  // A stated size smaller than WAVEHDR is rejected, even for a header that is otherwise valid.
  EXPECT_EQ(waveInPrepareHeader(m_device, queued, 8), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
  // The reset gives the buffer back to the test, after which unpreparing succeeds, also when
  // repeated.
  ASSERT_EQ(waveInReset(m_device), MMSYSERR_NOERROR);
  ASSERT_EQ(NextNotice(MM_WIM_DATA), queued);
  EXPECT_EQ(waveInUnprepareHeader(m_device, queued, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInUnprepareHeader(m_device, queued, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_FALSE(queued->dwFlags & WHDR_PREPARED);
  EXPECT_EQ(waveInClose(m_device), MMSYSERR_NOERROR);
}

TEST_F(WaveIn, WavFileIsCapturedBitExactThenSilence) {
  WAVEFORMATEX format = Pcm(8000, 1, 16);
  // 1200 samples are 2400 bytes, while 3000 are captured: the third buffer takes the last 400
  // bytes of the file and then 600 of silence, which is zero in 16-bit samples.
  std::vector<BYTE> pcm = wavetest::Pcm16(1200, [](size_t i) { return static_cast<int>(i * 37 % 20000) - 10000; });
  std::string path = testing_support::DeviceRoot() + "/in.wav";
  ASSERT_TRUE(testing_support::WriteHostFile(path, wavetest::WavBytes(format, pcm)));
  Open("wav:" + path, format);
  std::vector<BYTE> stream = Capture(1000, 3, 3);
  CloseAfterReset();
  ASSERT_EQ(stream.size(), 3000u);
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), stream.begin()));
  EXPECT_TRUE(std::all_of(stream.begin() + pcm.size(), stream.end(), [](BYTE b) { return b == 0; }));
}

TEST_F(WaveIn, LoopedWavFileRepeats) {
  WAVEFORMATEX format = Pcm(8000, 1, 16);
  // 300 samples are 600 bytes. The 2000 bytes captured hold three whole passes and 200 bytes of a
  // fourth, so the file starts over in the middle of buffers.
  std::vector<BYTE> pcm = wavetest::Pcm16(300, [](size_t i) { return static_cast<int>(i * 100) - 15000; });
  std::string path = testing_support::DeviceRoot() + "/loop.wav";
  ASSERT_TRUE(testing_support::WriteHostFile(path, wavetest::WavBytes(format, pcm)));
  Open("wavloop:" + path, format);
  std::vector<BYTE> stream = Capture(1000, 2, 2);
  CloseAfterReset();
  for (size_t i = 0; i < stream.size(); ++i)
    ASSERT_EQ(stream[i], pcm[i % pcm.size()]) << "byte " << i;
}

// The file is streamed a window at a time: a long stereo file comes through
// whole across the window's edges, and a looped one starts over from its
// first frame however far the window had moved.
class WaveInLongFile : public WaveIn, public testing::WithParamInterface<const char*> {};

TEST_P(WaveInLongFile, StreamsBitExactAcrossReads) {
  WAVEFORMATEX format = Pcm(8000, 2, 16);
  const size_t frames = 40001;  // more than two reads of the window, and odd
  std::vector<BYTE> pcm =
      wavetest::Pcm16(2 * frames, [](size_t i) { return static_cast<int>(i * 7919 % 20000) - 10000; });
  std::string path = testing_support::DeviceRoot() + "/long.wav";
  ASSERT_TRUE(testing_support::WriteHostFile(path, wavetest::WavBytes(format, pcm)));
  const std::string end = GetParam();
  Open(end + path, format);
  // A looped file is passed through twice, 320,008 bytes, and begins a third time; one played to
  // its end gives silence for the rest.
  std::vector<BYTE> stream = Capture(16000, 22, 4);  // 352,000 bytes: past the file's 160,004
  CloseAfterReset();
  ASSERT_EQ(stream.size(), 352000u);
  const bool looped = end == "wavloop:";
  for (size_t i = 0; i < stream.size(); ++i) {
    // Within the file both variants must match it; past the end the looped one wraps around and
    // the other gives zeros.
    const BYTE expected = i < pcm.size() ? pcm[i] : looped ? pcm[i % pcm.size()] : 0;
    ASSERT_EQ(stream[i], expected) << "byte " << i;
  }
}

// The parameter is the prefix of the input name, which selects how the end of the file is treated.
INSTANTIATE_TEST_SUITE_P(Ends, WaveInLongFile, testing::Values("wav:", "wavloop:"));

TEST_F(WaveIn, WavFileOfAnotherFormatIsConverted) {
  WAVEFORMATEX fileFormat = Pcm(8000, 1, 16);
  std::vector<BYTE> pcm = wavetest::Pcm16(
      8000, [](size_t i) { return static_cast<int>(std::lround(16000 * std::sin(2 * M_PI * 250.0 * i / 8000))); });
  std::string path = testing_support::DeviceRoot() + "/tone.wav";
  ASSERT_TRUE(testing_support::WriteHostFile(path, wavetest::WavBytes(fileFormat, pcm)));
  WAVEFORMATEX format = Pcm(22050, 2, 8);
  Open("wav:" + path, format);
  // Eight buffers of 4410 bytes are 0.8 s, less than the one second in the file, so no silence
  // gets into the measurement.
  std::vector<BYTE> stream = Capture(format.nAvgBytesPerSec / 10, 8, 2);
  CloseAfterReset();
  // The mono tone must arrive in both channels. Frequency and peak are compared instead of bytes,
  // since resampling and the step to 8 bits change the individual samples.
  for (int channel = 0; channel < 2; ++channel) {
    std::vector<double> samples = wavetest::Channel(stream, format, channel);
    EXPECT_NEAR(wavetest::MeasureFrequency(samples, 22050), 250.0, 2.5);
    EXPECT_NEAR(wavetest::Peak(samples), 16000 / 32768.0, 0.02);
  }
}

TEST_F(WaveIn, ClockFactorCapturesTenSecondsQuickly) {
  device::SetAudioClock("100");
  Open("speech", Pcm(16000, 1, 16));
  std::vector<BYTE> stream = Capture(32000, 10, 4);  // ten buffers of one second
  CloseAfterReset();
  EXPECT_EQ(stream.size(), 320000u);
  // The content of this input is not known exactly, so the test only makes sure it is not silence.
  EXPECT_GT(wavetest::Peak(wavetest::Channel(stream, Pcm(16000, 1, 16), 0)), 0.1);
}

}  // namespace

namespace {

TEST_F(WaveIn, SoundCardCaptureDeliversWhatTheCardRecorded) {
  // SDL's disk driver stands for a card: it "records" a raw file.
  std::vector<BYTE> raw = wavetest::Pcm16(8000, [](size_t i) { return static_cast<int>(i % 1000) * 20 - 10000; });
  std::string path = testing_support::DeviceRoot() + "/card.raw";
  ASSERT_TRUE(testing_support::WriteHostFile(path, std::string(raw.begin(), raw.end())));
  // SDL reads these variables for its disk driver, so they are set before the driver is chosen and
  // the device opened.
  setenv("SDL_DISKAUDIOFILEIN", path.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  wavetest::SdlAudioDriver disk("disk");
  device::SetAudioInput("sdl");
  WAVEFORMATEX format = Pcm(8000, 1, 16);
  // Opened without the fixture's Open, because a failure here skips the test instead of failing
  // it.
  if (waveInOpen(&m_device, WAVE_MAPPER, &format, GetCurrentThreadId(), 0, CALLBACK_THREAD) != MMSYSERR_NOERROR)
    GTEST_SKIP() << "no SDL capture in this build";
  ASSERT_TRUE(wavetest::NextNoticeIs(MM_WIM_OPEN));
  std::vector<BYTE> stream = Capture(4000, 3, 3);
  CloseAfterReset();
  ASSERT_EQ(stream.size(), 12000u);
  // The raw file has 16000 bytes and 12000 are captured, so the end of the file is not reached.
  EXPECT_TRUE(std::equal(stream.begin(), stream.end(), raw.begin()));
}

}  // namespace
