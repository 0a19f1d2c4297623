#include "Mp3Decoder.h"

#include <mpg123.h>
#include <sys/types.h>

#include <cstdio>
#include <mutex>

#include "../Pcm16.h"

namespace mp3plugin {

namespace {

// libmpg123 before 1.27 wants one call of mpg123_init per process first.
bool LibraryReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
  return ready;
}

mpg123_ssize_t ReadFromStream(void* stream, void* buffer, size_t count) {
  const DWORD wanted = count > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<DWORD>(count);
  return static_cast<mpg123_ssize_t>(static_cast<Stream*>(stream)->Read(buffer, wanted));
}

// Positions of a Stream are 32-bit; a target outside them fails.
off_t SeekInStream(void* handle, off_t offset, int whence) {
  Stream* stream = static_cast<Stream*>(handle);
  const DWORD origin = whence == SEEK_SET ? kSeekFromStart : whence == SEEK_CUR ? kSeekFromCurrent : kSeekFromEnd;
  if (offset < -0x7FFFFFFFll || offset > 0x7FFFFFFFll)
    return -1;
  if (whence == SEEK_SET && offset < 0)
    return -1;
  const DWORD position = stream->Seek(static_cast<LONG>(offset), origin);
  if (whence == SEEK_SET && position != static_cast<DWORD>(offset))
    return -1;
  return position;
}

// A source of unknown size (a web address) is read straight through.
off_t CannotSeek(void*, off_t, int) {
  return -1;
}

}  // namespace

Mp3Decoder::~Mp3Decoder() {
  if (m_handle)
    mpg123_delete(m_handle);
}

// 16-bit output at the source's own rate and channel count, through the
// host's Stream; quiet: a damaged file is the host's to report.
bool Mp3Decoder::OpenHandle() {
  if (!LibraryReady())
    return false;
  m_handle = mpg123_new(nullptr, nullptr);
  if (!m_handle)
    return false;
  mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
  mpg123_format_none(m_handle);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i)
    mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  const DWORD size = m_input->GetSize();
  const bool seekable = size != kUnknownStreamSize;
  if (mpg123_replace_reader_handle(m_handle, ReadFromStream, seekable ? SeekInStream : CannotSeek, nullptr) !=
          MPG123_OK ||
      mpg123_open_handle(m_handle, m_input) != MPG123_OK)
    return false;
  if (seekable)
    mpg123_set_filesize(m_handle, static_cast<off_t>(size));
  return true;
}

// The first frame gives the format; the length comes from the LAME or Xing
// tag, else is estimated from the size.
bool Mp3Decoder::TakeFormat() {
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
      (channels != 1 && channels != 2) || encoding != MPG123_ENC_SIGNED_16)
    return false;
  m_info.format = codecs::Pcm16(static_cast<DWORD>(rate), static_cast<WORD>(channels));
  const off_t frames = mpg123_length(m_handle);
  m_info.durationMs = frames > 0 ? codecs::FramesToMs(frames, static_cast<DWORD>(rate)) : 0;
  return true;
}

BOOL Mp3Decoder::Open(Stream* input, MediaInfo* out) {
  if (!input || !out || m_input)
    return FALSE;
  m_input = input;
  if (!OpenHandle() || !TakeFormat()) {
    if (m_handle)
      mpg123_delete(m_handle);
    m_handle = nullptr;
    m_input = nullptr;
    m_info = MediaInfo{};
    return FALSE;
  }
  *out = m_info;
  return TRUE;
}

// A stream that changes its rate or channels part-way ends there: the host
// plays one format.
bool Mp3Decoder::FormatStays() {
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  return mpg123_getformat(m_handle, &rate, &channels, &encoding) == MPG123_OK &&
         static_cast<DWORD>(rate) == m_info.format.nSamplesPerSec && channels == m_info.format.nChannels &&
         encoding == MPG123_ENC_SIGNED_16;
}

BOOL Mp3Decoder::Read(AudioBuffer* buffer) {
  if (!buffer)
    return FALSE;
  buffer->length = 0;
  if (!m_handle || !buffer->data || m_ended)
    return FALSE;
  const DWORD align = m_info.format.nBlockAlign;
  const DWORD wanted = buffer->capacity - buffer->capacity % align;
  while (buffer->length < wanted) {
    size_t done = 0;
    const int result = mpg123_read(m_handle, buffer->data + buffer->length, wanted - buffer->length, &done);
    buffer->length += static_cast<DWORD>(done);
    if (result == MPG123_NEW_FORMAT && FormatStays())
      continue;
    if (result != MPG123_OK) {
      m_ended = true;
      break;
    }
    if (done == 0)
      break;
  }
  buffer->length -= buffer->length % align;
  return buffer->length > 0;
}

int Mp3Decoder::Control(DWORD, UINT_PTR, UINT_PTR) {
  return 0;
}

void Mp3Decoder::GetInfo(MediaInfo** out) {
  if (out)
    *out = &m_info;
}

DWORD Mp3Decoder::GetPosition(DWORD unit) {
  if (!m_handle || unit != kPositionMilliseconds)
    return 0;
  return codecs::FramesToMs(mpg123_tell(m_handle), m_info.format.nSamplesPerSec);
}

int Mp3Decoder::Seek(DWORD position, DWORD unit) {
  if (!m_handle || unit != kPositionMilliseconds)
    return -1;
  const off_t frame = static_cast<off_t>(codecs::MsToFrames(position, m_info.format.nSamplesPerSec));
  if (mpg123_seek(m_handle, frame, SEEK_SET) < 0)
    return -1;
  m_ended = false;
  return 0;
}

void Mp3Decoder::Release() {
  delete this;
}

}  // namespace mp3plugin
