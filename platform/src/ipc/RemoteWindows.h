// Windows of other processes of the same device root: finding them, sending
// and posting to them, bringing them forward. Each process that owns a
// top-level window listens on a Unix socket in the run folder; only
// processes of the same user reach it.
#pragma once

#include <windows.h>

#include <string>

namespace platform::ipc {

// Starts this process's listener in the current device root (once per root).
bool EnsureEndpoint();

// The first top-level window of another process whose class and title match
// (a null pointer matches anything); null when none.
HWND FindRemoteWindow(const std::u16string* className, const std::u16string* title);

// Sends a message to a window of another process and waits up to timeoutMs,
// serving messages sent to the calling thread meanwhile. WM_COPYDATA carries
// its data; other messages must not carry pointers. Sets the last error.
bool SendRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs, LRESULT* result);
bool PostRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Posts to the top-level windows of every other process of the device.
void BroadcastRemote(UINT message, WPARAM wParam, LPARAM lParam);
bool ForegroundRemote(HWND window);
bool IsRemoteWindowAlive(HWND window);

// Messages whose parameters point into the sender's memory cannot cross a
// process boundary as they stand (WM_COPYDATA is carried specially).
// A message that does is refused across processes, in both directions.
bool CarriesPointers(UINT message, LPARAM lParam);

// How long a send to another process may take before the sender gives up:
// a hung or dying peer must not hang the caller.
constexpr DWORD kRemoteSendTimeoutMs = 20000;

}  // namespace platform::ipc
