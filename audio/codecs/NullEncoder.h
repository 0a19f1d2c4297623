// The encoder of a recorder that writes no file (the level monitor): it takes
// every buffer and writes nothing.
#pragma once

#include "audio/codecs/Encoder.h"

class NullEncoder final : public Encoder {
 public:
  // Copies the 19 bytes of format; output is ignored. FALSE for a null format.
  BOOL Open(Stream* output, const FormatBlock* format) override;
  BOOL Encode(AudioBuffer* buffer) override;
  int Control(DWORD id, UINT_PTR a, UINT_PTR b) override;
  void GetFormat(FormatBlock** out) override;
  BOOL Finish() override;
  LONG AddRef() override;
  LONG Release() override;

 private:
  friend Encoder* CreateNullEncoder();
  NullEncoder() = default;
  ~NullEncoder() override = default;

  FormatBlock m_format = {};
  LONG m_refCount = 1;
};

// A new NullEncoder with one reference; null when memory ran out.
Encoder* CreateNullEncoder();
