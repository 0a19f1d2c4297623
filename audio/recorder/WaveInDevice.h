// The wave input of a recording: the default input device with ten capture
// buffers kept queued, and two threads of its own.
#pragma once

#include <atomic>

#include <windows.h>

#include "audio/recorder/WaveInSink.h"
#include "mmsystem.h"

// The driver-callback thread takes each finished buffer from the driver and
// passes it on; the processing thread hands its data to the sink and then
// gives the buffer back to the driver. The driver fills the nine other
// buffers meanwhile, so capture stays continuous while the sink's work on a
// buffer ends within nine buffer durations, and no buffer is written while
// the sink still uses it.
//
// Close stops the driver and still delivers what it captured (the partly
// filled buffer and those not yet delivered) before OnDeviceEnd. It may run
// on any thread, the processing thread included (from inside
// WaveInSink::OnData): it then returns at once and the rest follows on that
// thread after the current buffer. From any other thread Close returns after
// OnDeviceEnd has run. Destroying the device does not close it; the owner
// closes it first.
class WaveInDevice {
 public:
  static constexpr int kBufferCount = 10;
  // Thread messages between the device's threads.
  static constexpr UINT kMsgStartHandshake = 1041;
  static constexpr UINT kMsgEndSelfClosed = 1;   // Close ran on the processing thread
  static constexpr UINT kMsgEndClosed = 2;       // Close ran on another thread

  explicit WaveInDevice(WaveInSink* sink);
  virtual ~WaveInDevice();

  // Opens the default input device with format: ten buffers of allocation
  // bytes, of which the driver fills bufferBytes each (0 = allocation). A
  // failed open leaves nothing behind.
  [[nodiscard]] BOOL Open(const WAVEFORMATEX* format, DWORD allocation, DWORD bufferBytes);
  // Queues the ten buffers and starts capture.
  [[nodiscard]] BOOL Start();
  // FALSE when the driver refused to stop or close: then no buffer is
  // delivered any more, but OnDeviceEnd is not called either.
  [[nodiscard]] BOOL Close();

  // Closes the device when it is still open and waits for threads that are
  // still ending; for the owner's destructor.
  void Shutdown();

  bool IsOpen() const { return m_open.load(); }
  DWORD Allocation() const { return m_allocation; }

  // While paced, a buffer goes back to the driver no sooner than real time
  // allows: an input whose driver runs faster than real time (a file input
  // on a fast clock) is held to real time when the owner records nothing
  // from it. A driver that keeps real time is not slowed. Any thread.
  void SetPaced(bool paced) { m_paced = paced; }

 private:
  static DWORD WINAPI WaveInProcessThreadMain(LPVOID parameter);
  static DWORD WINAPI WaveInCallbackThreadMain(LPVOID parameter);
  void RunProcessing();
  void RunCallback();
  void Deliver(WAVEHDR* header);
  void Requeue(WAVEHDR* header);
  // Waits, while paced, until the next buffer is due at real time.
  void Pace();

  [[nodiscard]] BOOL StartThreads();
  // Starts one thread into *thread (under the lock) and waits until it
  // signals the start event.
  [[nodiscard]] BOOL StartThread(LPTHREAD_START_ROUTINE main, HANDLE* thread, DWORD* threadId);
  [[nodiscard]] BOOL AllocateBuffers();
  void FreeBuffers();
  void CloseDriver();
  // Waits for threads of an earlier open that are still ending (never for the
  // calling thread itself) and closes their handles. With endThreads, threads
  // that were never told to end are told first.
  void JoinThreads(bool endThreads);

  WaveInSink* m_sink;
  HANDLE m_processThread = nullptr;
  DWORD m_processThreadId = 0;
  HANDLE m_startEvent = nullptr;
  HANDLE m_callbackThread = nullptr;
  DWORD m_callbackThreadId = 0;
  HWAVEIN m_waveIn = nullptr;
  BYTE* m_buffers[kBufferCount] = {};
  DWORD m_allocation = 0;
  DWORD m_bufferBytes = 0;
  WAVEHDR* m_headers[kBufferCount] = {};
  // Orders re-queueing against Close and guards the thread handles and
  // m_waveIn once the device runs.
  CRITICAL_SECTION m_lock;
  // Serialises Close: a second closer waits until the first has told the
  // threads to end.
  CRITICAL_SECTION m_closeLock;
  std::atomic<bool> m_stopping{false};
  std::atomic<bool> m_open{false};
  std::atomic<bool> m_paced{false};
  DWORD m_bufferMs = 0;     // real time of one buffer
  bool m_pacing = false;    // processing thread: a paced span runs
  DWORD m_nextDueTick = 0;  // processing thread: when the next buffer may go back
  bool m_endPosted = false;  // the threads were told to end
};
