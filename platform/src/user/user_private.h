// Private state of the user interface core, shared by the files of user/ and
// ipc/. Nothing above platform/ includes it.
//
// Locks: the window tree (classes, windows, focus, activation) is guarded by
// UserState::lock; message queues are guarded by WaitCore::Mutex(). The user
// lock is always the innermost: code that holds it takes no other lock,
// calls no window procedure and waits for nothing.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::user {

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  WNDCLASSW info = {};  // info.lpszClassName points into name
  int windowCount = 0;
};

enum class WindowState { Creating, Alive, Destroying };

// One of a window's scroll bars (SB_HORZ, SB_VERT), shown while the window
// has WS_HSCROLL / WS_VSCROLL.
struct ScrollBarState {
  int min = 0;
  int max = 0;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;  // the thumb's place while the stylus drags it
  bool dragging = false;
};

struct Window {
  HWND handle = nullptr;
  DWORD threadId = 0;
  std::shared_ptr<WindowClass> windowClass;
  WNDPROC procedure = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;  // child windows only
  HWND owner = nullptr;   // top-level windows only
  std::vector<HWND> children;  // z-order, topmost first
  RECT rect = {};              // in the parent's client coordinates, or the screen's
  std::u16string text;
  std::vector<unsigned char> extra;  // cbWndExtra bytes plus room for a pointer-sized read
  int extraBytes = 0;
  WindowState state = WindowState::Creating;

  // Painting: the part of the client area that needs WM_PAINT (client
  // coordinates; empty when none) and whether BeginPaint erases it first.
  RECT update = {};
  bool updateErase = false;

  ScrollBarState scrollBars[2];  // SB_HORZ, SB_VERT

  // WM_SETICON's icons (ICON_SMALL, ICON_BIG), not owned.
  HICON icons[2] = {};
};

struct UserState {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
  std::vector<HWND> topLevel;  // z-order, topmost first
  std::vector<std::shared_ptr<WindowClass>> classes;
  uint32_t nextSerial = 1;
  ATOM nextAtom = 0xC000;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND foreground = nullptr;
  HWND capture = nullptr;
  // Message boxes the user answers, newest last: while one is up it takes
  // every key and tap (input.cpp).
  std::vector<HWND> inputBoxes;

  // Windows whose update area is not empty (a quick "nothing to paint").
  int windowsToPaint = 0;
  // Monotonic milliseconds of the last activation: of the device's
  // processes, the device tool drives the one whose screen was used last.
  unsigned long long lastActivationMs = 0;
};

UserState& State();

// Window handles carry the owning process in their high half, so a handle
// found in another process of the device names its window there too.
HWND MakeHandle(uint32_t serial);
bool IsLocalHandle(HWND window);
bool IsRemoteHandle(HWND window);  // a well-formed handle of another process
DWORD ProcessOfHandle(HWND window);

// With State().lock held: the live (not yet removed) window, or null.
Window* FindLocked(HWND window);
std::shared_ptr<Window> Find(HWND window);
// Sets ERROR_INVALID_WINDOW_HANDLE when the window is not a live local one.
std::shared_ptr<Window> FindOrFail(HWND window);
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR nameOrAtom);

// Client area of a window in its own window coordinates (lock held).
RECT ClientAreaLocked(const Window& window);
// Top-left of the client area in screen coordinates (lock held).
POINT ClientOriginLocked(const Window& window);
bool IsDescendantLocked(HWND ancestor, HWND window);
HWND TopLevelOfLocked(HWND window);

// A press on the window's scroll bar (HTVSCROLL / HTHSCROLL, screen point):
// sends WM_VSCROLL / WM_HSCROLL until the stylus is lifted.
void TrackScrollBarPress(HWND window, WPARAM hitCode, POINT screenPoint);

// Calls the window's current procedure; 0 when the window is gone.
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Removes a window's timers and drops what its thread's queue still holds for
// it (called once the window is gone).
void ForgetWindowMessages(HWND window, DWORD threadId);
// The thread ended: its windows disappear without messages.
void DropWindowsOfThread(DWORD threadId);

// Activation and capture leave a window that is being destroyed or hidden:
// the owner (or the next visible top-level window of the thread) becomes
// active.
void LeaveActivation(HWND window);
void ReleaseCaptureWithin(HWND window);

// The first top-level window of this process with that class and title
// (null matches anything), compared without case.
HWND FindLocalWindow(const std::u16string* className, const std::u16string* title);
// Sends to a local window for a sender in another process, waiting without
// a time-out (the sender has its own): answer gets the result on the
// window's thread as soon as it is known, before this thread wakes to it,
// unless the window's thread ends first.
bool SendForAnotherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                           const std::function<void(LRESULT)>& answer, LRESULT* result);

// Case-insensitive equality of UTF-16 names.
bool NamesEqual(const std::u16string& first, LPCWSTR second);
std::u16string ToName(LPCWSTR text);

// The screen the metrics describe.
struct ScreenSize {
  int width;
  int height;
};
ScreenSize Screen();

}  // namespace platform::user
