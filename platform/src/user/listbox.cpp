// The list box: rows of text with item data, one selected row (several
// with LBS_MULTIPLESEL), sorted with LBS_SORT. A tap selects, a double tap
// sends LBN_DBLCLK, the arrow keys and Home/End move the selection; with
// LBS_NOTIFY each change the user makes sends LBN_SELCHANGE (LB_SETCURSEL,
// a program's change, sends nothing). A list box one row high shows its
// selected row: the device's spinner shows its choices that way. One made
// with WS_VSCROLL shows its scroll bar only while its rows do not all fit.

#include "user/ControlSupport.h"

#include <algorithm>
#include <vector>

namespace platform::user {

namespace {

// One row of the list. In a multiple-selection box the selected flag marks the chosen rows, while
// ListBoxState::selection holds the row last moved to; in a single-selection box that index alone
// tells the choice.
struct Item {
  std::u16string text;
  LPARAM data = 0;
  bool selected = false;  // LBS_MULTIPLESEL only
};

// Two rules hold between messages: selection is -1 or the index of an existing row, so inserting
// and deleting must shift it, and top goes through SetTop, or is zeroed with the rows, so it stays
// within the rows.
struct ListBoxState {
  std::vector<Item> items;
  int selection = -1;
  int top = 0;
  int itemHeight = 0;  // 0: the font's line height
  // Kept as the handle WM_SETFONT passed in; the list box does not delete it.
  HFONT font = nullptr;
  bool focused = false;
  bool scrolls = false;  // made with WS_VSCROLL: the bar comes and goes with the need
};

DWORD StyleOf(HWND list) {
  return static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE));
}

// Both styles are treated alike: a tap flips one row's flag, with no range selection for
// LBS_EXTENDEDSEL.
bool IsMultiple(HWND list) {
  return (StyleOf(list) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

int Count(const ListBoxState& state) {
  return static_cast<int>(state.items.size());
}

// VisibleRows and IndexAtPoint divide by this height. LB_SETITEMHEIGHT refuses 0, so a stored 0
// keeps its meaning of "take it from the font".
int ItemHeight(const ListBoxState& state) {
  return state.itemHeight > 0 ? state.itemHeight : LineHeight(state.font) + 2 * Density();
}

// Counts whole rows: a client area 100 high with rows of 30 gives 3, and the 10 left over do not
// count. The result is at least 1, even when the box is lower than a row. A result of 1 also
// switches painting, hit testing and the dialog code to the one-row behaviour.
int VisibleRows(HWND list, const ListBoxState& state) {
  RECT client;
  GetClientRect(list, &client);
  return std::max(1, static_cast<int>(client.bottom) / ItemHeight(state));
}

void Redraw(HWND list) {
  InvalidateRect(list, nullptr, FALSE);
}

// The bar shows the rows as its range, the rows that fit as its page. Only
// the width changes with it, so the rows that fit stay as they are.
void UpdateScrollBar(HWND list, const ListBoxState& state) {
  if (!state.scrolls)
    return;
  // With 10 rows of which 4 fit, the range is 0 to 9 and the page 4, so the furthest position is
  // 6, the same limit SetTop computes. When the page covers the whole range the system hides the
  // bar, which also happens for an empty list.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count(state) - 1),
                  static_cast<UINT>(VisibleRows(list, state)), state.top, 0};
  SetScrollInfo(list, SB_VERT, &info, TRUE);
}

// Besides scrolling, this is called with the current top after rows, font or size have changed, to
// pull the top back into range.
void SetTop(HWND list, ListBoxState* state, int top) {
  // The lower bound of 0 keeps the clamp's limits in order when there are fewer rows than fit.
  int most = std::max(0, Count(*state) - VisibleRows(list, *state));
  top = std::clamp(top, 0, most);
  if (top != state->top) {
    state->top = top;
    Redraw(list);
  }
  // Done even when the top stays, because the row count or the page may have changed since the
  // last call.
  UpdateScrollBar(list, *state);
}

// A step of the scroll bar: by a row, by the rows that fit, or to where the
// thumb was dragged.
void Scroll(HWND list, ListBoxState* state, WORD code) {
  const int rows = VisibleRows(list, *state);
  // The steps below may leave the valid range; SetTop clamps the result, so SB_BOTTOM can simply
  // ask for the row count.
  int top = state->top;
  switch (code) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= rows; break;
    case SB_PAGEDOWN: top += rows; break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = Count(*state); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The thumb's position is read from the scroll bar, because the message itself carries just
      // 16 bits of it.
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (GetScrollInfo(list, SB_VERT, &info))
        top = info.nTrackPos;
      break;
    }
    default: return;
  }
  SetTop(list, state, top);
}

// Scrolls as little as needed. With 4 rows visible from top 0, index 6 gives top 3, so rows 3 to 6
// show and the wanted row is the last one.
void EnsureVisible(HWND list, ListBoxState* state, int index) {
  if (index < 0)
    return;
  int rows = VisibleRows(list, *state);
  if (index < state->top)
    SetTop(list, state, index);
  else if (index >= state->top + rows)
    SetTop(list, state, index - rows + 1);
}

// Takes -1 to clear the selection and returns false just for an index out of range; selecting the
// current row again counts as success. It sends no notification, so program changes and user
// changes can share it.
bool Select(HWND list, ListBoxState* state, int index) {
  if (index < -1 || index >= Count(*state))
    return false;
  if (state->selection != index) {
    state->selection = index;
    Redraw(list);
  }
  // Runs for an unchanged selection too, so selecting a row again brings it back into view after
  // scrolling.
  EnsureVisible(list, state, index);
  return true;
}

// A change the user made: selects and tells the parent when it changed.
void SelectByUser(HWND list, ListBoxState* state, int index) {
  // Read before Select overwrites it, to tell a real change from a tap on the row already
  // selected.
  int before = state->selection;
  // With multiple selection the flip of the flag is itself the change, so the parent is notified
  // even when the index stays the same.
  if (IsMultiple(list) && index >= 0 && index < Count(*state)) {
    state->items[static_cast<size_t>(index)].selected = !state->items[static_cast<size_t>(index)].selected;
    Select(list, state, index);
  } else if (!Select(list, state, index) || before == index) {
    return;
  }
  if (StyleOf(list) & LBS_NOTIFY)
    NotifyParent(list, LBN_SELCHANGE);
}

// The new row goes behind rows with equal text: adding "b" to "a", "b", "b", "c" gives 3. The
// binary search needs rows already in this case-insensitive order, which LB_INSERTSTRING does not
// enforce.
int SortedPosition(const ListBoxState& state, const std::u16string& text) {
  auto at = std::upper_bound(state.items.begin(), state.items.end(), text,
                             [](const std::u16string& value, const Item& item) {
                               return lstrcmpiW(value.c_str(), item.text.c_str()) < 0;
                             });
  return static_cast<int>(at - state.items.begin());
}

// A null text becomes an empty row, and an index outside 0 to the row count appends, which is how
// LB_ADDSTRING without LBS_SORT passes -1.
LRESULT Insert(HWND list, ListBoxState* state, int index, LPCWSTR text) {
  std::u16string value = text ? std::u16string(text) : std::u16string();
  if (index < 0 || index > Count(*state))
    index = Count(*state);
  Item item;
  item.text = value;
  state->items.insert(state->items.begin() + index, item);
  // Keeps the same row selected: with selection 2, an insert at 1 moves it to 3. A selection of -1
  // stays, as index is at least 0 here.
  if (state->selection >= index)
    ++state->selection;
  Redraw(list);
  // The top needs no new clamp, since more rows can only raise its limit.
  UpdateScrollBar(list, *state);
  return index;
}

LRESULT Delete(HWND list, ListBoxState* state, int index) {
  if (index < 0 || index >= Count(*state))
    return LB_ERR;
  state->items.erase(state->items.begin() + index);
  // Deleting the selected row leaves no selection; deleting one above it shifts the index, so
  // selection 3 becomes 2 when row 1 goes.
  if (state->selection == index)
    state->selection = -1;
  else if (state->selection > index)
    --state->selection;
  // Fewer rows may leave the top too far down: with 10 rows, 4 visible and top 6, a deletion
  // lowers the limit to 5. The redraw after it is still needed, because SetTop redraws just when
  // the top moves.
  SetTop(list, state, state->top);
  Redraw(list);
  return Count(*state);
}

// Searches from the row behind "after", wraps round and looks at "after" itself last. With 5 rows
// and after 3 the order is 4, 0, 1, 2, 3; with after -1 it is 0 to 4. An empty list skips the
// loop, and so the division by zero.
LRESULT Find(const ListBoxState& state, int after, LPCWSTR text, bool exact) {
  if (!text)
    return LB_ERR;
  int count = Count(state);
  size_t length = std::u16string(text).size();
  for (int step = 1; step <= count; ++step) {
    int index = (after + step + count) % count;
    const std::u16string& item = state.items[static_cast<size_t>(index)].text;
    // Both comparisons ignore case; without exact, the text needs to match just the beginning of
    // the row.
    bool matches = exact ? lstrcmpiW(item.c_str(), text) == 0
                         : item.size() >= length && _wcsnicmp(item.c_str(), text, length) == 0;
    if (matches)
      return index;
  }
  return LB_ERR;
}

// The signed cast makes a WPARAM of -1 fail the check instead of passing as a huge index.
bool IsValidIndex(const ListBoxState& state, WPARAM index) {
  return static_cast<INT_PTR>(index) >= 0 && static_cast<INT_PTR>(index) < Count(state);
}

// Does no range check; callers test IsValidIndex first.
const Item& ItemAt(const ListBoxState& state, WPARAM index) {
  return state.items[static_cast<size_t>(index)];
}

// ---- Painting ----

void Paint(HWND list, ListBoxState* state) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(list, &paint);
  if (!hdc)
    return;
  RECT client;
  GetClientRect(list, &client);
  HBRUSH background = ControlColors(list, hdc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
  // Read after ControlColors, because the parent may set the text colour in the DC while answering
  // WM_CTLCOLORLISTBOX.
  COLORREF textColor = IsWindowEnabled(list) ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
  // WM_ERASEBKGND erases nothing, so the area below the last row gets its background here.
  FillRect(hdc, &client, background);
  int height = ItemHeight(*state);
  int margin = 2 * Density();
  bool oneRow = VisibleRows(list, *state) == 1;
  // One row shows the selection whole and nothing of the next row, also
  // when the box was made higher and its top row is another.
  int first = oneRow && state->selection >= 0 ? state->selection : state->top;
  for (int index = first; index < Count(*state); ++index) {
    int top = (index - first) * height;
    // A row that starts inside the client area is still drawn, cut off at the bottom, though
    // VisibleRows does not count it.
    if (top >= client.bottom)
      break;
    RECT row{client.left, top, client.right, top + height};
    // Stretching the row to the client's bottom centres the text in the whole box.
    if (oneRow)
      row.bottom = std::max(row.bottom, client.bottom);
    const Item& item = state->items[static_cast<size_t>(index)];
    bool selected = IsMultiple(list) ? item.selected : index == state->selection;
    // A one-row list box shows its choice plainly; the focus says it is active.
    bool highlighted = selected && (!oneRow || state->focused);
    if (highlighted)
      FillColor(hdc, row, GetSysColor(COLOR_HIGHLIGHT));
    RECT text{row.left + margin, row.top, row.right - margin, row.bottom};
    DrawTextColored(hdc, item.text, text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS,
                    highlighted ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor, state->font);
    if (state->focused && index == state->selection && !oneRow)
      DrawFocusRect(hdc, &row);
    if (oneRow)
      break;
  }
  EndPaint(list, &paint);
}

// ---- Input ----

int IndexAtPoint(HWND list, const ListBoxState& state, LPARAM lParam) {
  // The cast to short keeps the sign, so a point above the client area comes out negative.
  int y = static_cast<short>(HIWORD(lParam));
  if (y < 0)
    return -1;
  // A one-row box shows its selection whatever top is, so a hit anywhere in it means that row, or
  // -1 without a selection.
  if (VisibleRows(list, state) == 1)
    return state.selection;
  // With top 5 and rows 20 high, y 45 hits row 5 + 2 = 7. The space below the last row gives -1.
  int index = state.top + y / ItemHeight(state);
  return index < Count(state) ? index : -1;
}

void KeyDown(HWND list, ListBoxState* state, WPARAM key) {
  int count = Count(*state);
  if (count == 0)
    return;
  int rows = VisibleRows(list, *state);
  // May be -1: up and down then go to row 0, and paging counts from row 0.
  int current = state->selection;
  int target = current;
  switch (key) {
    case VK_UP: target = current <= 0 ? 0 : current - 1; break;
    case VK_DOWN: target = current < 0 ? 0 : std::min(count - 1, current + 1); break;
    case VK_PRIOR: target = std::max(0, (current < 0 ? 0 : current) - rows); break;
    case VK_NEXT: target = std::min(count - 1, (current < 0 ? 0 : current) + rows); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    default: return;
  }
  // At either end of a single-selection box the target equals the current row, and SelectByUser
  // then sends nothing.
  SelectByUser(list, state, target);
}

LRESULT HandleListMessage(HWND list, ListBoxState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  LPCWSTR text = reinterpret_cast<LPCWSTR>(lParam);
  switch (message) {
    case LB_ADDSTRING:
      return Insert(list, state, (StyleOf(list) & LBS_SORT) ? SortedPosition(*state, text ? text : u"") : -1, text);
    case LB_INSERTSTRING: return Insert(list, state, static_cast<int>(static_cast<INT_PTR>(wParam)), text);
    case LB_DELETESTRING: return Delete(list, state, static_cast<int>(static_cast<INT_PTR>(wParam)));
    case LB_RESETCONTENT:
      state->items.clear();
      state->selection = -1;
      state->top = 0;
      Redraw(list);
      UpdateScrollBar(list, *state);
      return LB_OKAY;
    case LB_GETCOUNT: return Count(*state);
    case LB_SETCURSEL: {
      int index = static_cast<int>(static_cast<INT_PTR>(wParam));
      // Index -1 clears the selection but still answers LB_ERR, as the Windows message does.
      return Select(list, state, index) && index >= 0 ? index : LB_ERR;
    }
    case LB_GETCURSEL: return state->selection;
    case LB_SETSEL:
      if (!IsMultiple(list))
        return LB_ERR;
      for (size_t i = 0; i < state->items.size(); ++i) {
        // An lParam of -1 addresses every row.
        if (lParam == -1 || static_cast<LPARAM>(i) == lParam)
          state->items[i].selected = wParam != 0;
      }
      Redraw(list);
      return LB_OKAY;
    case LB_GETSEL:
      if (!IsValidIndex(*state, wParam))
        return LB_ERR;
      return IsMultiple(list) ? ItemAt(*state, wParam).selected : static_cast<INT_PTR>(wParam) == state->selection;
    case LB_GETSELCOUNT: {
      if (!IsMultiple(list))
        return LB_ERR;
      return std::count_if(state->items.begin(), state->items.end(), [](const Item& item) { return item.selected; });
    }
    case LB_GETTEXT: {
      if (!IsValidIndex(*state, wParam) || !lParam)
        return LB_ERR;
      const std::u16string& value = ItemAt(*state, wParam).text;
      // The message carries no buffer size: the caller must provide room for LB_GETTEXTLEN
      // characters plus the terminating zero, which the returned length leaves out.
      std::copy(value.begin(), value.end(), reinterpret_cast<LPWSTR>(lParam));
      reinterpret_cast<LPWSTR>(lParam)[value.size()] = 0;
      return static_cast<LRESULT>(value.size());
    }
    case LB_GETTEXTLEN:
      return IsValidIndex(*state, wParam) ? static_cast<LRESULT>(ItemAt(*state, wParam).text.size()) : LB_ERR;
    case LB_GETITEMDATA: return IsValidIndex(*state, wParam) ? ItemAt(*state, wParam).data : LB_ERR;
    case LB_SETITEMDATA:
      if (!IsValidIndex(*state, wParam))
        return LB_ERR;
      state->items[wParam].data = lParam;
      return LB_OKAY;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return Find(*state, static_cast<int>(static_cast<INT_PTR>(wParam)), text, message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      LRESULT found = Find(*state, static_cast<int>(static_cast<INT_PTR>(wParam)), text, false);
      // Without a match the selection stays as it was.
      if (found != LB_ERR)
        Select(list, state, static_cast<int>(found));
      return found;
    }
    case LB_GETTOPINDEX: return state->top;
    case LB_SETTOPINDEX:
      if (!IsValidIndex(*state, wParam))
        return LB_ERR;
      SetTop(list, state, static_cast<int>(wParam));
      return LB_OKAY;
    case LB_GETCARETINDEX: return state->selection;
    case LB_SETCARETINDEX: return Select(list, state, static_cast<int>(wParam)) ? LB_OKAY : LB_ERR;
    case LB_GETITEMHEIGHT: return ItemHeight(*state);
    case LB_SETITEMHEIGHT:
      // Accepts heights from 1 to 255. A new height changes how many rows fit, so the top is
      // clamped again afterwards.
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255)
        return LB_ERR;
      state->itemHeight = LOWORD(lParam);
      SetTop(list, state, state->top);
      Redraw(list);
      return LB_OKAY;
    case LB_GETITEMRECT: {
      if (!IsValidIndex(*state, wParam) || !lParam)
        return LB_ERR;
      RECT client;
      GetClientRect(list, &client);
      // Relative to the first visible row, so rows scrolled out above get negative coordinates:
      // row 1 with top 3 and height 20 starts at -40.
      int top = (static_cast<int>(wParam) - state->top) * ItemHeight(*state);
      *reinterpret_cast<RECT*>(lParam) = RECT{0, top, client.right, top + ItemHeight(*state)};
      return LB_OKAY;
    }
    case LB_ITEMFROMPOINT: {
      int index = IndexAtPoint(list, *state, lParam);
      // The high word is 1 when the point hits no row and 0 when the low word holds the row's
      // index.
      return index < 0 ? MAKELRESULT(Count(*state), 1) : MAKELRESULT(index, 0);
    }
    default: return LB_ERR;
  }
}

// Messages in this range that HandleListMessage does not know answer LB_ERR and do not reach
// DefWindowProcW.
bool IsListMessage(UINT message) {
  return message >= LB_ADDSTRING && message <= LB_ITEMFROMPOINT;
}

LRESULT HandleListBox(HWND list, ListBoxState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsListMessage(message))
    return HandleListMessage(list, state, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
      state->scrolls = (StyleOf(list) & WS_VSCROLL) != 0;
      UpdateScrollBar(list, *state);
      return 0;
    case WM_PAINT: Paint(list, state); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE:
      // A one-row list box leaves the arrows to the dialog (its spinner steps it).
      if (VisibleRows(list, *state) == 1 && (wParam == VK_UP || wParam == VK_DOWN))
        return DLGC_WANTCHARS;
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      state->font = reinterpret_cast<HFONT>(wParam);
      // Without a set item height the font decides how many rows fit, so the top and the bar are
      // brought up to date even when no redraw was asked for.
      SetTop(list, state, state->top);
      if (lParam)
        Redraw(list);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    case WM_SIZE: SetTop(list, state, state->top); Redraw(list); return 0;
    case WM_ENABLE: Redraw(list); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Set before the redraw and the notification, since a one-row box highlights its choice by
      // this flag.
      state->focused = message == WM_SETFOCUS;
      Redraw(list);
      if (StyleOf(list) & LBS_NOTIFY)
        NotifyParent(list, state->focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN: KeyDown(list, state, wParam); return 0;
    case WM_VSCROLL: Scroll(list, state, LOWORD(wParam)); return 0;
    case WM_LBUTTONDOWN: {
      // Taking the focus first lets the parent get LBN_SETFOCUS before LBN_SELCHANGE.
      if (GetFocus() != list)
        SetFocus(list);
      int index = IndexAtPoint(list, *state, lParam);
      if (index >= 0)
        SelectByUser(list, state, index);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      // The first press of the double tap has already selected the row through WM_LBUTTONDOWN, so
      // just the notification is left to do.
      if ((StyleOf(list) & LBS_NOTIFY) && IndexAtPoint(list, *state, lParam) >= 0)
        NotifyParent(list, LBN_DBLCLK);
      return 0;
    default: return DefWindowProcW(list, message, wParam, lParam);
  }
}

}  // namespace

// Must run before a window of class WC_LISTBOX is created.
void RegisterListBoxClass() {
  RegisterSystemClass(WC_LISTBOX, ControlProc<ListBoxState, HandleListBox>);
}

}  // namespace platform::user
