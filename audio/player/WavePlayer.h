// The player: a source stream, a decoder from the codec registry reached
// through a locking proxy, the skip filter at the head of the engine's
// filter chain, and a wave output device with two one-second buffers.
//
// Threads: the caller (UI), the worker (commands), the output device's
// thread (refill, end of output) and the source's read-ahead thread.
// Locks, in the order they may be taken: device lock -> state lock -> proxy
// lock -> filter locks (tail to head). Resetting or closing the device waits
// for the device's thread, so the state lock is always left first.
#pragma once

#include <atomic>

#include <windows.h>

#include "audio/codecs/MediaInfo.h"
#include "audio/player/DecoderProxy.h"
#include "audio/player/Player.h"
#include "audio/player/WaveOutDevice.h"
#include "audio/player/WaveOutSink.h"
#include "audio/streams/OpenCancel.h"
#include "foundation/WorkerHandshake.h"

class WavePlayer final : public Player, private WaveOutSink {
 public:
  WavePlayer();
  WavePlayer(const WavePlayer&) = delete;
  WavePlayer& operator=(const WavePlayer&) = delete;

  BOOL Init(CodecRegistry* registry, BOOL threaded) override;
  BOOL OpenStreamWithDecoder(Stream* stream, Decoder* decoder) override;
  BOOL OpenStreamByName(Stream* stream, const WCHAR* fileName) override;
  BOOL OpenFile(const WCHAR* pathOrUrl) override;
  BOOL Play() override;
  BOOL Pause() override;
  BOOL Stop() override;
  BOOL FastForward(BOOL on) override;
  BOOL Rewind(BOOL on) override;
  DWORD GetPosition() override;
  BOOL Seek(DWORD ms) override;
  DWORD GetState(BOOL noSync) override;
  BOOL GetDecoder(Decoder** out) override;
  BOOL SetFilter(AudioFilter* chainTail) override;
  BOOL GetCallback(PlayerCallback* function, void** user) override;
  BOOL SetCallback(PlayerCallback function, void* user) override;
  BOOL Reserved() override;
  int GetBufferInfo(int which) override;
  BOOL SetVolume(DWORD volume) override;
  LONG AddRef() override;
  LONG Release() override;

  // For tests that queue commands behind each other.
  DWORD WorkerThreadId() const { return m_workerId; }

 private:
  ~WavePlayer() override;

  // Worker.
  bool StartWorker();
  void StopWorker();
  static DWORD WINAPI WorkerMain(void* self);
  void WorkerLoop();
  bool TakeQueuedClose(MSG* inHand, bool* quitSeen);
  void Execute(const MSG& message);
  BOOL Post(UINT command, WPARAM wParam, LPARAM lParam);
  void Report(int code, int result, int arg);

  // Commands (each clears the error stack first).
  BOOL DoOpenFile(const WCHAR* path);
  BOOL DoOpenStreamByName(Stream* stream, const WCHAR* name);
  BOOL DoOpenStreamWithDecoder(Stream* stream, Decoder* decoder);
  BOOL OpenWithTarget();
  BOOL DoClose();
  BOOL DoPlay();
  BOOL DoPause();
  BOOL DoStop();
  BOOL DoSeek(DWORD ms);
  BOOL DoFastForward(bool on);
  BOOL DoRewind(bool on);

  // With the state lock held once; they may leave and retake it.
  BOOL PlayLocked();
  BOOL OpenOutputLocked();
  BOOL PrefillLocked();
  BOOL SeekLocked(DWORD ms);
  void CloseOutputLocked();
  void ResetAndRestartOutputLocked();
  bool ReadDecoded(AudioBuffer* buffer);
  // Time since fast-forward or rewind began, scaled by the skip ratio; needs
  // no lock.
  DWORD ScaledElapsed();
  // The skip filter with a reference added, or null.
  AudioFilter* HoldSkip();
  void SetModeLocked(DWORD mode) { m_state = (m_state & kPlayerOpen) | mode; }
  DWORD ModeLocked() const { return m_state & kPlayerModeMask; }
  // Only the command that runs (worker or caller) changes the open bit.
  bool SourceOpen() const { return (m_state & kPlayerOpen) != 0; }
  bool IsOpenLocked() const { return (m_state & kPlayerOpen) != 0; }
  void ReleaseSourceLocked();

  // WaveOutSink, on the device's thread.
  BOOL OnBufferDone(WAVEHDR* header, DWORD bufferBytes) override;
  void OnDeviceEnd() override;

  void LockState() { EnterCriticalSection(&m_stateLock); }
  void UnlockState() { LeaveCriticalSection(&m_stateLock); }

  LONG volatile m_refCount = 1;
  CodecRegistry* m_registry = nullptr;

  Stream* m_stream = nullptr;
  bool m_ownsStream = false;
  DecoderProxy m_proxy;
  bool m_ownsDecoder = false;
  MediaInfo m_info;
  std::atomic<DWORD> m_durationMs{0};  // m_info's, for GetPosition
  CRITICAL_SECTION m_proxyLock;

  CRITICAL_SECTION m_stateLock;
  // Read without the state lock by GetPosition and GetState.
  std::atomic<DWORD> m_state{0};
  // Written under both the state lock and m_skipLock; GetPosition holds a
  // reference taken under m_skipLock, as the worker may replace the filter.
  AudioFilter* m_skip = nullptr;
  CRITICAL_SECTION m_skipLock;
  AudioFilter* m_chainTail = nullptr;

  CRITICAL_SECTION m_callbackLock;  // keeps the function and user pointer a pair
  PlayerCallback m_callback = nullptr;
  void* m_callbackUser = nullptr;

  HANDLE m_worker = nullptr;
  DWORD m_workerId = 0;
  HANDLE m_workerStarted = nullptr;  // set once the worker's queue exists
  WorkerHandshake m_sync;             // the synchronised state query
  // Ends an open of a source that waits (a server that does not answer)
  // when the worker is to stop: the worker is then always waited for.
  OpenCancel m_openCancel;

  bool m_noRefill = false;
  bool m_endPending = false;
  bool m_reachedEnd = false;
  bool m_seekWhilePaused = false;
  std::atomic<double> m_positionMs{0};
  DWORD m_allocation = 0;
  DWORD m_decodeSize = 0;
  LONG m_volume = -1;
  std::atomic<DWORD> m_trickStart{0};  // tick count when fast-forward or rewind began, 0 = none
  DWORD m_rewindSavedMode = 0;
  DWORD m_outputByteRate = 0;

  WaveOutDevice m_device;
};
