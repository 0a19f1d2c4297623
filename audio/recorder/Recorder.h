// The reference-counted recording interface of the audio engine, used for
// recordings and for the level monitor.
#pragma once

#include "audio/filters/AudioFilter.h"
#include "audio/codecs/Encoder.h"
#include "audio/codecs/FormatBlock.h"
#include "win/types.h"

class CodecRegistry;
class Recorder;

// What Recorder::Open records; borrowed for the call.
struct RecordParams {
  const WCHAR* path;         // null: no file (the level monitor)
  const WCHAR* encoderName;  // null: the NullEncoder
  const FormatBlock* format;  // required
  // The most audio the recording captures, in ms (0: no limit): the buffer
  // that reaches it is cut there before the chain and nothing captured later
  // is encoded, so GetCapturedMs ends exactly at the limit, however fast the
  // input runs and whatever the chain drops (the voice activation's silence).
  DWORD maxMs = 0;
};

// Codes of RecorderCallback.
constexpr UINT kRecorderEventOpen = 1;
constexpr UINT kRecorderEventClose = 2;
constexpr UINT kRecorderEventStart = 3;
constexpr UINT kRecorderEventPause = 4;
constexpr UINT kRecorderEventPreallocate = 5;

// Values of the state word: bit 0 open; bits 1-3: 0 idle, 1 recording, 3 paused.
constexpr DWORD kRecorderStateClosed = 0;
constexpr DWORD kRecorderStateIdle = 1;
constexpr DWORD kRecorderStateRecording = 3;
constexpr DWORD kRecorderStatePaused = 7;

// Runs on the recorder's worker, or with kRecorderEventClose on the input
// device's processing thread. result is 1 or 0; argument is always 0; the
// return value is ignored.
typedef LRESULT (*RecorderCallback)(Recorder* recorder, UINT code, BOOL result, LPARAM argument, void* user);

// With a worker (opened threaded) the commands Open, Start, Pause and
// Preallocate only post to it and answer whether posting worked; the result
// comes through the callback. Without a worker they run on the caller's thread
// and answer their result without a callback. Failures are on the error stack.
// The slot order is fixed; the interface has no destructor slot.
class Recorder {
 public:
  // FALSE at once for a null params, format or registry. Otherwise takes over
  // the caller's reference to registry.
  virtual BOOL Open(const RecordParams* params, CodecRegistry* registry, BOOL threaded) = 0;
  virtual BOOL Start() = 0;
  virtual BOOL Pause() = 0;
  // Reserves bytes in the file of an opened, not yet started recording.
  virtual BOOL Preallocate(DWORD bytes) = 0;
  // Counters, read without locking. Recorded: the audio handed to the
  // encoder, as the chain left it.
  virtual DWORD GetRecordedMs() = 0;
  virtual DWORD GetBytesWritten() = 0;
  // kRecorderState...; without noSync, after the worker has run everything
  // posted before.
  virtual DWORD GetState(BOOL noSync) = 0;
  // Time spent on the last buffer as a percentage of its duration.
  virtual WORD GetLoadPercent() = 0;
  // *out = the recorder's locking proxy of its encoder, with a reference added
  // to the encoder; the caller gives it back with Release on the proxy.
  virtual BOOL GetEncoder(Encoder** out) = 0;
  // The tail of the recording chain, set once after Open and before Start;
  // takes over the caller's reference.
  virtual void SetFilter(AudioFilter* tail) = 0;
  virtual BOOL SetCallback(RecorderCallback callback, void* user) = 0;
  // Milliseconds of input captured while recording (not while paused),
  // before the chain: what RecordParams::maxMs counts. Read without locking.
  virtual DWORD GetCapturedMs() = 0;
  virtual BOOL Reserved12() = 0;
  virtual LONG AddRef() = 0;
  // Releasing the last reference ends the recording: the file is finished and
  // made visible (or deleted when empty) before the call returns.
  virtual LONG Release() = 0;

 protected:
  ~Recorder() = default;
};

// A new recorder with one reference; FALSE for a null out or without memory.
BOOL CreateRecorder(Recorder** out);
