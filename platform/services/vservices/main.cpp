// vservices: the device's service manager, the host of the service
// libraries (vocel/services.h, win/service.h).
//
// Started by StartServiceManager with the device root in VOCEL_DEVICE_ROOT.
// The first process forks the manager and ends once it serves (exit code 0)
// or could not start (1).

#include <vocel/deviceprocess.h>
#include <vocel/services.h>

int main() {
  return device::ServeInBackground(device::RunServiceManager);
}
