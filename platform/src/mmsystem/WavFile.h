// WAV files (RIFF, PCM): streamed from the host for the file input, or
// parsed whole from memory for a sound.
#pragma once

#include <mmsystem.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace audio {

class WavFile {
 public:
  WavFile() = default;
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;
  ~WavFile();

  // Opens the file for streaming: reads its format and finds its sample
  // data, which stays on disk (an input may last hours). False with a reason
  // for a file that cannot be read, is not RIFF/WAVE, or holds no PCM the
  // devices take.
  [[nodiscard]] bool Open(const std::string& hostPath, std::string* error);
  // Of an opened file: the whole frames of sample data, and reading up to
  // count of them from frame first into out. Returns the frames read.
  size_t FrameCount() const { return m_dataBytes / m_format.nBlockAlign; }
  size_t ReadFrames(size_t first, BYTE* out, size_t count);

  // Reads the format and the sample data of WAV bytes in memory; name is
  // for the reason.
  [[nodiscard]] bool Parse(const BYTE* bytes, size_t size, const std::string& name, std::string* error);
  const std::vector<BYTE>& Data() const { return m_data; }

  const WAVEFORMATEX& Format() const { return m_format; }

 private:
  // Reads byte ranges of the file or of memory for the chunk walk.
  struct Source;
  // Reads the format and finds the sample data: offset and whole frames.
  bool FindData(const Source& source, const std::string& name, std::string* error, size_t* offset, size_t* size);

  WAVEFORMATEX m_format = {};
  std::vector<BYTE> m_data;  // parsed from memory
  FILE* m_file = nullptr;    // opened for streaming
  size_t m_dataOffset = 0;
  size_t m_dataBytes = 0;
};

// The 44-byte header of a PCM WAV file with the given data size.
void BuildWavHeader(const WAVEFORMATEX& format, DWORD dataBytes, BYTE header[44]);
const size_t kWavHeaderBytes = 44;

}  // namespace audio
}  // namespace platform
