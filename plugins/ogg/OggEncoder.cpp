#include "plugins/ogg/OggEncoder.h"

#include <vorbis/vorbisenc.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr char kEncoderTag[] = "ENCODER";
constexpr WORD kSupportedBitsPerSample = 16;
constexpr int kBytesPerSample = 2;
constexpr int kVersionAnswer = 100;

int16_t ReadSample(const BYTE* bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

// 16-bit mono or stereo: the encoder de-interleaves at most two channels,
// and any other channel count would leave libvorbis reading channels that
// were never filled. Control 202 and Open answer alike from this.
bool IsEncodablePcm(const WAVEFORMATEX& pcm) {
  return pcm.wBitsPerSample == kSupportedBitsPerSample && pcm.nChannels >= 1 && pcm.nChannels <= 2;
}

// 1/32768 is a power of two, so the product equals s / 32768.0 exactly.
constexpr float kSampleScale = 1.0f / 32768.0f;

}  // namespace

OggEncoder::OggEncoder()
    : m_output(nullptr), m_format{}, m_phase(Phase::Created), m_initialised(0), m_pageGranule(0), m_refCount(0) {}

OggEncoder::~OggEncoder() { ClearLibraries(); }

BOOL OggEncoder::Create(void** out) {
  if (out == nullptr) return FALSE;
  OggEncoder* encoder = new (std::nothrow) OggEncoder();
  if (encoder != nullptr) encoder->AddRef();
  *out = static_cast<Encoder*>(encoder);
  return TRUE;
}

float OggEncoder::MapQualityLevel(UINT_PTR quality) {
  switch (quality) {
    case 1: return 0.2f;
    case 2: return 0.5f;
    case 3: return 0.7f;
    case 4: return 1.0f;
    default: return 0.0f;
  }
}

int OggEncoder::EstimateBitrateKbps(const WAVEFORMATEX* format, UINT_PTR quality) {
  if (format == nullptr) return 0;
  vorbis_info info;
  vorbis_info_init(&info);
  int kbps = 0;
  if (vorbis_encode_init_vbr(&info, format->nChannels, static_cast<long>(format->nSamplesPerSec),
                             MapQualityLevel(quality)) == 0) {
    kbps = static_cast<int>(info.bitrate_nominal / 1000);
  }
  vorbis_info_clear(&info);
  return kbps;
}

BOOL OggEncoder::Open(Stream* output, const FormatBlock* format) {
  if (output == nullptr || format == nullptr) return FALSE;
  // The host opens an encoder once; a second open would lose the stream begun.
  if (m_phase != Phase::Created) return FALSE;
  m_output = output;
  std::memcpy(&m_format, format, sizeof m_format);

  if (!SetUpLibraries() || !WriteHeaders()) {
    ClearLibraries();
    return FALSE;
  }
  m_phase = Phase::Encoding;
  return TRUE;
}

// Only 16-bit mono and stereo reach libvorbis.
BOOL OggEncoder::SetUpLibraries() {
  const WAVEFORMATEX& pcm = m_format.format;
  if (!IsEncodablePcm(pcm)) return FALSE;

  vorbis_info_init(&m_info);
  m_initialised |= kInfo;
  if (vorbis_encode_init_vbr(&m_info, pcm.nChannels, static_cast<long>(pcm.nSamplesPerSec),
                             MapQualityLevel(m_format.quality)) != 0) {
    return FALSE;
  }

  vorbis_comment_init(&m_comment);
  m_initialised |= kComment;
  vorbis_comment_add_tag(&m_comment, kEncoderTag, kEncoderComment);

  if (vorbis_analysis_init(&m_dsp, &m_info) != 0) return FALSE;
  m_initialised |= kDsp;
  if (vorbis_block_init(&m_dsp, &m_block) != 0) return FALSE;
  m_initialised |= kBlock;

  // The serial comes from the platform's generator, which nobody seeds: the
  // first stream of a process always gets its first value.
  if (ogg_stream_init(&m_stream, std::rand()) != 0) return FALSE;
  m_initialised |= kStream;
  return TRUE;
}

// The three header packets go on page(s) of their own, flushed before any
// audio page, as players expect.
BOOL OggEncoder::WriteHeaders() {
  ogg_packet identification;
  ogg_packet comment;
  ogg_packet codebooks;
  if (vorbis_analysis_headerout(&m_dsp, &m_comment, &identification, &comment, &codebooks) != 0) return FALSE;
  if (ogg_stream_packetin(&m_stream, &identification) != 0 || ogg_stream_packetin(&m_stream, &comment) != 0 ||
      ogg_stream_packetin(&m_stream, &codebooks) != 0) {
    return FALSE;
  }
  ogg_page page;
  while (ogg_stream_flush(&m_stream, &page) != 0) {
    if (!WritePage(page)) return FALSE;
  }
  return TRUE;
}

BOOL OggEncoder::Encode(AudioBuffer* buffer) {
  if (buffer == nullptr || m_phase != Phase::Encoding) return FALSE;
  // A trailing partial frame is ignored. The frame size comes from the channel
  // count, not from nBlockAlign, so that a wrong stored value can neither make
  // us read past the buffer nor divide by zero.
  const DWORD frames = buffer->length / (m_format.format.nChannels * kBytesPerSample);
  // No frames: nothing to submit. Submitting 0 frames would end the stream.
  if (frames == 0) return TRUE;
  if (buffer->data == nullptr) return FALSE;

  SubmitFrames(buffer->data, frames);
  if (!WritePendingPages()) {
    m_phase = Phase::Failed;
    return FALSE;
  }
  return TRUE;
}

void OggEncoder::SubmitFrames(const BYTE* pcm, DWORD frames) {
  float** channels = vorbis_analysis_buffer(&m_dsp, static_cast<int>(frames));
  if (m_format.format.nChannels == 1) {
    float* mono = channels[0];
    for (DWORD i = 0; i < frames; ++i) mono[i] = ReadSample(pcm + i * kBytesPerSample) * kSampleScale;
  } else {
    float* left = channels[0];
    float* right = channels[1];
    for (DWORD i = 0; i < frames; ++i) {
      const BYTE* frame = pcm + i * 2 * kBytesPerSample;
      left[i] = ReadSample(frame) * kSampleScale;
      right[i] = ReadSample(frame + kBytesPerSample) * kSampleScale;
    }
  }
  vorbis_analysis_wrote(&m_dsp, static_cast<int>(frames));
}

BOOL OggEncoder::WritePendingPages() {
  bool streamEnded = false;
  while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
    vorbis_analysis(&m_block, nullptr);
    vorbis_bitrate_addblock(&m_block);
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(&m_dsp, &packet) == 1) {
      if (ogg_stream_packetin(&m_stream, &packet) != 0) return FALSE;
      if (!WritePagesOf(packet, &streamEnded)) return FALSE;
    }
  }
  return TRUE;
}

// The pages that the packet just added completes; all that is pending once
// a page's worth of time (kPageMs) has gathered since the last page.
BOOL OggEncoder::WritePagesOf(const ogg_packet& packet, bool* streamEnded) {
  const ogg_int64_t pageFrames = static_cast<ogg_int64_t>(m_format.format.nSamplesPerSec) * kPageMs / 1000;
  const bool due = packet.granulepos >= 0 && packet.granulepos - m_pageGranule >= pageFrames;
  ogg_page page;
  while (!*streamEnded && (due ? ogg_stream_flush(&m_stream, &page) : ogg_stream_pageout(&m_stream, &page)) != 0) {
    if (!WritePage(page)) return FALSE;
    *streamEnded = ogg_page_eos(&page) != 0;
  }
  return TRUE;
}

BOOL OggEncoder::WritePage(const ogg_page& page) {
  const ogg_int64_t granule = ogg_page_granulepos(&page);
  if (granule >= 0) m_pageGranule = granule;
  return WriteAll(page.header, page.header_len) && WriteAll(page.body, page.body_len);
}

BOOL OggEncoder::WriteAll(const unsigned char* bytes, long length) {
  const DWORD count = static_cast<DWORD>(length);
  return m_output->Write(bytes, count) == count;
}

BOOL OggEncoder::Finish() {
  if (m_phase != Phase::Encoding) return FALSE;
  vorbis_analysis_wrote(&m_dsp, 0);
  if (!WritePendingPages()) {
    m_phase = Phase::Failed;
    return FALSE;
  }
  m_phase = Phase::Finished;
  return TRUE;
}

int OggEncoder::Control(DWORD id, UINT_PTR a, UINT_PTR b) {
  switch (id) {
    case kControlVersion:
      return kVersionAnswer;
    case kEncoderAcceptsFormat: {
      const WAVEFORMATEX* format = reinterpret_cast<const WAVEFORMATEX*>(a);
      return format != nullptr && IsEncodablePcm(*format);
    }
    case kEncoderQualityLevels:
      return kQualityLevels;
    case kEncoderBitrateKbps:
      return BitrateFromControl(a, b);
    default:
      return 0;
  }
}

// a = format and b = quality level, or a = 0 and b = a FormatBlock with its
// own quality byte.
int OggEncoder::BitrateFromControl(UINT_PTR a, UINT_PTR b) const {
  if (a != 0) return EstimateBitrateKbps(reinterpret_cast<const WAVEFORMATEX*>(a), b);
  const FormatBlock* block = reinterpret_cast<const FormatBlock*>(b);
  if (block == nullptr) return 0;
  return EstimateBitrateKbps(&block->format, block->quality);
}

void OggEncoder::GetFormat(FormatBlock** out) {
  if (out != nullptr) *out = &m_format;
}

LONG OggEncoder::AddRef() { return m_refCount.fetch_add(1) + 1; }

LONG OggEncoder::Release() {
  const LONG count = m_refCount.fetch_sub(1) - 1;
  if (count == 0) delete this;
  return count;
}

// In the reverse order of set-up; parts never initialised are not touched.
void OggEncoder::ClearLibraries() {
  if (m_initialised & kStream) ogg_stream_clear(&m_stream);
  if (m_initialised & kBlock) vorbis_block_clear(&m_block);
  if (m_initialised & kDsp) vorbis_dsp_clear(&m_dsp);
  if (m_initialised & kComment) vorbis_comment_clear(&m_comment);
  if (m_initialised & kInfo) vorbis_info_clear(&m_info);
  m_initialised = 0;
}
