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

// What a start does once it has looked for the running instance.
enum class StartRole {
  kRunAsInstance,       // none runs: this start becomes the instance
  kHandedOver,          // the command line went to the running instance: end now
  kOtherStillStarting,  // another start held the lock too long without a window
};

class SingleInstance {
 public:
  // How long a start waits for another start to make its window. A start
  // on a slow device or under a sanitizer takes a few seconds; one that
  // takes longer has stalled, and a start waiting on it would never end.
  static constexpr DWORD kStartPatienceMs = 10000;

  explicit SingleInstance(DWORD patienceMs = kStartPatienceMs);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the device-wide lock of appId, then looks for its window. With a
  // window found, the lock is let go and the command line handed over
  // (kHandedOver). With none, the lock stays held until Release (call it
  // once this instance's window exists): kRunAsInstance. A lock another
  // start holds past the patience with still no window gives
  // kOtherStillStarting with the reason on the error stack: this start
  // must end, as a second instance would break the first.
  // Without a usable lock the look-up still runs, unguarded.
  [[nodiscard]] StartRole HandOverToRunningInstance(const WCHAR* appId, const WCHAR* commandLine);
  // The same without the lock, for a start that knows an instance's window
  // exists (it published its AppID once its window was made): only the
  // start that becomes the instance needs the lock. FALSE when no window
  // answers.
  [[nodiscard]] BOOL HandOverToWindowOf(const WCHAR* appId, const WCHAR* commandLine);
  void Release();

 private:
  // Opens the lock of appId unless it is open and takes it; true when it
  // could not be taken within the patience.
  bool TakeLock(const WCHAR* appId);
  static void HandOver(HWND running, const WCHAR* commandLine);

  device::NamedMutex* m_lock;
  BOOL m_held;
  DWORD m_patienceMs;
};

// Brings the program forward as its user left it: the window, or the dialog
// open over it, which keeps the keys. The window itself made foreground
// under an open dialog would take the keys the dialog's soft keys name
// (the page's Done stopping a recording).
BOOL BringForwardWithOpenDialog(HWND window);

// Sends a command line to the running instance's window, as a starting
// instance does: dwData 0, the text with its NUL, synchronously.
BOOL ForwardCommandLine(HWND window, const WCHAR* commandLine);

// The command line carried by a WM_COPYDATA: at most cbData / 2 characters,
// up to the first NUL, cut to outChars - 1 and always terminated. FALSE (and
// "") for a null or empty record.
BOOL ReadForwardedCommandLine(const COPYDATASTRUCT* data, WCHAR* out, int outChars);
