// The device as a whole: "vdevice boot", "vdevice button N [hold MS]",
// "vdevice services" and "vdevice power [on | off | suspend | state]".

#include "DeviceCommand.h"

#include <vocel/devicepower.h>
#include <vocel/input.h>
#include <vocel/services.h>
#include <vocel/shell.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Button N is this code plus N - 1: 3 gives 0xC3, and 15 gives 0xCF.
constexpr unsigned long kFirstAppButton = 0xC1;
constexpr unsigned long kAppButtons = 15;
constexpr unsigned long kMaxHoldMs = 10000;

// Base 0 takes decimal, 0x hex and leading-zero octal. The whole text must be used up, and empty
// text fails. A number too large for strtoul comes back as ULONG_MAX, which is above the limits
// used here. The value is written even on failure, so use it only after true.
bool ParseNumber(const char* text, unsigned long limit, unsigned long* value) {
  char* end = nullptr;
  *value = std::strtoul(text, &end, 0);
  return end != text && !*end && *value <= limit;
}

}  // namespace

int RunBootCommand(int argc, char**) {
  if (argc != 0)
    return kUsage;
  std::string report;
  const bool booted = device::BootDevice(&report);
  // The report is printed either way; only the stream depends on the outcome.
  std::fputs(report.c_str(), booted ? stdout : stderr);
  return booted ? kDone : kFailed;
}

// N is 1-15 (the application buttons 0xC1-0xCF) or a key name or code.
int RunButtonCommand(int argc, char** argv) {
  if (argc != 1 && argc != 3)
    return kUsage;
  unsigned long number = 0;
  unsigned long holdMs = 0;
  UINT key = 0;
  // Numbers 1 to 15 are always buttons. Anything else, 0 and 16 included, goes to KeyByName, whose
  // zero result counts as bad usage below.
  if (ParseNumber(argv[0], kAppButtons, &number) && number >= 1)
    key = static_cast<UINT>(kFirstAppButton + number - 1);
  else
    key = device::KeyByName(argv[0]);
  // With three arguments the middle one must be "hold" and the last at most 10000 ms; without them
  // holdMs stays 0.
  if (!key || (argc == 3 && (std::strcmp(argv[1], "hold") != 0 || !ParseNumber(argv[2], kMaxHoldMs, &holdMs))))
    return kUsage;
  DWORD process = 0;
  // A press that reaches a program or the shell is a success; one that nothing takes is a failure,
  // with its own message so the two failing cases can be told apart.
  switch (device::PressButton(key, static_cast<DWORD>(holdMs), &process)) {
    case device::ButtonOutcome::Program:
      std::printf("process %lu\n", static_cast<unsigned long>(process));
      return kDone;
    case device::ButtonOutcome::Shell:
      std::printf("shell\n");
      return kDone;
    case device::ButtonOutcome::Nothing:
      std::fprintf(stderr, "vdevice button: no program holds the button and no command is mapped to it\n");
      return kFailed;
    case device::ButtonOutcome::Failed:
    default:
      std::fprintf(stderr, "vdevice button: the press could not be delivered\n");
      return kFailed;
  }
}

int RunServicesCommand(int argc, char**) {
  if (argc != 0)
    return kUsage;
  std::string lines;
  if (device::ListServices(&lines))
    std::fputs(lines.c_str(), stdout);
  return kDone;
}

int RunPowerCommand(int argc, char** argv) {
  // No argument and "state" both query; only Suspended prints "off".
  if (argc == 0 || (argc == 1 && std::strcmp(argv[0], "state") == 0)) {
    std::printf("%s\n", device::CurrentPowerState() == device::PowerState::Suspended ? "off" : "on");
    return kDone;
  }
  const std::string state = argv[0];
  if (argc != 1 || (state != "on" && state != "off" && state != "suspend"))
    return kUsage;
  // "off" and "suspend" are the same request: anything but "on" has become Suspended here.
  if (device::SwitchPower(state == "on" ? device::PowerState::On : device::PowerState::Suspended))
    return kDone;
  std::fprintf(stderr, "vdevice power: cannot write the power state\n");
  return kFailed;
}
