#include "RecorderTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <dirent.h>
#include <sched.h>

#include <vocel/audio.h>

#include "../player/PlayerTestSupport.h"
#include "support/TestDevice.h"

namespace recordertest {

ProbeFilter* ProbeFilter::Create(const WAVEFORMATEX& format) { return new ProbeFilter(format); }

ProbeFilter::ProbeFilter(const WAVEFORMATEX& format)
    : m_format(format), m_seen(CreateSemaphoreW(nullptr, 0, 100000, nullptr)) {}

ProbeFilter::~ProbeFilter() {
  if (m_upstream)
    m_upstream->Release();
  CloseHandle(m_seen);
}

BOOL ProbeFilter::Open(const WAVEFORMATEX* format) { return TRUE; }

BOOL ProbeFilter::Process(AudioBuffer* buffer) {
  if (m_upstream && !m_upstream->Process(buffer))
    return FALSE;
  const int number = ++m_buffers;
  m_lastThread = GetCurrentThreadId();
  if (m_hook)
    m_hook(number);
  const BOOL ok = number != m_failAt;
  ReleaseSemaphore(m_seen, 1, nullptr);
  return ok;
}

void ProbeFilter::GetUpstream(AudioFilter** out) {
  if (m_upstream)
    m_upstream->AddRef();
  *out = m_upstream;
}
void ProbeFilter::SetUpstream(AudioFilter* upstream) {
  if (m_upstream)
    m_upstream->Release();
  m_upstream = upstream;
}
void ProbeFilter::GetInFormat(WAVEFORMATEX* out) { *out = m_format; }
void ProbeFilter::GetOutFormat(WAVEFORMATEX* out) { *out = m_format; }
UINT_PTR ProbeFilter::Control(DWORD id, UINT_PTR a, UINT_PTR b) {
  if (id != kFilterOutputBytes)
    return 0;
  return m_upstream ? m_upstream->Control(id, a, b) : a;
}
LONG ProbeFilter::AddRef() { return InterlockedIncrement(&m_refCount); }
LONG ProbeFilter::Release() {
  const LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0)
    delete this;
  return count;
}

bool ProbeFilter::WaitBuffers(int count) {
  for (int i = 0; i < count; ++i) {
    if (WaitForSingleObject(m_seen, 10000) != WAIT_OBJECT_0)
      return false;
  }
  return true;
}

WAVEFORMATEX Pcm16(DWORD rate, WORD channels) {
  const WORD align = static_cast<WORD>(channels * 2);
  return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * align, align, 16, 18};
}

void UseInput(const std::string& backEnd) {
  device::SetAudioInput(backEnd);
  device::SetAudioClock("manual");
}

bool Advance(DWORD ms, ProbeFilter* probe) {
  for (DWORD done = 0; done < ms; done += 100) {
    device::AdvanceAudioClock(100);
    if (probe && !probe->WaitBuffers(1))
      return false;
  }
  return true;
}

bool WaitCaptured(unsigned long long bytes, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (device::AudioBytesCaptured() < bytes) {
    if (GetTickCount() - start > timeoutMs)
      return false;
    sched_yield();
  }
  return true;
}

bool WriteTonePauseTone(const std::string& hostPath, DWORD rate, DWORD toneMs, DWORD pauseMs) {
  const size_t toneFrames = size_t{rate} * toneMs / 1000;
  const size_t pauseFrames = size_t{rate} * pauseMs / 1000;
  std::vector<BYTE> pcm;
  for (size_t i = 0; i < 2 * toneFrames + pauseFrames; ++i) {
    const bool tone = i < toneFrames || i >= toneFrames + pauseFrames;
    const int16_t sample = tone ? static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 1000.0 * i / rate))) : 0;
    pcm.push_back(static_cast<BYTE>(sample & 0xFF));
    pcm.push_back(static_cast<BYTE>((sample >> 8) & 0xFF));
  }
  return testing_support::WriteHostFile(hostPath, playertest::WavFile(Pcm16(rate, 1), pcm));
}

int ThreadCount() {
  // A thread sanitizer starts a thread of its own with the first thread the
  // process makes: make one before the first count, so that every count
  // includes it.
  static const bool sanitizerThreadStarted = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)sanitizerThreadStarted;
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks))
      count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

bool ThreadsSettleTo(int expected) {
  // An ended thread has signalled its handle before the host has reaped it;
  // no event tells when that happens, so look again for a short while.
  const DWORD start = GetTickCount();
  while (ThreadCount() != expected) {
    if (GetTickCount() - start > 5000)
      return false;
    sched_yield();
  }
  return true;
}

}  // namespace recordertest
