/*
 * Condenses what the command-line Ogg tools report into a pass or fail and a few figures a test
 * can compare.
 */
#include "support/OggCheck.h"

#include "support/OggTools.h"

namespace testing_support {

bool OggInfoClean(const std::string& hostPath, std::string* log) {
  const oggtest::OggInfo info = oggtest::RunOggInfo(hostPath);
  *log = info.text;
  return info.exitCode == 0 && log->find("WARNING") == std::string::npos;
}

Decoded DecodeOgg(const std::string& hostPath) {
  Decoded decoded;
  const oggtest::Decoded pcm = oggtest::DecodeWithOggdec(hostPath);
  decoded.log = pcm.log;
  if (!pcm.ok || pcm.channels == 0)
    return decoded;
  decoded.rate = pcm.rate;
  decoded.frames = static_cast<long>(pcm.Frames());
  long crossings = 0;
  for (long frame = 1; frame < decoded.frames; ++frame) {
    if ((pcm.samples[(frame - 1) * pcm.channels] < 0) != (pcm.samples[frame * pcm.channels] < 0))
      ++crossings;
  }
  // A sine crosses zero twice per period: 880 crossings in 8000 frames at 8000 Hz give 880 / 2 / 1
  // s = 440 Hz.
  if (decoded.frames && decoded.rate)
    decoded.hz = crossings / 2.0 / (double(decoded.frames) / decoded.rate);
  decoded.ok = true;
  return decoded;
}

}  // namespace testing_support
