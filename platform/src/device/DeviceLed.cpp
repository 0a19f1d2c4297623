// The notification LED's state, one word in <root>/run/led.

#include "device/HostFile.h"

#include <vocel/device.h>
#include <vocel/deviceled.h>

#include <string>

#include <sys/stat.h>

namespace device {

namespace {

// Keeps the LED state as a word in a small file. Writing and reading both take their words from
// LedStateName, so they stay matched, and a file that is unreadable or holds another word reads as
// Off.
std::string LedPath() {
  return RunFolder() + "/led";
}

}  // namespace

const char* LedStateName(LedState state) {
  switch (state) {
    case LedState::On:
      return "on";
    case LedState::Blink:
      return "blink";
    case LedState::Off:
      break;
  }
  return "off";
}

LedState CurrentLedState() {
  std::string word;
  if (!ReadSmallHostFile(LedPath(), 16, &word))
    return LedState::Off;
  for (LedState state : {LedState::On, LedState::Blink}) {
    if (word == LedStateName(state))
      return state;
  }
  return LedState::Off;
}

bool SetLedState(LedState state) {
  // The folder may already exist, so the result is not checked.
  mkdir(RunFolder().c_str(), 0755);
  return ReplaceHostFile(LedPath(), LedStateName(state));
}

}  // namespace device
