// Choosing a wave device's back end from its setting.

#include <new>

#include "mmsystem/FileOutput.h"
#include "mmsystem/SdlAudio.h"
#include "mmsystem/SignalInput.h"

namespace platform {
namespace audio {
namespace {

// Turns a setting string into an opened back end, or null. Sound card and file objects are created
// first and opened second, and this helper deletes one whose Open failed, so the caller never
// receives a half-opened object. Rendered input instead gets its signal source first and is then
// wrapped around it.
template <typename T>
T* Opened(T* backend, bool ok) {
  if (!ok) {
    delete backend;
    return nullptr;
  }
  return backend;
}

}  // namespace

OutputBackend* CreateOutputBackend(const std::string& setting, const WAVEFORMATEX& format, std::string* error) {
  if (setting == "sdl") {
    SdlOutput* output = new (std::nothrow) SdlOutput;
    return output ? Opened(output, output->Open(format, error)) : nullptr;
  }
  std::string path;
  // "wav:out.wav" leaves the path "out.wav", while "null" leaves it empty, which FileOutput::Open
  // accepts as output to nowhere.
  if (setting.compare(0, 4, "wav:") == 0)
    path = setting.substr(4);
  else if (setting != "null") {
    *error = "unknown output \"" + setting + "\"";
    return nullptr;
  }
  FileOutput* output = new (std::nothrow) FileOutput(format);
  return output ? Opened(output, output->Open(path, error)) : nullptr;
}

InputBackend* CreateInputBackend(const std::string& setting, const WAVEFORMATEX& format, std::string* error) {
  if (setting == "sdl") {
    SdlInput* input = new (std::nothrow) SdlInput;
    return input ? Opened(input, input->Open(format, error)) : nullptr;
  }
  SignalSource* source = CreateSignalSource(setting, format, error);
  if (!source)
    return nullptr;
  SignalInput* input = new (std::nothrow) SignalInput(source, format);
  // SignalInput deletes its source, so the source is deleted here only when there is no input to
  // own it.
  if (!input)
    delete source;
  return input;
}

}  // namespace audio
}  // namespace platform
