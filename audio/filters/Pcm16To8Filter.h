// "168 Audio Filter": 16-bit PCM in, 8-bit PCM out, in place. The engine puts
// it at the tail of a recording chain whose encoder takes 8-bit samples.
#pragma once

#include "audio/filters/FilterBase.h"

#include "audio/codecs/CodecDescriptor.h"

class Pcm16To8Filter final : public FilterBase {
 public:
  Pcm16To8Filter() = default;

  // Converts n bytes of 16-bit samples from the front: sample i becomes byte
  // i = (s >> 8) + 128. Returns the new length, floor(n / 2).
  static DWORD Convert(BYTE* data, DWORD length);

 private:
  BOOL OpenLocked(const WAVEFORMATEX& format) override;
  BOOL ProcessLocked(AudioBuffer* buffer) override;
  UINT_PTR OutputBytesFor(UINT_PTR inputBytes) const override { return inputBytes / 2; }
  UINT_PTR InputBytesFor(UINT_PTR outputBytes) const override { return outputBytes * 2; }
  void OutFormatLocked(WAVEFORMATEX* out) const override;
};

BOOL CreatePcm16To8Filter(void** out, const CodecEntry* entry, const CodecEntry* table);
