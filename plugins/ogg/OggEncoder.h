// The plug-in's one component: an Encoder that turns 16-bit PCM into an Ogg
// Vorbis stream (variable bit rate) written through the host's Stream.
#pragma once

#include <vorbis/codec.h>

#include <atomic>

#include "audio/codecs/Encoder.h"
#include "win/types.h"

class OggEncoder final : public Encoder {
 public:
  // The stream carries this one comment, as the tag "ENCODER".
  static constexpr const char* kEncoderComment = "TARVO Vocello";
  // Quality levels the encoder offers: FormatBlock::quality 0 .. 4.
  static constexpr int kQualityLevels = 5;
  // Control id answered with 100; no caller of the system uses it.
  static constexpr DWORD kControlVersion = 2;
  // A page is cut at least every this many milliseconds of audio, not only
  // when libogg's 4 KB are full: at low bit rates those hold many seconds,
  // which a crash would lose with every byte the host wrote after them.
  static constexpr DWORD kPageMs = 1000;

  // The factory of the plug-in's descriptor: *out = a new encoder with one
  // reference, or null when memory ran out. TRUE in both cases (callers test
  // *out); FALSE only for a null out.
  static BOOL Create(void** out);

  // VBR quality (0.0 .. 1.0 in libvorbis' scale) of a quality level; levels
  // beyond the five count as the lowest.
  static float MapQualityLevel(UINT_PTR quality);
  // Nominal bit rate in kbit/s libvorbis announces for that PCM format at that
  // quality level; 0 for a null format or one it has no set-up for.
  static int EstimateBitrateKbps(const WAVEFORMATEX* format, UINT_PTR quality);

  BOOL Open(Stream* output, const FormatBlock* format) override;
  BOOL Encode(AudioBuffer* buffer) override;
  int Control(DWORD id, UINT_PTR a, UINT_PTR b) override;
  void GetFormat(FormatBlock** out) override;
  BOOL Finish() override;
  LONG AddRef() override;
  LONG Release() override;

 private:
  // Where the encoder is in its one life. Failed: a write fell short, the
  // output ends at the last page that was written whole or in part, and
  // nothing more is written.
  enum class Phase { Created, Encoding, Finished, Failed };

  // Which of the library states have been initialised and must be cleared.
  enum StatePart : unsigned {
    kInfo = 1u << 0,
    kComment = 1u << 1,
    kDsp = 1u << 2,
    kBlock = 1u << 3,
    kStream = 1u << 4,
  };

  OggEncoder();
  ~OggEncoder() override;

  [[nodiscard]] BOOL SetUpLibraries();
  [[nodiscard]] BOOL WriteHeaders();
  [[nodiscard]] BOOL WritePendingPages();
  [[nodiscard]] BOOL WritePagesOf(const ogg_packet& packet, bool* streamEnded);
  [[nodiscard]] BOOL WritePage(const ogg_page& page);
  [[nodiscard]] BOOL WriteAll(const unsigned char* bytes, long length);
  void SubmitFrames(const BYTE* pcm, DWORD frames);
  void ClearLibraries();
  int BitrateFromControl(UINT_PTR a, UINT_PTR b) const;

  Stream* m_output;
  FormatBlock m_format;
  Phase m_phase;
  unsigned m_initialised;  // StatePart bits
  ogg_int64_t m_pageGranule;  // the granule position of the last page written
  std::atomic<LONG> m_refCount;

  vorbis_info m_info;
  vorbis_comment m_comment;
  vorbis_dsp_state m_dsp;
  vorbis_block m_block;
  ogg_stream_state m_stream;
};
