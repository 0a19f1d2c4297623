// Output into a WAV file on the host, or nowhere (no path). The file is
// replaced at open, and its header is kept current after every write so
// that it can be read while the device is open.
#pragma once

#include <cstdio>

#include "mmsystem/OutputBackend.h"

namespace platform {
namespace audio {

class FileOutput final : public OutputBackend {
 public:
  explicit FileOutput(const WAVEFORMATEX& format) : m_format(format) {}
  ~FileOutput() override;
  [[nodiscard]] bool Open(const std::string& hostPath, std::string* error);

  bool HasOwnClock() const override { return false; }
  bool Write(const BYTE* pcm, DWORD bytes) override;
  bool Finish() override;

 private:
  bool WriteHeader();

  WAVEFORMATEX m_format;
  FILE* m_file = nullptr;
  DWORD m_dataBytes = 0;
  bool m_failed = false;
};

}  // namespace audio
}  // namespace platform
