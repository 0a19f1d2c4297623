// The device's power state, one word in <root>/run/power.

#include "device/HostFile.h"

#include <vocel/device.h>
#include <vocel/devicepower.h>

#include <string>

#include <sys/stat.h>

namespace device {

namespace {

// Keeps the power state as a word in a small file; whatever does not begin with the suspended
// word, an unreadable file included, reads as On.
const char kSuspendedWord[] = "suspended";
const char kOnWord[] = "on";

std::string PowerPath() {
  return RunFolder() + "/power";
}

}  // namespace

PowerState CurrentPowerState() {
  std::string word;
  if (!ReadSmallHostFile(PowerPath(), 16, &word))
    return PowerState::On;
  // Only the first 9 characters are compared, so a trailing newline does no harm.
  return word.compare(0, sizeof kSuspendedWord - 1, kSuspendedWord) == 0 ? PowerState::Suspended : PowerState::On;
}

bool SetPowerState(PowerState state) {
  mkdir(RunFolder().c_str(), 0755);
  return ReplaceHostFile(PowerPath(), state == PowerState::Suspended ? kSuspendedWord : kOnWord);
}

}  // namespace device
