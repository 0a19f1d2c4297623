// Writes PCM WAV files (8/16-bit, mono/stereo) for tests: the "WAV encoder".
#pragma once

#include "audio/codecs/Encoder.h"

namespace wavplugin {

class WavEncoder final : public Encoder {
 public:
  BOOL Open(Stream* output, const FormatBlock* format) override;
  BOOL Encode(AudioBuffer* buffer) override;
  int Control(DWORD id, UINT_PTR a, UINT_PTR b) override;
  void GetFormat(FormatBlock** out) override;
  BOOL Finish() override;
  LONG AddRef() override;
  LONG Release() override;

 private:
  ~WavEncoder() override = default;
  BOOL WriteHeader();

  volatile LONG m_refCount = 1;
  Stream* m_output = nullptr;
  FormatBlock m_format{};
  DWORD m_dataBytes = 0;
};

}  // namespace wavplugin
