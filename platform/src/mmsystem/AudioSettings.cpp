// Back-end settings of the wave devices and the layer's audio interface.

#include "mmsystem/AudioSettings.h"

#include <vocel/audio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {
namespace audio {
namespace {

struct Settings {
  std::mutex mutex;
  std::string input;  // overrides; empty: the environment decides
  std::string output;
  std::string clock;
  std::vector<ClockWaiter*> waiters;
};

Settings& State() {
  static Settings* settings = new Settings;  // never destroyed: drivers may outlive static destruction
  return *settings;
}

std::atomic<uint64_t> s_manualMs{0};
std::atomic<uint64_t> s_played{0};
std::atomic<uint64_t> s_captured{0};

std::string Chosen(const std::string& override, const char* variable, const char* fallback) {
  if (!override.empty())
    return override;
  const char* value = std::getenv(variable);
  return value && *value ? value : fallback;
}

std::string Override(std::string Settings::*field) {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().*field;
}

}  // namespace

std::string InputSetting() {
  return Chosen(Override(&Settings::input), "VOCEL_AUDIO_IN", "sdl");
}

std::string OutputSetting() {
  return Chosen(Override(&Settings::output), "VOCEL_AUDIO_OUT", "sdl");
}

ClockSetting Clock() {
  std::string text = Chosen(Override(&Settings::clock), "VOCEL_AUDIO_CLOCK", "1");
  if (text == "manual")
    return {true, 1.0};
  char* end = nullptr;
  double factor = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !(factor >= 0.0) || factor > 1e6) {
    Report("VOCEL_AUDIO_CLOCK \"" + text + "\" is not a factor; running in real time");
    factor = 1.0;
  }
  return {false, factor};
}

uint64_t ManualClockMs() {
  return s_manualMs.load();
}

void AddClockWaiter(ClockWaiter* waiter) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().waiters.push_back(waiter);
}

void RemoveClockWaiter(ClockWaiter* waiter) {
  std::lock_guard<std::mutex> lock(State().mutex);
  auto& waiters = State().waiters;
  waiters.erase(std::remove(waiters.begin(), waiters.end(), waiter), waiters.end());
}

void CountPlayed(uint64_t bytes) {
  s_played += bytes;
}

void CountCaptured(uint64_t bytes) {
  s_captured += bytes;
}

void Report(const std::string& text) {
  std::fprintf(stderr, "vocel audio: %s\n", text.c_str());
}

}  // namespace audio
}  // namespace platform

namespace device {

void SetAudioInput(const std::string& setting) {
  std::lock_guard<std::mutex> lock(platform::audio::State().mutex);
  platform::audio::State().input = setting;
}

void SetAudioOutput(const std::string& setting) {
  std::lock_guard<std::mutex> lock(platform::audio::State().mutex);
  platform::audio::State().output = setting;
}

void SetAudioClock(const std::string& setting) {
  std::lock_guard<std::mutex> lock(platform::audio::State().mutex);
  platform::audio::State().clock = setting;
}

std::string AudioInput() {
  return platform::audio::InputSetting();
}

std::string AudioOutput() {
  return platform::audio::OutputSetting();
}

void AdvanceAudioClock(unsigned milliseconds) {
  // Waiters are told under the settings lock so that none is removed (and
  // destroyed) while it is being woken.
  std::lock_guard<std::mutex> lock(platform::audio::State().mutex);
  platform::audio::s_manualMs += milliseconds;
  for (platform::audio::ClockWaiter* waiter : platform::audio::State().waiters)
    waiter->OnClockAdvanced();
}

unsigned long long AudioBytesPlayed() {
  return platform::audio::s_played.load();
}

unsigned long long AudioBytesCaptured() {
  return platform::audio::s_captured.load();
}

void ResetAudioCounters() {
  platform::audio::s_played = 0;
  platform::audio::s_captured = 0;
}

}  // namespace device
