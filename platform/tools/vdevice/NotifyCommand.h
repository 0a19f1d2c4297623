// "vdevice notify ..." and "vdevice led": the notification store and
// service, and the device's notification LED.
#pragma once

// argv[0] is the sub-command. Returns the process exit code: 0 done, 1 a
// store or host error (reported on stderr), 2 bad usage.
int RunNotifyCommand(int argc, char** argv);
int RunLedCommand(int argc, char** argv);
