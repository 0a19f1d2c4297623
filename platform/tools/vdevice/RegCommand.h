// "vdevice reg ...": reads and writes the device registry.
#pragma once

// argv[0] is the sub-command (get, set, delete, list). Returns the process
// exit code: 0 done, 1 a registry error (reported on stderr), 2 bad usage.
int RunRegCommand(int argc, char** argv);
