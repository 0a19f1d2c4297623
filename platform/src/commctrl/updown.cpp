// The up-down control: two arrows that step a position within a range,
// with UDN_DELTAPOS (which may refuse the step) and WM_VSCROLL / WM_HSCROLL
// to the parent, and the position written into the buddy as a number
// (UDS_SETBUDDYINT, without thousands separators). Held down, an arrow
// repeats. With UDS_ARROWKEYS the buddy's arrow keys step it too.
//
// The device's expandable spinner (UDS_EXPANDABLE) is buddied to a one-row
// list box: its arrows, drawn left and right, step the list box's selection
// and send LBN_SELCHANGE to the list box's parent as if the user had
// chosen there; the list box's Left and Right keys do the same.

#include "user/ControlSupport.h"

#include <commctrl.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace platform::user {

namespace {

// Turns presses, timer ticks and the buddy's arrow keys into single steps, which all go through
// Step. Step moves a list box's selection for an expandable control with a buddy, and a number
// otherwise. A number step first reads the buddy's text, asks the parent, then stores the
// position, writes it back and reports the scroll. The state belongs to one control, while a table
// shared by all of them links subclassed buddies to their control and their former window
// procedure. That link must be undone in step with the subclassing, or a buddy's messages lose
// their way.
constexpr UINT_PTR kRepeatTimer = 1;
// The first repeat waits 400 ms, so a short tap steps once; later ones follow every 100 ms.
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 100;

enum class Part { None, Decrease, Increase };

// The range may run backwards, with upper below lower, so bounds are taken through Lowest and
// Highest. For a list buddy, position holds the row last stepped to.
struct UpDownState {
  int lower = 0;
  int upper = 100;
  int position = 0;
  HWND buddy = nullptr;
  // Anything but None means that a press is under way; repeats and the release depend on it.
  Part pressed = Part::None;
};

DWORD StyleOf(HWND control) {
  return static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
}

bool IsExpandable(HWND control) {
  return (StyleOf(control) & UDS_EXPANDABLE) != 0;
}

// Drawn side by side: horizontal controls and the expandable spinner.
bool IsSideBySide(HWND control) {
  return (StyleOf(control) & (UDS_HORZ | UDS_EXPANDABLE)) != 0;
}

// ---- The buddy's keys ----
//
// The buddy is subclassed while it is a buddy; the table keeps its former
// procedure even when the up-down control goes first.

struct BuddyLink {
  // Null once the control has gone or let go of the buddy while the buddy's subclass had to stay.
  HWND upDown;
  WNDPROC previous;
};

// The lock covers only the table itself. Find copies the link out, so no lock is held while window
// procedures run, and these may come back into the table.
class BuddyTable {
 public:
  void Add(HWND buddy, HWND upDown, WNDPROC previous) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_links[buddy] = BuddyLink{upDown, previous};
  }
  bool Find(HWND buddy, BuddyLink* link) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_links.find(buddy);
    if (found == m_links.end())
      return false;
    *link = found->second;
    return true;
  }
  void Remove(HWND buddy) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_links.erase(buddy);
  }
  // The entries stay, because their former procedure is still needed to pass messages on.
  void Unlink(HWND upDown) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [buddy, link] : m_links) {
      if (link.upDown == upDown)
        link.upDown = nullptr;
    }
  }

 private:
  std::mutex m_mutex;
  std::unordered_map<HWND, BuddyLink> m_links;
};

BuddyTable& Buddies() {
  static BuddyTable* table = new BuddyTable;  // never destroyed
  return *table;
}

void Step(HWND control, UpDownState* state, Part part);

// Keys of the buddy that step: Left and Right beside, Up and Down above.
Part PartOfKey(HWND control, WPARAM key) {
  if (IsSideBySide(control))
    return key == VK_LEFT ? Part::Decrease : key == VK_RIGHT ? Part::Increase : Part::None;
  // Up raises and Down lowers, matching the upper and lower halves of the control.
  return key == VK_DOWN ? Part::Decrease : key == VK_UP ? Part::Increase : Part::None;
}

bool ChangesListSteps(UINT message) {
  switch (message) {
    case LB_RESETCONTENT:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_SETCURSEL:
      return true;
    default:
      return false;
  }
}

// Runs in front of the buddy's own procedure. Keys that step are consumed, so a list box does not
// also move its selection by itself; other messages go on to the former procedure.
LRESULT CALLBACK BuddyProc(HWND buddy, UINT message, WPARAM wParam, LPARAM lParam) {
  BuddyLink link{};
  // Another subclass may still call this procedure after WM_DESTROY has removed the entry; no
  // former procedure is known then.
  if (!Buddies().Find(buddy, &link))
    return DefWindowProcW(buddy, message, wParam, lParam);
  if (message == WM_KEYDOWN && link.upDown && IsWindowEnabled(link.upDown)) {
    Part part = PartOfKey(link.upDown, wParam);
    UpDownState* state = StateOf<UpDownState>(link.upDown);
    if (part != Part::None && state && (IsExpandable(link.upDown) || (StyleOf(link.upDown) & UDS_ARROWKEYS))) {
      Step(link.upDown, state, part);
      return 0;
    }
  }
  if (message == WM_GETDLGCODE && link.upDown) {
    // The buddy answers first, and the arrows are claimed only when the key asked about is one
    // that steps. Without this flag a dialog would use the key to move the focus.
    LRESULT code = CallWindowProcW(link.previous, buddy, message, wParam, lParam);
    return PartOfKey(link.upDown, wParam) != Part::None ? (code | DLGC_WANTARROWS) : code;
  }
  if (message == WM_DESTROY) {
    // The link was copied above, so the former procedure can still be called after its entry is
    // gone.
    Buddies().Remove(buddy);
    if (reinterpret_cast<WNDPROC>(GetWindowLongW(buddy, GWL_WNDPROC)) == BuddyProc)
      SetWindowLongW(buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(link.previous));
  }
  const LRESULT result = CallWindowProcW(link.previous, buddy, message, wParam, lParam);
  // A list buddy's rows and selection decide which arrows can step: the
  // arrows are drawn anew when they change.
  if (link.upDown && ChangesListSteps(message))
    InvalidateRect(link.upDown, nullptr, FALSE);
  return result;
}

void ReleaseBuddy(HWND buddy) {
  BuddyLink link{};
  if (!buddy || !Buddies().Find(buddy, &link))
    return;
  // Only while BuddyProc is the outermost procedure can the former one be put back without cutting
  // off a later subclass.
  if (reinterpret_cast<WNDPROC>(GetWindowLongW(buddy, GWL_WNDPROC)) == BuddyProc) {
    SetWindowLongW(buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(link.previous));
    Buddies().Remove(buddy);
  } else {
    Buddies().Unlink(link.upDown);  // subclassed again since: keep the chain, stop stepping
  }
}

void HookBuddy(HWND control, HWND buddy) {
  BuddyLink existing{};
  // A hooked buddy keeps its first former procedure. Hooking it again would record BuddyProc as
  // its own predecessor and make it call itself without end.
  if (Buddies().Find(buddy, &existing)) {
    Buddies().Add(buddy, control, existing.previous);
    return;
  }
  WNDPROC previous = reinterpret_cast<WNDPROC>(SetWindowLongW(buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc)));
  Buddies().Add(buddy, control, previous);
}

// Beside the buddy (UDS_ALIGNRIGHT / UDS_ALIGNLEFT): the control takes the
// buddy's height and the buddy gives up the control's width.
void AlignToBuddy(HWND control, HWND buddy) {
  DWORD style = StyleOf(control);
  // Both windows are placed in one parent's coordinates, so they must be siblings.
  if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || GetParent(control) != GetParent(buddy))
    return;
  RECT buddyRect;
  RECT own;
  GetWindowRect(buddy, &buddyRect);
  GetWindowRect(control, &own);
  HWND parent = GetParent(buddy);
  // GetWindowRect answers in screen coordinates, while SetWindowPos places a child in its parent's
  // client area.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&buddyRect), 2);
  int width = own.right - own.left;
  // With a buddy at x 10, 100 wide, and a control 16 wide, the buddy shrinks to 84. On the right
  // the control then goes to x 94; on the left it takes x 10 and the buddy moves to 26. A control
  // wider than its buddy leaves the buddy width 0, not a negative one.
  int buddyWidth = std::max(0, static_cast<int>(buddyRect.right - buddyRect.left) - width);
  int height = buddyRect.bottom - buddyRect.top;
  if (style & UDS_ALIGNRIGHT) {
    SetWindowPos(buddy, nullptr, 0, 0, buddyWidth, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(control, nullptr, buddyRect.left + buddyWidth, buddyRect.top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(buddy, nullptr, buddyRect.left + width, buddyRect.top, buddyWidth, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(control, nullptr, buddyRect.left, buddyRect.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

HWND SetBuddy(HWND control, UpDownState* state, HWND buddy) {
  HWND previous = state->buddy;
  // The old buddy is let go before the new one is hooked, so its keys no longer step this control.
  ReleaseBuddy(previous);
  // A null or stale handle leaves the control without a buddy.
  state->buddy = IsWindow(buddy) ? buddy : nullptr;
  if (state->buddy) {
    if (IsExpandable(control) || (StyleOf(control) & UDS_ARROWKEYS))
      HookBuddy(control, state->buddy);
    AlignToBuddy(control, state->buddy);
  }
  InvalidateRect(control, nullptr, FALSE);
  return previous;
}

// ---- Position ----

int Lowest(const UpDownState& state) {
  return std::min(state.lower, state.upper);
}

int Highest(const UpDownState& state) {
  return std::max(state.lower, state.upper);
}

void WriteBuddy(HWND control, const UpDownState& state) {
  if (!state.buddy || !(StyleOf(control) & UDS_SETBUDDYINT) || IsExpandable(control))
    return;
  // The longest value, -2147483648, takes 11 characters and a terminator, so 16 are enough.
  WCHAR text[16];
  swprintf(text, 16, u"%d", state.position);
  SetWindowTextW(state.buddy, text);
}

// With UDS_SETBUDDYINT the buddy's number is the position; false when the
// buddy's text is not a number in range.
bool ReadBuddy(HWND control, UpDownState* state) {
  if (!state->buddy || !(StyleOf(control) & UDS_SETBUDDYINT) || IsExpandable(control))
    return true;
  std::u16string text = WindowText(state->buddy);
  WCHAR* end = nullptr;
  long value = wcstol(text.c_str(), &end, 10);
  // The whole text must be the number: "12a" and "1,000" stop early and are refused, as is empty
  // text. The range is checked before the value is narrowed to int, and a refusal leaves the
  // position as it was.
  if (text.empty() || !end || *end != 0 || value < Lowest(*state) || value > Highest(*state))
    return false;
  state->position = static_cast<int>(value);
  return true;
}

int SetPosition(HWND control, UpDownState* state, int position) {
  int previous = state->position;
  // In a range of 0 to 100, 120 becomes 100. std::clamp needs its bounds in order, which Lowest
  // and Highest see to even for a reversed range.
  state->position = std::clamp(position, Lowest(*state), Highest(*state));
  WriteBuddy(control, *state);
  InvalidateRect(control, nullptr, FALSE);
  return previous;
}

// The parent is asked before anything changes, and any nonzero answer stops the step. Without a
// parent nothing refuses.
bool Refused(HWND control, int position, int delta) {
  HWND parent = GetParent(control);
  if (!parent)
    return false;
  NMUPDOWN change = {};
  change.hdr.hwndFrom = control;
  change.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  change.hdr.code = UDN_DELTAPOS;
  change.iPos = position;
  change.iDelta = delta;
  return SendMessageW(parent, WM_NOTIFY, change.hdr.idFrom, reinterpret_cast<LPARAM>(&change)) != 0;
}

void ReportScroll(HWND control, int code, int position) {
  if (HWND parent = GetParent(control))
    SendMessageW(parent, (StyleOf(control) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, position),
                 reinterpret_cast<LPARAM>(control));
}

void StepList(HWND control, UpDownState* state, int delta) {
  HWND list = state->buddy;
  int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  if (count <= 0)
    return;
  int current = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
  // With nothing selected, either arrow chooses the first row.
  int next = current < 0 ? 0 : current + delta;
  if (next < 0 || next >= count) {
    if (!(StyleOf(control) & UDS_WRAP))
      return;
    // Adding count keeps the remainder from being negative: of 5 rows, -1 becomes 4 and 5 becomes
    // 0.
    next = (next + count) % count;
  }
  // A one-row list wraps onto itself; no selection change is reported then.
  if (next == current)
    return;
  // LB_SETCURSEL does not send LBN_SELCHANGE by itself, so the list box's parent is told below.
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
  state->position = next;
  InvalidateRect(control, nullptr, FALSE);
  if (HWND parent = GetParent(list))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

void StepNumber(HWND control, UpDownState* state, int delta) {
  // A number typed into the buddy becomes the starting point. If it cannot be used, the step
  // starts from the last position.
  ReadBuddy(control, state);
  int next = state->position + delta;
  if (next < Lowest(*state) || next > Highest(*state)) {
    if (!(StyleOf(control) & UDS_WRAP))
      return;
    // Wrapping lands on the opposite end: in 0 to 100, a step up from 100 gives 0, and the parent
    // is asked about a change of -100.
    next = next < Lowest(*state) ? Highest(*state) : Lowest(*state);
  }
  if (next == state->position || Refused(control, state->position, next - state->position))
    return;
  // The position and the buddy's text are up to date before the parent hears of the scroll, so its
  // handler can read either.
  SetPosition(control, state, next);
  ReportScroll(control, SB_THUMBPOSITION, state->position);
}

void Step(HWND control, UpDownState* state, Part part) {
  if (IsExpandable(control) && state->buddy) {
    StepList(control, state, part == Part::Increase ? 1 : -1);
    return;
  }
  // Increase goes toward upper, which may lie below lower.
  int toward = state->upper >= state->lower ? 1 : -1;
  // With lower 100 and upper 0, Increase takes 50 to 49.
  StepNumber(control, state, part == Part::Increase ? toward : -toward);
}

// ---- Stylus and painting ----

void Halves(HWND control, RECT* decrease, RECT* increase) {
  RECT client;
  GetClientRect(control, &client);
  *decrease = *increase = client;
  if (IsSideBySide(control)) {
    // A client 21 wide splits into 0 to 10 and 10 to 21. PtInRect leaves out the right and bottom
    // edges, so the shared edge belongs to one half only.
    decrease->right = increase->left = client.right / 2;
  } else {
    // The upper half increases.
    increase->bottom = decrease->top = client.bottom / 2;
  }
}

Part PartAt(HWND control, LPARAM lParam) {
  RECT decrease;
  RECT increase;
  Halves(control, &decrease, &increase);
  const POINT point = user::PointOf(lParam);
  if (PtInRect(&increase, point))
    return Part::Increase;
  return PtInRect(&decrease, point) ? Part::Decrease : Part::None;
}

// Whether a step that way would change anything (an arrow is drawn grey when not).
bool CanStep(HWND control, const UpDownState& state, Part part) {
  if (StyleOf(control) & UDS_WRAP)
    return true;
  if (IsExpandable(control) && state.buddy) {
    int count = static_cast<int>(SendMessageW(state.buddy, LB_GETCOUNT, 0, 0));
    int current = static_cast<int>(SendMessageW(state.buddy, LB_GETCURSEL, 0, 0));
    // With no selection the current row is -1: Increase is possible if there are rows, Decrease is
    // not.
    return part == Part::Increase ? current + 1 < count : current > 0;
  }
  // The direction is worked out as in Step; the two must agree, or an arrow's colour would not
  // match what it does.
  int toward = state.upper >= state.lower ? 1 : -1;
  int next = state.position + (part == Part::Increase ? toward : -toward);
  return next >= Lowest(state) && next <= Highest(state);
}

void PaintPart(HWND control, HDC hdc, const UpDownState& state, Part part, const RECT& rect) {
  bool pressed = state.pressed == part;
  bool expandable = IsExpandable(control);
  // An expandable control's arrows have no button face and are filled only while pressed;
  // otherwise the background painted by Paint shows through.
  if (!expandable)
    DrawButtonFace(hdc, rect, pressed);
  else if (pressed)
    FillColor(hdc, rect, GetSysColor(COLOR_BTNFACE));
  Arrow arrow = IsSideBySide(control) ? (part == Part::Increase ? Arrow::Right : Arrow::Left)
                                      : (part == Part::Increase ? Arrow::Up : Arrow::Down);
  bool active = IsWindowEnabled(control) && CanStep(control, state, part);
  DrawArrow(hdc, rect, arrow, GetSysColor(active ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
}

void Paint(HWND control, UpDownState* state) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(control, &paint);
  if (!hdc)
    return;
  RECT client;
  GetClientRect(control, &client);
  HBRUSH background = ControlColors(control, hdc, WM_CTLCOLORSTATIC, COLOR_STATIC);
  FillRect(hdc, &client, background);
  RECT decrease;
  RECT increase;
  Halves(control, &decrease, &increase);
  PaintPart(control, hdc, *state, Part::Decrease, decrease);
  PaintPart(control, hdc, *state, Part::Increase, increase);
  EndPaint(control, &paint);
}

void Press(HWND control, UpDownState* state, Part part) {
  if (part == Part::None || !IsWindowEnabled(control))
    return;
  state->pressed = part;
  // Capture brings the button's release here even when the stylus has left the control.
  SetCapture(control);
  InvalidateRect(control, nullptr, FALSE);
  Step(control, state, part);
  SetTimer(control, kRepeatTimer, kFirstRepeatMs, nullptr);
}

void Release(HWND control, UpDownState* state) {
  if (state->pressed == Part::None)
    return;
  // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED, which enters
  // Release again and must find nothing left to do.
  state->pressed = Part::None;
  KillTimer(control, kRepeatTimer);
  if (GetCapture() == control)
    ReleaseCapture();
  InvalidateRect(control, nullptr, FALSE);
  if (!IsExpandable(control))
    ReportScroll(control, SB_ENDSCROLL, state->position);
}

LRESULT HandleUpDownMessage(HWND control, UpDownState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case UDM_SETRANGE:
      // The low word is upper and the high word lower, both signed: 0xFFF6 means -10.
      // UDM_SETRANGE32 takes them the other way round, with lower in wParam.
      state->upper = static_cast<short>(LOWORD(lParam));
      state->lower = static_cast<short>(HIWORD(lParam));
      // Setting the same position again pulls it into the new range and rewrites the buddy's text.
      SetPosition(control, state, state->position);
      return 0;
    case UDM_GETRANGE: return MAKELONG(state->upper, state->lower);
    case UDM_SETRANGE32:
      state->lower = static_cast<int>(static_cast<INT_PTR>(wParam));
      state->upper = static_cast<int>(lParam);
      SetPosition(control, state, state->position);
      return 0;
    case UDM_GETRANGE32:
      if (wParam)
        *reinterpret_cast<int*>(wParam) = state->lower;
      if (lParam)
        *reinterpret_cast<int*>(lParam) = state->upper;
      return 0;
    case UDM_SETPOS: return SetPosition(control, state, static_cast<short>(LOWORD(lParam)));
    case UDM_GETPOS: {
      bool valid = ReadBuddy(control, state);
      // The high word is 1 when the buddy's text was not usable; the low word then holds the last
      // good position.
      return MAKELONG(state->position, valid ? 0 : 1);
    }
    case UDM_SETPOS32: return SetPosition(control, state, static_cast<int>(lParam));
    case UDM_GETPOS32: {
      bool valid = ReadBuddy(control, state);
      if (lParam)
        *reinterpret_cast<BOOL*>(lParam) = valid ? FALSE : TRUE;
      return state->position;
    }
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(control, state, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(state->buddy);
    default: return 0;
  }
}

LRESULT HandleUpDown(HWND control, UpDownState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages of this span that have no case of their own are answered with 0 and do not reach
  // DefWindowProcW.
  if (message >= UDM_SETRANGE && message <= UDM_GETPOS32)
    return HandleUpDownMessage(control, state, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
      // UDS_AUTOBUDDY: the control made just before this one (a dialog
      // template's previous item).
      if (StyleOf(control) & UDS_AUTOBUDDY)
        SetBuddy(control, state, GetWindow(control, GW_HWNDPREV));
      return 0;
    case WM_DESTROY:
      KillTimer(control, kRepeatTimer);
      ReleaseBuddy(state->buddy);
      // ReleaseBuddy may have had to leave the buddy subclassed; no entry may still point to this
      // control once it is gone.
      Buddies().Unlink(control);
      return 0;
    case WM_PAINT: Paint(control, state); return 0;
    // Paint fills the whole client area itself, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_STATIC;  // never takes the focus from its buddy
    case WM_ENABLE: InvalidateRect(control, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: Press(control, state, PartAt(control, lParam)); return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: Release(control, state); return 0;
    case WM_TIMER:
      if (wParam == kRepeatTimer && state->pressed != Part::None) {
        Step(control, state, state->pressed);
        // Setting the same timer again replaces the 400 ms wait with 100 ms.
        SetTimer(control, kRepeatTimer, kRepeatMs, nullptr);
      }
      return 0;
    default: return DefWindowProcW(control, message, wParam, lParam);
  }
}

}  // namespace

void RegisterUpDownClass() {
  RegisterSystemClass(UPDOWN_CLASSW, ControlProc<UpDownState, HandleUpDown>);
}

}  // namespace platform::user

// ------------------------------------------------------------ CreateUpDownControl
HWND CreateUpDownControl(DWORD style, int x, int y, int width, int height, HWND parent, int id,
                         HINSTANCE instance, HWND buddy, int upper, int lower, int position) {
  // An up-down control is always a child of its parent.
  DWORD childStyle = parent ? ((style | WS_CHILD) & ~WS_POPUP) : style;
  HWND control = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, childStyle, x, y, width, height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  if (!control)
    return nullptr;
  // The range comes before the position, which is clamped to it: under the default 0 to 100, a
  // position of 500 would be cut to 100. The buddy also comes first, so that it receives the
  // starting number.
  SendMessageW(control, UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
  // A null buddy is not sent on, as it would drop one that UDS_AUTOBUDDY found during creation.
  if (buddy)
    SendMessageW(control, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  SendMessageW(control, UDM_SETPOS32, 0, position);
  return control;
}
