/*
 * Turns Ogg Vorbis data into interleaved 16-bit PCM by letting libvorbisfile pull bytes from the
 * host's Stream through callbacks. Open picks the callback table by whether the size is known and
 * keeps the format in m_info, which later calls use for frame sizes and time conversion. Read
 * decodes until the buffer is full or m_ended is set, and a successful Seek clears that flag.
 * Until Open succeeds, Read and Seek fail and the position is 0.
 */
#include "VorbisDecoder.h"

#include <cstdio>

#include "../Pcm16.h"

namespace vorbisplugin {

namespace {

constexpr int kLittleEndian = 0;
constexpr int kSigned = 1;
// libvorbisfile's answer for a gap in the data (a lost page): reading goes on.
constexpr long kHole = OV_HOLE;

// Follows fread's contract: the result counts whole items, not bytes, so 10 bytes read with a size
// of 4 give 2.
size_t ReadFromStream(void* buffer, size_t size, size_t count, void* stream) {
  if (size == 0)
    return 0;
  const size_t bytes = size * count;
  const DWORD wanted = bytes > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<DWORD>(bytes);
  return static_cast<Stream*>(stream)->Read(buffer, wanted) / size;
}

// Positions of a Stream are 32-bit; a target outside them fails.
int SeekInStream(void* handle, ogg_int64_t offset, int whence) {
  Stream* stream = static_cast<Stream*>(handle);
  if (offset < -0x7FFFFFFFll || offset > 0x7FFFFFFFll || (whence == SEEK_SET && offset < 0))
    return -1;
  const DWORD origin = whence == SEEK_SET ? kSeekFromStart : whence == SEEK_CUR ? kSeekFromCurrent : kSeekFromEnd;
  const DWORD position = stream->Seek(static_cast<LONG>(offset), origin);
  return whence == SEEK_SET && position != static_cast<DWORD>(offset) ? -1 : 0;
}

long TellOfStream(void* stream) {
  return static_cast<long>(static_cast<Stream*>(stream)->Tell());
}

// A source of unknown size (a web address) is read straight through, without
// seeking: libvorbisfile then reports no length.
const ov_callbacks kSeekable = {ReadFromStream, SeekInStream, nullptr, TellOfStream};
// Close is null in both tables, so ov_clear leaves the Stream open.
const ov_callbacks kStraight = {ReadFromStream, nullptr, nullptr, nullptr};

}  // namespace

VorbisDecoder::~VorbisDecoder() {
  if (m_opened)
    ov_clear(&m_file);
}

BOOL VorbisDecoder::Open(Stream* input, MediaInfo* out) {
  if (!input || !out || m_opened)
    return FALSE;
  const ov_callbacks& callbacks = input->GetSize() == kUnknownStreamSize ? kStraight : kSeekable;
  // On failure the library clears the file itself.
  if (ov_open_callbacks(input, &m_file, nullptr, 0, callbacks) != 0)
    return FALSE;
  m_opened = true;
  m_input = input;
  const vorbis_info* info = ov_info(&m_file, -1);
  if (!info || info->rate <= 0 || (info->channels != 1 && info->channels != 2)) {
    // The library did open the file here, so it must be cleared by hand; resetting m_opened keeps
    // the destructor from clearing it again and lets Open be retried.
    ov_clear(&m_file);
    m_opened = false;
    m_input = nullptr;
    return FALSE;
  }
  m_info.format = codecs::Pcm16(static_cast<DWORD>(info->rate), static_cast<WORD>(info->channels));
  m_info.durationMs = codecs::FramesToMs(ov_pcm_total(&m_file, -1), m_info.format.nSamplesPerSec);
  *out = m_info;
  return TRUE;
}

bool VorbisDecoder::LinkKeepsFormat(int link) {
  const vorbis_info* info = ov_info(&m_file, link);
  return info && static_cast<DWORD>(info->rate) == m_info.format.nSamplesPerSec &&
         info->channels == m_info.format.nChannels;
}

BOOL VorbisDecoder::Read(AudioBuffer* buffer) {
  if (!buffer)
    return FALSE;
  buffer->length = 0;
  if (!m_opened || !buffer->data || m_ended)
    return FALSE;
  const DWORD align = m_info.format.nBlockAlign;
  const DWORD wanted = buffer->capacity - buffer->capacity % align;
  while (buffer->length < wanted) {
    int link = 0;
    char* at = reinterpret_cast<char*>(buffer->data + buffer->length);
    // ov_read may return far fewer bytes than asked for, so each pass continues at buffer->length.
    const long got = ov_read(&m_file, at, static_cast<int>(wanted - buffer->length), kLittleEndian,
                             codecs::kBytesPerSample, kSigned, &link);
    if (got == kHole)
      continue;
    // Zero is the end of the data, other negative values are errors. Samples of a link with
    // another format are already in the buffer but stay out of length, so the caller gets only
    // what came before them.
    if (got <= 0 || !LinkKeepsFormat(link)) {
      m_ended = true;
      break;
    }
    buffer->length += static_cast<DWORD>(got);
  }
  buffer->length -= buffer->length % align;
  return buffer->length > 0;
}

int VorbisDecoder::Control(DWORD, UINT_PTR, UINT_PTR) {
  return 0;
}

void VorbisDecoder::GetInfo(MediaInfo** out) {
  if (out)
    *out = &m_info;
}

DWORD VorbisDecoder::GetPosition(DWORD unit) {
  if (!m_opened || unit != kPositionMilliseconds)
    return 0;
  return codecs::FramesToMs(ov_pcm_tell(&m_file), m_info.format.nSamplesPerSec);
}

int VorbisDecoder::Seek(DWORD position, DWORD unit) {
  if (!m_opened || unit != kPositionMilliseconds)
    return -1;
  // Without a seek callback libvorbisfile refuses this, so a source read straight through gives -1
  // and m_ended stays as it was.
  if (ov_pcm_seek(&m_file, codecs::MsToFrames(position, m_info.format.nSamplesPerSec)) != 0)
    return -1;
  m_ended = false;
  return 0;
}

void VorbisDecoder::Release() {
  delete this;
}

}  // namespace vorbisplugin
