// A recorder for engine tests that runs on the caller's thread: Open makes the
// file and the encoder as the real one does, Start pushes a fixed number of
// generated buffers (a 1 kHz sine at half scale) through the chain and the
// encoder, and the last Release finishes the file. It lets the engine's
// wiring be checked end to end without a capture device.
#pragma once

#include "audio/codecs/CodecRegistry.h"
#include "audio/streams/FileStream.h"
#include "audio/recorder/Recorder.h"

class ScriptedRecorder final : public Recorder {
 public:
  static BOOL Create(Recorder** out);
  // The most recent recorder Create made (no reference), for inspection.
  static ScriptedRecorder* Last();
  // Buffers each Start pushes, each of 100 ms.
  static constexpr int kBuffersPerStart = 5;

  BOOL Open(const RecordParams* params, CodecRegistry* registry, BOOL threaded) override;
  BOOL Start() override;
  BOOL Pause() override;
  BOOL Preallocate(DWORD bytes) override;
  DWORD GetRecordedMs() override { return m_recordedMs; }
  DWORD GetBytesWritten() override { return m_bytesWritten; }
  DWORD GetState(BOOL noSync) override;
  WORD GetLoadPercent() override { return 0; }
  BOOL GetEncoder(Encoder** out) override;
  void SetFilter(AudioFilter* tail) override;
  BOOL SetCallback(RecorderCallback callback, void* user) override;
  DWORD GetCapturedMs() override { return m_recordedMs; }  // the chain keeps every buffer
  BOOL Reserved12() override { return FALSE; }
  LONG AddRef() override;
  LONG Release() override;

  AudioFilter* Tail() const { return m_tail; }
  const FormatBlock& Format() const { return m_format; }
  bool HasFile() const { return m_file != nullptr; }
  // Frames Start handed to the chain, all buffers together.
  DWORD FramesPushed() const { return m_framesPushed; }

 private:
  ScriptedRecorder() = default;
  ~ScriptedRecorder();
  void Report(UINT code, BOOL result);

  LONG m_refCount = 1;
  CodecRegistry* m_registry = nullptr;
  FileStream* m_file = nullptr;
  Encoder* m_encoder = nullptr;
  AudioFilter* m_tail = nullptr;
  FormatBlock m_format = {};
  DWORD m_state = kRecorderStateClosed;
  DWORD m_recordedMs = 0;
  DWORD m_bytesWritten = 0;
  DWORD m_framesPushed = 0;
  double m_phase = 0;
  RecorderCallback m_callback = nullptr;
  void* m_user = nullptr;
};
