// A holder of a pop-up menu, optionally with an owner-drawn title row, and
// the colour of that row. UI thread only.
#pragma once

#include <windows.h>

class PopupMenu {
 public:
  PopupMenu() = default;
  // Holds a menu it did not create: the menu stays when the holder goes.
  explicit PopupMenu(HMENU menu) : m_menu(menu) {}
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  // Slot 0: WM_MEASUREITEM and WM_DRAWITEM forwarded by the owner window;
  // handles only items whose item data is this holder (the title row).
  virtual BOOL OnOwnerDraw(UINT message, WPARAM wParam, LPARAM lParam);
  // Slot 1: destroys the menu when the holder made it.
  virtual ~PopupMenu();

  // Destroys a menu the holder made and makes a new pop-up menu.
  BOOL Create();
  // Items counted by position, at most 256.
  int GetItemCount() const;
  // The position of the first item with that command id, or -1.
  int FindCommand(UINT commandId) const;

  HMENU Menu() const { return m_menu; }
  // The string drawn in the title row (an owner-drawn item whose item data
  // is this holder).
  void SetTitleStringId(UINT stringId) { m_titleStringId = stringId; }

 private:
  UINT m_owned = 0;
  UINT m_titleStringId = 0;
  HMENU m_menu = nullptr;
};

// The title row's colour: the active caption colour brightened so that its
// largest channel is 254; computed once per process.
COLORREF GetMenuTitleColor();
// The same rule for any caption colour; a black caption stays black.
COLORREF MenuTitleColorOf(COLORREF caption);
