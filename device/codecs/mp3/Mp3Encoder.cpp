#include "Mp3Encoder.h"

#include <windows.h>

#include <lame/lame.h>

#include <cstring>
#include <new>

#include "Mp3Bitrates.h"

namespace mp3plugin {

namespace {

// PCM goes to the library in chunks of this many frames (four MP3 frames of
// 1152 samples), so both buffers are allocated once.
constexpr DWORD kChunkFrames = 4 * 1152;
// The library's own bound for the output of n samples per channel: 1.25 n +
// 7200 bytes; also enough for the flush and the LAME tag.
constexpr DWORD kMp3BufferBytes = kChunkFrames * 5 / 4 + 7200;
// Its noise shaping and psychoacoustics at "good quality, fast": a recording
// is encoded while it is captured.
constexpr int kLameQuality = 5;

const WAVEFORMATEX* FormatOfControl(UINT_PTR a, UINT_PTR b) {
  if (a)
    return reinterpret_cast<const WAVEFORMATEX*>(a);
  return b ? &reinterpret_cast<const FormatBlock*>(b)->format : nullptr;
}

}  // namespace

Mp3Encoder::~Mp3Encoder() {
  if (m_lame)
    lame_close(m_lame);
  delete[] m_pcm;
  delete[] m_mp3;
}

// Average bit rate at the PCM's own rate (the library would otherwise pick a
// lower output rate for low bit rates). Not constant: a constant low bit rate
// makes frames too small for the LAME tag, whose frame count, encoder delay
// and padding let decoders give back exactly the samples recorded.
bool Mp3Encoder::SetUpLame() {
  const WAVEFORMATEX& pcm = m_format.format;
  m_lame = lame_init();
  if (!m_lame)
    return false;
  lame_set_num_channels(m_lame, pcm.nChannels);
  lame_set_in_samplerate(m_lame, static_cast<int>(pcm.nSamplesPerSec));
  lame_set_out_samplerate(m_lame, static_cast<int>(pcm.nSamplesPerSec));
  lame_set_mode(m_lame, pcm.nChannels == 1 ? MONO : JOINT_STEREO);
  lame_set_VBR(m_lame, vbr_abr);
  lame_set_VBR_mean_bitrate_kbps(m_lame, BitrateKbps(pcm.nSamplesPerSec, pcm.nChannels, m_format.quality));
  lame_set_quality(m_lame, kLameQuality);
  lame_set_bWriteVbrTag(m_lame, 1);
  lame_set_write_id3tag_automatic(m_lame, 0);
  return lame_init_params(m_lame) >= 0;
}

BOOL Mp3Encoder::Open(Stream* output, const FormatBlock* format) {
  // An encoder is opened once.
  if (!output || !format || m_pcm || !IsAcceptedPcm(format->format))
    return FALSE;
  m_format = *format;
  // Stored formats may carry a block align that does not fit the samples.
  m_blockAlign = static_cast<WORD>(format->format.nChannels * 2);
  m_pcm = new (std::nothrow) short[kChunkFrames * 2];
  m_mp3 = new (std::nothrow) unsigned char[kMp3BufferBytes];
  if (!m_pcm || !m_mp3 || !SetUpLame())
    return FALSE;
  m_output = output;
  m_start = output->Tell();
  return TRUE;
}

bool Mp3Encoder::WriteAll(const unsigned char* data, int count) {
  return count >= 0 && m_output->Write(data, static_cast<DWORD>(count)) == static_cast<DWORD>(count);
}

bool Mp3Encoder::EncodeFrames(const BYTE* pcm, DWORD frames) {
  memcpy(m_pcm, pcm, frames * m_blockAlign);
  const int made = m_format.format.nChannels == 1
                       ? lame_encode_buffer(m_lame, m_pcm, nullptr, static_cast<int>(frames), m_mp3, kMp3BufferBytes)
                       : lame_encode_buffer_interleaved(m_lame, m_pcm, static_cast<int>(frames), m_mp3,
                                                        kMp3BufferBytes);
  return WriteAll(m_mp3, made);
}

// A trailing partial frame is ignored.
BOOL Mp3Encoder::Encode(AudioBuffer* buffer) {
  if (!buffer || !m_output)
    return FALSE;
  const BYTE* pcm = buffer->data;
  DWORD frames = pcm ? buffer->length / m_blockAlign : 0;
  while (frames > 0) {
    const DWORD chunk = frames < kChunkFrames ? frames : kChunkFrames;
    if (!EncodeFrames(pcm, chunk))
      return FALSE;
    pcm += chunk * m_blockAlign;
    frames -= chunk;
  }
  return TRUE;
}

int Mp3Encoder::Control(DWORD id, UINT_PTR a, UINT_PTR b) {
  switch (id) {
    case kEncoderAcceptsFormat:
      return a && IsAcceptedPcm(*reinterpret_cast<const WAVEFORMATEX*>(a)) ? 1 : 0;
    case kEncoderQualityLevels:
      return kQualityLevels;
    case kEncoderBitrateKbps: {
      const WAVEFORMATEX* format = FormatOfControl(a, b);
      if (!format || !IsAcceptedPcm(*format))
        return 0;
      const int quality = a ? static_cast<int>(b) : reinterpret_cast<const FormatBlock*>(b)->quality;
      return BitrateKbps(format->nSamplesPerSec, format->nChannels, quality);
    }
    default:
      return 0;
  }
}

void Mp3Encoder::GetFormat(FormatBlock** out) {
  if (out)
    *out = &m_format;
}

// The tag replaces the empty frame the library put first. An output that
// cannot go back keeps that frame: the file still plays, its length is then
// estimated by decoders.
bool Mp3Encoder::WriteLameTag() {
  const size_t size = lame_get_lametag_frame(m_lame, m_mp3, kMp3BufferBytes);
  if (size == 0 || size > kMp3BufferBytes)
    return true;
  const DWORD end = m_output->Tell();
  if (m_output->Seek(static_cast<LONG>(m_start), kSeekFromStart) != m_start)
    return true;
  const bool written = WriteAll(m_mp3, static_cast<int>(size));
  m_output->Seek(static_cast<LONG>(end), kSeekFromStart);
  return written;
}

BOOL Mp3Encoder::Finish() {
  if (!m_output)
    return FALSE;
  const int made = lame_encode_flush(m_lame, m_mp3, kMp3BufferBytes);
  return WriteAll(m_mp3, made) && WriteLameTag();
}

LONG Mp3Encoder::AddRef() {
  return InterlockedIncrement(&m_refCount);
}

LONG Mp3Encoder::Release() {
  const LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0)
    delete this;
  return count;
}

}  // namespace mp3plugin
