// The player's wave output device against the file back end, with a sink
// that records what the device asks of it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "audio/player/WaveOutDevice.h"
#include "audio/player/PlayerTestSupport.h"
#include "support/TestDevice.h"
#include "vocel/audio.h"

namespace {

struct RoundCase {
  const char* name;
  DWORD bytes;
  DWORD blockAlign;
  DWORD expected;
};

class RoundedBuffer : public ::testing::TestWithParam<RoundCase> {};

// Scripted refills: each done buffer is refilled with a fresh run of bytes
// until refills run out, then the device is closed from its own thread.
// Refills wait while the test queues its first buffers (the player holds its
// state lock over its prefill the same way): a fast clock would otherwise
// play the first buffer dry and close before the second is queued.
class RecordingSink : public WaveOutSink {
 public:
  RecordingSink() { m_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  ~RecordingSink() { CloseHandle(m_ended); }

  BOOL OnBufferDone(WAVEHDR* header, DWORD bufferBytes) override {
    std::lock_guard<std::mutex> hold(prefill);
    ++doneCalls;
    capacitySeen = bufferBytes;
    if (refillsLeft <= 0) {
      if (closeWhenDry && device->QueuedCount() == 0) {
        closeResult = device->Close();
        closeReturned = true;
      }
      return FALSE;
    }
    --refillsLeft;
    memset(header->lpData, 0x11 * (refillsLeft + 1), 400);
    header->dwBufferLength = 400;
    return TRUE;
  }
  void OnDeviceEnd() override {
    ++ends;
    SetEvent(m_ended);
  }
  bool WaitForEnd() { return WaitForSingleObject(m_ended, 30000) == WAIT_OBJECT_0; }

  WaveOutDevice* device = nullptr;
  std::mutex prefill;
  std::atomic<int> doneCalls{0};
  std::atomic<int> ends{0};
  int refillsLeft = 0;
  bool closeWhenDry = false;
  BOOL closeResult = FALSE;
  std::atomic<bool> closeReturned{false};
  DWORD capacitySeen = 0;

 private:
  HANDLE m_ended;
};

// Locks as the player does: a state lock of its own in both sink calls,
// taken by the owner too while it opens the device. The buffers are not
// refilled; the last one back closes the device from its own thread. The
// end report waits at a gate, so that a test can hold the state lock before
// the end asks for it.
class LockingSink : public WaveOutSink {
 public:
  LockingSink() {
    closedItself = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    endGate = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~LockingSink() {
    CloseHandle(closedItself);
    CloseHandle(endGate);
    CloseHandle(ended);
  }

  BOOL OnBufferDone(WAVEHDR*, DWORD) override {
    std::lock_guard<std::mutex> hold(state);
    if (device->QueuedCount() == 0 && device->Close()) SetEvent(closedItself);
    return FALSE;
  }
  void OnDeviceEnd() override {
    WaitForSingleObject(endGate, 30000);
    std::lock_guard<std::mutex> hold(state);
    ++ends;
    if (device->IsOpen()) ++endsWhileOpen;
    SetEvent(ended);
  }

  WaveOutDevice* device = nullptr;
  std::mutex state;
  HANDLE closedItself;
  HANDLE endGate;
  HANDLE ended;
  std::atomic<int> ends{0};
  std::atomic<int> endsWhileOpen{0};  // an end that arrived during a newer playback
};

class WaveOutDeviceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_outPath = testing_support::DeviceRoot() + "/out.wav";
    device::SetAudioOutput("wav:" + m_outPath);
    device::SetAudioClock("0");
    m_sink.device = &m_device;
  }
  void TearDown() override {
    device::SetAudioOutput("");
    device::SetAudioClock("");
  }

  void QueueBoth(BYTE first, BYTE second) {
    std::lock_guard<std::mutex> hold(m_sink.prefill);
    BYTE* data = nullptr;
    DWORD capacity = 0;
    ASSERT_TRUE(m_device.GetBuffer(0, &data, &capacity));
    memset(data, first, 400);
    ASSERT_TRUE(m_device.Write(400, 0));
    ASSERT_TRUE(m_device.GetBuffer(1, &data, &capacity));
    memset(data, second, 400);
    ASSERT_TRUE(m_device.Write(400, 1));
  }

  RecordingSink m_sink;
  WaveOutDevice m_device{&m_sink};
  std::string m_outPath;
};

}  // namespace

TEST_P(RoundedBuffer, GrowsToWholeFrames) {
  EXPECT_EQ(GetParam().expected, WaveOutDevice::RoundedBufferBytes(GetParam().bytes, GetParam().blockAlign));
}

INSTANTIATE_TEST_SUITE_P(WaveOutDevice, RoundedBuffer,
                         ::testing::Values(RoundCase{"StereoSecondStays", 176400, 4, 176400},
                                           RoundCase{"MonoOddGrowsByOne", 11025, 2, 11026},
                                           RoundCase{"TornStereoFrameRoundsUp", 11025, 4, 11028},
                                           RoundCase{"EightBitMono", 11025, 1, 11025},
                                           RoundCase{"NoAlignment", 7, 0, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaveOutDeviceFixture, RefillsUntilTheSinkRunsDryAndClosesFromItsOwnThread) {
  const WAVEFORMATEX format = playertest::Pcm(8000, 2, 16);
  ASSERT_TRUE(m_device.Open(&format, 1001));
  EXPECT_EQ(1004u, m_device.BufferBytes()) << "whole stereo frames";
  BYTE* data = nullptr;
  DWORD capacity = 0;
  EXPECT_FALSE(m_device.GetBuffer(2, &data, &capacity));
  EXPECT_FALSE(m_device.GetBuffer(0, nullptr, &capacity));
  m_sink.refillsLeft = 3;
  m_sink.closeWhenDry = true;
  QueueBoth(0xA0, 0xB0);
  ASSERT_TRUE(m_sink.WaitForEnd());
  EXPECT_TRUE(m_sink.closeReturned);
  EXPECT_TRUE(m_sink.closeResult);
  EXPECT_EQ(1, m_sink.ends.load());
  EXPECT_EQ(1004u, m_sink.capacitySeen);
  EXPECT_FALSE(m_device.IsOpen());
  // Both prefilled buffers, then the three refills, in order.
  const std::vector<BYTE> played = playertest::WavData(testing_support::ReadHostFile(m_outPath));
  ASSERT_EQ(5u * 400, played.size());
  const BYTE expected[5] = {0xA0, 0xB0, 0x33, 0x22, 0x11};
  for (int run = 0; run < 5; ++run) EXPECT_EQ(expected[run], played[run * 400]) << "run " << run;

  ASSERT_TRUE(m_device.Open(&format, 800)) << "the device opens again after closing itself";
  EXPECT_TRUE(m_device.Close());
}

TEST_F(WaveOutDeviceFixture, ResetTakesTheBuffersBackWithoutAskingForRefills) {
  device::SetAudioClock("manual");
  const WAVEFORMATEX format = playertest::Pcm(8000, 1, 16);
  ASSERT_TRUE(m_device.Open(&format, 800));
  EXPECT_TRUE(m_device.Reset()) << "nothing queued";
  m_sink.refillsLeft = 100;
  QueueBoth(1, 2);
  EXPECT_EQ(2, m_device.QueuedCount());
  ASSERT_TRUE(m_device.Reset());
  EXPECT_EQ(0, m_device.QueuedCount());
  EXPECT_EQ(0, m_sink.doneCalls.load()) << "returned buffers are not refilled";
  EXPECT_EQ(0, m_sink.ends.load());
  EXPECT_TRUE(m_device.Close());
  EXPECT_EQ(1, m_sink.ends.load()) << "a close from another thread waits for the end report";
  EXPECT_TRUE(m_device.Close()) << "closing a closed device succeeds";
  EXPECT_FALSE(m_device.Reset());
  EXPECT_FALSE(m_device.Pause());
  EXPECT_FALSE(m_device.Write(10, 0));
}

TEST_F(WaveOutDeviceFixture, AFailedOpenReportsNoEnd) {
  device::SetAudioOutput("none");
  const WAVEFORMATEX format = playertest::Pcm(8000, 1, 16);
  EXPECT_FALSE(m_device.Open(&format, 800));
  EXPECT_FALSE(m_device.Open(nullptr, 800));
  EXPECT_FALSE(m_device.IsOpen());
  EXPECT_EQ(0, m_sink.ends.load());
}

namespace {

// A device with the locking sink whose playback of two short buffers on the
// manual clock has ended with the device closing itself from its own
// thread; its end report waits at the sink's gate.
struct SelfClosedDevice {
  LockingSink sink;
  WaveOutDevice device{&sink};
  const WAVEFORMATEX format = playertest::Pcm(8000, 1, 16);

  void Play() {
    sink.device = &device;
    device::SetAudioClock("manual");
    ResetEvent(sink.endGate);
    ASSERT_TRUE(device.Open(&format, 400));
    ASSERT_TRUE(device.Write(400, 0));
    ASSERT_TRUE(device.Write(400, 1));
    device::AdvanceAudioClock(1000);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sink.closedItself, 30000));
    EXPECT_FALSE(device.IsOpen());
  }
};

}  // namespace

// The owner opens under the lock the old thread's end report waits for: the
// next playback must not start beside that thread, whose end would then land
// in it.
TEST_F(WaveOutDeviceFixture, NoNewPlaybackStartsWhileTheLastOneStillReportsItsEnd) {
  SelfClosedDevice ended;
  ASSERT_NO_FATAL_FAILURE(ended.Play());
  LockingSink& sink = ended.sink;
  BOOL reopened;
  {
    std::lock_guard<std::mutex> hold(sink.state);
    SetEvent(sink.endGate);
    reopened = ended.device.Open(&ended.format, 400);
  }
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sink.ended, 30000));
  EXPECT_EQ(0, sink.endsWhileOpen.load()) << "the old playback's end reached the new one";
  EXPECT_FALSE(reopened) << "the old thread still had its end to report";
  if (!reopened) {
    EXPECT_TRUE(ended.device.Open(&ended.format, 400)) << "opens once that end is reported";
  }
  EXPECT_TRUE(ended.device.Close());
  EXPECT_EQ(2, sink.ends.load());
  EXPECT_EQ(0, sink.endsWhileOpen.load());
}

// A close from another thread, as the player's stop and close make without
// their state lock, returns once the end is reported even when the device
// had already closed itself: nothing of that playback is left to run later.
TEST_F(WaveOutDeviceFixture, CloseAfterTheDeviceClosedItselfWaitsForItsEnd) {
  SelfClosedDevice ended;
  ASSERT_NO_FATAL_FAILURE(ended.Play());
  SetEvent(ended.sink.endGate);
  EXPECT_TRUE(ended.device.Close());
  EXPECT_EQ(1, ended.sink.ends.load());
}

// A driver that will not close must not leave the device's thread running:
// the owner frees what that thread's sink calls use right after its shutdown.
TEST_F(WaveOutDeviceFixture, ShutdownEndsTheThreadWhenTheDriverRefusesToClose) {
  device::SetAudioClock("manual");  // the queued buffers stay with the driver
  const WAVEFORMATEX format = playertest::Pcm(8000, 1, 16);
  struct RefusalCase {
    const char* name;
    unsigned refusals;
  };
  const RefusalCase cases[] = {{"refused once", 1}, {"refused every time", 1000}};
  for (const RefusalCase& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    RecordingSink sink;
    WaveOutDevice device(&sink);
    sink.device = &device;
    ASSERT_TRUE(device.Open(&format, 400));
    ASSERT_TRUE(device.Write(400, 0));
    ASSERT_TRUE(device.Write(400, 1));
    device::RefuseWaveOutCloses(refusal.refusals);
    device.Shutdown();
    device::RefuseWaveOutCloses(0);
    EXPECT_EQ(1, sink.ends.load()) << "the device thread ran to its end";
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(0, device.QueuedCount()) << "every buffer came back before it was freed";
    EXPECT_EQ(0, sink.doneCalls.load()) << "returned buffers are not refilled";
  }
}

namespace {

// Starts the next playback from inside the device thread's notifications:
// when the last buffer is back (closing the device first) and on the end.
class ReplayingSink : public WaveOutSink {
 public:
  ReplayingSink() { ended = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  ~ReplayingSink() { CloseHandle(ended); }

  BOOL OnBufferDone(WAVEHDR*, DWORD) override {
    if (device->QueuedCount() == 0 && device->Close()) reopenedOnRefill = device->Open(format, 400);
    return FALSE;
  }
  void OnDeviceEnd() override {
    reopenedOnEnd = device->Open(format, 400);
    ++ends;
    SetEvent(ended);
  }

  WaveOutDevice* device = nullptr;
  const WAVEFORMATEX* format = nullptr;
  std::atomic<BOOL> reopenedOnRefill{FALSE};
  std::atomic<BOOL> reopenedOnEnd{FALSE};
  std::atomic<int> ends{0};
  HANDLE ended;
};

}  // namespace

// The device thread cannot start its own successor: the two would overlap,
// and the old one's end would land in the new playback.
TEST_F(WaveOutDeviceFixture, OpenFromTheDeviceThreadIsRefused) {
  device::SetAudioClock("manual");
  const WAVEFORMATEX format = playertest::Pcm(8000, 1, 16);
  struct EndCase {
    const char* name;
    bool closedByOwner;
  };
  const EndCase cases[] = {{"closed by its owner", true}, {"closed itself", false}};
  for (const EndCase& end : cases) {
    SCOPED_TRACE(end.name);
    ReplayingSink sink;
    WaveOutDevice device(&sink);
    sink.device = &device;
    sink.format = &format;
    ASSERT_TRUE(device.Open(&format, 400));
    ASSERT_TRUE(device.Write(400, 0));
    ASSERT_TRUE(device.Write(400, 1));
    if (!end.closedByOwner) {
      device::AdvanceAudioClock(1000);
      ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sink.ended, 30000));
    }
    EXPECT_TRUE(device.Close());
    EXPECT_EQ(1, sink.ends.load());
    EXPECT_FALSE(sink.reopenedOnRefill.load());
    EXPECT_FALSE(sink.reopenedOnEnd.load());
    EXPECT_FALSE(device.IsOpen());
    EXPECT_TRUE(device.Open(&format, 400)) << "opens again from another thread";
    EXPECT_TRUE(device.Close());
  }
}
