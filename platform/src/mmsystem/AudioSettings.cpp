// Back-end settings of the wave devices and the layer's audio interface.

#include "mmsystem/AudioSettings.h"

#include <vocel/audio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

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

// What the devices moved. With VOCEL_AUDIO_COUNTERS naming a host file the
// counters live in that file (mapped shared), so that a test can read them
// from outside, even while the process is stopped or after it was killed.
struct Counters {
  std::atomic<uint64_t> played{0};
  std::atomic<uint64_t> captured{0};
  std::atomic<uint64_t> consumed{0};
};
static_assert(sizeof(Counters) == 24, "the counters file holds three 64-bit numbers");

Counters* MapCounters(const char* path) {
  int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return nullptr;
  void* memory = ftruncate(fd, sizeof(Counters)) == 0
                     ? mmap(nullptr, sizeof(Counters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                     : MAP_FAILED;
  close(fd);
  return memory == MAP_FAILED ? nullptr : new (memory) Counters;
}

Counters& TheCounters() {
  // Never unmapped or destroyed: drivers may count after static destruction.
  static Counters* counters = [] {
    const char* path = std::getenv("VOCEL_AUDIO_COUNTERS");
    Counters* mapped = path && *path ? MapCounters(path) : nullptr;
    if (path && *path && !mapped)
      Report(std::string("cannot keep the audio counters in ") + path);
    return mapped ? mapped : new Counters;
  }();
  return *counters;
}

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
  TheCounters().played += bytes;
}

void CountCaptured(uint64_t bytes) {
  TheCounters().captured += bytes;
}

void CountConsumed(uint64_t bytes) {
  TheCounters().consumed += bytes;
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
  return platform::audio::TheCounters().played.load();
}

unsigned long long AudioBytesCaptured() {
  return platform::audio::TheCounters().captured.load();
}

unsigned long long AudioBytesConsumed() {
  return platform::audio::TheCounters().consumed.load();
}

void ResetAudioCounters() {
  platform::audio::TheCounters().played = 0;
  platform::audio::TheCounters().captured = 0;
  platform::audio::TheCounters().consumed = 0;
}

}  // namespace device
