// Telling the starting process that this program went idle: CreateProcessW
// hands each program it starts one end of a socket pair (its number in the
// environment); the program sends one byte the first time its message loop
// waits with an empty queue. The parent sees the byte, or the end of the
// stream when the program ended first (WaitForInputIdle).
#pragma once

namespace platform {

// The environment variable that names the inherited descriptor.
constexpr char kInputIdleVariable[] = "VOCEL_INPUT_IDLE_FD";
// Where the child finds the pipe's write end.
constexpr int kInputIdleDescriptor = 200;

// Called by the message waits before they block; only the first call of
// the process does anything.
void ReportInputIdle();

}  // namespace platform
