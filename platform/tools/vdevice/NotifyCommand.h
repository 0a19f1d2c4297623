// "vdevice notify ...", "vdevice power ..." and "vdevice led": the
// notification store and service, the device's power state and its LED.
#pragma once

// argv[0] is the sub-command. Returns the process exit code: 0 done, 1 a
// store or host error (reported on stderr), 2 bad usage.
int RunNotifyCommand(int argc, char** argv);
int RunPowerCommand(int argc, char** argv);
int RunLedCommand(int argc, char** argv);
