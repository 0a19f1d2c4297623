// Starting one of the device's own processes (vocel/deviceprocess.h).
#pragma once

namespace platform {

// Starts <program> from the folder of the platform library (the build's bin
// folder, a staged program folder) unless a process holds the lock
// <run>/<lockName>.lock, and waits until it serves. Its standard error goes
// to <run>/<lockName>.log. False when it cannot be started; the reason goes
// to standard error.
bool StartDeviceProgram(const char* program, const char* lockName);

}  // namespace platform
