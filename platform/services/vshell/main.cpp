// vshell: the device's shell (vocel/shell.h).
//
// Started by StartShell with the device root in VOCEL_DEVICE_ROOT. The
// first process forks the shell and ends once it serves (exit code 0) or
// could not start (1).

#include <vocel/deviceprocess.h>
#include <vocel/shell.h>

int main() {
  return device::ServeInBackground(device::RunShell);
}
