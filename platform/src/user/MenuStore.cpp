/*
 * Keeps menus in one table that maps numeric handles to owned item lists, guarded by a single
 * mutex. Operations on items take the mutex, resolve the handle, then locate the item by position
 * or by command; the helpers ending in Locked expect the mutex to be held already. Sub-menus are
 * linked by handle, not by pointer, so one destroyed on its own leaves a dead link that searches
 * skip. Reading is editing with a callback that copies. Callbacks run with the mutex held, and as
 * it is not recursive they must not call the store again.
 */
#include "user/MenuStore.h"

#include <memory>
#include <new>
#include <mutex>
#include <unordered_map>

namespace platform::user {

namespace {

// Menu handles are numbers of this table, never addresses: a stale or
// made-up handle finds nothing.
constexpr uintptr_t kFirstHandle = 0x4D0000;
constexpr uintptr_t kHandleStep = 0x10;

struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};

struct Table {
  std::mutex mutex;
  std::unordered_map<HMENU, std::unique_ptr<Menu>> menus;
  uintptr_t next = kFirstHandle;
};

Table& TheTable() {
  static Table* table = new Table;  // never destroyed: menus may outlive static destructors
  return *table;
}

// Sets the last error when the handle is unknown. The pointer is good only while the mutex stays
// held, since another thread could destroy the menu afterwards.
Menu* FindLocked(Table& table, HMENU menu) {
  auto found = table.menus.find(menu);
  if (found == table.menus.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return found->second.get();
}

// Where a search ended: the menu that directly holds the item, which may be a sub-menu of the one
// asked about, and the index in its list. Any insertion or removal there makes it stale.
struct Place {
  Menu* menu = nullptr;
  size_t index = 0;
};

// By position in menu, or by command anywhere below it (depth-first, as the
// items are shown).
bool LocateLocked(Table& table, Menu* menu, UINT item, bool byPosition, Place* place, int depth = 0) {
  if (byPosition) {
    if (item >= menu->items.size())
      return false;
    *place = Place{menu, item};
    return true;
  }
  constexpr int kMaxDepth = 16;  // a menu that contains itself ends here
  if (depth > kMaxDepth)
    return false;
  // An item's sub-menu is searched before the next item, so if a command id occurs twice the first
  // one in display order wins.
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& each = menu->items[i];
    // An item that opens a sub-menu is never matched by its own id; only position reaches it.
    if (!each.subMenu && !each.IsSeparator() && each.id == item) {
      *place = Place{menu, i};
      return true;
    }
    if (each.subMenu) {
      // Looks in the map directly instead of using FindLocked, so a dead sub-menu handle is passed
      // over without touching the last error.
      auto found = table.menus.find(each.subMenu);
      if (found != table.menus.end() && LocateLocked(table, found->second.get(), item, false, place, depth + 1))
        return true;
    }
  }
  return false;
}

// The place of an item, or false with the last error set.
bool ItemPlaceLocked(Table& table, HMENU menu, UINT item, bool byPosition, Place* place) {
  Menu* found = FindLocked(table, menu);
  if (!found)
    return false;
  if (!LocateLocked(table, found, item, byPosition, place)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return false;
  }
  return true;
}

void DestroyLocked(Table& table, HMENU menu, int depth) {
  auto found = table.menus.find(menu);
  if (found == table.menus.end() || depth > 16)
    return;
  // The menu leaves the table before its items are visited, so a menu that contains itself is not
  // found a second time and is freed once. Holding it here keeps the item list alive during the
  // loop.
  std::unique_ptr<Menu> owned = std::move(found->second);
  table.menus.erase(found);
  for (const MenuItem& item : owned->items) {
    if (item.subMenu)
      DestroyLocked(table, item.subMenu, depth + 1);
  }
}

}  // namespace

MenuStore& MenuStore::Instance() {
  static MenuStore store;
  return store;
}

HMENU MenuStore::Create(bool popup) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  std::unique_ptr<Menu> menu(new (std::nothrow) Menu);
  if (!menu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  menu->popup = popup;
  HMENU handle = reinterpret_cast<HMENU>(table.next);
  // The number only grows, so a destroyed menu's handle is not given out again: 0x4D0000, then
  // 0x4D0010, 0x4D0020.
  table.next += kHandleStep;
  table.menus[handle] = std::move(menu);
  return handle;
}

bool MenuStore::Destroy(HMENU menu) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  // This check supplies the error for a bad handle; DestroyLocked passes over unknown handles
  // silently.
  if (!FindLocked(table, menu))
    return false;
  DestroyLocked(table, menu, 0);
  return true;
}

bool MenuStore::IsMenu(HMENU menu) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.menus.count(menu) != 0;
}

bool MenuStore::EditItem(HMENU menu, UINT item, bool byPosition, const std::function<void(MenuItem&)>& edit) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  Place place;
  if (!ItemPlaceLocked(table, menu, item, byPosition, &place))
    return false;
  edit(place.menu->items[place.index]);
  return true;
}

bool MenuStore::ReadItem(HMENU menu, UINT item, bool byPosition, MenuItem* copy) {
  // On failure the callback does not run and *copy keeps its old content.
  return EditItem(menu, item, byPosition, [copy](MenuItem& each) { *copy = each; });
}

bool MenuStore::Insert(HMENU menu, UINT item, bool byPosition, const MenuItem& added) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  Menu* found = FindLocked(table, menu);
  if (!found)
    return false;
  // A sub-menu must exist when it is attached. Only its handle is stored, so the same menu could
  // be attached in several places.
  if (added.subMenu && !table.menus.count(added.subMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return false;
  }
  // Starts out as an append. In a menu of 3 items, position 1 inserts before the second item,
  // while position 7 leaves the index at 3, the end.
  Place place{found, found->items.size()};
  if (byPosition) {
    if (item < found->items.size())
      place.index = item;
  } else if (!LocateLocked(table, found, item, false, &place)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return false;
  }
  // When a command id was given, place.menu may be a sub-menu, and the new item goes there instead
  // of into the menu passed in.
  place.menu->items.insert(place.menu->items.begin() + static_cast<ptrdiff_t>(place.index), added);
  return true;
}

// Only the link is removed: the sub-menu stays in the table under the handle returned in *subMenu,
// which is null for an item without one.
bool MenuStore::Remove(HMENU menu, UINT item, bool byPosition, HMENU* subMenu) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  Place place;
  if (!ItemPlaceLocked(table, menu, item, byPosition, &place))
    return false;
  *subMenu = place.menu->items[place.index].subMenu;
  place.menu->items.erase(place.menu->items.begin() + static_cast<ptrdiff_t>(place.index));
  return true;
}

bool MenuStore::Items(HMENU menu, std::vector<MenuItem>* items) {
  return EditAll(menu, [items](std::vector<MenuItem>& all) { *items = all; });
}

bool MenuStore::EditAll(HMENU menu, const std::function<void(std::vector<MenuItem>&)>& edit) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  Menu* found = FindLocked(table, menu);
  if (!found)
    return false;
  // The callback may add, drop or reorder items freely, but dropping one does not destroy its
  // sub-menu.
  edit(found->items);
  return true;
}

}  // namespace platform::user
