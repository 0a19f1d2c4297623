// The one door through which a recorder and its clients reach the recorder's
// encoder: every call runs under one lock, so a client reading the format on
// the UI thread never runs beside Encode on the capture thread.
#pragma once

#include <windows.h>

#include "audio/codecs/Encoder.h"

// Embedded in its recorder; not reference counted itself. AddRef and Release
// count the target's references. Without a target every operation answers 0
// (GetFormat stores null).
class EncoderProxy final : public Encoder {
 public:
  EncoderProxy() = default;
  ~EncoderProxy() override = default;  // frees nothing: the target is not the proxy's

  BOOL Open(Stream* output, const FormatBlock* format) override;
  BOOL Encode(AudioBuffer* buffer) override;
  int Control(DWORD id, UINT_PTR a, UINT_PTR b) override;
  void GetFormat(FormatBlock** out) override;
  BOOL Finish() override;
  LONG AddRef() override;
  // Forgets the target when this released its last reference.
  LONG Release() override;

  // Stores the target under the lock; the caller's reference becomes the one
  // the proxy's users give back through Release.
  void SetTarget(Encoder* target);
  Encoder* GetTarget();
  // The lock stays its owner's and must outlive every call.
  void SetLock(CRITICAL_SECTION* lock) { m_lock = lock; }

 private:
  Encoder* m_target = nullptr;
  CRITICAL_SECTION* m_lock = nullptr;
};
