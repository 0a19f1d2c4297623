// The button control: push buttons (plain and default), check boxes (two
// and three states, manual and automatic), radio buttons, group boxes and
// owner-drawn buttons (WM_DRAWITEM to the parent).
//
// A press is the stylus going down and up inside the button, or Space or
// Enter going down and up while it has the focus; it toggles automatic
// boxes and sends BN_CLICKED.

#include "user/ControlSupport.h"

#include <algorithm>

namespace platform::user {

namespace {

// Turns stylus and key messages into checks and parent notices, and draws the button from a
// ButtonState. HandleButton takes the messages: it answers state and style messages itself, hands
// input to HandleInput and painting to Paint, and leaves the rest to DefWindowProcW. HandleInput
// moves the pushed, tracking and keyDown flags and ends a completed press in Click. Changes to the
// state merely invalidate the window; the drawing follows in Paint, which picks a painter by Kind.
// The type is read from the window style on each use, so BM_SETSTYLE takes effect without further
// bookkeeping.
struct ButtonState {
  HFONT font = nullptr;
  UINT check = BST_UNCHECKED;
  bool pushed = false;    // drawn pressed
  bool focused = false;
  bool tracking = false;  // the stylus went down on the button
  bool keyDown = false;   // Space or Enter went down on the button
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

enum class Kind { Push, Check, Radio, Group, OwnerDraw };

UINT TypeOf(HWND button) {
  return static_cast<UINT>(GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK);
}

Kind KindOf(UINT type) {
  switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return Kind::Check;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return Kind::Radio;
    case BS_GROUPBOX: return Kind::Group;
    case BS_OWNERDRAW: return Kind::OwnerDraw;
    default: return Kind::Push;
  }
}

bool IsThreeState(UINT type) {
  return type == BS_3STATE || type == BS_AUTO3STATE;
}

void Redraw(HWND button) {
  InvalidateRect(button, nullptr, FALSE);
}

void SetPushed(HWND button, ButtonState* state, bool pushed) {
  if (state->pushed == pushed)
    return;
  state->pushed = pushed;
  Redraw(button);
}

// Fits the requested check to the button's type: BST_INDETERMINATE becomes BST_CHECKED unless the
// type has three states, and a larger value such as 7 becomes BST_CHECKED too. Push, group and
// owner-drawn buttons ignore the call. It neither notifies the parent nor clears other radio
// buttons; that is left to Click.
void SetCheck(HWND button, ButtonState* state, UINT check) {
  UINT type = TypeOf(button);
  Kind kind = KindOf(type);
  if (kind != Kind::Check && kind != Kind::Radio)
    return;
  if (check == BST_INDETERMINATE && !IsThreeState(type))
    check = BST_CHECKED;
  if (check > BST_INDETERMINATE)
    check = BST_CHECKED;
  if (state->check == check)
    return;
  state->check = check;
  Redraw(button);
}

// The automatic radio buttons of the button's group: from the group's first
// control (WS_GROUP) up to the next group.
void UncheckOtherRadios(HWND button) {
  HWND parent = GetParent(button);
  if (!parent)
    return;
  HWND first = button;
  while (!(GetWindowLongW(first, GWL_STYLE) & WS_GROUP)) {
    HWND previous = GetWindow(first, GW_HWNDPREV);
    if (!previous)
      break;
    first = previous;
  }
  for (HWND each = first; each; each = GetWindow(each, GW_HWNDNEXT)) {
    // The control the walk starts from may carry WS_GROUP itself, so it is exempt; the next one
    // with that style begins another group. With A (WS_GROUP), B, C and D (WS_GROUP), a click on B
    // visits A to C and stops at D.
    if (each != first && (GetWindowLongW(each, GWL_STYLE) & WS_GROUP))
      break;
    // Sent as a message because each button holds its own state. BM_SETCHECK leads to SetCheck and
    // not to Click, so it cannot come back here or send BN_CLICKED.
    if (each != button && TypeOf(each) == BS_AUTORADIOBUTTON)
      SendMessageW(each, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// Settles the check first and notifies last, so a parent that handles BN_CLICKED reads the new
// value with BM_GETCHECK. The manual types change nothing here: their check is up to the parent.
void Click(HWND button, ButtonState* state) {
  switch (TypeOf(button)) {
    case BS_AUTOCHECKBOX:
      SetCheck(button, state, state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTO3STATE:
      // Cycles through unchecked (0), checked (1) and indeterminate (2), then back, as (2 + 1) % 3
      // is 0.
      SetCheck(button, state, (state->check + 1) % 3);
      break;
    case BS_AUTORADIOBUTTON:
      SetCheck(button, state, BST_CHECKED);
      UncheckOtherRadios(button);
      break;
    default:
      break;
  }
  NotifyParent(button, BN_CLICKED);
}

// The dialog's SetDefaultId relies on the two push button answers to tell the button that has the
// default look from one that may take it. Check boxes and owner-drawn buttons answer plain
// DLGC_BUTTON and are passed over there.
UINT DialogCode(UINT type) {
  switch (KindOf(type)) {
    case Kind::Push: return DLGC_BUTTON | (type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case Kind::Radio: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case Kind::Group: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

// ---- Painting ----

UINT TextFormat(DWORD style, bool singleLine) {
  UINT format = DT_NOCLIP;
  // BS_CENTER is the bits of BS_LEFT and BS_RIGHT together, so it also serves as the mask. Both
  // bits, or neither, give centred text.
  switch (style & BS_CENTER) {
    case BS_LEFT: format |= DT_LEFT; break;
    case BS_RIGHT: format |= DT_RIGHT; break;
    default: format |= DT_CENTER; break;
  }
  if (singleLine)
    format |= DT_SINGLELINE | DT_VCENTER;
  else
    format |= DT_WORDBREAK;
  return format;
}

// Centres the image at its own size, without scaling: a bitmap 16 pixels wide in an area of 40
// starts 12 pixels in. A larger image gets a negative offset and extends past the area on both
// sides.
void DrawImage(HDC hdc, const ButtonState& state, const RECT& area) {
  if (state.imageType == IMAGE_ICON) {
    SIZE size = {};
    if (IconSize(static_cast<HICON>(state.image), &size))
      DrawIconEx(hdc, area.left + (area.right - area.left - size.cx) / 2,
                 area.top + (area.bottom - area.top - size.cy) / 2, static_cast<HICON>(state.image), 0, 0, 0,
                 nullptr, DI_NORMAL);
    return;
  }
  BITMAP bitmap = {};
  if (!GetObjectW(state.image, sizeof bitmap, &bitmap))
    return;
  HDC memory = CreateCompatibleDC(hdc);
  HGDIOBJ previous = SelectObject(memory, state.image);
  BitBlt(hdc, area.left + (area.right - area.left - bitmap.bmWidth) / 2,
         area.top + (area.bottom - area.top - bitmap.bmHeight) / 2, bitmap.bmWidth, bitmap.bmHeight, memory, 0, 0,
         SRCCOPY);
  // A bitmap can be selected into one memory DC at a time, so it is taken out before the DC goes;
  // the button needs the handle again for its next paint.
  SelectObject(memory, previous);
  DeleteDC(memory);
}

void PaintPush(HWND button, HDC hdc, const ButtonState& state, const RECT& client) {
  DWORD style = static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE));
  ControlColors(button, hdc, WM_CTLCOLORBTN, COLOR_BTNFACE);
  DrawButtonFace(hdc, client, state.pushed);
  int border = Density();
  if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
    FrameColor(hdc, client, GetSysColor(COLOR_WINDOWFRAME), 2 * border);
  // The content starts 3 * border in and the focus rectangle 2 * border in, which leaves the
  // default button's frame of 2 * border clear. At a density of 2 the frame takes 4 pixels and the
  // content begins at 6.
  RECT inside = client;
  InflateRect(&inside, -3 * border, -3 * border);
  if (state.image && (style & (BS_ICON | BS_BITMAP))) {
    DrawImage(hdc, state, inside);
  } else {
    bool enabled = IsWindowEnabled(button);
    // Disabled wins over pushed in the choice of colour.
    COLORREF color = GetSysColor(!enabled ? COLOR_GRAYTEXT : state.pushed ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    DrawTextColored(hdc, WindowText(button), inside, TextFormat(style, !(style & BS_MULTILINE)), color, state.font);
  }
  if (state.focused) {
    RECT focus = client;
    InflateRect(&focus, -2 * border, -2 * border);
    DrawFocusRect(hdc, &focus);
  }
}

// The caption's box within text: one line centred, or the lines a
// multi-line caption wraps into, centred as a block.
RECT CaptionBox(HDC hdc, const ButtonState& state, const std::u16string& caption, const RECT& text, bool multiLine) {
  // DT_CALCRECT draws nothing and resizes the rectangle instead: a single line moves its right
  // edge, while wrapped text takes the width as its limit and moves the bottom edge.
  RECT measured = text;
  HGDIOBJ previous = SelectObject(hdc, FontOr(state.font));
  // An empty caption is measured as one space, so the result keeps the height of a line for the
  // box to stand beside.
  DrawTextW(hdc, caption.empty() ? u" " : caption.c_str(), caption.empty() ? 1 : static_cast<int>(caption.size()),
            &measured, DT_CALCRECT | (multiLine ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(hdc, previous);
  // Limited to the space there is. A caption 16 pixels high in a space of 40 gets top 12 and
  // bottom 28.
  const int height = std::min(measured.bottom - measured.top, text.bottom - text.top);
  const int top = text.top + (text.bottom - text.top - height) / 2;
  return RECT{text.left, top, std::min(measured.right, text.right), top + height};
}

// The box stands beside the caption's first line, also when the caption
// wraps onto more lines.
void PaintCheckOrRadio(HWND button, HDC hdc, const ButtonState& state, const RECT& client, bool radio) {
  DWORD style = static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE));
  HBRUSH background = ControlColors(button, hdc, WM_CTLCOLORSTATIC, COLOR_STATIC);
  COLORREF textColor = GetTextColor(hdc);
  FillRect(hdc, &client, background);
  int density = Density();
  int box = 13 * density;
  int gap = 4 * density;
  bool boxRight = (style & BS_LEFTTEXT) != 0;
  bool multiLine = (style & BS_MULTILINE) != 0;
  RECT text = client;
  if (boxRight)
    text.right -= box + gap;
  else
    text.left += box + gap;
  std::u16string caption = WindowText(button);
  const RECT captionBox = CaptionBox(hdc, state, caption, text, multiLine);
  const int firstLine = std::min<int>(LineHeight(state.font), captionBox.bottom - captionBox.top);
  // For a multi-line caption the box is centred on the first line: a line of 16 pixels and a box
  // of 13 give an offset of 1. A single line is centred in the client area, and so is its box.
  const int boxTop = multiLine ? captionBox.top + (firstLine - box) / 2 : client.top + (client.bottom - client.top - box) / 2;
  RECT boxRect{boxRight ? client.right - box : client.left, boxTop, 0, 0};
  boxRect.right = boxRect.left + box;
  boxRect.bottom = boxRect.top + box;
  bool enabled = IsWindowEnabled(button);
  UINT look = radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  if (state.check != BST_UNCHECKED)
    look |= DFCS_CHECKED;
  if (state.pushed)
    look |= DFCS_PUSHED;
  if (!enabled || state.check == BST_INDETERMINATE)
    look |= DFCS_INACTIVE;
  DrawFrameControl(hdc, &boxRect, DFC_BUTTON, look);

  RECT lines = text;
  // Wrapped text has no DT_VCENTER in its format, so its vertical centring comes from the
  // rectangle that CaptionBox worked out.
  if (multiLine) {
    lines.top = captionBox.top;
    lines.bottom = captionBox.bottom;
  }
  // DT_LEFT is 0, so it is the clearing of DT_CENTER that puts captions on the left here, even
  // under an explicit BS_CENTER. BS_RIGHT keeps its effect.
  DrawTextColored(hdc, caption, lines, (TextFormat(style, !multiLine) & ~DT_CENTER) | DT_LEFT,
                  enabled ? textColor : GetSysColor(COLOR_GRAYTEXT), state.font);
  if (state.focused && !caption.empty()) {
    RECT focus = captionBox;
    InflateRect(&focus, density, density);
    DrawFocusRect(hdc, &focus);
  }
}

// A group box draws its frame and caption only: the controls of the group
// lie inside it.
void PaintGroup(HWND button, HDC hdc, const ButtonState& state, const RECT& client) {
  HBRUSH background = ControlColors(button, hdc, WM_CTLCOLORSTATIC, COLOR_STATIC);
  COLORREF textColor = GetTextColor(hdc);
  int density = Density();
  int lineHeight = LineHeight(state.font);
  RECT frame = client;
  // The top edge runs through the middle of the caption's line: with a line of 16 pixels it lies
  // at 8.
  frame.top += lineHeight / 2;
  FrameColor(hdc, frame, GetSysColor(COLOR_BTNSHADOW), density);
  std::u16string caption = WindowText(button);
  if (caption.empty())
    return;
  RECT text{client.left + 6 * density, client.top, client.right - 6 * density, client.top + lineHeight};
  RECT measured = text;
  HGDIOBJ previous = SelectObject(hdc, FontOr(state.font));
  DrawTextW(hdc, caption.c_str(), static_cast<int>(caption.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(hdc, previous);
  // Filled over the frame that is already there, to break its top edge around the caption. The
  // order of frame, gap and text therefore matters.
  RECT gap{text.left - 2 * density, text.top, std::min(text.right, measured.right) + 2 * density, text.bottom};
  FillRect(hdc, &gap, background);
  DrawTextColored(hdc, caption, text, DT_LEFT | DT_SINGLELINE | DT_VCENTER, textColor, state.font);
}

void PaintOwnerDrawn(HWND button, HDC hdc, const ButtonState& state, const RECT& client) {
  DRAWITEMSTRUCT item = {};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(GetDlgCtrlID(button));
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = (state.pushed ? ODS_SELECTED : 0) | (state.focused ? ODS_FOCUS : 0) |
                   (IsWindowEnabled(button) ? 0 : ODS_DISABLED);
  item.hwndItem = button;
  item.hDC = hdc;
  item.rcItem = client;
  // Sent and not posted, because item and hdc are valid just for this paint. Without a parent
  // nothing is drawn.
  if (HWND parent = GetParent(button))
    SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void Paint(HWND button, ButtonState* state) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(button, &paint);
  if (!hdc)
    return;
  RECT client;
  GetClientRect(button, &client);
  // Stays selected while the painter runs, so a parent that draws an owner-drawn button starts
  // with the button's font. It is put back before EndPaint gives up the DC.
  HGDIOBJ previousFont = SelectObject(hdc, FontOr(state->font));
  switch (KindOf(TypeOf(button))) {
    case Kind::Push: PaintPush(button, hdc, *state, client); break;
    case Kind::Check: PaintCheckOrRadio(button, hdc, *state, client, false); break;
    case Kind::Radio: PaintCheckOrRadio(button, hdc, *state, client, true); break;
    case Kind::Group: PaintGroup(button, hdc, *state, client); break;
    case Kind::OwnerDraw: PaintOwnerDrawn(button, hdc, *state, client); break;
  }
  SelectObject(hdc, previousFont);
  EndPaint(button, &paint);
}

// ---- Input ----

bool IsPressKey(WPARAM key) {
  return key == VK_SPACE || key == VK_RETURN;
}

// PtInRect leaves out the right and bottom edges: in a button 80 wide, x 79 is inside and 80 is
// not. While the button has the capture, points beyond it arrive here too.
bool PointInClient(HWND button, LPARAM lParam) {
  RECT client;
  GetClientRect(button, &client);
  const POINT point = PointOf(lParam);
  return PtInRect(&client, point) != FALSE;
}

LRESULT HandleInput(HWND button, ButtonState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  bool group = KindOf(TypeOf(button)) == Kind::Group;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (group)
        return 0;
      state->tracking = true;
      SetCapture(button);
      if (GetFocus() != button)
        SetFocus(button);
      SetPushed(button, state, true);
      return 0;
    case WM_MOUSEMOVE:
      // Sliding off the button lifts it and sliding back presses it again; tracking goes on until
      // the stylus goes up or the capture is lost.
      if (state->tracking)
        SetPushed(button, state, PointInClient(button, lParam));
      return 0;
    case WM_LBUTTONUP:
      if (!state->tracking)
        return 0;
      // Cleared before ReleaseCapture, so that the resulting WM_CAPTURECHANGED is not taken for a
      // cancelled press.
      state->tracking = false;
      ReleaseCapture();
      if (PointInClient(button, lParam)) {
        SetPushed(button, state, false);
        Click(button, state);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (state->tracking) {
        state->tracking = false;
        SetPushed(button, state, false);
      }
      return 0;
    case WM_KEYDOWN:
      // KF_REPEAT shifted by 16 is bit 30 of lParam, set when the key was down already.
      // Auto-repeat is thus ignored, and so is a key held since before the button got the focus.
      if (!group && IsPressKey(wParam) && !(lParam & (KF_REPEAT << 16))) {
        state->keyDown = true;
        SetPushed(button, state, true);
      }
      return 0;
    case WM_KEYUP:
      // A key that went down in another control and comes up in this one does nothing. The flags
      // are settled before Click, because the parent's BN_CLICKED code runs inside it.
      if (IsPressKey(wParam) && state->keyDown) {
        state->keyDown = false;
        SetPushed(button, state, false);
        Click(button, state);
      }
      return 0;
    default:
      return 0;
  }
}

LRESULT HandleButton(HWND button, ButtonState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(button, state);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_GETDLGCODE:
      return DialogCode(TypeOf(button));
    case WM_SETFONT:
      state->font = reinterpret_cast<HFONT>(wParam);
      if (lParam)
        Redraw(button);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state->font);
    case WM_SETTEXT: {
      LRESULT result = DefWindowProcW(button, message, wParam, lParam);
      Redraw(button);
      return result;
    }
    case WM_ENABLE:
      Redraw(button);
      return 0;
    case WM_SETFOCUS:
      state->focused = true;
      Redraw(button);
      if (GetWindowLongW(button, GWL_STYLE) & BS_NOTIFY)
        NotifyParent(button, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      state->focused = false;
      // Losing the focus cancels a key press, so the later WM_KEYUP cannot click. A stylus press
      // goes on, as it depends on the capture and not on the focus.
      state->keyDown = false;
      if (!state->tracking)
        SetPushed(button, state, false);
      Redraw(button);
      if (GetWindowLongW(button, GWL_STYLE) & BS_NOTIFY)
        NotifyParent(button, BN_KILLFOCUS);
      return 0;
    case BM_GETCHECK:
      return state->check;
    case BM_SETCHECK:
      SetCheck(button, state, static_cast<UINT>(wParam));
      return 0;
    case BM_GETSTATE:
      // The check takes the low two bits and the flags lie above them: checked (1) and pushed (4)
      // give 5.
      return state->check | (state->pushed ? BST_PUSHED : 0) | (state->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      SetPushed(button, state, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      LONG_PTR style = GetWindowLongW(button, GWL_STYLE);
      // Replaces the type bits alone, so styles such as BS_MULTILINE and WS_VISIBLE survive. The
      // dialog code moves the default look from button to button this way.
      SetWindowLongW(button, GWL_STYLE, (style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK));
      if (lParam)
        Redraw(button);
      return 0;
    }
    case BM_CLICK:
      if (IsWindowEnabled(button))
        Click(button, state);
      return 0;
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(state->image);
    case BM_SETIMAGE: {
      // The old image goes back to the sender undeleted; freeing images is left to whoever set
      // them.
      HANDLE previous = state->image;
      state->image = reinterpret_cast<HANDLE>(lParam);
      state->imageType = static_cast<UINT>(wParam);
      Redraw(button);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_KEYDOWN:
    case WM_KEYUP:
      return HandleInput(button, state, message, wParam, lParam);
    default:
      return DefWindowProcW(button, message, wParam, lParam);
  }
}

}  // namespace

void RegisterButtonClass() {
  RegisterSystemClass(WC_BUTTON, ControlProc<ButtonState, HandleButton>);
}

}  // namespace platform::user
