// "vdevice card ...": inserts, removes and lists the device's storage cards.
#pragma once

// argv[0] is the sub-command (insert, remove, list). Returns the process
// exit code: 0 done, 1 refused (reported on stderr), 2 bad usage.
int RunCardCommand(int argc, char** argv);
