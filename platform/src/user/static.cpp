// The static control: text (left, centred, right; wrapped unless
// SS_LEFTNOWORDWRAP or SS_SIMPLE), an icon (SS_ICON) or a bitmap (SS_BITMAP)
// set with STM_SETIMAGE / STM_SETICON, and filled or framed rectangles.
//
// The background is the brush the parent answers to WM_CTLCOLORSTATIC, so a
// static without text and image is a coloured area (a separator line). An
// image is drawn at the top-left corner, or centred with SS_CENTERIMAGE; the
// control keeps its size. The control owns no image: the one who set it
// frees it.

#include "user/ControlSupport.h"


namespace platform::user {

namespace {

// The handles are borrowed. imageType tells whether image is an icon or a bitmap, so the two
// change together in SetImage.
struct StaticState {
  HFONT font = nullptr;
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

// No erase is requested, because Paint fills the whole client area itself and WM_ERASEBKGND does
// nothing.
void Redraw(HWND control) {
  InvalidateRect(control, nullptr, FALSE);
}

// Returns the replaced handle, which gives the caller the chance to free it. A null image removes
// the current one.
HANDLE SetImage(HWND control, StaticState* state, UINT type, HANDLE image) {
  HANDLE previous = state->image;
  state->image = image;
  state->imageType = type;
  Redraw(control);
  return previous;
}

POINT ImageOrigin(DWORD style, const RECT& client, int width, int height) {
  if (!(style & SS_CENTERIMAGE))
    return POINT{client.left, client.top};
  // A 32-pixel image in a 100-pixel client starts at 34. One larger than the client gets a
  // negative offset, -6 for 32 in 20, and is cut on both sides.
  return POINT{client.left + (client.right - client.left - width) / 2,
               client.top + (client.bottom - client.top - height) / 2};
}

void PaintImage(HDC hdc, const StaticState& state, DWORD style, const RECT& client) {
  // The type recorded with the handle decides how it is drawn, not the control's style, since an
  // icon handle cannot be read with GetObjectW as a bitmap.
  if (state.imageType == IMAGE_ICON) {
    SIZE size = {};
    HICON icon = static_cast<HICON>(state.image);
    if (!IconSize(icon, &size))
      return;
    POINT at = ImageOrigin(style, client, size.cx, size.cy);
    DrawIconEx(hdc, at.x, at.y, icon, 0, 0, 0, nullptr, DI_NORMAL);
    return;
  }
  BITMAP bitmap = {};
  if (!GetObjectW(state.image, sizeof bitmap, &bitmap))
    return;
  POINT at = ImageOrigin(style, client, bitmap.bmWidth, bitmap.bmHeight);
  HDC memory = CreateCompatibleDC(hdc);
  HGDIOBJ previous = SelectObject(memory, state.image);
  BitBlt(hdc, at.x, at.y, bitmap.bmWidth, bitmap.bmHeight, memory, 0, 0, SRCCOPY);
  // The image must be out of the memory DC before the DC is deleted, so that its owner can select
  // or free it later.
  SelectObject(memory, previous);
  DeleteDC(memory);
}

// Without SS_NOPREFIX, an ampersand in the text underlines the next character. The style's type
// field is a number rather than a set of flags, hence the mask and the switch.
UINT TextFormat(DWORD style) {
  UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: return format | DT_CENTER | DT_WORDBREAK;
    case SS_RIGHT: return format | DT_RIGHT | DT_WORDBREAK;
    case SS_LEFTNOWORDWRAP:
    case SS_SIMPLE: return format | DT_LEFT | DT_SINGLELINE;
    default: return format | DT_LEFT | DT_WORDBREAK;
  }
}

// The colour of a filled or framed rectangle style, or -1 for other styles.
int RectangleColor(DWORD type) {
  switch (type) {
    case SS_BLACKRECT:
    case SS_BLACKFRAME: return COLOR_WINDOWFRAME;
    case SS_GRAYRECT:
    case SS_GRAYFRAME: return COLOR_BTNSHADOW;
    case SS_WHITERECT:
    case SS_WHITEFRAME: return COLOR_WINDOW;
    default: return -1;
  }
}

void Paint(HWND control, StaticState* state) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(control, &paint);
  if (!hdc)
    return;
  RECT client;
  GetClientRect(control, &client);
  DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
  DWORD type = style & SS_TYPEMASK;
  // Comes before GetTextColor, because a parent may set the DC's text colour while it answers
  // WM_CTLCOLORSTATIC.
  HBRUSH background = ControlColors(control, hdc, WM_CTLCOLORSTATIC, COLOR_STATIC);
  COLORREF textColor = GetTextColor(hdc);
  FillRect(hdc, &client, background);
  int rectangle = RectangleColor(type);
  // A rectangle style wins over image and text. An icon or bitmap style without an image, and
  // SS_OWNERDRAW, end with just the background. An image set on a text style is kept but not
  // drawn.
  if (rectangle >= 0) {
    if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT)
      FillColor(hdc, client, GetSysColor(rectangle));
    else
      FrameColor(hdc, client, GetSysColor(rectangle), Density());
  } else if (state->image && (type == SS_ICON || type == SS_BITMAP)) {
    PaintImage(hdc, *state, style, client);
  } else if (type != SS_ICON && type != SS_BITMAP && type != SS_OWNERDRAW) {
    COLORREF color = IsWindowEnabled(control) ? textColor : GetSysColor(COLOR_GRAYTEXT);
    DrawTextColored(hdc, WindowText(control), client, TextFormat(style), color, state->font);
  }
  EndPaint(control, &paint);
}

LRESULT HandleStatic(HWND control, StaticState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(control, state);
      return 0;
    // Reports the background as erased; Paint fills it in the same pass as the content, which
    // avoids a flash between the two.
    case WM_ERASEBKGND:
      return 1;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_SETFONT:
      state->font = reinterpret_cast<HFONT>(wParam);
      if (lParam)
        Redraw(control);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state->font);
    case WM_SETTEXT: {
      // The default procedure has to store the new text before the repaint is requested, as Paint
      // reads the text back from the window.
      LRESULT result = DefWindowProcW(control, message, wParam, lParam);
      Redraw(control);
      return result;
    }
    case WM_ENABLE:
      Redraw(control);
      return 0;
    case STM_SETIMAGE:
      return reinterpret_cast<LRESULT>(SetImage(control, state, static_cast<UINT>(wParam),
                                                reinterpret_cast<HANDLE>(lParam)));
    case STM_SETICON:
      // STM_SETICON carries its handle in wParam, while STM_SETIMAGE has the type there and the
      // handle in lParam.
      return reinterpret_cast<LRESULT>(SetImage(control, state, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam)));
    case STM_GETIMAGE:
      // Asking for the wrong type gives 0, so a caller does not receive an icon handle where it
      // expects a bitmap.
      return state->imageType == wParam ? reinterpret_cast<LRESULT>(state->image) : 0;
    case STM_GETICON:
      return state->imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(state->image) : 0;
    case WM_LBUTTONDOWN:
      // The style is read at click time, so adding or removing SS_NOTIFY later takes effect at
      // once.
      if (GetWindowLongW(control, GWL_STYLE) & SS_NOTIFY)
        NotifyParent(control, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (GetWindowLongW(control, GWL_STYLE) & SS_NOTIFY)
        NotifyParent(control, STN_DBLCLK);
      return 0;
    default:
      return DefWindowProcW(control, message, wParam, lParam);
  }
}

}  // namespace

void RegisterStaticClass() {
  RegisterSystemClass(WC_STATIC, ControlProc<StaticState, HandleStatic>);
}

}  // namespace platform::user
