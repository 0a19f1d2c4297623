// The Decoder through which the player reaches its decoder: every call is
// serialised by one lock, since the worker (open, seek, close) and the output
// device's thread (refill) both use the decoder.
#pragma once

#include <windows.h>

#include "audio/codecs/Decoder.h"

class DecoderProxy final : public Decoder {
 public:
  DecoderProxy() = default;
  // Does nothing to the target.
  ~DecoderProxy() override = default;
  DecoderProxy(const DecoderProxy&) = delete;
  DecoderProxy& operator=(const DecoderProxy&) = delete;

  // Each answers 0 (or does nothing) without a target.
  BOOL Open(Stream* input, MediaInfo* out) override;
  BOOL Read(AudioBuffer* buffer) override;
  int Control(DWORD id, UINT_PTR a, UINT_PTR b) override;
  void GetInfo(MediaInfo** out) override;
  DWORD GetPosition(DWORD unit) override;
  int Seek(DWORD position, DWORD unit) override;
  // Releases the target and forgets it.
  void Release() override;

  void SetTarget(Decoder* target);
  Decoder* GetTarget() const { return m_target; }
  // The lock every call takes (none when null).
  void SetLock(CRITICAL_SECTION* lock);

 private:

  Decoder* volatile m_target = nullptr;
  CRITICAL_SECTION* m_lock = nullptr;
};
