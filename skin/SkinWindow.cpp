/*
 * Creates skin windows and routes their messages. Create registers the window class when needed
 * and passes the object itself as creation parameter; WM_CREATE stores that pointer in the
 * window's user data. From then on the owner sees each message first, and DefWindowProcW gets what
 * the owner declines. SetParent later turns the same window into a docked child or a hidden
 * pop-up.
 */
#include "skin/SkinWindow.h"

const WCHAR kSkinContainerClass[] = u"SkinContainerClass";

namespace {

// Registers the class on first use and unregisters it at program exit.
class SkinClassGuard {
 public:
  ~SkinClassGuard() {
    if (m_registered)
      UnregisterClassW(kSkinContainerClass, m_instance);
  }

  bool Ensure(WNDPROC procedure) {
    if (m_registered)
      return true;
    m_instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = m_instance;
    windowClass.lpszClassName = kSkinContainerClass;
    m_registered = RegisterClassW(&windowClass) != 0;
    return m_registered;
  }

  HINSTANCE Instance() const { return m_instance; }

 private:
  bool m_registered = false;
  HINSTANCE m_instance = nullptr;
};

SkinClassGuard g_skinClass;

LRESULT CALLBACK SkinWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return 0;
  }
  // Messages sent before WM_CREATE, such as WM_NCCREATE, find no pointer here and get the default
  // handling, as do those that arrive before owner is set.
  SkinWindow* window = reinterpret_cast<SkinWindow*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
  if (window && window->owner) {
    LRESULT result = 0;
    if (window->owner->HandleMessage(msg, wParam, lParam, &result))
      return result;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RefreshFrame(HWND hwnd) {
  // Windows caches the frame, so a style set with SetWindowLongPtrW needs SWP_FRAMECHANGED to
  // show; size, place and z-order stay as they are.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

}  // namespace

SkinWindow::~SkinWindow() {
  if (hwnd)
    DestroyWindow(hwnd);
}

HWND SkinWindow::Create(DWORD style, int x, int y, int width, int height, HWND parent, UINT id) {
  if (!g_skinClass.Ensure(&SkinWindowProc))
    return nullptr;
  hwnd = CreateWindowExW(0, kSkinContainerClass, nullptr, style, x, y, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), g_skinClass.Instance(), this);
  return hwnd;
}

void SkinWindow::SetParent(HWND parent) {
  if (!hwnd)
    return;
  if (parent) {
    if (::GetParent(hwnd) != parent) {
      // This replaces the whole style, WS_VISIBLE included, so ShowWindow below has to make the
      // window visible again.
      SetWindowLongPtrW(hwnd, GWL_STYLE, WS_CHILD);
      RefreshFrame(hwnd);
    }
    ::SetParent(hwnd, parent);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    return;
  }
  ::SetParent(hwnd, nullptr);
  SetWindowLongPtrW(hwnd, GWL_STYLE, WS_POPUP);
  RefreshFrame(hwnd);
  ShowWindow(hwnd, SW_HIDE);
}
