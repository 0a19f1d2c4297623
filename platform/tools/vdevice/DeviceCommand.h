// "vdevice boot | button ... | services | power ...": the device as a whole:
// its boot step, hardware buttons, running services and power state.
#pragma once

// argv[0] is the first argument after the command. Returns the process exit
// code: 0 done, 1 a failure (reported on stderr), 2 bad usage.
int RunBootCommand(int argc, char** argv);
int RunButtonCommand(int argc, char** argv);
int RunServicesCommand(int argc, char** argv);
int RunPowerCommand(int argc, char** argv);
