// Reading a whole WAV file (RIFF, PCM) from the host, for the file input.
#pragma once

#include <mmsystem.h>

#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace audio {

class WavFile {
 public:
  // Reads the file's format and sample data. False with a reason for a file
  // that cannot be read, is not RIFF/WAVE, or holds no PCM the devices take.
  [[nodiscard]] bool Load(const std::string& hostPath, std::string* error);
  // The same for WAV bytes in memory; name is for the reason.
  [[nodiscard]] bool Parse(const BYTE* bytes, size_t size, const std::string& name, std::string* error);

  const WAVEFORMATEX& Format() const { return m_format; }
  const std::vector<BYTE>& Data() const { return m_data; }
  // Hands the sample data over, leaving none.
  std::vector<BYTE> TakeData() { return std::move(m_data); }

 private:
  // Reads the format and finds the sample data: offset and whole frames.
  bool FindData(const BYTE* bytes, size_t byteCount, const std::string& name, std::string* error, size_t* offset,
                size_t* size);

  WAVEFORMATEX m_format = {};
  std::vector<BYTE> m_data;
};

// The 44-byte header of a PCM WAV file with the given data size.
void BuildWavHeader(const WAVEFORMATEX& format, DWORD dataBytes, BYTE header[44]);
const size_t kWavHeaderBytes = 44;

}  // namespace audio
}  // namespace platform
