// WAV files of the file back ends.

#include "mmsystem/WavFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "mmsystem/PcmFormat.h"

namespace platform {
namespace audio {
namespace {

// Reads and writes the RIFF layout of PCM WAV files. Open and Parse wrap a file or a memory block
// in a Source and share one chunk walk, FindData, which fills m_format and locates the sample
// data. After Open the data stays on disk and ReadFrames seeks to it; after Parse it is a copy in
// m_data. BuildWavHeader goes the other way and lays out a header field by field.
const size_t kChunkHeaderBytes = 8;
const size_t kFmtPcmBytes = 16;

// Lowest byte first, whatever the host's byte order: 44 AC 00 00 (hex) gives 0x44 + 0xAC00 =
// 44100. The casts come before the shifts so that a high top byte does not shift into the sign of
// an int.
DWORD ReadLe32(const BYTE* at) {
  return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) | (static_cast<DWORD>(at[2]) << 16) |
         (static_cast<DWORD>(at[3]) << 24);
}

WORD ReadLe16(const BYTE* at) {
  return static_cast<WORD>(at[0] | (at[1] << 8));
}

void WriteLe32(BYTE* at, DWORD value) {
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<BYTE>(value >> (8 * i));
}

void WriteLe16(BYTE* at, WORD value) {
  at[0] = static_cast<BYTE>(value);
  at[1] = static_cast<BYTE>(value >> 8);
}

}  // namespace

// A byte range reader over a file or a memory block, so that one chunk walk
// serves both.
struct WavFile::Source {
  FILE* file;
  const BYTE* bytes;
  size_t size;

  bool Read(size_t offset, BYTE* out, size_t count) const {
    // Comparing count with what is left avoids a sum that could wrap: with size 100 and offset 96,
    // a count of 8 exceeds the 4 bytes left and fails.
    if (offset > size || count > size - offset)
      return false;
    if (bytes) {
      std::memcpy(out, bytes + offset, count);
      return true;
    }
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, count, file) == count;
  }
};

WavFile::~WavFile() {
  if (m_file)
    std::fclose(m_file);
}

bool WavFile::Open(const std::string& hostPath, std::string* error) {
  m_file = std::fopen(hostPath.c_str(), "rb");
  // Stays -1 when the open or the seek fails, and ftell also answers -1 on failure, so one test
  // covers all three.
  long size = -1;
  if (m_file && std::fseek(m_file, 0, SEEK_END) == 0)
    size = std::ftell(m_file);
  if (size < 0) {
    *error = "cannot read " + hostPath;
    return false;
  }
  const Source source{m_file, nullptr, static_cast<size_t>(size)};
  return FindData(source, hostPath, error, &m_dataOffset, &m_dataBytes);
}

size_t WavFile::ReadFrames(size_t first, BYTE* out, size_t count) {
  const size_t frames = FrameCount();
  if (!m_file || first >= frames)
    return 0;
  // Keeps the read inside the sample data, since other chunks may follow it: of 1000 frames,
  // asking for 16384 from frame 990 reads 10.
  count = std::min(count, frames - first);
  const size_t block = m_format.nBlockAlign;
  if (std::fseek(m_file, static_cast<long>(m_dataOffset + first * block), SEEK_SET) != 0)
    return 0;
  return std::fread(out, block, count, m_file);
}

bool WavFile::Parse(const BYTE* bytes, size_t byteCount, const std::string& name, std::string* error) {
  size_t offset = 0;
  size_t size = 0;
  const Source source{nullptr, bytes, byteCount};
  if (!FindData(source, name, error, &offset, &size))
    return false;
  m_data.assign(bytes + offset, bytes + offset + size);
  return true;
}

bool WavFile::FindData(const Source& source, const std::string& name, std::string* error, size_t* offset,
                       size_t* dataSize) {
  BYTE riff[12];
  if (!source.Read(0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
    *error = name + " is not a WAV file";
    return false;
  }
  bool haveFormat = false;
  size_t at = 12;
  BYTE chunk[kChunkHeaderBytes];
  while (source.Read(at, chunk, kChunkHeaderBytes)) {
    size_t size = ReadLe32(chunk + 4);
    // Cannot wrap below zero, because the chunk header was just read in full from this offset.
    size_t available = source.size - at - kChunkHeaderBytes;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      BYTE fmt[kFmtPcmBytes];
      // A longer format chunk is accepted: its first 16 bytes are read, and the step at the end of
      // the loop skips the rest by the stated size.
      if (size < kFmtPcmBytes || size > available || !source.Read(at + kChunkHeaderBytes, fmt, sizeof fmt)) {
        *error = name + ": damaged format chunk";
        return false;
      }
      m_format.wFormatTag = ReadLe16(fmt);
      m_format.nChannels = ReadLe16(fmt + 2);
      m_format.nSamplesPerSec = ReadLe32(fmt + 4);
      m_format.nAvgBytesPerSec = ReadLe32(fmt + 8);
      m_format.nBlockAlign = ReadLe16(fmt + 12);
      m_format.wBitsPerSample = ReadLe16(fmt + 14);
      m_format.cbSize = 0;
      if (!IsSupportedPcm(m_format)) {
        *error = name + ": not mono or stereo PCM of 8 or 16 bits";
        return false;
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The data size is cut to whole frames with nBlockAlign, which the format chunk supplies, so
      // the format must come first. With 4-byte frames, 1003 bytes become 1000.
      if (!haveFormat) {
        *error = name + ": data before the format";
        return false;
      }
      // A writer that died leaves a too large size: take what is there.
      size = std::min(size, available);
      *offset = at + kChunkHeaderBytes;
      *dataSize = size - size % m_format.nBlockAlign;
      return true;
    }
    // Chunks start at even offsets, so an odd size is followed by a pad byte: a chunk of 5 bytes
    // takes 8 + 5 + 1 = 14.
    at += kChunkHeaderBytes + size + (size & 1);
  }
  *error = name + ": no sample data";
  return false;
}

void BuildWavHeader(const WAVEFORMATEX& format, DWORD dataBytes, BYTE header[44]) {
  std::memcpy(header, "RIFF", 4);
  // The RIFF size leaves out its own 8-byte chunk header: 1000 data bytes give 1036 here and a
  // file of 1044.
  WriteLe32(header + 4, 36 + dataBytes);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  WriteLe32(header + 16, kFmtPcmBytes);
  WriteLe16(header + 20, WAVE_FORMAT_PCM);
  WriteLe16(header + 22, format.nChannels);
  WriteLe32(header + 24, format.nSamplesPerSec);
  WriteLe32(header + 28, format.nAvgBytesPerSec);
  WriteLe16(header + 32, format.nBlockAlign);
  WriteLe16(header + 34, format.wBitsPerSample);
  std::memcpy(header + 36, "data", 4);
  WriteLe32(header + 40, dataBytes);
}

}  // namespace audio
}  // namespace platform
