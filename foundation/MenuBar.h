// The soft-key bar of a window. UI thread only.
#pragma once

#include <windows.h>

// SHCMBM_OVERRIDEKEY's setting for Back: no default action, and WM_HOTKEY to
// the owner, both when it goes down and when it comes up.
constexpr LPARAM kBackAsHotKey = 0x30003;

class MenuBar {
 public:
  // Replaces the window's bar with one from the menu-bar resource menuId of
  // ResourceInstance; with overrideBack the Back key reaches the owner as
  // WM_HOTKEY. Succeeds when a bar exists.
  BOOL Create(UINT menuId, HWND owner, BOOL overrideBack);
  void Destroy();
  BOOL IsVisible() const;

  HWND Handle() const { return m_menuBar; }

 private:
  HWND m_owner = nullptr;
  HWND m_menuBar = nullptr;
};
