// Hot keys: keys that a window takes whatever has the focus (the
// application buttons, the Back key of a soft-key bar).

#include "user/Input.h"
#include "user/user_private.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform::user {

namespace {

struct HotKey {
  HWND window;
  int id;
  UINT modifiers;  // MOD_* with MOD_KEYUP
  UINT key;
};

struct HotKeyTable {
  std::mutex lock;  // taken under no other lock; only the user lock is taken under it
  std::vector<HotKey> keys;
};

HotKeyTable& Table() {
  static HotKeyTable* table = new HotKeyTable;  // never destroyed
  return *table;
}

constexpr UINT kModifierMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

// Hot keys of windows that are gone are dropped as they are met.
void DropDeadLocked(HotKeyTable& table) {
  table.keys.erase(std::remove_if(table.keys.begin(), table.keys.end(),
                                  [](const HotKey& hotKey) { return !Find(hotKey.window); }),
                   table.keys.end());
}

}  // namespace

bool FindHotKey(UINT key, UINT modifiers, bool keyUp, HotKeyMatch* match) {
  HotKeyTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  for (const HotKey& hotKey : table.keys) {
    if (hotKey.key != key || (hotKey.modifiers & kModifierMask) != modifiers)
      continue;
    if (keyUp && !(hotKey.modifiers & MOD_KEYUP))
      return false;
    *match = HotKeyMatch{hotKey.window, hotKey.id, modifiers | (keyUp ? MOD_KEYUP : 0u)};
    return true;
  }
  return false;
}

}  // namespace platform::user

using namespace platform::user;

// ---- RegisterHotKey ----
BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT key) {
  std::shared_ptr<Window> found = FindOrFail(window);
  if (!found)
    return FALSE;
  if (found->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return FALSE;
  }
  if (key == 0 || key > 0xFE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HotKeyTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  DropDeadLocked(table);
  for (const HotKey& hotKey : table.keys) {
    if (hotKey.key == key && (hotKey.modifiers & kModifierMask) == (modifiers & kModifierMask) &&
        !(hotKey.window == window && hotKey.id == id)) {
      SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
      return FALSE;
    }
  }
  auto same = std::find_if(table.keys.begin(), table.keys.end(),
                           [&](const HotKey& hotKey) { return hotKey.window == window && hotKey.id == id; });
  const HotKey entry{window, id, modifiers & (kModifierMask | MOD_KEYUP), key};
  if (same != table.keys.end())
    *same = entry;
  else
    table.keys.push_back(entry);
  return TRUE;
}

// ---- UnregisterHotKey ----
BOOL UnregisterHotKey(HWND window, int id) {
  HotKeyTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = std::find_if(table.keys.begin(), table.keys.end(),
                            [&](const HotKey& hotKey) { return hotKey.window == window && hotKey.id == id; });
  if (found == table.keys.end()) {
    SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
    return FALSE;
  }
  table.keys.erase(found);
  return TRUE;
}
