// "vdevice bt ...": the device's simulated Bluetooth: the stack, the radio,
// the peers that discovery finds and what each peer received.
#pragma once

// argv[0] is the sub-command. Returns the process exit code: 0 done,
// 1 refused (reported on stderr), 2 bad usage.
int RunBluetoothCommand(int argc, char** argv);
