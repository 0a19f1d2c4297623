/*
 * Runs a top-level window from class registration to the end of the message loop. Create registers
 * the class and makes the window; messages then reach WindowProc, which handles closing, tool bar
 * notifications and resizing and leaves the rest to Window. Closing and the exit command both only
 * destroy the window, and the quit message is posted later, on kDetachMessage. LayoutView does
 * nothing until SetView has supplied a view.
 */
#include "foundation/FrameWindow.h"

#include "foundation/ResourceStrings.h"

#include <algorithm>

namespace {

constexpr UINT kMessage363 = 0x363;
constexpr int kTitleChars = 128;
constexpr UINT kPlacementFlags = SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOOWNERZORDER;

}  // namespace

FrameWindow::~FrameWindow() {
  // The atom is zero unless registration succeeded. Windows refuses to unregister a class that
  // still has windows, so the window must be gone by now.
  if (m_classAtom)
    UnregisterClassW(m_className, m_classModule);
  m_menuBar.Destroy();
}

LRESULT FrameWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      // Zeroed first so that a handler which leaves the result alone answers 0. A null header goes
      // to OnNotify, as its code cannot be read.
      g_windowNotifyResult = 0;
      NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
      BOOL handled = header && header->code == kToolBarNotify
                         ? OnToolBarNotify(wParam, header, &g_windowNotifyResult)
                         : OnNotify(wParam, header, &g_windowNotifyResult);
      return handled ? g_windowNotifyResult : 0;
    }
    case WM_DESTROY:
      m_menuBar.Destroy();
      return Window::WindowProc(message, wParam, lParam);
    case kDetachMessage: {
      // The result is kept in a local and no member is used after this call, because the object
      // may no longer exist.
      LRESULT result = Window::WindowProc(message, wParam, lParam);  // may delete the object
      PostQuitMessage(0);
      return result;
    }
    case WM_CLOSE:
      DestroyWindow(m_hwnd);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      if (!m_view)
        break;
      LRESULT result = Window::WindowProc(message, wParam, lParam);
      const WINDOWPOS* position = reinterpret_cast<const WINDOWPOS*>(lParam);
      // The base class handles the message first; a pure move or change of order keeps the size
      // and needs no new layout.
      if (position && !(position->flags & SWP_NOSIZE))
        LayoutView(nullptr);
      return result;
    }
    case kMessage363:
      HandleMessage363(wParam, lParam);
      break;
    default:
      break;
  }
  return Window::WindowProc(message, wParam, lParam);
}

BOOL FrameWindow::OnCommand(WPARAM wParam, LPARAM) {
  UINT command = LOWORD(wParam);
  if (command != kExitCommand && command != IDCLOSE)
    return 0;
  DestroyWindow(m_hwnd);
  return 1;
}

void FrameWindow::MoveToRect(const RECT&) {}

void FrameWindow::OnCreated(CREATESTRUCTW*) {
  SetIcons(m_iconTitleId);
  if ((m_toolBar && m_toolBar->window) || m_menuBar.Handle())
    LayoutView(nullptr);
}

BOOL FrameWindow::OnToolBarNotify(WPARAM, NMHDR*, LRESULT* result) {
  *result = 0;
  return 0;
}

void FrameWindow::HandleMessage363(WPARAM, LPARAM) {}

BOOL FrameWindow::Create(HINSTANCE module, const WCHAR* className, UINT iconTitleId, UINT, BOOL hidden) {
  // Stored before the window is created, because OnCreated reads it for the icons.
  m_iconTitleId = iconTitleId;
  // A name over 48 characters is cut. The copy is kept because the destructor needs the name
  // again.
  lstrcpynW(m_className, className, kClassNameChars + 1);
  WNDCLASSW windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = CommonWindowProc;
  windowClass.hInstance = module;
  windowClass.hIcon = LoadIconW(module, MAKEINTRESOURCEW(iconTitleId));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = m_className;
  m_classAtom = RegisterClassW(&windowClass);
  if (!m_classAtom)
    return 0;
  m_classModule = module;
  WCHAR title[kTitleChars];
  LoadResString(iconTitleId, title, kTitleChars, module);
  HWND window = CreateWindowExW(0, m_className, title, hidden ? 0 : WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, module, this);
  // The class stays registered after this failure; the destructor removes it.
  if (!window)
    return 0;
  SetIcons(iconTitleId);
  if (!hidden)
    ShowWindow(window, SW_SHOW);
  return 1;
}

void FrameWindow::LayoutView(const RECT* rect) {
  if (!m_view)
    return;
  // IsWindowVisible also needs visible parents, so a hidden frame is laid out as if it had no tool
  // bar.
  bool toolBarShown = m_toolBar && m_toolBar->window && IsWindowVisible(m_toolBar->window);
  RECT area = {};
  if (rect)
    area = *rect;
  else
    GetWindowRect(m_hwnd, &area);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  area.bottom = std::min<LONG>(area.bottom, screenHeight);
  int height = area.bottom - area.top;
  // The soft-key bar takes its strip only from a frame that reaches the bottom of the screen.
  if (area.bottom == screenHeight && m_menuBar.IsVisible())
    height -= GetSystemMetrics(SM_CYMENU);
  if (toolBarShown)
    height = height - GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYBORDER);
  // Only the size of the area counts; the view starts at 0,0. With a screen of 240 x 320, menu
  // height 26, borders of 1 and a frame from 26 to 320, the height is 294, less 26 for the soft
  // keys is 268, and with a tool bar 268 - 26 + 1 = 243. The tool bar then starts at 241, and at x
  // = -1 with width 243 its side borders fall off the screen.
  SetWindowPos(m_view, nullptr, 0, 0, area.right - area.left, height, kPlacementFlags);
  if (toolBarShown) {
    int border = GetSystemMetrics(SM_CXBORDER);
    SetWindowPos(m_toolBar->window, nullptr, -border, height - 2 * GetSystemMetrics(SM_CYBORDER),
                 GetSystemMetrics(SM_CXSCREEN) + 3 * border, GetSystemMetrics(SM_CYMENU), kPlacementFlags);
  }
}
