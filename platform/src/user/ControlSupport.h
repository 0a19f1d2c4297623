// What the platform's own controls and windows (buttons, statics, edit and
// list boxes, up-down controls, dialogs, menus, message boxes, soft-key
// bars) share: their classes, their state in the window's extra bytes, the
// messages they send their parent, colours, fonts and drawing helpers.
//
// Controls paint only from their state: a message changes the state and
// invalidates, WM_PAINT draws. Sizes come from the screen's density
// (Density(), the border width), never from fixed pixels.
#pragma once

#include "gdi/ArgbPixels.h"

#include <windows.h>

#include <new>
#include <string>

namespace platform::user {

// Registers the classes of the platform's own windows, once per process.
void EnsureSystemClasses();

// Each family registers its class (called by EnsureSystemClasses).
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterListBoxClass();
void RegisterUpDownClass();
void RegisterDialogClass();
void RegisterMenuPopupClass();
void RegisterMenuBarClass();
// The list view, tree view and date and time picker (commctrl/init.cpp).
void RegisterCommonControlClasses();

// A class of the platform: one pointer of extra bytes for the state
// (besides extraBytes more for the class itself).
bool RegisterSystemClass(const WCHAR* name, WNDPROC procedure, int extraBytes = sizeof(void*));

// The state object of a control, kept at extra offset 0.
template <typename T>
T* StateOf(HWND window) {
  return reinterpret_cast<T*>(GetWindowLongW(window, 0));
}
void SetStateOf(HWND window, void* state);

// The window procedure of a control whose messages Handle takes with its
// state: the state is made at WM_CREATE (-1 refuses the creation when
// memory is short) and freed once Handle has seen WM_DESTROY. Messages
// before WM_CREATE go to DefWindowProcW.
template <typename T, LRESULT (*Handle)(HWND, T*, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  T* state = StateOf<T>(window);
  if (!state) {
    if (message != WM_CREATE)
      return DefWindowProcW(window, message, wParam, lParam);
    state = new (std::nothrow) T;
    if (!state)
      return -1;
    SetStateOf(window, state);
  }
  LRESULT result = Handle(window, state, message, wParam, lParam);
  if (message == WM_DESTROY) {
    SetStateOf(window, nullptr);
    delete state;
  }
  return result;
}

// WM_COMMAND to the control's parent: MAKEWPARAM(id, code), the control.
void NotifyParent(HWND control, UINT code);

// Asks the parent for the control's colours (WM_CTLCOLOR*) with the DC the
// control paints with; a parent that leaves it gets the platform's defaults
// (text in COLOR_WINDOWTEXT on the given system colour). Returns the brush
// to fill the background with.
HBRUSH ControlColors(HWND control, HDC hdc, UINT message, int defaultBackground);

// The screen's density: 1 on 240-pixel screens, 2 on 480-pixel ones.
int Density();
// The platform's interface font (8 points at the screen's density), shared
// and never deleted.
HFONT InterfaceFont(bool bold = false);
// A font of points size and face at the screen's density (caller deletes).
HFONT CreatePointFont(int points, const WCHAR* face, bool bold);
// The control's font: the one set with WM_SETFONT, else the interface font.
HFONT FontOr(HFONT chosen);
// Height of a line of text in a font.
int LineHeight(HFONT font);

// Whether a key is held (GetKeyState's high bit; FALSE while no input
// state is kept).
bool KeyIsDown(int virtualKey);

// Width and height of an icon; false for a handle that is not an icon.
bool IconSize(HICON icon, SIZE* size);
// An icon's pixels; false for a handle that is not an icon.
bool IconPixels(HICON icon, gdi::ArgbImage* image);
// A new icon of the pixels (DestroyIcon frees it), or null.
HICON CreateIconFromPixels(const gdi::ArgbImage& image);

// The point a mouse message carries in lParam (signed coordinates).
inline POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// The window's text as a string.
std::u16string WindowText(HWND window);

// ---- Drawing ----

// A 24-bit top-down bitmap to draw pictures on before they are taken into
// an icon or image list (the caller deletes it), or null.
HBITMAP CreateCanvasBitmap(int width, int height);

void FillColor(HDC hdc, const RECT& rect, COLORREF color);
// A frame of the given thickness inside rect.
void FrameColor(HDC hdc, const RECT& rect, COLORREF color, int thickness);
// A raised (or, pushed, sunken) button face with its 3D edge.
void DrawButtonFace(HDC hdc, const RECT& rect, bool pushed);
// Text in one colour, transparent, with DrawTextW's format.
void DrawTextColored(HDC hdc, const std::u16string& text, RECT rect, UINT format, COLORREF color, HFONT font);
// A filled triangle pointing left, right, up or down, centred in rect.
enum class Arrow { Left, Right, Up, Down };
void DrawArrow(HDC hdc, const RECT& rect, Arrow direction, COLORREF color);
// The check mark or radio dot of a box rectangle.
void DrawCheckMark(HDC hdc, const RECT& box, COLORREF color);
void DrawRadioDot(HDC hdc, const RECT& box, COLORREF color);
// A filled circle of the given diameter with its bounding box at (left, top).
void FillCircle(HDC hdc, int left, int top, int diameter, COLORREF color);

}  // namespace platform::user
