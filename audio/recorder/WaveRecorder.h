// The recorder: wave input -> recording filter chain -> encoder -> file.
#pragma once

#include <atomic>

#include <windows.h>

#include "audio/recorder/EncoderProxy.h"
#include "audio/recorder/Recorder.h"
#include "audio/streams/Stream.h"
#include "audio/recorder/WaveInDevice.h"
#include "audio/recorder/WaveInSink.h"
#include "foundation/WorkerHandshake.h"

// Threads: the caller (UI), one worker per recorder for the commands, and the
// input device's two threads; OnData and OnDeviceEnd run on the device's
// processing thread. Lock order: the state lock, then the filters from the
// tail of the chain to its head, then the proxy lock. Callbacks are made with
// no lock held.
//
// The recording file is created hidden at open and, when the recording ends,
// made visible when any audio was encoded, otherwise deleted. While it is
// made, what was encoded reaches the file at least every kFlushEveryMs of
// audio, so that a crash leaves a recording the program can recover.
class WaveRecorder final : public Recorder, public WaveInSink {
 public:
  // Commands of the worker (thread messages).
  static constexpr UINT kCmdOpen = 1024;
  static constexpr UINT kCmdClose = 1027;
  static constexpr UINT kCmdStart = 1028;
  static constexpr UINT kCmdPause = 1029;
  static constexpr UINT kCmdPreallocate = 1030;
  static constexpr UINT kCmdSynchronise = 1031;

  WaveRecorder();

  BOOL Open(const RecordParams* params, CodecRegistry* registry, BOOL threaded) override;
  BOOL Start() override;
  BOOL Pause() override;
  BOOL Preallocate(DWORD bytes) override;
  DWORD GetRecordedMs() override;
  DWORD GetBytesWritten() override;
  DWORD GetState(BOOL noSync) override;
  WORD GetLoadPercent() override;
  BOOL GetEncoder(Encoder** out) override;
  void SetFilter(AudioFilter* tail) override;
  BOOL SetCallback(RecorderCallback callback, void* user) override;
  DWORD GetCapturedMs() override;
  BOOL Reserved12() override;
  LONG AddRef() override;
  LONG Release() override;

  BOOL OnData(BYTE* data, DWORD bytes) override;
  BOOL OnDeviceEnd() override;

  // For tests: how long GetState waits for the worker (30 s otherwise).
  void SetSyncWaitMs(DWORD waitMs) { m_sync.SetWaitMs(waitMs); }

 private:
  virtual ~WaveRecorder();

  struct OpenBlock;

  // The commands, run by the worker or directly.
  BOOL DoOpen(const WCHAR* path, const WCHAR* encoderName, const FormatBlock& format, DWORD maxMs);
  BOOL DoStart();
  BOOL DoPause();
  BOOL DoPreallocate(DWORD bytes);
  BOOL DoClose();

  [[nodiscard]] BOOL CreateOutput(const WCHAR* path);
  [[nodiscard]] BOOL OpenEncoder(const WCHAR* encoderName);
  // Calls visit on every filter of the chain, from the tail to the head.
  template <typename Visit>
  void WalkChain(Visit visit);
  [[nodiscard]] BOOL FindCaptureFormat(WAVEFORMATEX* out);
  [[nodiscard]] BOOL OpenInput(const WAVEFORMATEX& capture);
  // Sets the capture's byte rate and the limit in captured bytes.
  void SetCaptureLimit(const WAVEFORMATEX& capture);
  // Counts what the recording takes of a captured buffer of bytes and
  // answers it: all of it, or what the limit leaves (0 once reached).
  DWORD TakeCaptured(DWORD bytes);
  bool LimitReached() const { return m_limitBytes != 0 && m_capturedBytes >= m_limitBytes; }
  void FailBuffer(DWORD messageId);
  DWORD WriteFailureMessage() const;
  bool AudioReachedFile() const;
  // Writes out the writer's buffer once enough audio has passed since the
  // last time; FALSE when that write failed. Under the state lock.
  [[nodiscard]] BOOL FlushWhenDue();
  // Finishes the encoder and the file; called with the state lock held.
  // FALSE when the last pages could not be written.
  BOOL FinishFile();
  BOOL CloseResult(BOOL finished);
  void Notify(UINT code, BOOL result);

  // The worker.
  static DWORD WINAPI RecorderThreadMain(LPVOID parameter);
  void RunWorker();
  void SkipToPendingClose(MSG* msg);
  void Discard(const MSG& msg);
  void Dispatch(const MSG& msg);
  [[nodiscard]] BOOL StartWorker();
  void StopWorker();
  bool HasWorker() const { return m_workerThread != nullptr; }

  CodecRegistry* m_registry = nullptr;
  Stream* m_output = nullptr;
  WCHAR* m_path = nullptr;
  EncoderProxy m_encoder;
  FormatBlock m_format = {};
  CRITICAL_SECTION m_proxyLock;
  WaveInDevice m_input;
  CRITICAL_SECTION m_stateLock;
  AudioFilter* m_chain = nullptr;
  std::atomic<DWORD> m_state{kRecorderStateClosed};
  void* m_callbackUser = nullptr;
  RecorderCallback m_callback = nullptr;
  HANDLE m_workerThread = nullptr;
  DWORD m_workerThreadId = 0;
  HANDLE m_workerStarted = nullptr;  // set once the worker's queue exists
  WorkerHandshake m_sync;             // the synchronised state query (1031)
  std::atomic<DWORD> m_recordedMs{0};
  DWORD m_flushedMs = 0;  // recordedMs at the last flush
  DWORD m_syncedMs = 0;   // recordedMs when the file last reached the medium
  std::atomic<WORD> m_loadPercent{0};
  DWORD m_allocation = 0;
  DWORD m_maxMs = 0;  // RecordParams::maxMs of the open recording
  // Under the state lock: the capture's bytes per second, the input taken
  // while recording, and maxMs as whole captured frames (0: no limit).
  unsigned long long m_captureByteRate = 0;
  unsigned long long m_capturedBytes = 0;
  unsigned long long m_limitBytes = 0;
  std::atomic<DWORD> m_capturedMs{0};
  bool m_failed = false;
  bool m_encoderOpened = false;
  // Set while Start closes a device it could not start: that end is not the
  // recording's.
  std::atomic<bool> m_ignoreDeviceEnd{false};
  std::atomic<DWORD> m_bytesWritten{0};
  DWORD m_headerBytes = 0;  // what the encoder wrote on opening, before any audio
  LONG m_refCount = 0;
};
