// Shared pieces of the recorder tests: a pass-through filter that reports
// every buffer, the wave input's test back ends, and the outside checkers.
#pragma once

#include <functional>
#include <string>

#include <windows.h>

#include "audio/filters/AudioFilter.h"
#include "support/OggCheck.h"

namespace recordertest {

// A filter that hands every buffer on unchanged, counts it on a semaphore and
// can fail or run a hook on a chosen buffer: the whole chain, or the tail of
// one whose upstream runs first.
class ProbeFilter final : public AudioFilter {
 public:
  static ProbeFilter* Create(const WAVEFORMATEX& format);

  BOOL Open(const WAVEFORMATEX* format) override;
  BOOL Process(AudioBuffer* buffer) override;
  void GetUpstream(AudioFilter** out) override;
  void SetUpstream(AudioFilter* upstream) override;
  void GetInFormat(WAVEFORMATEX* out) override;
  void GetOutFormat(WAVEFORMATEX* out) override;
  UINT_PTR Control(DWORD id, UINT_PTR a, UINT_PTR b) override;
  LONG AddRef() override;
  LONG Release() override;

  // Waits until count more buffers went through (10 s at most).
  bool WaitBuffers(int count);
  // Buffer number n (1 = first) fails.
  void FailAt(int n) { m_failAt = n; }
  // Runs on every buffer, on the processing thread, with the buffer's number.
  void SetHook(std::function<void(int)> hook) { m_hook = std::move(hook); }
  int Buffers() const { return m_buffers; }
  DWORD LastThread() const { return m_lastThread; }

 private:
  explicit ProbeFilter(const WAVEFORMATEX& format);
  ~ProbeFilter() override;

  WAVEFORMATEX m_format;
  HANDLE m_seen;
  LONG m_refCount = 1;
  int m_buffers = 0;
  int m_failAt = 0;
  DWORD m_lastThread = 0;
  std::function<void(int)> m_hook;
  AudioFilter* m_upstream = nullptr;
};

WAVEFORMATEX Pcm16(DWORD rate, WORD channels);

// The wave input's back end for the test (sine:<hz>, noise, none, busy) on the
// manual clock; Advance moves it by ms in 100 ms steps, waiting for each
// buffer on probe when one is given.
void UseInput(const std::string& backEnd);
bool Advance(DWORD ms, ProbeFilter* probe);
// Waits until the input devices have captured bytes in all (counted from the
// last device::ResetAudioCounters), for timeoutMs at most.
bool WaitCaptured(unsigned long long bytes, DWORD timeoutMs = 10000);

// Writes a 16-bit mono WAV file for the wav: input: a 1 kHz tone of toneMs,
// pauseMs of digital silence, the tone again.
bool WriteTonePauseTone(const std::string& hostPath, DWORD rate, DWORD toneMs, DWORD pauseMs);

// Threads of this process, from the host's view, and whether it comes back
// to expected once ended threads are gone.
int ThreadCount();
bool ThreadsSettleTo(int expected);

// The Ogg checkers, shared with the program's tests.
using testing_support::Decoded;
using testing_support::DecodeOgg;
using testing_support::OggInfoClean;

}  // namespace recordertest
