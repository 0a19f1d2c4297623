// Ogg files checked from outside (OggTools): ogginfo's verdict and
// oggdec's PCM in short.
#pragma once

#include <string>

namespace testing_support {

struct Decoded {
  bool ok = false;
  std::string log;
  long frames = 0;
  long rate = 0;
  double hz = 0;  // from the zero crossings of the first channel
};
// ogginfo's verdict (exit code 0 and no warning) and oggdec's PCM.
bool OggInfoClean(const std::string& hostPath, std::string* log);
Decoded DecodeOgg(const std::string& hostPath);

}  // namespace testing_support
