// The device's power state. The layer's own interface, not the platform's:
// the device tool and the notification service read and set it.
//
// Kept in <root>/run/power ("on" or "suspended"); without that file the
// device is on.
#pragma once

namespace device {

enum class PowerState { On, Suspended };

PowerState CurrentPowerState();
// False on a host error.
bool SetPowerState(PowerState state);
// SetPowerState, and when the state changed, tells every top-level window
// of the device (WM_POWERBROADCAST). False on a host error.
bool SwitchPower(PowerState state);

}  // namespace device
