// What wave input and output have in common: the handle, the queue of
// headers, the driver thread that works through it on the back end's clock
// or its own, and the ordered delivery of finished headers.
//
// Locks: m_deliverMutex (recursive, so that a callback function may call
// back into the device) is taken before m_mutex; notifications go out with
// only m_deliverMutex held, so every finished header is announced in queue
// order and none after the reset or stop that returned it has come back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "kernel/KernelObject.h"
#include "mmsystem/AudioSettings.h"
#include "mmsystem/WaveNotifier.h"

namespace platform {
namespace audio {

enum class WaveDirection { Output, Input };

class WaveDriver : public KernelObject, private ClockWaiter {
 public:
  // The handle table. Reference returns a new reference (Release it) or null
  // for a handle that is not open or of the other direction.
  static HANDLE Register(WaveDriver* driver);
  static WaveDriver* Reference(HANDLE handle, WaveDirection direction);

  WaveDirection Direction() const { return m_direction; }
  HANDLE Handle() const { return m_handle; }

  MMRESULT Prepare(WAVEHDR* header, UINT headerBytes);
  MMRESULT Unprepare(WAVEHDR* header, UINT headerBytes);
  MMRESULT Queue(WAVEHDR* header, UINT headerBytes);
  MMRESULT GetPosition(MMTIME* time, UINT timeBytes);
  // Fails with WAVERR_STILLPLAYING while headers are queued; otherwise ends
  // the driver thread, finishes the back end, announces the close and drops
  // the handle.
  MMRESULT Close();

  // Starts the driver thread; false when it cannot run.
  [[nodiscard]] bool Start();
  void AnnounceOpen();

 protected:
  WaveDriver(WaveDirection direction, const WAVEFORMATEX& format, const WaveNotifier& notifier);
  ~WaveDriver() override;

  // The loop of the driver thread, with m_mutex held; returns when m_quit.
  virtual void RunLocked(std::unique_lock<std::mutex>& lock) = 0;
  // Whether queued headers move now (not paused, capture started).
  virtual bool CanMoveLocked() const = 0;
  // Completes the back end at close (a file's header).
  virtual bool FinishBackend() = 0;

  // Takes every queued header out, marks it done and announces it in order.
  // The head keeps what it has moved (dwBytesRecorded of an input). The
  // caller holds m_deliverMutex and lock.
  void ReturnAll(std::unique_lock<std::mutex>& lock);
  // The head is complete: unless a reset took it meanwhile, it is taken
  // out, marked done and announced. Called and returns with lock held.
  void FinishHead(std::unique_lock<std::mutex>& lock);

  // Pacing without a back-end clock: the schedule starts when the device
  // starts moving after an idle spell (on the caller's thread, so that a
  // manual clock advanced right after counts), and bytes are due at their
  // time of play (wall clock x factor, or the manual clock).
  void RestartScheduleLocked();
  // True when the stream may move to scheduled + bytes now; otherwise waits
  // a while and answers false so that the caller re-checks its state.
  bool WaitUntilDue(std::unique_lock<std::mutex>& lock, DWORD bytes);
  // Bytes that one step of the driver moves: 10 ms of audio, the whole
  // buffer when running as fast as possible.
  DWORD StepBytes(DWORD remaining) const;
  // Whether the stream keeps wall-clock time (neither the manual clock nor
  // as fast as possible).
  bool KeepsWallClock() const { return !m_clock.manual && m_clock.factor > 0.0; }
  // On the wall clock: the whole frames due by now that have not moved yet.
  DWORD DueBytesLocked() const;
  // The stream moved by bytes.
  void MovedLocked(DWORD bytes);

  const WaveDirection m_direction;
  const WAVEFORMATEX m_format;
  WaveNotifier m_notifier;  // learns the handle at Register, before any notice
  HANDLE m_handle = nullptr;

  std::recursive_mutex m_deliverMutex;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<WAVEHDR*> m_queue;
  uint64_t m_generation = 0;  // counts resets, so a head taken meanwhile is not finished twice
  DWORD m_headOffset = 0;     // output: bytes of the head already played
  uint64_t m_position = 0;    // bytes moved since open or the last reset
  bool m_quit = false;

 private:
  void OnClockAdvanced() override;
  void ThreadMain();
  static void Unregister(HANDLE handle);

  ClockSetting m_clock;
  std::chrono::steady_clock::time_point m_scheduleStart;
  uint64_t m_manualStart = 0;
  uint64_t m_scheduled = 0;  // bytes moved since the schedule started
  std::thread m_thread;
};

}  // namespace audio
}  // namespace platform
