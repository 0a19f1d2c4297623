// PlaySoundW's player.

#include "mmsystem/SoundPlayer.h"

#include <windows.h>

namespace platform {
namespace audio {

// Plays one PCM buffer at a time through a wave output opened for that sound alone. Play ends what
// is running by calling Stop, takes the serial that Stop has raised, and hands the buffer to
// PlayOnce, directly or on m_thread. PlayOnce publishes its output in m_output so that Stop can
// reset it, and a sound whose serial is out of date gives up.
SoundPlayer& SoundPlayer::Instance() {
  static SoundPlayer* player = new SoundPlayer;  // lives as long as the process
  return *player;
}

bool SoundPlayer::IsCurrent(unsigned serial) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return serial == m_serial;
}

void SoundPlayer::Stop() {
  std::thread ending;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_serial;
    m_playing = false;
    if (m_output)
      waveOutReset(m_output);  // wakes the playing thread: its buffer comes back
    // The join happens outside the lock, because PlayOnce takes m_mutex again on its way out and
    // could not finish otherwise.
    ending.swap(m_thread);
  }
  if (ending.joinable()) {
    if (ending.get_id() == std::this_thread::get_id())
      ending.detach();
    else
      ending.join();
  }
}

bool SoundPlayer::Play(const WAVEFORMATEX& format, std::vector<BYTE> pcm, bool async, bool loop, bool noStop) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (noStop && m_playing)
      return false;
  }
  Stop();
  unsigned serial;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    serial = m_serial;
    m_playing = true;
    if (async) {
      m_thread = std::thread([this, format, pcm = std::move(pcm), loop, serial]() mutable {
        PlayOnce(format, pcm, loop, serial);
      });
      return true;
    }
  }
  return PlayOnce(format, pcm, false, serial);
}

bool SoundPlayer::PlayOnce(const WAVEFORMATEX& format, std::vector<BYTE>& pcm, bool loop, unsigned serial) {
  HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HWAVEOUT output = nullptr;
  bool ok = done && waveOutOpen(&output, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done), 0,
                                CALLBACK_EVENT) == MMSYSERR_NOERROR;
  if (ok) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A Stop that came before this point found no output to reset; only the serial tells of it.
    if (serial == m_serial)
      m_output = output;
    else
      ok = false;  // stopped before it began
  }
  WAVEHDR header = {};
  header.lpData = reinterpret_cast<LPSTR>(pcm.data());
  header.dwBufferLength = static_cast<DWORD>(pcm.size());
  ok = ok && waveOutPrepareHeader(output, &header, sizeof header) == MMSYSERR_NOERROR;
  do {
    ok = ok && waveOutWrite(output, &header, sizeof header) == MMSYSERR_NOERROR;
    // The event is also signaled when the device opens, so a wake proves nothing until WHDR_DONE
    // is set.
    while (ok && !(header.dwFlags & WHDR_DONE))
      WaitForSingleObject(done, INFINITE);
  } while (ok && loop && IsCurrent(serial));
  {
    // Cleared before the close below, so that Stop cannot reset a closed output. m_playing may
    // already belong to a newer sound, hence the serial check.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_output == output)
      m_output = nullptr;
    if (serial == m_serial)
      m_playing = false;
  }
  if (output) {
    waveOutReset(output);
    waveOutUnprepareHeader(output, &header, sizeof header);
    waveOutClose(output);
  }
  if (done)
    CloseHandle(done);
  return ok;
}

}  // namespace audio
}  // namespace platform
