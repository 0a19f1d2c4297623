// vbluetooth: the device's simulated Bluetooth (vocel/bluetooth.h).
//
// Started by the layer with the device root in VOCEL_DEVICE_ROOT. The first
// process forks the service and ends once it serves (exit code 0) or could
// not start (1).

#include <vocel/bluetooth.h>
#include <vocel/deviceprocess.h>

int main() {
  return device::ServeInBackground(device::RunBluetoothService);
}
