// Choosing the file input's signal from its spec.

#include "mmsystem/SignalSource.h"

#include "mmsystem/GeneratedSignal.h"
#include "mmsystem/WavSource.h"

#include <cstdlib>
#include <new>

namespace platform {
namespace audio {

// Maps an input spec to a signal source that the caller owns. Fixed words and "sine:" give
// generated signals, which need no opening, while "wav:" and "wavloop:" share one file source and
// differ only in what happens at the file's end.
SignalSource* CreateSignalSource(const std::string& spec, const WAVEFORMATEX& format, std::string* error) {
  DWORD rate = format.nSamplesPerSec;
  WORD channels = format.nChannels;
  if (spec == "silence" || spec == "null")
    return new (std::nothrow) GeneratedSignal(SignalKind::Silence, 0.0, rate, channels);
  if (spec == "noise")
    return new (std::nothrow) GeneratedSignal(SignalKind::Noise, 0.0, rate, channels);
  if (spec == "speech")
    return new (std::nothrow) GeneratedSignal(SignalKind::Speech, 0.0, rate, channels);
  if (spec.compare(0, 5, "sine:") == 0) {
    char* end = nullptr;
    double frequency = std::strtod(spec.c_str() + 5, &end);
    // The number must be present and reach the end of the text, so "sine:" and "sine:440x" are
    // refused. The negated comparison also catches NaN. At 8000 Hz, 3999 passes and 4000 does not.
    if (end == spec.c_str() + 5 || *end != '\0' || !(frequency > 0.0) || frequency >= rate / 2.0) {
      *error = "\"" + spec + "\": the frequency must be above 0 and below half the sample rate";
      return nullptr;
    }
    return new (std::nothrow) GeneratedSignal(SignalKind::Sine, frequency, rate, channels);
  }
  WavEnd end = WavEnd::Silence;
  std::string path;
  if (spec.compare(0, 4, "wav:") == 0) {
    path = spec.substr(4);
  } else if (spec.compare(0, 8, "wavloop:") == 0) {
    path = spec.substr(8);
    end = WavEnd::Loop;
  } else {
    *error = "unknown input \"" + spec + "\"";
    return nullptr;
  }
  WavSource* source = new (std::nothrow) WavSource(end, rate, channels);
  // A source that fails to open is deleted here, because the caller gets only null and the reason.
  if (source && !source->Open(path, error)) {
    delete source;
    return nullptr;
  }
  return source;
}

}  // namespace audio
}  // namespace platform
