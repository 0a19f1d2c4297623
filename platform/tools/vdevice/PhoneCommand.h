// "vdevice call ...", "vdevice phone ..." and "vdevice contact ...": the
// simulated network's calls to and from the device, the device's line
// devices and its contacts.
#pragma once

// argv[0] is the sub-command. Returns the process exit code: 0 done,
// 1 refused (reported on stderr), 2 bad usage.
int RunCallCommand(int argc, char** argv);
int RunPhoneCommand(int argc, char** argv);
int RunContactCommand(int argc, char** argv);
