// "vdevice tap | hold | drag | key | text | screenshot": the stylus, the keys
// and the screen of the running device program.
#pragma once

// argv[0] is the command. Returns the process exit code: 0 done, 1 no
// program shows a screen or it refused the input (reported on stderr),
// 2 bad usage.
int RunScreenCommand(int argc, char** argv, unsigned long process);

// Is this one of the screen commands?
bool IsScreenCommand(const char* command);
