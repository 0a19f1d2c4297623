// Input rendered from a signal source into the device format.
#pragma once

#include <vector>

#include "mmsystem/InputBackend.h"
#include "mmsystem/SignalSource.h"

namespace platform {
namespace audio {

class SignalInput final : public InputBackend {
 public:
  // Takes over the source.
  SignalInput(SignalSource* source, const WAVEFORMATEX& format) : m_source(source), m_format(format) {}
  ~SignalInput() override { delete m_source; }

  bool HasOwnClock() const override { return false; }
  DWORD Read(BYTE* out, DWORD bytes) override;

 private:
  SignalSource* m_source;
  WAVEFORMATEX m_format;
  std::vector<float> m_scratch;
};

}  // namespace audio
}  // namespace platform
