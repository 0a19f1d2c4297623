// What the device knows of activity: when its idle timers were last reset.
// The layer's own interface, for tests and tools; the system resets the
// timers through SystemIdleTimerReset and the shell's SHIdleTimerReset.
#pragma once

namespace device {

enum class IdleTimer { System, Shell };

// Milliseconds since 1970 of the timer's last reset by any process of the
// device; 0 when it was never reset.
unsigned long long LastIdleTimerReset(IdleTimer timer);

}  // namespace device
