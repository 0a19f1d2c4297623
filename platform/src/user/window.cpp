// Windows: the handle table, creation and destruction, window longs, text,
// the parent/child tree and finding windows.

#include "display/Presenter.h"
#include "ipc/RemoteWindows.h"
#include "user/ControlSupport.h"
#include "user/MessageQueue.h"
#include "user/Painting.h"
#include "user/user_private.h"

#include <aygshell.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <unistd.h>

namespace platform::user {

namespace {

// Low bits of a handle stay clear: callers may mark a handle with bit 0.
constexpr int kSerialShift = 4;
// The largest serial that fits the 28 bits left in the low half of a handle after the shift by 4.
constexpr uint32_t kMaxSerial = 0x0FFFFFFF;
// Linux process ids stay below 2^22.
constexpr uint64_t kMaxProcessId = 1u << 22;

// The process id is the high half of the handles made here and the test for local ones, so it is
// read once and kept.
uint32_t OwnProcess() {
  static const uint32_t s_process = static_cast<uint32_t>(getpid());
  return s_process;
}

uint64_t HandleValue(HWND window) {
  return reinterpret_cast<uintptr_t>(window);
}

}  // namespace

UserState& State() {
  static UserState* state = new UserState;  // never destroyed: windows outlive static destructors
  return *state;
}

// Puts the process id in the high 32 bits and the shifted serial in the low ones: process 5 with
// serial 3 gives 0x0000000500000030.
HWND MakeHandle(uint32_t serial) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint64_t>(OwnProcess()) << 32 |
                                                       static_cast<uint64_t>(serial) << kSerialShift));
}

// Checks the form of a handle without looking it up. Null fails because its process half is 0, and
// a handle with one of its four low bits set fails as well, so a caller has to remove its mark
// before using the handle.
static bool IsWellFormed(HWND window) {
  uint64_t value = HandleValue(window);
  uint64_t process = value >> 32;
  uint64_t serial = (value & 0xFFFFFFFFu) >> kSerialShift;
  return process != 0 && process < kMaxProcessId && serial != 0 && (value & ((1u << kSerialShift) - 1)) == 0;
}

bool IsLocalHandle(HWND window) {
  return IsWellFormed(window) && (HandleValue(window) >> 32) == OwnProcess();
}

bool IsRemoteHandle(HWND window) {
  return IsWellFormed(window) && (HandleValue(window) >> 32) != OwnProcess();
}

// Reads the id from the handle alone; it does not tell whether that process or window still
// exists.
DWORD ProcessOfHandle(HWND window) {
  return IsWellFormed(window) ? static_cast<DWORD>(HandleValue(window) >> 32) : 0;
}

// The pointer belongs to the table and is good just as long as the lock is held. After releasing
// the lock, and after anything that may remove windows, look the handle up again.
Window* FindLocked(HWND window) {
  if (!IsLocalHandle(window))
    return nullptr;
  auto& windows = State().windows;
  auto found = windows.find(HandleValue(window));
  return found == windows.end() ? nullptr : found->second.get();
}

// Takes the lock itself, so it must not be called with the lock held: the mutex is not recursive.
// The shared pointer keeps the Window's memory valid after removal from the table, but its fields
// still need the lock.
std::shared_ptr<Window> Find(HWND window) {
  if (!IsLocalHandle(window))
    return nullptr;
  UserState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  auto found = state.windows.find(HandleValue(window));
  return found == state.windows.end() ? nullptr : found->second;
}

std::shared_ptr<Window> FindOrFail(HWND window) {
  std::shared_ptr<Window> found = Find(window);
  if (!found)
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return found;
}

// Climbs the parent links, so a window is not its own descendant and owned windows do not count.
// The walk ends because MoveToParentLocked refuses to form a cycle.
bool IsDescendantLocked(HWND ancestor, HWND window) {
  for (Window* each = FindLocked(window); each && each->parent; each = FindLocked(each->parent)) {
    if (each->parent == ancestor)
      return true;
  }
  return false;
}

// Follows parents but not owners. A top-level window gives itself, and a window that is gone gives
// null.
HWND TopLevelOfLocked(HWND window) {
  Window* each = FindLocked(window);
  while (each && each->parent) {
    Window* parent = FindLocked(each->parent);
    if (!parent)
      break;
    each = parent;
  }
  return each ? each->handle : nullptr;
}

LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The procedure is copied under the lock and called without it, because window procedures call
  // back into functions here that take the same lock.
  WNDPROC procedure;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    Window* found = FindLocked(window);
    if (!found)
      return 0;
    procedure = found->procedure;
  }
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

// A file-change notice owns its block until its window reads it: one that
// its window never reads is freed here.
void ForgetWindowMessages(HWND window, DWORD threadId) {
  std::vector<MSG> dropped;
  {
    std::lock_guard<std::mutex> guard(WaitCore::Mutex());
    if (std::shared_ptr<MessageQueue> queue = MessageQueue::ForThreadLocked(threadId))
      queue->ForgetWindowLocked(window, &dropped);
  }
  // Freed after the queue's mutex is released, so that no outside function runs under it.
  for (const MSG& msg : dropped) {
    if (msg.message == WM_FILECHANGEINFO && msg.lParam)
      SHChangeNotifyFree(reinterpret_cast<FILECHANGENOTIFY*>(msg.lParam));
  }
}

namespace {

// The list that holds this window's place in the z-order. The reference points into shared state,
// so use it under the lock and before the tree changes.
std::vector<HWND>& SiblingsLocked(const Window& window) {
  if (window.parent) {
    if (Window* parent = FindLocked(window.parent))
      return parent->children;
  }
  return State().topLevel;
}

void UnlinkLocked(const Window& window) {
  std::vector<HWND>& siblings = SiblingsLocked(window);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), window.handle), siblings.end());
}

// Removes a window and its descendants from the table, children first, and
// clears every reference the process state holds to them. Returns the
// removed windows with their threads, so their queues can forget them.
void RemoveTreeLocked(HWND window, std::vector<std::pair<HWND, DWORD>>* removed) {
  Window* found = FindLocked(window);
  if (!found)
    return;
  // A copy, because the recursive call unlinks the child from found->children while this loop
  // runs.
  std::vector<HWND> children = found->children;
  for (HWND child : children)
    RemoveTreeLocked(child, removed);
  UserState& state = State();
  for (HWND* slot : {&state.focus, &state.active, &state.foreground, &state.capture}) {
    if (*slot == window)
      *slot = nullptr;
  }
  // Unlinking reads found->parent and the parent's list, so it has to come before the erase at the
  // end, which can free the Window.
  UnlinkLocked(*found);
  RECT update;
  bool erase;
  TakeUpdateLocked(*found, &update, &erase);
  found->windowClass->windowCount--;
  // Queues are guarded by another mutex, which may not be taken under the user lock. The handle
  // and thread are noted here for ForgetAll, to be called once the lock is released.
  removed->push_back({window, found->threadId});
  state.windows.erase(HandleValue(window));
}

void ForgetAll(const std::vector<std::pair<HWND, DWORD>>& removed) {
  for (const auto& [window, threadId] : removed)
    ForgetWindowMessages(window, threadId);
}

struct Geometry {
  int x, y, width, height;
};

// CW_USEDEFAULT in x also discards y, and in width also discards height. On a 240 by 320 screen, a
// top-level window with both defaults becomes {0, 0, 240, 320}; a child gets size 0 by 0.
Geometry DefaultGeometry(int x, int y, int width, int height, bool child) {
  if (x == CW_USEDEFAULT) {
    x = 0;
    y = 0;
  }
  if (width == CW_USEDEFAULT) {
    ScreenSize screen = Screen();
    width = child ? 0 : screen.width;
    height = child ? 0 : screen.height;
  }
  return Geometry{x, y, width, height};
}

// Builds and links a window in the Creating state; null on a bad parent or
// class (the last error tells which).
std::shared_ptr<Window> MakeWindowLocked(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                                         const Geometry& geometry, HWND parent, HMENU menu, HINSTANCE instance) {
  UserState& state = State();
  std::shared_ptr<WindowClass> windowClass = FindClassLocked(className);
  if (!windowClass) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  bool child = (style & WS_CHILD) != 0;
  if (child && !parent) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  // With this last check on the arguments passed, the parent lookups further down succeed, since
  // the lock is held throughout. Nothing has been linked yet, so a failure leaves no half-made
  // window.
  if (parent && !FindLocked(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  uint32_t serial = state.nextSerial++;
  // A larger serial would spill into the process half: 0x10000000 shifted by 4 is 0x100000000.
  if (serial > kMaxSerial) {
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return nullptr;
  }
  auto window = std::make_shared<Window>();
  window->handle = MakeHandle(serial);
  window->threadId = GetCurrentThreadId();
  window->windowClass = windowClass;
  window->procedure = windowClass->info.lpfnWndProc;
  window->style = style & ~WS_VISIBLE;  // shown once created
  window->exStyle = exStyle;
  // For a child window the menu argument carries the control id, which GetDlgItem later compares.
  window->id = reinterpret_cast<LONG_PTR>(menu);
  window->instance = instance;
  window->rect = RECT{geometry.x, geometry.y, geometry.x + geometry.width, geometry.y + geometry.height};
  if (windowName && !IS_INTRESOURCE(windowName))
    window->text = windowName;
  window->extraBytes = windowClass->info.cbWndExtra;
  // The room beyond extraBytes lets a word at the last valid index be read as a full LONG_PTR.
  // With 4 extra bytes on a 64-bit build the buffer has 12, and index 0 reads bytes 0 to 7.
  window->extra.assign(static_cast<size_t>(window->extraBytes) + sizeof(LONG_PTR), 0);
  if (child) {
    window->parent = parent;
    FindLocked(parent)->children.push_back(window->handle);  // new children go to the bottom
  } else {
    // The owner is a top-level window even if a control was passed as parent. New top-level
    // windows go to the front of the list, which is the top of the z-order.
    window->owner = parent ? TopLevelOfLocked(parent) : nullptr;
    state.topLevel.insert(state.topLevel.begin(), window->handle);
  }
  windowClass->windowCount++;
  state.windows[HandleValue(window->handle)] = window;
  return window;
}

// Tells a new window its client size and then its client origin. Both are read back from the
// window rather than taken from the creation arguments, so a frame or scroll bar is accounted for.
void SendInitialPlacement(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  RECT frame;
  GetWindowRect(window, &frame);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  // A child's position is given in its parent's client coordinates. The style test is needed
  // because GetParent also returns the owner of a popup, whose position stays in screen
  // coordinates.
  if (HWND parent = GetParent(window); parent && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD))
    ScreenToClient(parent, &origin);
  SendMessageW(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
}

// Sends WM_DESTROY to the parent before its children, while the handles are still in the table, so
// handlers can still reach their controls. RemoveTreeLocked takes the windows out afterwards.
void SendDestroyToTree(HWND window) {
  SendMessageW(window, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    Window* found = FindLocked(window);
    if (!found)
      return;
    // Copied after the parent's handler has run, so children it destroyed or added are taken into
    // account.
    children = found->children;
  }
  for (HWND child : children) {
    bool live;
    {
      std::lock_guard<std::mutex> guard(State().lock);
      Window* found = FindLocked(child);
      live = found && found->state != WindowState::Destroying;
      // Marked before its message is sent: a DestroyWindow on this child from inside a handler
      // then returns at once, and the child does not get a second WM_DESTROY.
      if (live)
        found->state = WindowState::Destroying;
    }
    if (live)
      SendDestroyToTree(child);
  }
}

// Returns a copy, because destroying an owned window changes the top-level list and needs the
// lock.
std::vector<HWND> OwnedWindowsOf(HWND owner) {
  std::lock_guard<std::mutex> guard(State().lock);
  std::vector<HWND> owned;
  for (HWND each : State().topLevel) {
    Window* found = FindLocked(each);
    if (found && found->owner == owner)
      owned.push_back(each);
  }
  return owned;
}

bool MoveToParentLocked(HWND child, HWND newParent, HWND* previous) {
  UserState& state = State();
  Window* found = FindLocked(child);
  // Moving a window under itself or its own descendant would close a loop in the tree, and walks
  // along the parent links would not end. A null newParent is allowed and makes the window
  // top-level.
  if (!found || (newParent && !FindLocked(newParent)) || child == newParent ||
      (newParent && IsDescendantLocked(child, newParent))) {
    SetLastError(found ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  *previous = found->parent;
  // Must come before parent is overwritten, since the old parent decides which sibling list the
  // window is taken from.
  UnlinkLocked(*found);
  found->parent = newParent;
  if (newParent) {
    found->owner = nullptr;
    // A moved window goes to the top of its new siblings, whereas a newly created child starts at
    // the bottom.
    FindLocked(newParent)->children.insert(FindLocked(newParent)->children.begin(), child);
  } else {
    state.topLevel.insert(state.topLevel.begin(), child);
  }
  return true;
}

}  // namespace

void DropWindowsOfThread(DWORD threadId) {
  std::vector<std::pair<HWND, DWORD>> removed;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    // Handles are collected first, because removal erases from the map being walked. A window
    // already removed as a descendant of an earlier one is skipped, as RemoveTreeLocked no longer
    // finds it.
    std::vector<HWND> ofThread;
    for (const auto& [value, window] : State().windows) {
      if (window->threadId == threadId)
        ofThread.push_back(window->handle);
    }
    for (HWND window : ofThread)
      RemoveTreeLocked(window, &removed);
  }
  ForgetAll(removed);
}

}  // namespace platform::user

using namespace platform::user;

// ---- CreateWindowExW ----
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // The window needs a queue on its thread for messages and timers, so creation stops here if the
  // thread cannot have one.
  if (!MessageQueue::Current()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  EnsureSystemClasses();
  Geometry geometry = DefaultGeometry(x, y, width, height, (style & WS_CHILD) != 0);
  std::shared_ptr<Window> window;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    window = MakeWindowLocked(exStyle, className, windowName, style, geometry, parent, menu, instance);
  }
  if (!window)
    return nullptr;
  HWND handle = window->handle;
  if (!(style & WS_CHILD)) {
    platform::ipc::EnsureEndpoint();  // other processes of the device may look for it
    platform::display::StartPresenting();  // a program with windows has the screen
  }

  // Holds the values after defaults were applied, but the style as requested: WS_VISIBLE can be
  // seen here although the window itself is still hidden.
  CREATESTRUCTW create{param,
                       instance,
                       menu,
                       parent,
                       geometry.height,
                       geometry.width,
                       geometry.y,
                       geometry.x,
                       static_cast<LONG>(style),
                       window->text.c_str(),
                       window->windowClass->name.c_str(),
                       exStyle};
  if (CallProcedure(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(handle);
    // Set after DestroyWindow, whose handlers may overwrite the last error.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> guard(State().lock);
    if (!FindLocked(handle))
      return nullptr;  // destroyed from its own WM_CREATE
    window->state = WindowState::Alive;
  }
  SendInitialPlacement(handle);
  if (style & WS_VISIBLE)
    ShowWindow(handle, SW_SHOW);
  // The handlers of WM_SIZE, WM_MOVE and showing may have destroyed the window; the caller then
  // gets null instead of a dead handle.
  return IsWindow(handle) ? handle : nullptr;
}

// ---- DestroyWindow ----
BOOL DestroyWindow(HWND window) {
  std::shared_ptr<Window> found = FindOrFail(window);
  if (!found)
    return FALSE;
  // Taken while the window is still visible and in the table; the area is exposed at the end, when
  // the window no longer covers it.
  const RECT shown = ShownScreenRect(window);
  {
    std::lock_guard<std::mutex> guard(State().lock);
    if (found->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A second call from a handler during destruction succeeds without repeating the work. The
    // first call finishes it.
    if (found->state == WindowState::Destroying)
      return TRUE;
    found->state = WindowState::Destroying;
    found->style &= ~WS_VISIBLE;
  }
  // Owned windows go before their owner. The calls are made without the lock, since each one takes
  // it and sends messages.
  for (HWND owned : OwnedWindowsOf(window))
    DestroyWindow(owned);
  // Activation and capture move away before WM_DESTROY, so input is no longer directed at the
  // window while its handlers clean up.
  LeaveActivation(window);
  ReleaseCaptureWithin(window);
  SendDestroyToTree(window);
  std::vector<std::pair<HWND, DWORD>> removed;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    RemoveTreeLocked(window, &removed);
  }
  // Queued messages and timers are dropped after the handles have left the table, and outside the
  // user lock because this takes the queue mutex.
  ForgetAll(removed);
  ExposeScreenArea(shown);
  return TRUE;
}

// ---- IsWindow ----
BOOL IsWindow(HWND window) {
  // A handle of another process is not in this table, so its liveness is asked through the ipc
  // layer.
  if (IsRemoteHandle(window))
    return platform::ipc::IsRemoteWindowAlive(window);
  return Find(window) != nullptr;
}

// ---- CallWindowProcW ----
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Calls the procedure it is given, not the window's current one, which is how a subclass passes
  // messages on to the procedure it replaced.
  if (!procedure)
    return 0;
  return procedure(window, message, wParam, lParam);
}

namespace {

// A word needs four declared bytes: with 8 extra bytes, indexes 0 to 4 pass and 5 fails. Negative
// indexes that match no GWL_ name fail too.
bool ExtraIndexIsValid(const Window& window, int index) {
  return index >= 0 && index + static_cast<int>(sizeof(LONG)) <= window.extraBytes;
}

}  // namespace

// ---- GetWindowLongW ----
// Window words hold pointer-sized values: a word at the end of the extra
// bytes still reads and writes a whole pointer (the buffer has room for it),
// and the low 32 bits of every word read back exactly as written.
LONG_PTR GetWindowLongW(HWND window, int index) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(found->procedure);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(found->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(found->parent ? found->parent : found->owner);
    case GWL_ID: return found->id;
    // The cast through LONG sign-extends: a style with WS_POPUP (0x80000000) comes back as a
    // negative LONG_PTR. Callers that want the bits convert to DWORD.
    case GWL_STYLE: return static_cast<LONG>(found->style);
    case GWL_EXSTYLE: return static_cast<LONG>(found->exStyle);
    case GWL_USERDATA: return found->userData;
    default: break;
  }
  if (!ExtraIndexIsValid(*found, index)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG_PTR value;
  // Copied bytewise because an index need not be aligned for a LONG_PTR.
  std::memcpy(&value, found->extra.data() + index, sizeof(value));
  return value;
}

namespace {

// Points into the Window, so it is to be used under the lock that found it.
DWORD* StyleWordLocked(Window* window, int index) {
  return index == GWL_STYLE ? &window->style : &window->exStyle;
}

// A style word changes between WM_STYLECHANGING (which may alter the new
// style) and WM_STYLECHANGED, sent outside the lock.
LONG_PTR SetStyleWord(HWND window, int index, DWORD style) {
  STYLESTRUCT change = {};
  {
    std::lock_guard<std::mutex> guard(State().lock);
    Window* found = FindLocked(window);
    if (!found) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    change.styleOld = *StyleWordLocked(found, index);
  }
  change.styleNew = style;
  SendMessageW(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
  {
    std::lock_guard<std::mutex> guard(State().lock);
    // Looked up again, because the WM_STYLECHANGING handler may have destroyed the window. In that
    // case the old style is returned and nothing is stored.
    Window* found = FindLocked(window);
    if (!found)
      return static_cast<LONG>(change.styleOld);
    *StyleWordLocked(found, index) = change.styleNew;
  }
  SendMessageW(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
  return static_cast<LONG>(change.styleOld);
}

}  // namespace

// ---- SetWindowLongW ----
LONG_PTR SetWindowLongW(HWND window, int index, LONG_PTR value) {
  // Handled before the lock is taken, because SetStyleWord sends messages and locks for itself.
  if (index == GWL_STYLE || index == GWL_EXSTYLE)
    return SetStyleWord(window, index, static_cast<DWORD>(value));
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR previous;
  switch (index) {
    case GWL_WNDPROC:
      previous = reinterpret_cast<LONG_PTR>(found->procedure);
      found->procedure = reinterpret_cast<WNDPROC>(value);
      return previous;
    case GWL_HINSTANCE:
      previous = reinterpret_cast<LONG_PTR>(found->instance);
      found->instance = reinterpret_cast<HINSTANCE>(value);
      return previous;
    case GWL_HWNDPARENT:
      if (found->parent)
        return reinterpret_cast<LONG_PTR>(found->parent);  // a child's parent changes only through SetParent
      previous = reinterpret_cast<LONG_PTR>(found->owner);
      // A handle that is null, dead or of another process clears the owner.
      found->owner = FindLocked(reinterpret_cast<HWND>(value)) ? reinterpret_cast<HWND>(value) : nullptr;
      return previous;
    case GWL_ID:
      previous = found->id;
      found->id = value;
      return previous;
    case GWL_USERDATA:
      previous = found->userData;
      found->userData = value;
      return previous;
    default:
      break;
  }
  if (!ExtraIndexIsValid(*found, index)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  std::memcpy(&previous, found->extra.data() + index, sizeof(previous));
  std::memcpy(found->extra.data() + index, &value, sizeof(value));
  return previous;
}

// ---- SetWindowTextW ----
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (!FindOrFail(window))
    return FALSE;
  // Sent as a message so that the window's procedure can react to the new text, as the static
  // control does by redrawing.
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

// ---- GetWindowTextW ----
int GetWindowTextW(HWND window, LPWSTR text, int maxCount) {
  if (!text || maxCount <= 0)
    return 0;
  // Leaves the caller with an empty string if the window is not found or its procedure writes
  // nothing.
  text[0] = 0;
  if (!FindOrFail(window))
    return 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

// ---- GetWindowTextLengthW ----
int GetWindowTextLengthW(HWND window) {
  if (!FindOrFail(window))
    return 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

// ---- GetParent ----
HWND GetParent(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (found->parent)
    return found->parent;
  // An owner counts as parent just for WS_POPUP windows; GetWindow with GW_OWNER returns it
  // whatever the style.
  return (found->style & WS_POPUP) ? found->owner : nullptr;
}

// ---- SetParent ----
// What the window covered before and covers now is drawn again.
HWND SetParent(HWND child, HWND newParent) {
  const RECT before = ShownScreenRect(child);
  HWND previous = nullptr;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    // Null also results when the move succeeds for a window that was top-level; a failed move sets
    // the last error.
    if (!MoveToParentLocked(child, newParent, &previous))
      return nullptr;
  }
  ExposeScreenArea(before);
  ExposeScreenArea(ShownScreenRect(child));
  return previous;
}

// ---- GetWindow ----
HWND GetWindow(HWND window, UINT relation) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (relation == GW_CHILD)
    return found->children.empty() ? nullptr : found->children.front();
  if (relation == GW_OWNER)
    return found->owner;
  const std::vector<HWND>& siblings = SiblingsLocked(*found);
  // Lists run from topmost to bottommost, so GW_HWNDNEXT goes down the z-order and GW_HWNDPREV
  // goes up. At either end the result is null without an error.
  auto self = std::find(siblings.begin(), siblings.end(), window);
  switch (relation) {
    case GW_HWNDFIRST: return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST: return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT: return (self == siblings.end() || self + 1 == siblings.end()) ? nullptr : *(self + 1);
    case GW_HWNDPREV: return (self == siblings.end() || self == siblings.begin()) ? nullptr : *(self - 1);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

// ---- IsChild ----
BOOL IsChild(HWND parent, HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  return IsDescendantLocked(parent, window);
}

// ---- GetDlgItem ----
HWND GetDlgItem(HWND dialog, int id) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(dialog);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Searches direct children, not deeper levels. If several share an id, the topmost one is
  // returned.
  for (HWND child : found->children) {
    Window* each = FindLocked(child);
    if (each && static_cast<int>(each->id) == id)
      return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

// ---- GetDlgCtrlID ----
int GetDlgCtrlID(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(found->id);
}

// ---- GetWindowThreadProcessId ----
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  // The process id is taken from the handle without asking whether the window lives. The thread is
  // not known here, so the result is 0 although processId is filled.
  if (IsRemoteHandle(window)) {
    if (processId)
      *processId = ProcessOfHandle(window);
    return 0;
  }
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (processId)
    *processId = ProcessOfHandle(window);
  return found->threadId;
}

// ---- EnumWindows ----
BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam) {
  // The callback runs without the lock and may create or destroy windows, so a copy is walked.
  // Windows that died meanwhile are skipped, and those created meanwhile are not reported.
  std::vector<HWND> windows;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    windows = State().topLevel;
  }
  for (HWND window : windows) {
    if (IsWindow(window) && !callback(window, lParam))
      return FALSE;
  }
  return TRUE;
}

// ---- EnumChildWindows ----
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam) {
  std::vector<HWND> descendants;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    std::function<void(HWND)> collect = [&](HWND window) {
      Window* found = FindLocked(window);
      if (!found)
        return;
      for (HWND child : found->children) {
        // A child is added before its own children, giving a depth-first order from the top of the
        // z-order. An unknown parent yields an empty list and TRUE.
        descendants.push_back(child);
        collect(child);
      }
    };
    collect(parent);
  }
  for (HWND window : descendants) {
    if (IsWindow(window) && !callback(window, lParam))
      return FALSE;
  }
  return TRUE;
}

// ---- FindWindowW ----
// Windows of this process first, then those of the other processes of the
// device.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  if (className && IS_INTRESOURCE(className)) {
    // Atoms name classes of this process only.
    std::u16string name;
    {
      std::lock_guard<std::mutex> guard(State().lock);
      std::shared_ptr<WindowClass> found = FindClassLocked(className);
      if (!found)
        return nullptr;
      name = found->name;
    }
    std::u16string title = ToName(windowName);
    return FindLocalWindow(&name, windowName ? &title : nullptr);
  }
  std::u16string wantedClass = ToName(className);
  std::u16string wantedTitle = ToName(windowName);
  // A null argument becomes a null filter, which matches anything. An empty string stays a real
  // filter and matches windows with an empty title.
  const std::u16string* classFilter = className ? &wantedClass : nullptr;
  const std::u16string* titleFilter = windowName ? &wantedTitle : nullptr;
  if (HWND local = FindLocalWindow(classFilter, titleFilter))
    return local;
  return platform::ipc::FindRemoteWindow(classFilter, titleFilter);
}

namespace platform::user {

HWND FindLocalWindow(const std::u16string* className, const std::u16string* title) {
  std::lock_guard<std::mutex> guard(State().lock);
  // The list runs from topmost down, so among several matches the topmost wins. Windows being
  // destroyed are passed over, but one still handling WM_CREATE can be found.
  for (HWND each : State().topLevel) {
    Window* found = FindLocked(each);
    if (!found || found->state == WindowState::Destroying)
      continue;
    if (className && !NamesEqual(found->windowClass->name, className->c_str()))
      continue;
    if (title && !NamesEqual(found->text, title->c_str()))
      continue;
    return each;
  }
  return nullptr;
}

}  // namespace platform::user
