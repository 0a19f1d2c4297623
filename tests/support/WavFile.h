// WAV files as the tests write and read them: a plain 44-byte header, and
// the data chunk found by walking the chunks.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

inline void PutDword(std::string* out, DWORD value) { out->append(reinterpret_cast<const char*>(&value), 4); }

inline std::string WavFile(const WAVEFORMATEX& format, const std::vector<BYTE>& pcm) {
  std::string file = "RIFF";
  PutDword(&file, static_cast<DWORD>(36 + pcm.size()));
  file += "WAVEfmt ";
  PutDword(&file, 16);
  file.append(reinterpret_cast<const char*>(&format), 16);
  file += "data";
  PutDword(&file, static_cast<DWORD>(pcm.size()));
  file.append(reinterpret_cast<const char*>(pcm.data()), pcm.size());
  return file;
}

// The data chunk of a WAV file (empty when there is none).
inline std::vector<BYTE> WavData(const std::string& file) {
  size_t at = 12;
  while (at + 8 <= file.size()) {
    DWORD size;
    std::memcpy(&size, file.data() + at + 4, 4);
    if (file.compare(at, 4, "data") == 0) {
      const size_t available = file.size() - at - 8;
      const size_t length = size < available ? size : available;
      return std::vector<BYTE>(file.begin() + at + 8, file.begin() + at + 8 + length);
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

}  // namespace testing_support
