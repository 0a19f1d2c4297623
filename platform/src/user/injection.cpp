// Input given to the device from outside the program: the screen's window,
// the device tool and tests inject stylus and key events here, and
// keybd_event does the same from inside.

#include <vocel/devicepower.h>
#include <vocel/input.h>

#include "user/Input.h"
#include "user/user_private.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

using namespace platform::user;

namespace {

// One stylus and one keyboard: each is handled one event at a time, so a
// press and its release always pair up.
std::mutex s_stylusLock;
bool s_stylusDown = false;
std::mutex s_keyLock;

bool IsModifierDown(BYTE key) { return IsKeyDownNow(key); }

WPARAM StylusFlags(bool down) {
  WPARAM flags = down ? MK_LBUTTON : 0;
  if (IsModifierDown(VK_SHIFT))
    flags |= MK_SHIFT;
  if (IsModifierDown(VK_CONTROL))
    flags |= MK_CONTROL;
  return flags;
}

POINT OntoScreen(int x, int y) {
  const ScreenSize screen = Screen();
  return POINT{std::clamp(x, 0, screen.width - 1), std::clamp(y, 0, screen.height - 1)};
}

UINT StylusMessage(device::Stylus action) {
  switch (action) {
    case device::Stylus::Down: return WM_LBUTTONDOWN;
    case device::Stylus::Move: return WM_MOUSEMOVE;
    case device::Stylus::Up: return WM_LBUTTONUP;
  }
  return WM_MOUSEMOVE;
}

bool IsApplicationButton(UINT key) { return key >= 0xC1 && key <= 0xCF; }

UINT CurrentModifiers(UINT key) {
  if (IsApplicationButton(key))
    return MOD_WIN;  // the buttons report themselves with the Windows key
  UINT modifiers = 0;
  if (IsModifierDown(VK_MENU))
    modifiers |= MOD_ALT;
  if (IsModifierDown(VK_CONTROL))
    modifiers |= MOD_CONTROL;
  if (IsModifierDown(VK_SHIFT))
    modifiers |= MOD_SHIFT;
  if (IsModifierDown(VK_LWIN) || IsModifierDown(VK_RWIN))
    modifiers |= MOD_WIN;
  return modifiers;
}

// The key a message names and the key whose state moves: a shared modifier
// key moves its left-hand key, a left or right one is named by the shared.
void SplitModifier(UINT key, UINT* messageKey, BYTE* stateKey) {
  *messageKey = key;
  *stateKey = static_cast<BYTE>(key);
  switch (key) {
    case VK_SHIFT: *stateKey = VK_LSHIFT; break;
    case VK_CONTROL: *stateKey = VK_LCONTROL; break;
    case VK_MENU: *stateKey = VK_LMENU; break;
    case VK_LSHIFT:
    case VK_RSHIFT: *messageKey = VK_SHIFT; break;
    case VK_LCONTROL:
    case VK_RCONTROL: *messageKey = VK_CONTROL; break;
    case VK_LMENU:
    case VK_RMENU: *messageKey = VK_MENU; break;
    default: break;
  }
}

// lParam of WM_KEYDOWN / WM_KEYUP: repeat count 1, Alt held (bit 29), the
// key was down before (bit 30), it is being released (bit 31).
LPARAM KeyData(bool wasDown, bool down) {
  DWORD data = 1;
  if (IsModifierDown(VK_MENU))
    data |= 1u << 29;
  if (wasDown)
    data |= 1u << 30;
  if (!down)
    data |= 1u << 31;
  return static_cast<LPARAM>(data);
}

// The key is down (or up) as soon as its event can be taken; a refused
// event leaves it as it was.
bool NoteBeforeQueueing(InputEvent event, bool always, bool wasDown) {
  NoteLiveKey(event);
  if (QueueInput(event, always) != Queued::Full)
    return true;
  event.keyDown = wasDown;
  NoteLiveKey(event);
  return false;
}

struct KeyName {
  const char* name;
  UINT key;
};

const KeyName kKeyNames[] = {
    {"soft1", VK_TSOFT1},      {"soft2", VK_TSOFT2},       {"back", VK_TBACK},      {"action", VK_TACTION},
    {"enter", VK_RETURN},      {"up", VK_UP},              {"down", VK_DOWN},       {"left", VK_LEFT},
    {"right", VK_RIGHT},       {"star", VK_TSTAR},         {"pound", VK_TPOUND},    {"hash", VK_TPOUND},
    {"talk", VK_TTALK},        {"end", VK_TEND},           {"volup", VK_TVOLUMEUP}, {"voldown", VK_TVOLUMEDOWN},
    {"record", VK_TRECORD},    {"backspace", VK_BACK},     {"tab", VK_TAB},         {"space", VK_SPACE},
    {"shift", VK_SHIFT},       {"ctrl", VK_CONTROL},       {"alt", VK_MENU},        {"delete", VK_DELETE},
    {"power", VK_OFF},
};

bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i])
      return false;
  }
  return i == a.size() && !b[i];
}

UINT KeyCodeFromNumber(const std::string& text) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  return end && !*end && value >= 1 && value <= 254 ? static_cast<UINT>(value) : 0;
}

}  // namespace

namespace device {

bool InjectStylus(Stylus action, int x, int y) {
  const ScreenSize screen = Screen();
  std::lock_guard<std::mutex> guard(s_stylusLock);
  const bool refused = action == Stylus::Down
                           ? s_stylusDown || x < 0 || y < 0 || x >= screen.width || y >= screen.height
                           : !s_stylusDown;  // the stylus does not hover: nothing moves or lifts
  if (refused) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const bool downAfter = action != Stylus::Up;
  InputEvent event;
  event.route = InputEvent::Route::Point;
  event.msg = MSG{nullptr, StylusMessage(action), StylusFlags(downAfter), 0, TickNow(), OntoScreen(x, y)};
  if (action != Stylus::Move) {
    event.key = VK_LBUTTON;
    event.keyDown = downAfter;
  }
  if (!NoteBeforeQueueing(event, action == Stylus::Up, !downAfter))
    return false;
  SetCursorPoint(event.msg.pt);
  s_stylusDown = downAfter;
  return true;
}

bool InjectKey(UINT key, bool down) {
  if (key == 0 || key > 254) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The power key switches the device off, and reaches the programs too.
  if (key == VK_OFF && down)
    device::SwitchPower(device::PowerState::Suspended);
  UINT messageKey;
  BYTE stateKey;
  SplitModifier(key, &messageKey, &stateKey);
  std::lock_guard<std::mutex> guard(s_keyLock);
  const bool wasDown = IsKeyDownNow(stateKey);
  if (!down && !wasDown)
    return true;  // nothing to release
  InputEvent event;
  event.key = stateKey;
  event.keyDown = down;
  HotKeyMatch hotKey;
  if (FindHotKey(messageKey, CurrentModifiers(messageKey), !down, &hotKey)) {
    event.route = InputEvent::Route::Window;
    event.msg = MSG{hotKey.window, WM_HOTKEY, static_cast<WPARAM>(hotKey.id), MAKELPARAM(hotKey.modifiers, messageKey),
                    TickNow(), CursorPoint()};
  } else {
    event.route = InputEvent::Route::Focus;
    event.msg = MSG{nullptr, static_cast<UINT>(down ? WM_KEYDOWN : WM_KEYUP), messageKey, KeyData(wasDown, down),
                    TickNow(), CursorPoint()};
  }
  return NoteBeforeQueueing(event, !down, wasDown);
}

bool InjectText(const std::u16string& text) {
  std::lock_guard<std::mutex> guard(s_keyLock);
  for (char16_t character : text) {
    if (character == 0)
      continue;
    InputEvent event;
    event.route = InputEvent::Route::Focus;
    event.msg = MSG{nullptr, WM_CHAR, character, 1, TickNow(), CursorPoint()};
    if (QueueInput(event, false) == Queued::Full)
      return false;
  }
  return true;
}

UINT KeyByName(const std::string& name) {
  if (name.size() == 1) {
    const unsigned char single = static_cast<unsigned char>(name[0]);
    if (std::isdigit(single))
      return single;
    if (std::isalpha(single))
      return static_cast<UINT>(std::toupper(single));
  }
  for (const KeyName& entry : kKeyNames) {
    if (SameName(name, entry.name))
      return entry.key;
  }
  if (name.size() > 3 && SameName(name.substr(0, 3), "app")) {
    const UINT number = KeyCodeFromNumber(name.substr(3));
    return number >= 1 && number <= 15 ? 0xC0 + number : 0;
  }
  return KeyCodeFromNumber(name);
}

}  // namespace device

// ---- keybd_event ----
VOID keybd_event(BYTE key, BYTE, DWORD flags, ULONG_PTR) {
  device::InjectKey(key, (flags & KEYEVENTF_KEYUP) == 0);
}
