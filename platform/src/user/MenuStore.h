// The menus of the process: their items, behind checked handles. The menu
// API (menu.cpp) edits them and the pop-up tracking (menutrack.cpp) takes
// snapshots of them; everything is copied in and out under one lock, so a
// menu may be edited from any thread.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::user {

struct MenuItem {
  UINT type = MFT_STRING;  // MFT_ bits
  UINT state = 0;          // MFS_ bits
  UINT id = 0;
  HMENU subMenu = nullptr;
  ULONG_PTR data = 0;
  HBITMAP checked = nullptr;
  HBITMAP unchecked = nullptr;
  std::u16string text;

  bool IsSeparator() const { return (type & MFT_SEPARATOR) != 0; }
  bool IsEnabled() const { return (state & MFS_GRAYED) == 0; }
};

class MenuStore {
 public:
  static MenuStore& Instance();

  HMENU Create(bool popup);
  // Destroys the menu and, recursively, its sub-menus.
  bool Destroy(HMENU menu);
  bool IsMenu(HMENU menu);

  // Finds an item by position (byPosition) or by command id, searching
  // sub-menus for a command; runs edit on it under the lock. False (with
  // ERROR_INVALID_MENU_HANDLE or ERROR_MENU_ITEM_NOT_FOUND) when there is
  // none.
  bool EditItem(HMENU menu, UINT item, bool byPosition, const std::function<void(MenuItem&)>& edit);
  bool ReadItem(HMENU menu, UINT item, bool byPosition, MenuItem* copy);
  // Inserts before position (a position past the end appends); with a
  // command id, before the item with that id.
  bool Insert(HMENU menu, UINT item, bool byPosition, const MenuItem& added);
  // Removes an item; its sub-menu is returned (for DeleteMenu to destroy).
  bool Remove(HMENU menu, UINT item, bool byPosition, HMENU* subMenu);
  // All items of a menu, or false for a bad handle.
  bool Items(HMENU menu, std::vector<MenuItem>* items);
  // Runs edit over all items of one menu under the lock.
  bool EditAll(HMENU menu, const std::function<void(std::vector<MenuItem>&)>& edit);

 private:
  MenuStore() = default;
};

}  // namespace platform::user
