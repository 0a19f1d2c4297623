// vnotifyd: the device's notification service (vocel/notifyservice.h).
//
// Started by StartNotificationService with the device root in
// VOCEL_DEVICE_ROOT. The first process forks the service and ends once the
// service serves (exit code 0) or could not start (1), so that its starter
// knows without waiting for the service's end.

#include <vocel/deviceprocess.h>
#include <vocel/notifyservice.h>

int main() {
  return device::ServeInBackground(device::RunNotificationService);
}
