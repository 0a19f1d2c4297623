// A decoder of a made-up source for tests that need one they can steer: a
// byte ramp in any PCM format, of a given length, that ends early (a source
// cut short) or never, and runs a hook before each read.
#pragma once

#include <algorithm>
#include <functional>

#include "audio/codecs/Decoder.h"

namespace testing_support {

// FakeDecoder's end for a source that never ends.
constexpr DWORD kForever = 0xFFFFFFFFu;

// Announces durationMs in format and ends at endMs (kForever: never).
// onRead runs before each read with the read's number (1, 2, ...), on the
// reading thread. Release does nothing: the test owns the object.
class FakeDecoder final : public Decoder {
 public:
  FakeDecoder(const WAVEFORMATEX& format, DWORD durationMs, DWORD endMs) : m_endMs(endMs) {
    m_info.format = format;
    m_info.durationMs = durationMs;
  }
  ~FakeDecoder() override = default;
  BOOL Open(Stream*, MediaInfo*) override { return FALSE; }
  BOOL Read(AudioBuffer* buffer) override {
    ++m_reads;
    if (onRead)
      onRead(m_reads);
    buffer->length = 0;
    const DWORD align = m_info.format.nBlockAlign;
    unsigned long long wanted = buffer->capacity - buffer->capacity % align;
    if (m_endMs != kForever) {
      const unsigned long long end = static_cast<unsigned long long>(m_endMs) * m_info.format.nAvgBytesPerSec / 1000;
      wanted = std::min(wanted, end - std::min(end, m_bytes));
    }
    if (wanted == 0)
      return FALSE;
    buffer->length = static_cast<DWORD>(wanted);
    for (DWORD i = 0; i < buffer->length; ++i)
      buffer->data[i] = static_cast<BYTE>(m_bytes + i);
    m_bytes += buffer->length;
    return TRUE;
  }
  int Control(DWORD, UINT_PTR, UINT_PTR) override { return 0; }
  void GetInfo(MediaInfo** out) override { *out = &m_info; }
  DWORD GetPosition(DWORD) override {
    return static_cast<DWORD>(m_bytes * 1000 / m_info.format.nAvgBytesPerSec);
  }
  int Seek(DWORD position, DWORD) override {
    m_bytes = 0;
    return position == 0 ? 0 : -1;
  }
  void Release() override {}

  std::function<void(int read)> onRead;

 private:
  MediaInfo m_info = {};
  DWORD m_endMs;
  unsigned long long m_bytes = 0;
  int m_reads = 0;
};

}  // namespace testing_support
