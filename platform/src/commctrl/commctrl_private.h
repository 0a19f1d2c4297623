// What the common controls share: registering their classes, telling the
// parent (WM_NOTIFY), taking text out of a parent's answer without reading
// past it, scrolling by WM_VSCROLL / WM_HSCROLL, and keeping a control's
// state alive while a notification is out.
#pragma once

#include "user/ControlSupport.h"

#include <commctrl.h>

#include <new>
#include <string>

namespace platform::commctrl {


// Text the controls ask their parents for, and label edits, are at most
// this long (the longest path of the device).
constexpr int kMaxItemText = MAX_PATH - 1;

// Sends WM_NOTIFY with the record to the control's parent; hwndFrom, idFrom
// and code are filled in. 0 without a parent.
LRESULT SendNotify(HWND control, UINT code, NMHDR* header);
// The same with a bare header.
LRESULT SendNotify(HWND control, UINT code);

// The text a parent answered: its own string when it changed pszText, else
// what it wrote into buffer (capacity characters, the last kept for the
// terminator). Reads at most capacity - 1 characters either way; a null or
// callback pointer gives "".
std::u16string AnsweredText(LPCWSTR answered, const WCHAR* buffer, int capacity);

// Whether text starts with prefix, letters compared without their case.
bool StartsWithIgnoringCase(const std::u16string& text, const WCHAR* prefix);

// Copies text into a caller's buffer of size characters (terminated, cut
// to fit); returns the characters copied.
int CopyOut(const std::u16string& text, LPWSTR out, int size);

// The position a WM_VSCROLL / WM_HSCROLL code asks for: current +- line or
// page, the ends, or the thumb's track position (read whole from the bar).
int ScrollRequest(HWND window, int bar, WORD code, int current, int line, int page);

// Sets a window's scroll bar to the range 0 .. total - 1 with the page and
// position given (the bar hides when everything fits).
void SetScrollBar(HWND window, int bar, int total, int page, int position);

// Calls setBars until the window's client area stays as it is: showing one
// bar narrows the client area, which may call for the other.
template <typename SetBars>
void SettleScrollBars(HWND window, SetBars setBars) {
  for (int pass = 0; pass < 3; ++pass) {
    RECT before;
    GetClientRect(window, &before);
    setBars(before);
    RECT after;
    GetClientRect(window, &after);
    if (EqualRect(&before, &after))
      return;
  }
}

// The font's text width in pixels: measured in hdc (left as it was), or in
// a DC of its own.
int TextWidth(HDC hdc, HFONT font, const std::u16string& text);
int TextWidth(HFONT font, const std::u16string& text);

// A control's state object lives until the outermost of its (possibly
// nested) window-procedure calls returns after WM_DESTROY: notifications
// sent to the parent may destroy the control meanwhile.
class ControlLifetime {
 public:
  void Enter() { ++m_depth; }
  // True when the object is to be deleted now.
  bool Leave() { return --m_depth == 0 && m_destroyed; }
  void MarkDestroyed() { m_destroyed = true; }
  bool Destroyed() const { return m_destroyed; }

 private:
  int m_depth = 0;
  bool m_destroyed = false;
};

// The window procedure of a control class whose state object is made on
// WM_CREATE (Control(HWND)), answers through Handle and Lifetime, and is
// deleted once the outermost call after WM_DESTROY returns.
template <typename Control>
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Control* control = user::StateOf<Control>(window);
  if (!control) {
    if (message != WM_CREATE)
      return DefWindowProcW(window, message, wParam, lParam);
    control = new (std::nothrow) Control(window);
    if (!control)
      return -1;
    user::SetStateOf(window, control);
  }
  control->Lifetime().Enter();
  const LRESULT result = control->Handle(message, wParam, lParam);
  if (control->Lifetime().Leave()) {
    user::SetStateOf(window, nullptr);
    delete control;
  }
  return result;
}

}  // namespace platform::commctrl
