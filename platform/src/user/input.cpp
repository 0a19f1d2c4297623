// Routing of the stylus and the keys, the key state, and the window under a
// point.

#include "user/Input.h"
#include "user/ScrollBarLayout.h"

#include "user/VisibleRegion.h"
#include "user/user_private.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

using platform::WaitCore;

namespace platform::user {

namespace {

constexpr UINT kDoubleClickMs = 500;
constexpr BYTE kDown = 0x80;
constexpr BYTE kToggled = 0x01;

// Key states by virtual-key code: as the program's thread has taken the
// key messages (GetKeyState) and as the keys are now (GetAsyncKeyState).
std::atomic<BYTE> s_takenKeys[256];
std::atomic<BYTE> s_liveKeys[256];
std::atomic<uint64_t> s_cursor{0};

// The last stylus press a thread took, for double taps (WaitCore's lock).
struct LastPress {
  HWND window = nullptr;
  DWORD time = 0;
  POINT point = {};
};
LastPress s_lastPress;

// Left and right modifier keys also move their shared key.
BYTE SharedKeyOf(BYTE key) {
  switch (key) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return 0;
  }
}

void SetKey(std::atomic<BYTE>* keys, BYTE key, bool down) {
  const BYTE was = keys[key].load();
  BYTE now = down ? static_cast<BYTE>(was | kDown) : static_cast<BYTE>(was & ~kDown);
  if (down && !(was & kDown))
    now ^= kToggled;
  keys[key].store(now);
}

bool IsEnabledChainLocked(const Window& window) {
  for (const Window* each = &window; each; each = each->parent ? FindLocked(each->parent) : nullptr) {
    if (each->style & WS_DISABLED)
      return false;
  }
  return true;
}

bool IsDoubleTapLocked(const Window& window, const MSG& press) {
  if (!(window.windowClass->info.style & CS_DBLCLKS) || s_lastPress.window != window.handle ||
      press.time - s_lastPress.time > kDoubleClickMs)
    return false;
  const int slack = GetSystemMetrics(SM_CXDOUBLECLK);
  return std::abs(press.pt.x - s_lastPress.point.x) <= slack && std::abs(press.pt.y - s_lastPress.point.y) <= slack;
}

UINT FrameFormOf(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN: return WM_NCLBUTTONDOWN;
    case WM_LBUTTONUP: return WM_NCLBUTTONUP;
    default: return WM_NCMOUSEMOVE;
  }
}

WPARAM HitCodeOf(const Window& window, POINT point) {
  const RECT whole = WindowScreenRectLocked(window);
  const RECT client = ClientScreenRectLocked(window);
  const POINT inWindow{point.x - whole.left, point.y - whole.top};
  for (int bar : {SB_VERT, SB_HORZ}) {
    RECT band;
    if (ScrollBandLocked(window, bar, &band) && PtInRect(&band, inWindow))
      return bar == SB_VERT ? HTVSCROLL : HTHSCROLL;
  }
  const bool inCaption = (window.style & WS_CAPTION) == WS_CAPTION && point.y < client.top &&
                         point.y >= whole.top + (client.top - whole.top) - GetSystemMetrics(SM_CYCAPTION);
  return inCaption ? HTCAPTION : HTBORDER;
}

// The stylus goes to the capturing window, else to the window under it;
// presses on disabled windows are lost, as on the device.
bool RoutePointLocked(const InputEvent& event, MSG* msg, DWORD* threadId) {
  UserState& state = State();
  bool inClient = true;
  Window* target = FindLocked(state.capture);
  if (!target) {
    target = WindowAtPointLocked(event.msg.pt, &inClient);
    if (target && !IsEnabledChainLocked(*target))
      return false;
  }
  if (!target || target->state == WindowState::Destroying)
    return false;
  msg->hwnd = target->handle;
  *threadId = target->threadId;
  if (!inClient) {
    msg->message = FrameFormOf(event.msg.message);
    msg->wParam = HitCodeOf(*target, event.msg.pt);
    msg->lParam = MAKELPARAM(event.msg.pt.x, event.msg.pt.y);
    return true;
  }
  const POINT origin = ClientOriginLocked(*target);
  msg->lParam = MAKELPARAM(event.msg.pt.x - origin.x, event.msg.pt.y - origin.y);
  if (msg->message == WM_LBUTTONDOWN && IsDoubleTapLocked(*target, *msg))
    msg->message = WM_LBUTTONDBLCLK;
  return true;
}

Window* KeyTargetLocked() {
  UserState& state = State();
  Window* target = FindLocked(state.focus);
  return target ? target : FindLocked(state.active);
}

// The window an event would reach if it were taken now.
Window* TargetNowLocked(const InputEvent& event) {
  switch (event.route) {
    case InputEvent::Route::Focus: return KeyTargetLocked();
    case InputEvent::Route::Window: return FindLocked(event.msg.hwnd);
    case InputEvent::Route::Point: {
      if (Window* capture = FindLocked(State().capture))
        return capture;
      bool inClient = false;
      if (Window* hit = WindowAtPointLocked(event.msg.pt, &inClient))
        return hit;
      return FindLocked(State().active);  // let that thread find it nowhere, in order
    }
  }
  return nullptr;
}

void ApplyKeyState(std::atomic<BYTE>* keys, const InputEvent& event) {
  if (!event.key)
    return;
  SetKey(keys, event.key, event.keyDown);
  if (BYTE shared = SharedKeyOf(event.key)) {
    const BYTE left = static_cast<BYTE>(shared == VK_SHIFT ? VK_LSHIFT : shared == VK_CONTROL ? VK_LCONTROL : VK_LMENU);
    const bool anyDown = (keys[left].load() & kDown) || (keys[left + 1].load() & kDown);
    SetKey(keys, shared, anyDown);
  }
}

// The newest message box that holds the input, or null. A window the
// program activated over the box (a dialog opened meanwhile) has the input
// as usual: the box holds it only while it is active, or nothing is.
Window* InputBoxLocked() {
  const std::vector<HWND>& boxes = State().inputBoxes;
  for (auto each = boxes.rbegin(); each != boxes.rend(); ++each) {
    Window* box = FindLocked(*each);
    if (!box || box->state == WindowState::Destroying)
      continue;
    Window* active = FindLocked(State().active);
    return !active || active == box ? box : nullptr;
  }
  return nullptr;
}

bool InBoxLocked(const Window& box, HWND window) {
  return window == box.handle || IsDescendantLocked(box.handle, window);
}

// A key meant for a window behind the box goes to the box instead: to its
// focused control when it has the focus, else to the box itself. A hot key
// of a window behind it (a soft key, Back) arrives as the plain key, so the
// box answers Back and nothing behind it acts.
Window* KeyTargetWithBoxLocked(Window& box, Window* target, MSG* msg) {
  if (target && InBoxLocked(box, target->handle))
    return target;
  if (msg->message == WM_HOTKEY) {
    const bool keyUp = (LOWORD(msg->lParam) & MOD_KEYUP) != 0;
    msg->message = keyUp ? WM_KEYUP : WM_KEYDOWN;
    msg->wParam = HIWORD(msg->lParam);
    msg->lParam = keyUp ? static_cast<LPARAM>(0xC0000001u) : 1;
  }
  Window* focus = FindLocked(State().focus);
  return focus && InBoxLocked(box, focus->handle) ? focus : &box;
}

}  // namespace

bool RouteInputLocked(const InputEvent& event, MSG* msg, DWORD* threadId) {
  std::lock_guard<std::mutex> guard(State().lock);
  *msg = event.msg;
  Window* box = InputBoxLocked();
  if (event.route == InputEvent::Route::Point)
    return RoutePointLocked(event, msg, threadId) && (!box || InBoxLocked(*box, msg->hwnd));
  Window* target = event.route == InputEvent::Route::Focus ? KeyTargetLocked() : FindLocked(event.msg.hwnd);
  if (box)
    target = KeyTargetWithBoxLocked(*box, target, msg);
  if (!target || target->state == WindowState::Destroying)
    return false;
  msg->hwnd = target->handle;
  *threadId = target->threadId;
  return true;
}

void HoldInputFor(HWND box) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().inputBoxes.push_back(box);
}

void ReleaseInputFrom(HWND box) {
  std::lock_guard<std::mutex> guard(State().lock);
  std::vector<HWND>& boxes = State().inputBoxes;
  boxes.erase(std::remove(boxes.begin(), boxes.end(), box), boxes.end());
}

void InputTakenLocked(const InputEvent& event, const MSG& msg) {
  ApplyKeyState(s_takenKeys, event);
  if (msg.message == WM_LBUTTONDBLCLK)
    s_lastPress = LastPress{};  // a third tap is a press again
  else if (msg.message == WM_LBUTTONDOWN)
    s_lastPress = LastPress{msg.hwnd, msg.time, msg.pt};
}

void InputDroppedLocked(const InputEvent& event) { ApplyKeyState(s_takenKeys, event); }

void NoteLiveKey(const InputEvent& event) { ApplyKeyState(s_liveKeys, event); }

Queued QueueInput(const InputEvent& event, bool always) {
  DWORD threadId = 0;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    if (Window* target = TargetNowLocked(event))
      threadId = target->threadId;
  }
  std::lock_guard<std::mutex> guard(WaitCore::Mutex());
  std::shared_ptr<MessageQueue> queue = threadId ? MessageQueue::ForThreadLocked(threadId) : nullptr;
  if (!queue) {
    InputDroppedLocked(event);
    return Queued::Nowhere;
  }
  return queue->AddInputLocked(event, always) ? Queued::Yes : Queued::Full;
}

POINT CursorPoint() {
  const uint64_t packed = s_cursor.load();
  return POINT{static_cast<LONG>(static_cast<int32_t>(packed >> 32)), static_cast<LONG>(static_cast<int32_t>(packed))};
}

void SetCursorPoint(POINT point) {
  s_cursor.store(static_cast<uint64_t>(static_cast<uint32_t>(point.x)) << 32 | static_cast<uint32_t>(point.y));
}

bool IsKeyDownNow(BYTE key) { return (s_liveKeys[key].load() & kDown) != 0; }

bool ActivateForPress(const MSG& msg) {
  if (msg.message != WM_LBUTTONDOWN && msg.message != WM_LBUTTONDBLCLK && msg.message != WM_NCLBUTTONDOWN)
    return true;
  HWND top;
  bool activatable;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    top = TopLevelOfLocked(msg.hwnd);
    const Window* window = FindLocked(top);
    activatable = window && !(window->exStyle & WS_EX_NOACTIVATE) && !(window->style & WS_DISABLED);
    if (!activatable || State().active == top)
      return true;
  }
  const WPARAM hitCode = msg.message == WM_NCLBUTTONDOWN ? msg.wParam : HTCLIENT;
  const LRESULT answer = SendMessageW(msg.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                      MAKELPARAM(hitCode, msg.message));
  if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT)
    SetForegroundWindow(top);  // comes to the top of the others, too
  return answer != MA_ACTIVATEANDEAT && answer != MA_NOACTIVATEANDEAT;
}

}  // namespace platform::user

using namespace platform::user;

// ---- GetKeyState ----
SHORT GetKeyState(int key) {
  if (key <= 0 || key > 255)
    return 0;
  const BYTE state = s_takenKeys[key].load();
  return static_cast<SHORT>(((state & kDown) ? 0x8000 : 0) | (state & kToggled));
}

// ---- GetAsyncKeyState ----
SHORT GetAsyncKeyState(int key) {
  if (key <= 0 || key > 255)
    return 0;
  return static_cast<SHORT>((s_liveKeys[key].load() & kDown) ? 0x8000 : 0);
}

// ---- GetCursorPos ----
BOOL GetCursorPos(LPPOINT point) {
  if (!point)
    return FALSE;
  *point = CursorPoint();
  return TRUE;
}

// ---- WindowFromPoint ----
HWND WindowFromPoint(POINT point) {
  std::lock_guard<std::mutex> guard(State().lock);
  bool inClient = false;
  Window* hit = WindowAtPointLocked(point, &inClient);
  return hit ? hit->handle : nullptr;
}

// ---- ChildWindowFromPoint ----
// point is in the parent's client coordinates; hidden and disabled children
// count, see-through ones too (unlike the stylus's look-up).
HWND ChildWindowFromPoint(HWND parent, POINT point) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(parent);
  if (!found)
    return nullptr;
  const RECT client = ClientAreaLocked(*found);
  if (point.x < 0 || point.y < 0 || point.x >= client.right - client.left || point.y >= client.bottom - client.top)
    return nullptr;
  for (HWND child : found->children) {
    const Window* each = FindLocked(child);
    if (each && point.x >= each->rect.left && point.x < each->rect.right && point.y >= each->rect.top &&
        point.y < each->rect.bottom)
      return child;
  }
  return parent;
}

// ---- GetDoubleClickTime ----
UINT GetDoubleClickTime() {
  return platform::user::kDoubleClickMs;
}
