// Makes sure that one instance of the program runs per device. The running
// instance owns a window of class AppID; a starting instance that finds one
// hands it its command line by WM_COPYDATA (or, without a command line,
// brings it to the foreground) and ends.
//
// Look-up and window creation happen under a device-wide lock, so that two
// programs started at the same moment (the call service starts one per call
// state) cannot both become the instance.
#pragma once

#include <windows.h>

namespace device {
class NamedMutex;
}

// Longest command line the running instance takes over; longer ones are cut.
constexpr int kMaxCommandLineChars = 1024;

class SingleInstance {
 public:
  SingleInstance();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the device-wide lock of appId, then looks for its window. With a
  // window found, the lock is let go and the command line handed over:
  // TRUE means "another instance runs, end now". With none, the lock stays
  // held until Release (call it once this instance's window exists).
  // Without a usable lock the look-up still runs, unguarded.
  [[nodiscard]] BOOL HandOverToRunningInstance(const WCHAR* appId, const WCHAR* commandLine);
  // The same without the lock, for a start that knows an instance's window
  // exists (it published its AppID once its window was made): only the
  // start that becomes the instance needs the lock. FALSE when no window
  // answers.
  [[nodiscard]] BOOL HandOverToWindowOf(const WCHAR* appId, const WCHAR* commandLine);
  void Release();

 private:
  static void HandOver(HWND running, const WCHAR* commandLine);

  device::NamedMutex* m_lock;
  BOOL m_held;
};

// Sends a command line to the running instance's window, as a starting
// instance does: dwData 0, the text with its NUL, synchronously.
BOOL ForwardCommandLine(HWND window, const WCHAR* commandLine);

// The command line carried by a WM_COPYDATA: at most cbData / 2 characters,
// up to the first NUL, cut to outChars - 1 and always terminated. FALSE (and
// "") for a null or empty record.
BOOL ReadForwardedCommandLine(const COPYDATASTRUCT* data, WCHAR* out, int outChars);
