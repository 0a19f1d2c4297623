#include "foundation/Dialog.h"

#include "foundation/DialogUnits.h"
#include "foundation/LayoutScale.h"
#include "foundation/MenuBar.h"

#include <aygshell.h>
#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Dialogs alive in the process, and the bold font they share.
int s_liveDialogs = 0;
HFONT s_boldFont = nullptr;

constexpr int kClassNameChars = 32;
// Scrolling: the room kept below the last control and above a revealed
// one (its label), and one step of the keys, in layout units.
constexpr int kBottomRoomUnits = kDialogMarginUnits;
constexpr int kLabelRoomUnits = kDialogMarginUnits + kLabelUnits + kLabelGapUnits;
constexpr int kScrollLineUnits = kListUnits;
constexpr int kMostLinesToReveal = 64;
constexpr DWORD kUpDownStyle = UDS_HORZ | UDS_ARROWKEYS | UDS_SETBUDDYINT;

bool IsBackRelease(LPARAM lParam) {
  return HIWORD(lParam) == VK_TBACK && (lParam & MOD_KEYUP);
}

// Back deletes in an edit box only while it holds text; from an empty one
// it leaves the dialog, as anywhere else.
bool FocusIsEditWithText() {
  WCHAR className[kClassNameChars] = {};
  HWND focus = GetFocus();
  return focus && GetClassNameW(focus, className, kClassNameChars) && _wcsicmp(className, u"Edit") == 0 &&
         GetWindowTextLengthW(focus) > 0;
}

bool IsArrowUpOrDown(const MSG& msg) {
  return msg.message == WM_KEYDOWN && (msg.wParam == VK_UP || msg.wParam == VK_DOWN);
}

// The child of dialog that holds window (itself when it is one); null when
// window lies outside the dialog.
HWND ChildHolding(HWND dialog, HWND window) {
  while (window && GetParent(window) != dialog)
    window = GetParent(window);
  return window;
}

bool IsFieldToVisit(HWND control) {
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  return (style & WS_VISIBLE) && (style & WS_TABSTOP) && !(style & WS_DISABLED);
}

// The field before or after control in the dialog's order, without going
// round; null at the first or last one.
HWND NeighbourField(HWND dialog, HWND control, bool backwards) {
  HWND found = nullptr;
  bool passed = false;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child == control) {
      if (backwards)
        return found;
      passed = true;
    } else if (IsFieldToVisit(child)) {
      if (passed)
        return child;
      found = child;
    }
  }
  return nullptr;
}

RECT ClientRectOf(HWND dialog, HWND control) {
  RECT rect = {};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

RECT ScreenRectOf(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return rect;
}

}  // namespace

Dialog::Dialog(UINT resId, HWND parent, HINSTANCE module) : m_parent(parent), m_resId(resId) {
  m_resInstance = module;
  ++s_liveDialogs;
}

Dialog::~Dialog() {
  if (--s_liveDialogs == 0 && s_boldFont) {
    DeleteObject(s_boldFont);
    s_boldFont = nullptr;
  }
}

LRESULT Dialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY:
      g_dialogNotifyResult = 0;
      if (!OnNotify(wParam, reinterpret_cast<NMHDR*>(lParam), &g_dialogNotifyResult))
        return 0;
      SetWindowLongW(m_hwnd, DWL_MSGRESULT, g_dialogNotifyResult);
      return 1;
    case WM_COMMAND:
      return OnCommand(wParam, lParam);
    case WM_DESTROY:
      OnDestroy();
      DefWindowProcW(m_hwnd, message, wParam, lParam);
      SetWindowLongW(m_hwnd, GWL_USERDATA, 0);
      return 0;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED && ClientSizeChanged(m_hwnd, &m_lastClientSize))
        LayoutToFit();
      return 0;
    case WM_SETTINGCHANGE:
      if (wParam == kRotationReset && ClientSizeChanged(m_hwnd, &m_lastClientSize))
        LayoutToFit();
      return OnSettingChange(wParam, lParam);
    case WM_VSCROLL:
      // The dialog's own bar only: up-down controls report their steps as
      // scrolls too.
      if (m_scrollWhenTooHigh && lParam == 0)
        OnScroll(wParam);
      return 0;
    case WM_CLOSE:
    case WM_HIBERNATE:
      EndDialog(IDCANCEL);
      return 0;
    case WM_INITMENUPOPUP:
      UpdateMenu(reinterpret_cast<HMENU>(wParam));
      return 0;
    case WM_CTLCOLORSTATIC: {
      int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      if (id >= kFirstSeparatorId && id <= kLastSeparatorId)
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOWFRAME));
      return 0;
    }
    case WM_HOTKEY:
      if (!IsBackRelease(lParam))
        return 0;
      if (FocusIsEditWithText())
        SHSendBackToFocusWindow(message, wParam, lParam);  // Back deletes in the edit box
      else
        PostMessageW(m_hwnd, WM_COMMAND, IDCANCEL, 0);
      return 1;
    default:
      return 0;
  }
}

BOOL Dialog::OnCommand(WPARAM wParam, LPARAM) {
  int command = LOWORD(wParam);
  if (command == static_cast<int>(kDoneCommand))
    command = IDOK;
  if (command != IDOK && command != IDCANCEL && command != IDCLOSE)
    return 0;
  EndDialog(command);
  return 1;
}

namespace {

// The boxes (x, y, width, height) of a dialog template's items, in order.
// Reads nothing past the template's size; a damaged one ends early.
class TemplateItems {
 public:
  TemplateItems(const void* data, DWORD size)
      : m_start(static_cast<const BYTE*>(data)), m_at(m_start), m_end(m_start + size) {
    DWORD style = 0;
    WORD count = 0;
    short box[4];
    m_ok = Dword(&style) && Skip(4) && Word(&count) && Box(box) && SkipName() && SkipName() && SkipName() &&
           (!(style & DS_SETFONT) || (Skip(2) && SkipName()));
    m_left = m_ok ? count : 0;
  }

  bool Next(short* box) {
    if (!m_left)
      return false;
    --m_left;
    WORD extra = 0;
    m_ok = m_ok && Align() && Skip(8) && Box(box) && Skip(2) && SkipName() && SkipName() && Word(&extra) && Skip(extra);
    return m_ok;
  }

 private:
  bool Skip(size_t bytes) {
    if (static_cast<size_t>(m_end - m_at) < bytes)
      return false;
    m_at += bytes;
    return true;
  }
  bool Word(WORD* value) {
    if (m_end - m_at < 2)
      return false;
    std::memcpy(value, m_at, 2);
    m_at += 2;
    return true;
  }
  bool Dword(DWORD* value) {
    if (m_end - m_at < 4)
      return false;
    std::memcpy(value, m_at, 4);
    m_at += 4;
    return true;
  }
  bool Box(short* box) {
    for (int i = 0; i < 4; ++i) {
      WORD value = 0;
      if (!Word(&value))
        return false;
      box[i] = static_cast<short>(value);
    }
    return true;
  }
  // Absent (0), an ordinal (0xFFFF and a word) or a text up to its NUL.
  bool SkipName() {
    WORD first = 0;
    if (!Word(&first))
      return false;
    if (first == 0)
      return true;
    if (first == 0xFFFF)
      return Skip(2);
    for (WORD unit = first; unit;) {
      if (!Word(&unit))
        return false;
    }
    return true;
  }
  // Items start on a 4-byte boundary of the template.
  bool Align() { return Skip((4 - ((m_at - m_start) & 3)) & 3); }

  const BYTE* m_start;
  const BYTE* m_at;
  const BYTE* m_end;
  bool m_ok = false;
  int m_left = 0;
};

}  // namespace

BOOL Dialog::OnInitDialog() {
  return 1;
}

void Dialog::Layout() {
  for (int id = kFirstSeparatorId; id <= kLastSeparatorId; ++id) {
    HWND line = GetDlgItem(m_hwnd, id);
    if (!line)
      break;
    POINT origin;
    GetControlOrigin(m_hwnd, line, &origin);
    SetWindowPos(line, nullptr, 0, origin.y, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYBORDER),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(line, STM_SETIMAGE, IMAGE_BITMAP, 0);
  }
}

void Dialog::LayoutToFit() {
  if (m_fitting)
    return;
  m_fitting = true;
  const int kept = m_scrollOffset;
  ShiftControls(m_scrollOffset);  // back where Layout puts them
  m_scrollOffset = 0;
  Layout();
  if (m_scrollWhenTooHigh) {
    RECT before;
    GetClientRect(m_hwnd, &before);
    SetScrollRangeToContent();
    RECT after;
    GetClientRect(m_hwnd, &after);
    if (after.right != before.right) {  // the bar came or went
      Layout();
      SetScrollRangeToContent();
    }
    ScrollTo(kept);
  }
  m_fitting = false;
}

int Dialog::ContentHeight() const {
  int bottom = 0;
  for (HWND child = GetWindow(m_hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)
      bottom = std::max<int>(bottom, ClientRectOf(m_hwnd, child).bottom);
  }
  return bottom + m_scrollOffset;
}

// Controls that end within the client area need no bar, even without the
// room below them; scrolled, the last one keeps that room.
void Dialog::SetScrollRangeToContent() {
  RECT client;
  GetClientRect(m_hwnd, &client);
  const int content = ContentHeight();
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nMax = content > client.bottom ? content + LayoutScale::ScaleY(kBottomRoomUnits) - 1 : 0;
  info.nPage = static_cast<UINT>(client.bottom);
  SetScrollInfo(m_hwnd, SB_VERT, &info, TRUE);
}

void Dialog::ShiftControls(int dy) const {
  if (dy == 0)
    return;
  for (HWND child = GetWindow(m_hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const RECT rect = ClientRectOf(m_hwnd, child);
    SetWindowPos(child, nullptr, rect.left, rect.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Dialog::ScrollTo(int position) {
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  const int last = GetScrollInfo(m_hwnd, SB_VERT, &info) && (GetWindowLongW(m_hwnd, GWL_STYLE) & WS_VSCROLL)
                       ? info.nMax + 1 - static_cast<int>(info.nPage)
                       : 0;
  position = std::clamp(position, 0, std::max(0, last));
  if (position == m_scrollOffset)
    return;
  ShiftControls(m_scrollOffset - position);
  m_scrollOffset = position;
  SetScrollPos(m_hwnd, SB_VERT, position, TRUE);
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

int ScrollBarTarget(HWND window, WPARAM wParam, int position, int line) {
  RECT client;
  GetClientRect(window, &client);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: return position - line;
    case SB_LINEDOWN: return position + line;
    case SB_PAGEUP: return position - client.bottom;
    case SB_PAGEDOWN: return position + client.bottom;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return HIWORD(wParam);
    case SB_TOP: return 0;
    case SB_BOTTOM: return INT_MAX;
    default: return position;
  }
}

void Dialog::OnScroll(WPARAM wParam) {
  ScrollTo(ScrollBarTarget(m_hwnd, wParam, m_scrollOffset, LayoutScale::ScaleY(kScrollLineUnits)));
}

void Dialog::RevealFocus() {
  if (!m_scrollWhenTooHigh || !m_hwnd)
    return;
  HWND focus = ChildHolding(m_hwnd, GetFocus());
  if (!focus || focus == m_revealedFocus)
    return;
  m_revealedFocus = focus;
  const RECT rect = ClientRectOf(m_hwnd, focus);
  RECT client;
  GetClientRect(m_hwnd, &client);
  if (rect.top < 0)
    ScrollTo(m_scrollOffset + rect.top - LayoutScale::ScaleY(kLabelRoomUnits));
  else if (rect.bottom > client.bottom)
    ScrollTo(m_scrollOffset + rect.bottom - client.bottom + LayoutScale::ScaleY(kBottomRoomUnits));
}

bool Dialog::MoveFocusByArrow(const MSG& msg) {
  if (!IsArrowUpOrDown(msg) || !m_hwnd)
    return false;
  HWND focus = GetFocus();
  HWND field = ChildHolding(m_hwnd, focus);
  const bool up = msg.wParam == VK_UP;
  if (!field) {
    // Nothing to focus (a page of texts): the keys scroll it when it
    // scrolls, and are the dialog's own otherwise.
    if (msg.hwnd != m_hwnd || !Scrolls())
      return false;
    ScrollByLine(up);
    return true;
  }
  MSG copy = msg;
  const LRESULT code = SendMessageW(focus, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&copy));
  if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_RADIOBUTTON))
    return false;  // the control's own keys, or a radio group's
  if (HWND next = NeighbourField(m_hwnd, field, up)) {
    SendMessageW(m_hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
    if (m_scrollWhenTooHigh)
      RevealFocus();
    else
      ScrollLinesToShow(next);
  } else {
    ScrollByLine(up);
  }
  return true;
}

// A line of the dialog's own scroll bar, as its arrows give it: every
// dialog that scrolls (by ScrollWhenTooHigh or its own placing) scrolls
// by key too; one without a bar ignores it.
void Dialog::ScrollByLine(bool up) {
  if (Scrolls())
    SendMessageW(m_hwnd, WM_VSCROLL, up ? SB_LINEUP : SB_LINEDOWN, 0);
}

// A dialog that places its own controls as it scrolls: line by line until
// the field shows, as far as the bar goes.
void Dialog::ScrollLinesToShow(HWND field) {
  RECT client;
  GetClientRect(m_hwnd, &client);
  for (int line = 0; line < kMostLinesToReveal && Scrolls(); ++line) {
    const RECT rect = ClientRectOf(m_hwnd, field);
    const bool up = rect.top < 0;
    if (!up && rect.bottom <= client.bottom)
      return;
    const int before = GetScrollPos(m_hwnd, SB_VERT);
    ScrollByLine(up);
    if (GetScrollPos(m_hwnd, SB_VERT) == before)
      return;
  }
}

bool Dialog::Scrolls() const {
  return (GetWindowLongW(m_hwnd, GWL_STYLE) & WS_VSCROLL) != 0;
}

const DLGTEMPLATE* Dialog::LoadTemplate() const {
  HRSRC found = FindResourceW(m_resInstance, MAKEINTRESOURCEW(m_resId), RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(m_resInstance, found) : nullptr;
  return static_cast<const DLGTEMPLATE*>(LockResource(loaded));
}

int Dialog::DoModal() {
  m_flags = kModal;
  // The result stays -1 until EndDialog sets it, also from OnInitDialog.
  m_result = -1;
  const DLGTEMPLATE* dialogTemplate = LoadTemplate();
  if (!dialogTemplate ||
      !CreateDialogIndirectParamW(m_resInstance, dialogTemplate, m_parent,
                                  reinterpret_cast<DLGPROC>(CommonWindowProc), reinterpret_cast<LPARAM>(this)))
    return -1;
  ShowWindow(m_hwnd, SW_SHOW);
  // The dialog opens at its top, wherever its first focus lies; a focus
  // the user moves is scrolled into view.
  m_revealedFocus = ChildHolding(m_hwnd, GetFocus());
  MSG msg = {};
  bool quit = false;
  while (!(m_flags & kEnded)) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      quit = true;
      break;
    }
    if (msg.message == WM_CLOSE) {
      // Any window's close ends the dialog first; the window still gets it.
      EndDialog(IDCLOSE);
      m_parent = nullptr;
    } else if (MoveFocusByArrow(msg)) {
      continue;
    } else if (!(m_keepEnter && msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) &&
               IsDialogMessageW(m_hwnd, &msg)) {
      RevealFocus();
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    RevealFocus();
  }
  if (m_hwnd)
    DestroyWindow(m_hwnd);
  m_hwnd = nullptr;
  if (m_parent)
    SetForegroundWindow(m_parent);
  if (quit)
    PostQuitMessage(static_cast<int>(msg.wParam));  // the program's own loop must end too
  return m_result;
}

BOOL Dialog::EndDialog(int result) {
  if (!m_hwnd)
    return 0;
  if (!(m_flags & kModal))
    return DestroyWindow(m_hwnd);
  m_result = result;
  m_flags |= kEnded;
  return 1;
}

BOOL Dialog::CreateModeless() {
  m_flags = 0;
  const DLGTEMPLATE* dialogTemplate = LoadTemplate();
  return dialogTemplate &&
         CreateDialogIndirectParamW(m_resInstance, dialogTemplate, m_parent,
                                    reinterpret_cast<DLGPROC>(CommonWindowProc), reinterpret_cast<LPARAM>(this));
}

void Dialog::PlaceTemplateInLayoutUnits() const {
  // The controls were made clipped to the dialog's first size, so their
  // places come from the template, whose items are the first children in
  // their order.
  HRSRC found = FindResourceW(m_resInstance, MAKEINTRESOURCEW(m_resId), RT_DIALOG);
  const DLGTEMPLATE* dialogTemplate = LoadTemplate();
  if (!found || !dialogTemplate)
    return;
  TemplateItems items(dialogTemplate, SizeofResource(m_resInstance, found));
  short box[4];
  for (HWND child = GetWindow(m_hwnd, GW_CHILD); child && items.Next(box); child = GetWindow(child, GW_HWNDNEXT))
    SetWindowPos(child, nullptr, LayoutScale::ScaleX(box[0]), LayoutScale::ScaleY(box[1]), LayoutScale::ScaleX(box[2]),
                 LayoutScale::ScaleY(box[3]), SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL Dialog::InitFullScreen(UINT menuBarId) {
  if (m_templateInLayoutUnits)
    PlaceTemplateInLayoutUnits();
  SHINITDLGINFO info = {SHIDIM_FLAGS, m_hwnd, SHIDIF_SIZEDLGFULLSCREEN};
  BOOL result = SHInitDialog(&info);
  if (menuBarId == 0)
    return result;
  SHMENUBARINFO bar = {};
  bar.cbSize = sizeof bar;
  bar.hwndParent = m_hwnd;
  bar.nToolBarId = menuBarId;
  bar.hInstRes = m_resInstance;
  if (!SHCreateMenuBar(&bar))
    return 0;
  return static_cast<BOOL>(SendMessageW(bar.hwndMB, SHCMBM_OVERRIDEKEY, VK_TBACK, kBackAsHotKey));
}

BOOL Dialog::SetItemBold(int itemId) {
  HWND item = GetDlgItem(m_hwnd, itemId);
  if (!item)
    return 0;
  if (!s_boldFont)
    s_boldFont = CreateDerivedFont(TRUE, 0, FALSE);
  if (s_boldFont)
    SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(s_boldFont), TRUE);
  return 1;
}

HWND Dialog::CreateUpDown(HWND buddy, int id, DWORD style) {
  return CreateUpDownControl(style | WS_VISIBLE | kUpDownStyle, 0, 0, 10, 10, m_hwnd, id, m_resInstance, buddy, 0,
                             1000, 0);
}

bool Dialog::GroupBoxes(const int* itemIds, RECT* group, RECT* dialog) const {
  bool any = false;
  for (const int* id = itemIds; *id; ++id) {
    HWND item = GetDlgItem(m_hwnd, *id);
    if (!item)
      continue;
    RECT rect = ScreenRectOf(item);
    if (any)
      UnionRect(group, group, &rect);
    else
      *group = rect;
    any = true;
  }
  *dialog = ScreenRectOf(m_hwnd);
  dialog->bottom = std::min<LONG>(dialog->bottom, GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYMENU));
  return any;
}

void Dialog::AdjustControls(const int* itemIds, int moveX, int moveY, int growX, int growY) const {
  for (const int* id = itemIds; *id; ++id) {
    HWND item = GetDlgItem(m_hwnd, *id);
    if (!item)
      continue;
    RECT rect = ScreenRectOf(item);
    MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&rect), 2);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (growX == 0 && growY == 0 ? SWP_NOSIZE : 0);
    SetWindowPos(item, nullptr, rect.left + moveX, rect.top + moveY, rect.right - rect.left + growX,
                 rect.bottom - rect.top + growY, flags);
  }
}

// Where a group's leading edge (top or left) goes along one axis, for the
// mode's four bits of that axis (kPlaceTop ... kPlaceBottomOf, or the same
// shifted to the horizontal bits).
int Dialog::NewStart(UINT place, int delta, const RECT& group, const RECT& dialog, bool vertical) const {
  int groupStart = vertical ? group.top : group.left;
  int groupSize = vertical ? group.bottom - group.top : group.right - group.left;
  int dialogStart = vertical ? dialog.top : dialog.left;
  int dialogEnd = vertical ? dialog.bottom : dialog.right;
  HWND other = (place == kPlaceTopOf || place == kPlaceBottomOf) ? GetDlgItem(m_hwnd, delta) : nullptr;
  RECT otherRect = other ? ScreenRectOf(other) : RECT{};
  switch (place) {
    case kPlaceTop: return dialogStart + delta;
    case kPlaceBottom: return dialogEnd - delta - groupSize;
    case kPlaceMiddle: return dialogStart + (dialogEnd - dialogStart - groupSize) / 2;
    case kPlaceTopOf:
      if (other)
        return vertical ? otherRect.top : otherRect.left;
      return groupStart;
    case kPlaceBottomOf:
      if (other)
        return (vertical ? otherRect.bottom : otherRect.right) - groupSize;
      return groupStart;
    default: return groupStart;
  }
}

BOOL Dialog::MoveControls(UINT mode, int dx, int dy, const int* itemIds) {
  if (!itemIds)
    return 1;
  RECT group;
  RECT dialog;
  if (!*itemIds || !GroupBoxes(itemIds, &group, &dialog))
    return 0;
  int top = NewStart(mode & 0x0F, dy, group, dialog, true);
  int left = NewStart((mode & 0xF0) >> 4, dx, group, dialog, false);
  if (top == group.top && left == group.left)
    return 0;
  AdjustControls(itemIds, left - group.left, top - group.top, 0, 0);
  return 1;
}

BOOL Dialog::MoveControl(UINT mode, int dx, int dy, int itemId) {
  const int list[] = {itemId, 0};
  return MoveControls(mode, dx, dy, list);
}

BOOL Dialog::StretchControls(UINT mode, int dx, int dy, const int* itemIds) {
  if (!itemIds)
    return 1;
  RECT group;
  RECT dialog;
  if (!*itemIds || !GroupBoxes(itemIds, &group, &dialog))
    return 0;
  int growX = 0;
  int growY = 0;
  switch (mode & 0x0F) {
    case kPlaceTop: growY = group.top - (dialog.top + dy); break;
    case kPlaceBottom: growY = (dialog.bottom - dy) - group.bottom; break;
    default: break;
  }
  switch (mode & 0xF0) {
    case kPlaceLeft: growX = group.left - (dialog.left + dx); break;
    case kPlaceRight: growX = (dialog.right - dx) - group.right; break;
    default: break;
  }
  if (growX == 0 && growY == 0)
    return 0;
  // Growing up or left moves the controls by what they grow.
  int moveX = (mode & 0xF0) == kPlaceLeft ? -growX : 0;
  int moveY = (mode & 0x0F) == kPlaceTop ? -growY : 0;
  AdjustControls(itemIds, moveX, moveY, growX, growY);
  return 1;
}

BOOL Dialog::StretchControl(UINT mode, int dx, int dy, int itemId) {
  const int list[] = {itemId, 0};
  return StretchControls(mode, dx, dy, list);
}

BOOL ClientSizeChanged(HWND window, SIZE* lastSize) {
  RECT client = {};
  GetClientRect(window, &client);
  if (client.right == lastSize->cx && client.bottom == lastSize->cy)
    return 0;
  *lastSize = SIZE{client.right, client.bottom};
  return 1;
}

void GetControlOrigin(HWND dialog, HWND item, POINT* origin) {
  RECT rect = ScreenRectOf(item);
  *origin = POINT{rect.left, rect.top};
  ScreenToClient(dialog, origin);
}
