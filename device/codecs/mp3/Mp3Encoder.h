// The "MP3 encoder": 16-bit PCM into an MP3 file of the bit rate its quality
// level names (on average), over libmp3lame. The first frame is a LAME tag (frame count, encoder delay and
// padding), written again at Finish so that decoders know the exact length.
#pragma once

#include "audio/codecs/Encoder.h"

struct lame_global_struct;

namespace mp3plugin {

class Mp3Encoder final : public Encoder {
 public:
  BOOL Open(Stream* output, const FormatBlock* format) override;
  BOOL Encode(AudioBuffer* buffer) override;
  int Control(DWORD id, UINT_PTR a, UINT_PTR b) override;
  void GetFormat(FormatBlock** out) override;
  BOOL Finish() override;
  LONG AddRef() override;
  LONG Release() override;

 private:
  ~Mp3Encoder() override;
  bool SetUpLame();
  bool EncodeFrames(const BYTE* pcm, DWORD frames);
  bool WriteAll(const unsigned char* data, int count);
  bool WriteLameTag();

  volatile LONG m_refCount = 1;
  Stream* m_output = nullptr;
  DWORD m_start = 0;  // where the first frame, the LAME tag, begins
  FormatBlock m_format{};
  WORD m_blockAlign = 0;
  lame_global_struct* m_lame = nullptr;
  short* m_pcm = nullptr;            // one chunk of samples, aligned for the library
  unsigned char* m_mp3 = nullptr;    // what the library makes of one chunk
};

}  // namespace mp3plugin
