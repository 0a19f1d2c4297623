// The state of the device's notification LED. The layer's own interface,
// not the platform's: the device tool and tests read it; the system sets it
// through NLedSetDevice.
//
// Kept in <root>/run/led ("off", "on" or "blink"); without that file the LED
// is off.
#pragma once

namespace device {

enum class LedState { Off, On, Blink };

LedState CurrentLedState();
// False on a host error.
bool SetLedState(LedState state);
const char* LedStateName(LedState state);

}  // namespace device
