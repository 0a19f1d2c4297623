// Which back end a newly opened wave device uses and how its clock runs:
// the tests' overrides, else the environment, else the defaults.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
namespace audio {

// How a device's clock relates to the wall clock.
struct ClockSetting {
  bool manual;    // moves only by device::AdvanceAudioClock
  double factor;  // audio seconds per wall second; 0 means as fast as possible
};

std::string InputSetting();
std::string OutputSetting();
ClockSetting Clock();

// Milliseconds that the manual clock has been advanced in this process.
uint64_t ManualClockMs();

// A driver that waits on the manual clock is woken through this.
class ClockWaiter {
 public:
  virtual void OnClockAdvanced() = 0;

 protected:
  ~ClockWaiter() = default;
};
void AddClockWaiter(ClockWaiter* waiter);
void RemoveClockWaiter(ClockWaiter* waiter);

void CountPlayed(uint64_t bytes);
void CountCaptured(uint64_t bytes);
// Captured bytes of an input buffer that its owner queued again: it is
// done with them.
void CountConsumed(uint64_t bytes);

// One line on standard error about a back end that cannot be used.
void Report(const std::string& text);

}  // namespace audio
}  // namespace platform
