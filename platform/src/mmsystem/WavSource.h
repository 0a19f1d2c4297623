// A WAV file as the input signal, converted to the device's rate (linear
// interpolation) and channels (mono mixed or copied). It plays once and
// then gives silence, or loops. The file is streamed through a window of
// frames: an input of hours costs no more memory than one of seconds.
#pragma once

#include <vector>

#include "mmsystem/SignalSource.h"
#include "mmsystem/WavFile.h"

namespace platform {
namespace audio {

enum class WavEnd { Silence, Loop };

class WavSource final : public SignalSource {
 public:
  WavSource(WavEnd end, DWORD rate, WORD channels) : m_end(end), m_rate(rate), m_channels(channels) {}
  [[nodiscard]] bool Open(const std::string& hostPath, std::string* error);
  void Render(float* out, size_t frames) override;

 private:
  // The file's sample of a frame and channel of the window, as a float.
  float StoredSample(size_t frame, WORD channel);
  float FileSample(size_t frame, WORD channel);
  float Frame(double position, WORD channel);
  // Moves the window to start at frame; the frames it then holds.
  size_t Fill(size_t frame);
  // Of the next frames, how many can be taken from the window as they are
  // stored (same rate and channels, inside the file and the window); 0 when
  // the next frame must be rendered on its own.
  size_t CopyableRun(size_t frames);
  // Moves the position on, looping or staying in the silence at the end.
  void Advance(double frames);

  WavEnd m_end;
  DWORD m_rate;
  WORD m_channels;
  WORD m_fileChannels = 1;
  WORD m_fileBits = 16;
  size_t m_fileFrames = 0;
  double m_step = 1.0;      // file frames per device frame
  double m_position = 0.0;  // in file frames
  WavFile m_file;
  // The window: frames [m_windowStart, m_windowStart + m_windowFrames) of
  // the file's PCM as it stands (converting to floats up front costs more
  // than the few samples a real-time step reads).
  std::vector<BYTE> m_window;
  size_t m_windowStart = 0;
  size_t m_windowFrames = 0;
};

}  // namespace audio
}  // namespace platform
