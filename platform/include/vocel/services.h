// The device's service manager: the device process vservices, which hosts
// the service libraries of win/service.h. The layer's own interface, not the
// platform's: the boot step, the device tool and the tests use it.
#pragma once

#include <string>

namespace device {

// Starts the manager of the device root in force unless it runs, and
// returns once it serves. False when it cannot be started (the reason goes
// to standard error).
bool StartServiceManager();
bool ServiceManagerRunning();

// The boot step's part: activates every registered service that does not
// run yet, in the order of their "Order" values. Answers how many run
// afterwards, -1 when the manager cannot be reached.
int BootServices();

// One line per running service: name, tab, device name, tab, the library's
// device path. False when no manager runs (then nothing runs).
bool ListServices(std::string* lines);

// The manager itself: the body of vservices. Serves requests until the
// device root disappears, or until no service has run for a while.
int RunServiceManager(int readyFd);

}  // namespace device
