// Rendered input of the wave devices.

#include "mmsystem/SignalInput.h"

#include "mmsystem/PcmFormat.h"

namespace platform {
namespace audio {

// Renders whole frames into a float buffer that grows but never shrinks, then converts them; with
// 4-byte frames, a request for 10 bytes returns 8.
DWORD SignalInput::Read(BYTE* out, DWORD bytes) {
  size_t frames = bytes / m_format.nBlockAlign;
  size_t samples = frames * m_format.nChannels;
  if (m_scratch.size() < samples)
    m_scratch.resize(samples);
  m_source->Render(m_scratch.data(), frames);
  FloatsToPcm(m_scratch.data(), samples, m_format.wBitsPerSample, out);
  return static_cast<DWORD>(frames * m_format.nBlockAlign);
}

}  // namespace audio
}  // namespace platform
