// PlaySoundW's player: one sound at a time through a wave output of its own,
// played on the caller's thread (sync) or on a thread of the player (async).
#pragma once

#include <mmsystem.h>

#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace audio {

class SoundPlayer {
 public:
  static SoundPlayer& Instance();

  // Plays PCM in the given format; a sound already playing is stopped first,
  // unless noStop, which then fails instead. Async returns at once; loop
  // (async only) repeats until the next Stop or Play.
  bool Play(const WAVEFORMATEX& format, std::vector<BYTE> pcm, bool async, bool loop, bool noStop);
  void Stop();

 private:
  bool PlayOnce(const WAVEFORMATEX& format, std::vector<BYTE>& pcm, bool loop, unsigned serial);
  bool IsCurrent(unsigned serial);

  std::mutex m_mutex;          // guards the fields below
  std::thread m_thread;        // the async sound's
  unsigned m_serial = 0;       // counts Play and Stop calls; a sound runs while its serial is current
  HWAVEOUT m_output = nullptr; // the output of the sound playing now
  bool m_playing = false;
};

}  // namespace audio
}  // namespace platform
