// "vdevice clock [set <time> | advance <duration> | factor <x> | zone host|<+-HH:MM> | reset]".

#include "ClockCommand.h"

#include "DeviceTimeText.h"

#include <vocel/deviceclock.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Show() {
  device::ClockSetting setting = device::CurrentClockSetting();
  // Read once, so the local and UTC lines describe the same instant.
  long long utc = device::DeviceNowTicks();
  std::printf("local  %s\n", TicksText(utc + device::LocalOffsetTicks(utc)).c_str());
  std::printf("utc    %s\n", TicksText(utc).c_str());
  std::printf("factor %g\n", setting.factor);
  if (setting.hostZone)
    std::printf("zone   host\n");
  else
    std::printf("zone   %+03d:%02d\n", setting.zoneBiasMinutes / 60, std::abs(setting.zoneBiasMinutes) % 60);
  return kDone;
}

// "+HH:MM", "-HH:MM" or "+HH" to minutes east of UTC.
bool ParseZone(const std::string& text, int* minutes) {
  int hours = 0;
  unsigned rest = 0;
  int consumed = 0;
  if (text.empty() || (text[0] != '+' && text[0] != '-'))
    return false;
  // "%3d" covers the sign and two digits. Each %n records how far the match got, so the second
  // overwrites the first only when minutes were read; %n does not add to the field count.
  int fields = std::sscanf(text.c_str(), "%3d%n:%2u%n", &hours, &consumed, &rest, &consumed);
  // Comparing with the full length refuses leftovers: "+05:" stops at 3 of 4 characters. The
  // minutes then take the sign from the text, not from hours, so "-05:30" is -330 and "-00:30" is
  // -30.
  if (fields < 1 || static_cast<size_t>(consumed) != text.size() || rest >= 60 || hours < -24 || hours > 24)
    return false;
  *minutes = hours * 60 + (text[0] == '-' ? -static_cast<int>(rest) : static_cast<int>(rest));
  return true;
}

// After a successful change the new state is printed, as a plain "clock" would do.
int Done(bool saved) {
  if (saved)
    return Show();
  std::fprintf(stderr, "vdevice clock: cannot write %s\n", device::ClockPath().c_str());
  return kFailed;
}

}  // namespace

int RunClockCommand(int argc, char** argv) {
  if (argc == 0)
    return Show();
  const std::string command = argv[0];
  if (command == "reset" && argc == 1)
    return Done(device::ResetClock());
  if (argc != 2)
    return kUsage;
  const std::string value = argv[1];
  long long ticks = 0;
  // A value that does not parse falls through the remaining tests to the usage code.
  if (command == "set" && ParseTicks(value, &ticks))
    return Done(device::SetDeviceLocalTime(ticks));
  if (command == "advance" && ParseDuration(value, &ticks))
    return Done(device::AdvanceDeviceTime(ticks));
  if (command == "factor") {
    char* end = nullptr;
    double factor = std::strtod(value.c_str(), &end);
    // The whole value must be a number; zero is accepted, and NaN fails the comparison.
    if (end != value.c_str() && *end == '\0' && factor >= 0)
      return Done(device::SetClockFactor(factor));
    return kUsage;
  }
  int minutes = 0;
  if (command == "zone" && value == "host")
    return Done(device::SetDeviceZone(true, 0));
  if (command == "zone" && ParseZone(value, &minutes))
    return Done(device::SetDeviceZone(false, minutes));
  return kUsage;
}
