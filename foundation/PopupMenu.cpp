/*
 * Wraps a menu handle, finds its items by position and paints its title row. The row's item data
 * is the holder's own address, by which OnOwnerDraw tells it from other owner-drawn items, so the
 * holder must stay in place while the menu shows. The title colour is derived from the system's
 * caption colour.
 */
#include "foundation/PopupMenu.h"

#include "foundation/ResourceStrings.h"
#include "foundation/WindowHelpers.h"

#include <algorithm>

namespace {

constexpr int kMaxItems = 256;
constexpr int kTitleRowBorders = 18;  // the title row's height in border widths
constexpr int kTitleFontHeight = -12;
constexpr int kBrightest = 254;

}  // namespace

PopupMenu::~PopupMenu() {
  if (m_owned && m_menu)
    DestroyMenu(m_menu);
}

BOOL PopupMenu::Create() {
  // A menu passed to the constructor is merely let go here, as the holder does not own it.
  if (m_owned && m_menu)
    DestroyMenu(m_menu);
  m_menu = CreatePopupMenu();
  m_owned = 1;
  return m_menu != nullptr;
}

int PopupMenu::GetItemCount() const {
  int count = 0;
  for (; count < kMaxItems; ++count) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID;
    // Positions are tried from 0 until one has no item.
    if (!GetMenuItemInfoW(m_menu, static_cast<UINT>(count), TRUE, &info))
      break;
  }
  return count;
}

int PopupMenu::FindCommand(UINT commandId) const {
  int count = GetItemCount();
  for (int position = 0; position < count; ++position) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_SUBMENU;
    // An item that opens a submenu is passed over even when its id matches.
    if (GetMenuItemInfoW(m_menu, static_cast<UINT>(position), TRUE, &info) && !info.hSubMenu &&
        info.wID == commandId)
      return position;
  }
  return -1;
}

BOOL PopupMenu::OnOwnerDraw(UINT message, WPARAM, LPARAM lParam) {
  ULONG_PTR self = reinterpret_cast<ULONG_PTR>(this);
  if (message == WM_MEASUREITEM) {
    MEASUREITEMSTRUCT* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!measure || measure->itemData != self)
      return 0;
    // A border 1 pixel wide gives a row of 18 pixels, one of 2 pixels gives 36.
    measure->itemHeight = static_cast<UINT>(kTitleRowBorders * GetSystemMetrics(SM_CXBORDER));
    return 1;
  }
  if (message != WM_DRAWITEM)
    return 0;
  DRAWITEMSTRUCT* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
  if (!draw || draw->itemData != self)
    return 0;
  HBRUSH brush = CreateSolidBrush(GetMenuTitleColor());
  FillRect(draw->hDC, &draw->rcItem, brush);
  // This overwrites the shared buffer, so no caller may count on its text across a draw.
  LoadResString(m_titleStringId, SharedTextBuffer, kSharedTextBufferChars);
  HFONT font = CreateSystemFont(TRUE, kTitleFontHeight, FALSE);
  HGDIOBJ previousFont = SelectObject(draw->hDC, font);
  COLORREF previousColor = SetTextColor(draw->hDC, RGB(255, 255, 255));
  int previousMode = SetBkMode(draw->hDC, TRANSPARENT);
  RECT text = draw->rcItem;
  DrawTextW(draw->hDC, SharedTextBuffer, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SetBkMode(draw->hDC, previousMode);
  SetTextColor(draw->hDC, previousColor);
  // The font must be out of the device context before it is deleted.
  SelectObject(draw->hDC, previousFont);
  DeleteObject(font);
  DeleteObject(brush);
  return 1;
}

COLORREF MenuTitleColorOf(COLORREF caption) {
  int red = GetRValue(caption);
  int green = GetGValue(caption);
  int blue = GetBValue(caption);
  int largest = std::max({red, green, blue});
  if (largest == 0)
    return RGB(0, 0, 0);  // nothing to brighten, and no division by zero
  // Multiplying before dividing keeps the proportions in whole numbers: (60, 90, 120) becomes
  // (127, 190, 254).
  return RGB(red * kBrightest / largest, green * kBrightest / largest, blue * kBrightest / largest);
}

COLORREF GetMenuTitleColor() {
  // A caption colour changed later is not picked up while the process runs.
  static const COLORREF s_color = MenuTitleColorOf(GetSysColor(COLOR_ACTIVECAPTION));
  return s_color;
}
