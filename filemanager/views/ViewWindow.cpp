/*
 * Creates a view's control, binds a C++ object to it by replacing its window procedure, and finds
 * that object again from the window. The procedure doubles as the proof that the user data holds
 * such an object.
 */
#include "filemanager/views/ViewWindow.h"

#include "filemanager/items/ShellItem.h"

HWND CreateViewControl(const WCHAR* className, DWORD style, const RECT* rect, HWND parent, UINT id,
                       HINSTANCE instance) {
  RECT area = {};
  if (rect)
    area = *rect;
  else if (parent)
    GetClientRect(parent, &area);
  return CreateWindowExW(0, className, u"", style, area.left, area.top, area.right - area.left,
                         area.bottom - area.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance,
                         nullptr);
}

BOOL SubclassView(HWND window, WNDPROC viewProc, WNDPROC* classProc, void* object) {
  if (!window || !IsWindow(window))
    return FALSE;
  WNDPROC current = reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC));
  // A window bound before only gets a new object; saving viewProc as the class procedure here
  // would make forwarded messages come straight back to it.
  if (current != viewProc) {
    if (!*classProc)
      *classProc = current;
    SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(viewProc));
  }
  SetWindowLongW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(object));
  return TRUE;
}

void* ViewObjectOf(HWND window, WNDPROC viewProc) {
  if (!window || reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC)) != viewProc)
    return nullptr;
  return reinterpret_cast<void*>(GetWindowLongW(window, GWL_USERDATA));
}

LRESULT SendViewNotice(HWND parent, HWND view, UINT id, UINT code) {
  // The header can live on the stack because SendMessageW returns after the parent has handled it.
  NMHDR header{view, id, code};
  return parent ? SendMessageW(parent, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header)) : 0;
}

HCURSOR ShowWaitCursor() {
  return SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void FreeItemElement(void* element) {
  FreeShellItem(*static_cast<ShellItem**>(element));
}
