// The wave devices' back ends: which one a newly opened device uses, how fast
// its clock runs, and what the devices moved. The layer's own interface, not
// the platform's: the system never calls it; tests and the device tool do.
//
// Back ends are named by a short text, the same as in the environment:
//   VOCEL_AUDIO_IN   sdl | silence (or null) | sine:<hz> | noise | speech |
//                    wav:<host path> | wavloop:<host path> | none | busy
//   VOCEL_AUDIO_OUT  sdl | null | wav:<host path> | none | busy
//   VOCEL_AUDIO_CLOCK  <factor> (1 real time, 50 fifty times faster,
//                      0 as fast as possible) | manual
// A setting made here wins over the environment; an empty text returns to it.
// Settings take effect at the next waveInOpen / waveOutOpen.
#pragma once

#include <string>

namespace device {

void SetAudioInput(const std::string& setting);
void SetAudioOutput(const std::string& setting);
void SetAudioClock(const std::string& setting);

// The settings in force (override, else environment, else the default).
std::string AudioInput();
std::string AudioOutput();

// With the manual clock, devices move only when the test advances the clock:
// each call lets every open device play or capture that many milliseconds.
void AdvanceAudioClock(unsigned milliseconds);

// The next count waveOutClose calls of the process refuse (MMSYSERR_ERROR)
// and leave their device open, as a failing driver can; 0 ends that.
void RefuseWaveOutCloses(unsigned count);

// Bytes that every output device of the process has played and every input
// device has captured since the last ResetAudioCounters; consumed: captured
// bytes whose buffer the program queued again, so it was done with them.
// With VOCEL_AUDIO_COUNTERS=<host file> a process keeps these three numbers
// in that file from its first use of audio on (three 64-bit little-endian
// numbers: played, captured, consumed), where others can read them.
unsigned long long AudioBytesPlayed();
unsigned long long AudioBytesCaptured();
unsigned long long AudioBytesConsumed();
void ResetAudioCounters();

// The sound card (SDL) picks its driver when its audio starts, which stays
// for the process: this stops it, so that the next sdl device starts it
// with the driver SDL_AUDIODRIVER names then. Only while no sdl device is open.
void RestartSoundCard();

}  // namespace device
