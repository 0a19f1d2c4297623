// The keys the shell takes for the soft-key bars: the two soft keys while
// any bar exists, and Back while a bar overrides it. They are hot keys of
// one hidden window of the shell, which hands each press to the active bar
// (menubar.cpp). Also the coredll export "UnregisterFunc1", with which a
// program frees a key the shell holds before registering it itself.

#include "shell/shell_private.h"
#include "user/ControlSupport.h"

#include <bitset>
#include <mutex>

namespace platform::shell {

namespace {

constexpr WCHAR kKeysClass[] = u"ShellKeys";

class ShellKeys {
 public:
  static ShellKeys& Instance() {
    static ShellKeys* keys = new ShellKeys;  // never destroyed
    return *keys;
  }

  // Takes or gives back the keys as the bars now need them. The key window
  // lives on the thread of the first bar (the program's UI thread).
  void Update() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_window && AnyBarExists())
      m_window = MakeWindow();
    if (!m_window)
      return;
    Hold(&m_softKeys, AnyBarExists(), {VK_TSOFT1, VK_TSOFT2});
    Hold(&m_back, AnyBarOverridesBack(), {VK_TBACK});
  }

  // A key the shell holds but nobody may have: hand it back.
  bool Release(UINT virtualKey) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_window)
      return true;
    if (virtualKey == VK_TSOFT1 || virtualKey == VK_TSOFT2)
      m_softKeys = false;
    if (virtualKey == VK_TBACK)
      m_back = false;
    UnregisterHotKey(m_window, static_cast<int>(virtualKey));
    return true;
  }

 private:
  static LRESULT CALLBACK KeysProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_HOTKEY)
      return DefWindowProcW(window, message, wParam, lParam);
    if (!Instance().PairsWithAPress(HIWORD(lParam), (LOWORD(lParam) & MOD_KEYUP) != 0))
      return 0;
    if (HWND bar = ActiveMenuBar())
      SendMessageW(bar, WM_HOTKEY, wParam, lParam);
    else
      PassKeyToFocus(HIWORD(lParam), (LOWORD(lParam) & MOD_KEYUP) != 0);
    return 0;
  }

  // A release is handed on only when its press was: a pop-up menu that
  // took the press (Back closing it) takes the release too, so that it
  // does not act on the window below. Called on the key window's thread
  // only.
  bool PairsWithAPress(UINT virtualKey, bool keyUp) {
    if (virtualKey >= m_pressed.size())
      return true;
    const bool paired = !keyUp || m_pressed[virtualKey];
    m_pressed[virtualKey] = !keyUp;
    return paired;
  }

  static HWND MakeWindow() {
    static std::once_flag once;
    std::call_once(once, [] { platform::user::RegisterSystemClass(kKeysClass, KeysProc, 0); });
    return CreateWindowExW(0, kKeysClass, nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }

  void Hold(bool* held, bool wanted, std::initializer_list<UINT> keys) {
    if (*held == wanted)
      return;
    for (UINT key : keys) {
      if (wanted)
        RegisterHotKey(m_window, static_cast<int>(key), MOD_KEYUP, key);
      else
        UnregisterHotKey(m_window, static_cast<int>(key));
    }
    *held = wanted;
  }

  std::mutex m_mutex;
  HWND m_window = nullptr;
  bool m_softKeys = false;
  bool m_back = false;
  std::bitset<256> m_pressed;  // keys whose press went through the key window
};

}  // namespace

BOOL UnregisterFunc1(UINT, UINT virtualKey) {
  return ShellKeys::Instance().Release(virtualKey);
}

void KeysChanged() {
  ShellKeys::Instance().Update();
}

void PassKeyToFocus(UINT virtualKey, bool keyUp) {
  if (HWND focus = GetFocus())
    PostMessageW(focus, keyUp ? WM_KEYUP : WM_KEYDOWN, virtualKey, keyUp ? static_cast<LPARAM>(0xC0000001u) : 1);
}

}  // namespace platform::shell
