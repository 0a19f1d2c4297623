// A pass-through filter for tests that sets an event once a given number of
// bytes has run through it, so a test can wait for captured audio instead of
// sleeping.
#pragma once

#include <windows.h>

#include "audio/filters/AudioFilter.h"

class SignalFilter final : public AudioFilter {
 public:
  // One reference; event stays the caller's.
  static SignalFilter* Create(DWORD targetBytes, HANDLE event);

  BOOL Open(const WAVEFORMATEX* format) override;
  BOOL Process(AudioBuffer* buffer) override;
  void GetUpstream(AudioFilter** out) override;
  void SetUpstream(AudioFilter* upstream) override;
  void GetInFormat(WAVEFORMATEX* out) override;
  void GetOutFormat(WAVEFORMATEX* out) override;
  UINT_PTR Control(DWORD, UINT_PTR, UINT_PTR) override { return 0; }
  LONG AddRef() override;
  LONG Release() override;

 private:
  SignalFilter(DWORD targetBytes, HANDLE event) : m_target(targetBytes), m_event(event) {}
  ~SignalFilter() override;

  volatile LONG m_refCount = 1;
  CRITICAL_SECTION m_lock;
  bool m_lockReady = false;
  AudioFilter* m_upstream = nullptr;
  WAVEFORMATEX m_format = {};
  DWORD m_seen = 0;
  const DWORD m_target;
  HANDLE m_event;
};
