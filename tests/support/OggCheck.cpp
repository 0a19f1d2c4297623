#include "support/OggCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>

#include "support/TestDevice.h"

namespace testing_support {

namespace {

std::string Run(const std::string& command, int* exitCode) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    *exitCode = -1;
    return out;
  }
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
    out.append(chunk, got);
  const int status = pclose(pipe);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

}  // namespace

bool OggInfoClean(const std::string& hostPath, std::string* log) {
  int exitCode = 0;
  *log = Run("ogginfo '" + hostPath + "'", &exitCode);
  return exitCode == 0 && log->find("WARNING") == std::string::npos;
}

// oggdec writes a plain 44-byte WAV header for 16-bit output.
Decoded DecodeOgg(const std::string& hostPath) {
  Decoded decoded;
  const std::string wav = hostPath + ".wav";
  int exitCode = 0;
  decoded.log = Run("oggdec -Q -b 16 -o '" + wav + "' '" + hostPath + "'", &exitCode);
  const std::string bytes = testing_support::ReadHostFile(wav);
  if (exitCode != 0 || bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0)
    return decoded;
  const int channels = static_cast<unsigned char>(bytes[22]);
  decoded.rate = static_cast<long>(Le32(bytes, 24));
  if (channels == 0)
    return decoded;
  const size_t samples = (bytes.size() - 44) / 2;
  decoded.frames = static_cast<long>(samples / channels);
  long crossings = 0;
  int16_t previous = 0;
  for (long frame = 0; frame < decoded.frames; ++frame) {
    int16_t sample;
    std::memcpy(&sample, bytes.data() + 44 + frame * channels * 2, 2);
    if (frame && (previous < 0) != (sample < 0))
      ++crossings;
    previous = sample;
  }
  if (decoded.frames && decoded.rate)
    decoded.hz = crossings / 2.0 / (double(decoded.frames) / decoded.rate);
  decoded.ok = true;
  return decoded;
}

}  // namespace testing_support
