// "vdevice clock ...": shows and sets the device clock and time zone.
#pragma once

// argv[0] is the sub-command (none: show). Returns the process exit code:
// 0 done, 1 a host error (reported on stderr), 2 bad usage.
int RunClockCommand(int argc, char** argv);
