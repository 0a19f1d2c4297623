// The "mp3" decoder: MPEG audio files (layer III, also I and II) to 16-bit
// PCM, over libmpg123, which reads through the host's Stream. Gapless: the
// encoder delay and padding a LAME tag names are left out.
#pragma once

#include "audio/codecs/Decoder.h"

struct mpg123_handle_struct;

namespace mp3plugin {

class Mp3Decoder final : public Decoder {
 public:
  BOOL Open(Stream* input, MediaInfo* out) override;
  BOOL Read(AudioBuffer* buffer) override;
  int Control(DWORD id, UINT_PTR a, UINT_PTR b) override;
  void GetInfo(MediaInfo** out) override;
  DWORD GetPosition(DWORD unit) override;
  int Seek(DWORD position, DWORD unit) override;
  void Release() override;

 private:
  ~Mp3Decoder() override;
  bool OpenHandle();
  bool TakeFormat();
  bool FormatStays();

  Stream* m_input = nullptr;
  mpg123_handle_struct* m_handle = nullptr;
  MediaInfo m_info{};
  bool m_ended = false;  // the source ended or changed its format
};

}  // namespace mp3plugin
