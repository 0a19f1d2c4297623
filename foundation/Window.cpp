/*
 * Ties C++ objects to window handles and routes messages to their virtual methods.
 * CommonWindowProc finds the object in GWL_USERDATA, where it is stored on WM_CREATE, on
 * WM_INITDIALOG or by Attach, which subclasses an existing window. WindowProc offers
 * notifications, commands and menu updates to the handlers and passes what they leave to
 * DefaultProc, which ends in the subclassed window's former procedure or in the system's.
 * WM_DESTROY finishes with kDetachMessage, after which the object has no handle and may be
 * deleted.
 */
#include "foundation/Window.h"

#include "foundation/PopupMenu.h"
#include "foundation/ResourceStrings.h"

LRESULT g_windowNotifyResult = 0;
LRESULT g_dialogNotifyResult = 0;

namespace {

// Items of a menu the framework looks at; the rest stays as it is.
constexpr int kMaxMenuItems = 63;

Window* ObjectOf(HWND window) {
  return reinterpret_cast<Window*>(GetWindowLongW(window, GWL_USERDATA));
}

}  // namespace

LRESULT CALLBACK CommonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE && lParam) {
    CREATESTRUCTW* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    // Window::Create passes its object as the creation parameter. Binding it here, before
    // OnCreate, lets the handler use m_hwnd and lets messages sent during creation reach the
    // object.
    if (Window* object = static_cast<Window*>(create->lpCreateParams)) {
      object->m_hwnd = window;
      SetWindowLongW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(object));
      int result = object->OnCreate(create);
      // A result other than 0 skips OnCreated and becomes the answer to WM_CREATE, where -1 stops
      // the creation.
      if (result != 0)
        return result;
      object->OnCreated(create);
      return 0;
    }
  }
  if (message == WM_INITDIALOG && lParam) {
    // The dialog's creation parameter has to be a Window pointer; it is used without a check of
    // its type.
    Window* object = reinterpret_cast<Window*>(lParam);
    object->m_hwnd = window;
    SetWindowLongW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(object));
    return object->OnInitDialog();
  }
  if (Window* object = ObjectOf(window))
    return object->WindowProc(message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

void Window::OnDetached() {}

LRESULT Window::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_prevWndProc)
    return CallWindowProcW(m_prevWndProc, m_hwnd, message, wParam, lParam);
  return DefWindowProcW(m_hwnd, message, wParam, lParam);
}

LRESULT Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY:
      // Reset first, so a handler that reports the notification as handled without writing a
      // result answers 0.
      g_windowNotifyResult = 0;
      if (OnNotify(wParam, reinterpret_cast<NMHDR*>(lParam), &g_windowNotifyResult))
        return g_windowNotifyResult;
      break;
    case WM_COMMAND:
      if (OnCommand(wParam, lParam))
        return 1;
      break;
    case WM_INITMENUPOPUP:
      UpdateMenu(reinterpret_cast<HMENU>(wParam));
      return 0;
    case WM_DESTROY: {
      // The handle is kept in a local because the object's own m_hwnd may change during the calls
      // that follow.
      HWND window = m_hwnd;
      OnDestroy();
      DefaultProc(message, wParam, lParam);
      // Detaching comes last, after the handlers and the default processing have used the object.
      // OnDetached may delete it, so no member may be touched after this line.
      SendMessageW(window, kDetachMessage, 0, 0);
      return 0;
    }
    case kDetachMessage: {
      // The former procedure is put back while m_hwnd is still valid, so later messages go
      // straight to it.
      if (m_prevWndProc)
        SetWindowLongW(m_hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_prevWndProc));
      SetWindowLongW(m_hwnd, GWL_USERDATA, 0);
      m_hwnd = nullptr;
      OnDetached();  // may delete the object
      return 0;
    }
    default:
      break;
  }
  return DefaultProc(message, wParam, lParam);
}

BOOL Window::OnNotify(WPARAM, NMHDR*, LRESULT*) {
  return 0;
}

LRESULT Window::OnSettingChange(WPARAM, LPARAM) {
  return 1;
}

BOOL Window::OnCommand(WPARAM, LPARAM) {
  return 0;
}

int Window::GetCommandState(UINT, int*, PopupMenu*) {
  return kCommandStateUnchanged;
}

void Window::UpdateMenu(HMENU menu) {
  PopupMenu holder(menu);
  for (int position = 0; position < kMaxMenuItems; ++position) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_SUBMENU;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info))
      break;
    if (info.hSubMenu)
      UpdateMenu(info.hSubMenu);
    if (info.wID == 0)
      continue;
    // The handler gets the position by pointer and may change it; the state it returns is applied
    // to the item at the position it leaves.
    int state = GetCommandState(info.wID, &position, &holder);
    if (state == kCommandStateUnchanged)
      continue;
    if (state & kCommandDelete) {
      DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
      --position;  // the next item moved into this place
      continue;
    }
    // When both bits of a pair are set, enable wins over gray and check over uncheck; with neither
    // set, that property stays as it was.
    if (state & (kCommandEnable | kCommandGray))
      EnableMenuItem(menu, static_cast<UINT>(position),
                     MF_BYPOSITION | ((state & kCommandEnable) ? MF_ENABLED : MF_GRAYED));
    if (state & (kCommandCheck | kCommandUncheck))
      CheckMenuItem(menu, static_cast<UINT>(position),
                    MF_BYPOSITION | ((state & kCommandCheck) ? MF_CHECKED : MF_UNCHECKED));
  }
}

void Window::MoveToRect(const RECT&) {}

void Window::OnCreated(CREATESTRUCTW*) {}

int Window::OnCreate(CREATESTRUCTW*) {
  return 0;
}

BOOL Window::OnInitDialog() {
  return 1;
}

// An override has to call this version if m_ownedChild is to be destroyed and cleared.
void Window::OnDestroy() {
  if (m_ownedChild) {
    DestroyWindow(m_ownedChild);
    m_ownedChild = nullptr;
  }
}

BOOL Window::AttachDlgItem(int itemId, HWND dialog) {
  return Attach(GetDlgItem(dialog, itemId));
}

BOOL Window::Create(const WCHAR* className, DWORD style, const RECT* rect, HINSTANCE module, HWND parent, UINT id) {
  int x = rect ? rect->left : 0;
  int y = rect ? rect->top : 0;
  int width = rect ? rect->right - rect->left : CW_USEDEFAULT;
  int height = rect ? rect->bottom - rect->top : CW_USEDEFAULT;
  HWND window = CreateWindowExW(0, className, nullptr, style, x, y, width, height, parent,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), module, this);
  if (!window)
    return 0;
  WNDCLASSW windowClass = {};
  // A class that already uses CommonWindowProc bound the object during WM_CREATE. Attaching it
  // again would save CommonWindowProc as m_prevWndProc, and DefaultProc would then call back into
  // the object without end.
  if (GetClassInfoW(module, className, &windowClass) && windowClass.lpfnWndProc == CommonWindowProc)
    return 1;
  return Attach(window);
}

BOOL Window::Attach(HWND window) {
  if (!window || !IsWindow(window))
    return 0;
  if (!m_hwnd)
    m_resInstance = ResourceInstance;
  m_hwnd = window;
  // The former procedure is read before it is replaced, and the object is stored before the new
  // one is set, so the first message through CommonWindowProc finds it.
  m_prevWndProc = reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC));
  SetWindowLongW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(CommonWindowProc));
  // The window exists already, so there is no CREATESTRUCTW and overrides must accept null. Only
  // -1 counts as failure here, and OnCreated is not called.
  if (OnCreate(nullptr) == -1) {
    DestroyWindow(window);
    m_hwnd = nullptr;
    return 0;
  }
  return 1;
}

HFONT Window::CreateDerivedFont(BOOL bold, int sizeSteps, BOOL clearType) {
  LOGFONTW logFont = {};
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(m_hwnd, WM_GETFONT, 0, 0));
  if (!font) {
    font = GetStockObject(SYSTEM_FONT);
    --sizeSteps;
  }
  GetObjectW(font, sizeof logFont, &logFont);
  int border = GetSystemMetrics(SM_CXBORDER);
  // A negative lfHeight is a character height, so subtracting makes the font larger. Two steps
  // turn -12 into -14 at a border of 1, and -24 into -24 - 4 + 1 = -27 at a border of 2.
  logFont.lfHeight -= sizeSteps * border;
  if (border > 1)
    logFont.lfHeight += 1;
  logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  if (clearType)
    logFont.lfQuality = CLEARTYPE_COMPAT_QUALITY;
  // The caller owns the new font and has to delete it.
  return CreateFontIndirectW(&logFont);
}

void Window::SetIcons(UINT iconId) {
  // Both sizes are loaded separately, so each can use the resource image that matches it best.
  HANDLE small = LoadImageW(m_resInstance, MAKEINTRESOURCEW(iconId), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                            GetSystemMetrics(SM_CYSMICON), 0);
  SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  HANDLE large = LoadImageW(m_resInstance, MAKEINTRESOURCEW(iconId), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                            GetSystemMetrics(SM_CYICON), 0);
  SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
}
