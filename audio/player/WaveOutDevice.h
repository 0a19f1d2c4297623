// The player's waveform output: two buffers refilled by the owner through a
// WaveOutSink on a thread of the device's own, which receives the driver's
// buffer-done notifications.
//
// Locks: the device thread holds the device lock while it asks the sink for
// a refill, and the sink takes the player's state lock, as it does again for
// the end report; so nobody may hold the player's state lock while calling
// Reset or Close (they wait for the device thread).
#pragma once

#include <atomic>

#include <windows.h>

#include <mmsystem.h>

#include "audio/player/WaveOutSink.h"

class WaveOutDevice {
 public:
  static constexpr int kBufferCount = 2;

  explicit WaveOutDevice(WaveOutSink* sink);
  ~WaveOutDevice();
  WaveOutDevice(const WaveOutDevice&) = delete;
  WaveOutDevice& operator=(const WaveOutDevice&) = delete;

  // Opens device 0 with format and two buffers of bufferBytes, rounded up to
  // whole frames. FALSE when the driver refuses the format, memory ran out,
  // the device is open already, the thread of a device that closed itself
  // is still reporting its end (the two would overlap), or the call comes
  // from the device thread itself (a sink call).
  [[nodiscard]] BOOL Open(const WAVEFORMATEX* format, DWORD bufferBytes);
  // Returns every buffer and closes. From another thread it waits for the
  // device thread, which reports OnDeviceEnd, also when the device had
  // closed itself already; from the device thread itself (during a refill)
  // it returns at once and the thread ends after the current notification.
  // TRUE when nothing is open; FALSE when the driver refuses, leaving the
  // device open.
  BOOL Close();
  // Takes every queued buffer back; from another thread it waits until the
  // device thread has seen them all (no refill happens for them).
  BOOL Reset();
  BOOL Pause();
  BOOL Restart();
  // The buffer index (0 or 1) and its capacity; valid while the device is open.
  BOOL GetBuffer(int index, BYTE** data, DWORD* capacity);
  // The header of buffer index, for filling before Write.
  WAVEHDR* Header(int index);
  // Queues length bytes of buffer index.
  BOOL Write(DWORD length, int index);
  // volume & 0xFFFF on both channels, when open.
  void SetVolume(DWORD volume);

  // Closes and waits for the device thread, which may still be reporting
  // OnDeviceEnd after closing itself. The owner calls it, holding none of
  // the locks the sink takes, before it tears down what the sink calls use.
  // The thread ends even when the driver refuses to close: the device then
  // takes its buffers back and gives the driver's handle up.
  void Shutdown();
  // Buffers handed to the driver and not yet seen back by the device thread.
  LONG QueuedCount() const { return m_queued; }

  bool IsOpen() const { return m_output != nullptr; }
  DWORD BufferBytes() const { return m_bufferBytes; }

  // The byte count of a buffer of bufferBytes for frames of blockAlign bytes.
  static DWORD RoundedBufferBytes(DWORD bufferBytes, DWORD blockAlign);

 private:
  static DWORD WINAPI ThreadMain(void* self);
  void ThreadLoop();
  void OnDone(WAVEHDR* header);
  bool OnOwnThread() const;
  bool StartThread();
  void EndThread();
  // Waits up to waitMs for a device thread that closed itself, then frees
  // its buffers. False while it still runs; it is kept for a later join.
  bool JoinEndedThread(DWORD waitMs);
  void FreeBuffers();
  bool Queue(WAVEHDR* header);

  void Lock() { EnterCriticalSection(&m_lock); }
  void Unlock() { LeaveCriticalSection(&m_lock); }

  WaveOutSink* m_sink;
  HANDLE m_thread = nullptr;
  DWORD m_threadId = 0;
  // The thread's start signal, then during a reset the sign that every
  // buffer is back.
  HANDLE m_event = nullptr;
  CRITICAL_SECTION m_lock;
  std::atomic<LONG> m_queued{0};
  bool m_resetting = false;
  bool m_resetByOwnThread = false;
  bool m_quietEnd = false;  // the thread ends without OnDeviceEnd (failed open)
  // Read without the lock by Pause, Restart, Write and SetVolume.
  std::atomic<HWAVEOUT> m_output{nullptr};
  BYTE* m_buffers[kBufferCount] = {nullptr, nullptr};
  DWORD m_bufferBytes = 0;
  WAVEHDR m_headers[kBufferCount];
};
