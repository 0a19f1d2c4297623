// WAV files of the file back ends.

#include "mmsystem/WavFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "mmsystem/PcmFormat.h"

namespace platform {
namespace audio {
namespace {

// A file input is held in memory whole; beyond this it is refused.
const size_t kMaxDataBytes = 512u * 1024 * 1024;
const size_t kChunkHeaderBytes = 8;
const size_t kFmtPcmBytes = 16;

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

bool ReadWhole(const std::string& path, std::vector<BYTE>* bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(file) : -1;
  ok =
      ok && size >= 0 && static_cast<unsigned long>(size) <= kMaxDataBytes + 4096 && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes->resize(static_cast<size_t>(size));
    ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
  }
  std::fclose(file);
  return ok;
}

}  // namespace

bool WavFile::Load(const std::string& hostPath, std::string* error) {
  std::vector<BYTE> bytes;
  if (!ReadWhole(hostPath, &bytes)) {
    *error = "cannot read " + hostPath;
    return false;
  }
  size_t offset = 0;
  size_t size = 0;
  if (!FindData(bytes.data(), bytes.size(), hostPath, error, &offset, &size))
    return false;
  // The samples stay in the memory they were read into: a long file is not
  // copied a second time.
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  bytes.resize(size);
  m_data = std::move(bytes);
  return true;
}

bool WavFile::Parse(const BYTE* bytes, size_t byteCount, const std::string& name, std::string* error) {
  size_t offset = 0;
  size_t size = 0;
  if (!FindData(bytes, byteCount, name, error, &offset, &size))
    return false;
  m_data.assign(bytes + offset, bytes + offset + size);
  return true;
}

bool WavFile::FindData(const BYTE* bytes, size_t byteCount, const std::string& name, std::string* error,
                       size_t* offset, size_t* dataSize) {
  if (byteCount < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    *error = name + " is not a WAV file";
    return false;
  }
  bool haveFormat = false;
  size_t at = 12;
  while (at + kChunkHeaderBytes <= byteCount) {
    const BYTE* chunk = bytes + at;
    size_t size = ReadLe32(chunk + 4);
    size_t available = byteCount - at - kChunkHeaderBytes;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < kFmtPcmBytes || size > available) {
        *error = name + ": damaged format chunk";
        return false;
      }
      const BYTE* fmt = chunk + kChunkHeaderBytes;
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
    at += kChunkHeaderBytes + size + (size & 1);
  }
  *error = name + ": no sample data";
  return false;
}

void BuildWavHeader(const WAVEFORMATEX& format, DWORD dataBytes, BYTE header[44]) {
  std::memcpy(header, "RIFF", 4);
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
