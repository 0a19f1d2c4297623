// Decodes PCM WAV files (8/16-bit, mono/stereo) for tests.
#pragma once

#include "audio/codecs/Decoder.h"

namespace wavplugin {

class WavDecoder final : public Decoder {
 public:
  // How the RIFF header is taken: read, or parsed in place through
  // Stream::GetBuffer as decoders of other formats do (only a read-ahead
  // stream lends its data).
  enum class HeaderAccess { Read, Lent };
  explicit WavDecoder(HeaderAccess access = HeaderAccess::Read) : m_access(access) {}

  BOOL Open(Stream* input, MediaInfo* out) override;
  BOOL Read(AudioBuffer* buffer) override;
  int Control(DWORD id, UINT_PTR a, UINT_PTR b) override;
  void GetInfo(MediaInfo** out) override;
  DWORD GetPosition(DWORD unit) override;
  int Seek(DWORD position, DWORD unit) override;
  void Release() override;

 private:
  bool ReadHeader();
  bool TakeRiffHeader(DWORD* riff);
  bool ReadExactly(void* data, DWORD count);

  const HeaderAccess m_access;
  Stream* m_input = nullptr;
  MediaInfo m_info{};
  DWORD m_dataStart = 0;
  DWORD m_dataBytes = 0;
  DWORD m_readBytes = 0;  // of the data chunk
};

}  // namespace wavplugin
