// The "ogg" decoder: Ogg Vorbis files to 16-bit PCM, over libvorbisfile,
// which reads through the host's Stream. Chained streams play on while their
// links keep the first link's rate and channels.
#pragma once

// Its header otherwise defines callback tables in every file that includes it.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "audio/codecs/Decoder.h"

namespace vorbisplugin {

class VorbisDecoder final : public Decoder {
 public:
  BOOL Open(Stream* input, MediaInfo* out) override;
  BOOL Read(AudioBuffer* buffer) override;
  int Control(DWORD id, UINT_PTR a, UINT_PTR b) override;
  void GetInfo(MediaInfo** out) override;
  DWORD GetPosition(DWORD unit) override;
  int Seek(DWORD position, DWORD unit) override;
  void Release() override;

 private:
  ~VorbisDecoder() override;
  bool LinkKeepsFormat(int link);

  Stream* m_input = nullptr;
  OggVorbis_File m_file{};
  bool m_opened = false;
  bool m_ended = false;  // the source ended, failed or changed its format
  MediaInfo m_info{};
};

}  // namespace vorbisplugin
