// The wave input on the generated-signal back end with the manual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include <vocel/audio.h>

#include "RecorderTestSupport.h"
#include "audio/recorder/WaveInDevice.h"

namespace {

constexpr DWORD kBufferBytes = 3200;  // 100 ms of 16 kHz mono

// Counts what the device delivers; can close the device from inside OnData.
class CountingSink final : public WaveInSink {
 public:
  CountingSink() : m_arrived(CreateSemaphoreW(nullptr, 0, 10000, nullptr)), m_ended(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~CountingSink() {
    CloseHandle(m_arrived);
    CloseHandle(m_ended);
  }
  BOOL OnData(BYTE* data, DWORD bytes) override {
    if (ends.load())
      ++afterEnd;
    ++buffers;
    lastBytes = bytes;
    dataThread = GetCurrentThreadId();
    if (hook)
      hook(data, bytes, buffers.load());
    if (closeAt && buffers == closeAt) {
      closeResult = device->Close();
      inOnData = true;  // still inside OnData after the close returned
    }
    inOnData = false;
    ReleaseSemaphore(m_arrived, 1, nullptr);
    return TRUE;
  }
  BOOL OnDeviceEnd() override {
    endedInsideOnData = inOnData.load();
    endThread = GetCurrentThreadId();
    ++ends;
    SetEvent(m_ended);
    return TRUE;
  }
  bool WaitBuffers(int count) {
    for (int i = 0; i < count; ++i)
      if (WaitForSingleObject(m_arrived, 10000) != WAIT_OBJECT_0) return false;
    return true;
  }
  bool WaitEnd() { return WaitForSingleObject(m_ended, 10000) == WAIT_OBJECT_0; }

  WaveInDevice* device = nullptr;
  // Runs inside OnData with the buffer and its number (1 = first).
  std::function<void(BYTE*, DWORD, int)> hook;
  int closeAt = 0;
  BOOL closeResult = FALSE;
  std::atomic<int> buffers{0};
  std::atomic<int> ends{0};
  std::atomic<int> afterEnd{0};
  std::atomic<bool> inOnData{false};
  bool endedInsideOnData = false;
  DWORD lastBytes = 0;
  DWORD dataThread = 0;
  DWORD endThread = 0;

 private:
  HANDLE m_arrived;
  HANDLE m_ended;
};

class WaveInDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    recordertest::UseInput("sine:1000");
    m_sink.device = &m_device;
    m_threadsBefore = recordertest::ThreadCount();
  }
  // One buffer at a time, each waited for: the driver drops audio for which
  // no buffer is queued, as a real one does.
  bool AdvanceBuffers(int count) {
    for (int i = 0; i < count; ++i) {
      recordertest::Advance(100, nullptr);
      if (!m_sink.WaitBuffers(1))
        return false;
    }
    return true;
  }

  CountingSink m_sink;
  WaveInDevice m_device{&m_sink};
  WAVEFORMATEX m_format = recordertest::Pcm16(16000, 1);
  int m_threadsBefore = 0;
};

}  // namespace

TEST_F(WaveInDeviceTest, CloseFromAnotherThreadReturnsAfterTheEnd) {
  ASSERT_TRUE(m_device.Open(&m_format, 2 * kBufferBytes, kBufferBytes));
  ASSERT_TRUE(m_device.Start());
  ASSERT_TRUE(AdvanceBuffers(25));  // more than the ten queued buffers: they come back to the driver
  EXPECT_EQ(kBufferBytes, m_sink.lastBytes) << "the driver fills bufferBytes, not the allocation";

  EXPECT_TRUE(m_device.Close());
  EXPECT_EQ(1, m_sink.ends.load()) << "the end is reported before Close returns";
  EXPECT_EQ(m_sink.dataThread, m_sink.endThread);
  EXPECT_TRUE(recordertest::ThreadsSettleTo(m_threadsBefore)) << "both threads ended";

  recordertest::Advance(300, nullptr);
  EXPECT_TRUE(m_device.Close()) << "closing a closed device does nothing";
  EXPECT_EQ(1, m_sink.ends.load());
  EXPECT_EQ(0, m_sink.afterEnd.load());
}

TEST_F(WaveInDeviceTest, CloseFromInsideOnDataEndsAfterThatBuffer) {
  m_sink.closeAt = 3;
  ASSERT_TRUE(m_device.Open(&m_format, kBufferBytes, 0));
  ASSERT_TRUE(m_device.Start());
  recordertest::Advance(300, nullptr);
  ASSERT_TRUE(m_sink.WaitEnd());
  EXPECT_TRUE(m_sink.closeResult);
  EXPECT_FALSE(m_sink.endedInsideOnData) << "OnDeviceEnd follows after OnData returned";
  EXPECT_EQ(m_sink.dataThread, m_sink.endThread);
  recordertest::Advance(500, nullptr);
  EXPECT_EQ(3, m_sink.buffers.load()) << "nothing is delivered after the close";
  EXPECT_EQ(1, m_sink.ends.load());
  EXPECT_EQ(kBufferBytes, m_sink.lastBytes) << "bufferBytes 0 fills whole buffers";

  // The device opens again once the threads of the last open have ended.
  m_sink.closeAt = 0;
  ASSERT_TRUE(m_device.Open(&m_format, kBufferBytes, 0));
  ASSERT_TRUE(m_device.Start());
  ASSERT_TRUE(AdvanceBuffers(2));
  EXPECT_TRUE(m_device.Close());
  EXPECT_EQ(2, m_sink.ends.load());
}

TEST_F(WaveInDeviceTest, CloseWithoutOpenCallsNothing) {
  EXPECT_TRUE(m_device.Close());
  EXPECT_EQ(0, m_sink.ends.load());
}

struct RefusedOpenCase {
  const char* name;
  const char* input;
  WAVEFORMATEX format;
  DWORD allocation;
};
void PrintTo(const RefusedOpenCase& row, std::ostream* os) { *os << row.name; }

class WaveInDeviceRefused : public testing::TestWithParam<RefusedOpenCase> {};

TEST_P(WaveInDeviceRefused, FailsAndLeavesNoThread) {
  const RefusedOpenCase& row = GetParam();
  recordertest::UseInput(row.input);
  CountingSink sink;
  WaveInDevice device(&sink);
  const int threadsBefore = recordertest::ThreadCount();
  EXPECT_FALSE(device.Open(&row.format, row.allocation, 0));
  EXPECT_FALSE(device.IsOpen());
  EXPECT_TRUE(recordertest::ThreadsSettleTo(threadsBefore));
  EXPECT_FALSE(device.Start());
  EXPECT_TRUE(device.Close());
  EXPECT_EQ(0, sink.ends.load());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveInDeviceRefused,
    testing::Values(RefusedOpenCase{"NoInputDevice", "none", recordertest::Pcm16(16000, 1), kBufferBytes},
                    RefusedOpenCase{"DeviceBusy", "busy", recordertest::Pcm16(16000, 1), kBufferBytes},
                    RefusedOpenCase{"ZeroAllocation", "sine:1000", recordertest::Pcm16(16000, 1), 0},
                    RefusedOpenCase{"NotPcm", "sine:1000", WAVEFORMATEX{0x55, 1, 16000, 2000, 1, 0, 0}, kBufferBytes}),
    [](const testing::TestParamInfo<RefusedOpenCase>& info) { return std::string(info.param.name); });

// The buffer in the sink's hands is not the driver's: with the nine others
// filled, the driver waits for it rather than write into audio in use.
TEST_F(WaveInDeviceTest, DriverNeverWritesIntoTheBufferInUse) {
  recordertest::UseInput("noise");
  std::vector<BYTE> before, after;
  bool tenthFilled = true;
  m_sink.hook = [&](BYTE* data, DWORD bytes, int number) {
    if (number != 1)
      return;
    before.assign(data, data + bytes);
    const unsigned long long captured = device::AudioBytesCaptured();
    device::AdvanceAudioClock(100 * WaveInDevice::kBufferCount);
    EXPECT_TRUE(recordertest::WaitCaptured(captured + 9 * kBufferBytes)) << "the nine other buffers fill";
    // A tenth buffer could only be this one: give the driver time to show it.
    tenthFilled = recordertest::WaitCaptured(captured + 10 * kBufferBytes, 300);
    after.assign(data, data + bytes);
  };
  device::ResetAudioCounters();
  ASSERT_TRUE(m_device.Open(&m_format, kBufferBytes, 0));
  ASSERT_TRUE(m_device.Start());
  ASSERT_TRUE(AdvanceBuffers(1));
  EXPECT_FALSE(tenthFilled);
  EXPECT_TRUE(before == after) << "the buffer changed while the sink used it";
  ASSERT_TRUE(m_sink.WaitBuffers(9));
  ASSERT_TRUE(AdvanceBuffers(1)) << "capture goes on once the buffer is back";
  EXPECT_TRUE(m_device.Close());
}
