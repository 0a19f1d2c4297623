// "816 Audio Filter": 8-bit PCM in, 16-bit PCM out, in place. The engine puts
// it at the head of a playback chain whose decoder delivers 8-bit samples.
// The length doubles, so the buffer needs twice its length as capacity (the
// chain's owner sizes buffers with Control 3); a smaller buffer fails and is
// left untouched.
#pragma once

#include "audio/filters/FilterBase.h"

#include "audio/codecs/CodecDescriptor.h"

class Pcm8To16Filter final : public FilterBase {
 public:
  Pcm8To16Filter() = default;

  // Converts n unsigned bytes into n samples (b - 128) x 255, from the back so
  // that no byte is overwritten before it is read. data must hold 2n bytes.
  // Returns the new length, 2n.
  static DWORD Convert(BYTE* data, DWORD length);

 private:
  BOOL OpenLocked(const WAVEFORMATEX& format) override;
  BOOL ProcessLocked(AudioBuffer* buffer) override;
  UINT_PTR OutputBytesFor(UINT_PTR inputBytes) const override { return inputBytes * 2; }
  UINT_PTR InputBytesFor(UINT_PTR outputBytes) const override { return outputBytes / 2; }
  void OutFormatLocked(WAVEFORMATEX* out) const override;
};

BOOL CreatePcm8To16Filter(void** out, const CodecEntry* entry, const CodecEntry* table);
