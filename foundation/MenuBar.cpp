/*
 * Creates a window's soft-key bar through the shell and destroys it again, holding one bar at a
 * time.
 */
#include "foundation/MenuBar.h"

#include "foundation/ResourceStrings.h"

#include <aygshell.h>

BOOL MenuBar::Create(UINT menuId, HWND owner, BOOL overrideBack) {
  Destroy();
  SHMENUBARINFO bar = {};
  bar.cbSize = sizeof bar;
  bar.hwndParent = owner;
  bar.nToolBarId = menuId;
  bar.hInstRes = ResourceInstance;
  SHCreateMenuBar(&bar);
  m_owner = owner;
  // Success is judged by this handle, which stays null when the shell makes no bar.
  m_menuBar = bar.hwndMB;
  if (m_menuBar && overrideBack)
    SendMessageW(m_menuBar, SHCMBM_OVERRIDEKEY, VK_TBACK, kBackAsHotKey);
  return m_menuBar != nullptr;
}

void MenuBar::Destroy() {
  // The bar may already be gone, for instance together with its owner.
  if (m_menuBar && IsWindow(m_menuBar))
    DestroyWindow(m_menuBar);
  m_menuBar = nullptr;
  m_owner = nullptr;
}

BOOL MenuBar::IsVisible() const {
  if (!m_menuBar)
    return 0;
  return (GetWindowLongW(m_menuBar, GWL_STYLE) & WS_VISIBLE) != 0;
}
