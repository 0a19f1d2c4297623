// WAV file output of the wave devices.

#include "mmsystem/FileOutput.h"

#include "mmsystem/AudioSettings.h"
#include "mmsystem/WavFile.h"

namespace platform {
namespace audio {
namespace {

// The largest data size a RIFF header can state.
const DWORD kMaxDataBytes = 0xFFFFFFFFu - 36;

}  // namespace

// Closes the file when Finish did not run, for instance after a failed Open; Finish clears m_file,
// so it is not closed twice.
FileOutput::~FileOutput() {
  if (m_file)
    std::fclose(m_file);
}

bool FileOutput::Open(const std::string& hostPath, std::string* error) {
  if (hostPath.empty())
    return true;
  m_file = std::fopen(hostPath.c_str(), "wb");
  if (!m_file || !WriteHeader()) {
    *error = "cannot write " + hostPath;
    return false;
  }
  return true;
}

bool FileOutput::WriteHeader() {
  BYTE header[kWavHeaderBytes];
  BuildWavHeader(m_format, m_dataBytes, header);
  // Samples are appended at the current position, so it is restored after the header is rewritten.
  // At open it is 0, and the position is left just behind the header, where the samples start.
  long end = std::ftell(m_file);
  bool ok = std::fseek(m_file, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, m_file) == sizeof header;
  if (end > static_cast<long>(sizeof header))
    ok = ok && std::fseek(m_file, end, SEEK_SET) == 0;
  return ok && std::fflush(m_file) == 0;
}

bool FileOutput::Write(const BYTE* pcm, DWORD bytes) {
  if (!m_file)
    return true;
  if (m_failed)
    return false;
  // Comparing with the room left avoids the DWORD wrap that adding the two sizes could cause;
  // m_dataBytes never exceeds the limit, so the subtraction cannot wrap either.
  bool written = bytes <= kMaxDataBytes - m_dataBytes && std::fwrite(pcm, 1, bytes, m_file) == bytes;
  if (written)
    m_dataBytes += bytes;
  if (!written || !WriteHeader()) {
    m_failed = true;  // told once; what follows is dropped
    Report("cannot write the output file (disk full or over 4 GB)");
    return false;
  }
  return true;
}

bool FileOutput::Finish() {
  if (!m_file)
    return true;
  bool ok = !m_failed && WriteHeader();
  // fclose comes first in the expression so that the file is closed even after an earlier failure.
  ok = std::fclose(m_file) == 0 && ok;
  m_file = nullptr;
  return ok;
}

}  // namespace audio
}  // namespace platform
