// The recorder's way of using the input: a thread of its own receives the
// driver's notices and re-queues every buffer at once; another thread
// closes the device while buffers keep coming.

#include <gtest/gtest.h>
#include <vocel/audio.h>

#include <deque>
#include <mutex>

#include "WaveTestSupport.h"

namespace {

// Enough to keep the driver supplied while the callback thread copies and re-queues.
const int kBuffers = 10;

// Shared by the test and its callback thread. The test reads the captured bytes and the failure
// count only after the thread has ended.
struct Recorder {
  HWAVEIN device = nullptr;
  std::mutex lock;  // over stopping and the re-queueing
  bool stopping = false;
  std::vector<BYTE> captured;
  size_t wanted = 0;
  HANDLE enough = nullptr;  // set once wanted bytes have arrived
  HANDLE started = nullptr;
  int failedRequeues = 0;  // re-queues the driver refused (must stay 0)
};

DWORD WINAPI CallbackThread(void* parameter) {
  Recorder* recorder = static_cast<Recorder*>(parameter);
  MSG msg;
  // Peeking makes the system create the thread's message queue. It has to exist before started is
  // set, because the test then opens the device and notices posted to a thread without a queue
  // would be lost.
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  SetEvent(recorder->started);
  // GetMessageW returns 0 for WM_QUIT, which ends the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message != MM_WIM_DATA)
      continue;
    WAVEHDR* header = reinterpret_cast<WAVEHDR*>(msg.lParam);
    waveInUnprepareHeader(recorder->device, header, sizeof(WAVEHDR));
    // Held from the copy through the re-queueing, so stopping cannot change between the check and
    // waveInAddBuffer.
    std::lock_guard<std::mutex> guard(recorder->lock);
    recorder->captured.insert(recorder->captured.end(), header->lpData, header->lpData + header->dwBytesRecorded);
    if (recorder->captured.size() >= recorder->wanted)
      SetEvent(recorder->enough);
    // The bytes of a buffer returned by the stop or reset are still kept; only its re-queueing is
    // dropped.
    if (recorder->stopping)
      continue;
    // Clears the done mark of the last round before the header is prepared afresh.
    header->dwFlags = 0;
    // Only a refused add counts as a failure; when preparing fails, the add is not tried.
    if (waveInPrepareHeader(recorder->device, header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR &&
        waveInAddBuffer(recorder->device, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
      ++recorder->failedRequeues;
  }
  return 0;
}

TEST(WaveInThreads, RequeueingThreadGetsAContinuousStreamAndCloseSucceedsFirstTime) {
  device::SetAudioInput("sine:700");
  device::SetAudioClock("0");
  WAVEFORMATEX format = wavetest::Pcm(16000, 1, 16);
  Recorder recorder;
  recorder.wanted = 200 * 1600;  // 20 s of audio in 100 ms buffers
  // Manual-reset, so it stays set although the callback thread signals it again for later buffers.
  recorder.enough = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  recorder.started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD threadId = 0;
  HANDLE thread = CreateThread(nullptr, 0, CallbackThread, &recorder, 0, &threadId);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(recorder.started, 30000), WAIT_OBJECT_0);

  ASSERT_EQ(waveInOpen(&recorder.device, WAVE_MAPPER, &format, threadId, 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
  std::deque<wavetest::Buffer> buffers;
  for (int i = 0; i < kBuffers; ++i) {
    // 3200 bytes are 100 ms at 16000 Hz mono 16-bit, so the ten buffers hold one second between
    // them.
    buffers.emplace_back(3200);
    ASSERT_EQ(waveInPrepareHeader(recorder.device, &buffers.back().header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(recorder.device, &buffers.back().header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(waveInStart(recorder.device), MMSYSERR_NOERROR);
  ASSERT_EQ(WaitForSingleObject(recorder.enough, 30000), WAIT_OBJECT_0);

  {
    // Taking the lock waits for a re-queue in progress, and none starts afterwards. Without this a
    // buffer could be added after the reset, and the close would be refused.
    std::lock_guard<std::mutex> guard(recorder.lock);
    recorder.stopping = true;
  }
  EXPECT_EQ(waveInStop(recorder.device), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInReset(recorder.device), MMSYSERR_NOERROR);
  for (auto& buffer : buffers)
    waveInUnprepareHeader(recorder.device, &buffer.header, sizeof(WAVEHDR));
  EXPECT_EQ(waveInClose(recorder.device), MMSYSERR_NOERROR);
  PostThreadMessageW(threadId, WM_QUIT, 0, 0);
  // The recorder lives on this stack and the thread uses its events, so the thread must end before
  // either goes away.
  ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  CloseHandle(thread);
  CloseHandle(recorder.enough);
  CloseHandle(recorder.started);

  EXPECT_EQ(recorder.failedRequeues, 0);
  ASSERT_GE(recorder.captured.size(), recorder.wanted);
  // Every sample is compared with one unbroken sine, so a buffer lost or swapped during
  // re-queueing would show as a jump in phase.
  for (size_t i = 0; i < recorder.captured.size() / 2; ++i) {
    double expected = 0.5 * std::sin(2 * M_PI * 700.0 * i / 16000.0) * 32767.0;
    ASSERT_NEAR(wavetest::Sample16(&recorder.captured[2 * i]), expected, 1.5) << "sample " << i;
  }
}

}  // namespace
