// The device's notification service: a device process per device root that
// fires the time notifications of notify.h. The layer's own interface, not
// the platform's: the device's boot step starts the service, the layer's
// notification calls start it on demand, the device tool lists the store.
#pragma once

#include <string>

namespace device {

std::string NotificationStorePath();  // <root>/notify.db

// Starts the service of the device root in force unless it already runs,
// and returns once it serves (or has ended at once because nothing is
// stored). False when it cannot be started; the reason goes to standard
// error. The boot step's entry.
bool StartNotificationService();

// Whether a service holds the device root in force now.
bool NotificationServiceRunning();

// The service itself: the body of the service program (vnotifyd). Fires what
// is due, then waits for the next trigger, a change of the store or of the
// device clock. Ends when nothing has been stored for a while, or when the
// device root or its store disappears. readyFd, when not negative, gets one
// byte once the service serves (or knows it has nothing to do) and is closed.
int RunNotificationService(int readyFd);

}  // namespace device
