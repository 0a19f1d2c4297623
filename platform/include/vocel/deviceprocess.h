// The device's own processes (the notification service vnotifyd, the service
// manager vservices, the shell vshell): programs of the layer that lie beside
// the platform library and serve one device root each. The layer's own
// interface, not the platform's.
#pragma once

namespace device {

// The body of a device process. readyFd, when not negative, gets one byte
// through TellStarter once the process serves (or knows it has nothing to
// do). Returns the process's exit code.
typedef int (*DeviceProcessBody)(int readyFd);

// The main() of a device process program: runs body in a forked child so
// that the starter waits only until the child serves. Answers 0 when the
// child said it serves, 1 when it failed or took too long.
int ServeInBackground(DeviceProcessBody body);

// Tells the starter whether the process serves, once: closes *readyFd and
// sets it to -1; nothing when it is already -1.
void TellStarter(int* readyFd, bool serving);

// This process shows no screen: its windows exist only to receive messages
// (broadcasts, posts of other processes). The presenter never starts, and
// the device tool's screen commands never pick the process. Call it before
// the first window is made.
void RunWithoutScreen();
bool RunsWithoutScreen();

}  // namespace device
