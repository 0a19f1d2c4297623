// Menus: creating, filling and reading them, and menus from templates.

#include "resource/MenuTemplate.h"
#include "resource/resource_private.h"
#include "user/MenuStore.h"

#include <algorithm>

using platform::user::MenuItem;
using platform::user::MenuStore;

namespace {

// A template in the caller's own memory has no known size; the reader
// still stops at this many bytes.
constexpr size_t kUnknownTemplateBytes = 1 << 20;

// These two sets split the MF_ flags of a call into the state and the type an item stores.
// MF_POPUP and MF_BYPOSITION belong to neither: they say how to read the other arguments.
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
constexpr UINT kTypeFlags = MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP | MF_MENUBARBREAK | MF_MENUBREAK | MFT_RADIOCHECK;

// MF_BYCOMMAND is 0 and cannot be tested for, so a missing MF_BYPOSITION means the item is named
// by its id.
bool ByPosition(UINT flags) {
  return (flags & MF_BYPOSITION) != 0;
}

UINT StateOfFlags(UINT flags) {
  UINT state = flags & kStateFlags;
  // MF_GRAYED and MF_DISABLED, alone or together, become the one state MFS_GRAYED, so the menu
  // code has a single kind of disabled item.
  if (state & (MF_GRAYED | MF_DISABLED))
    state = (state & ~(MF_GRAYED | MF_DISABLED)) | MFS_GRAYED;
  return state;
}

// The item InsertMenuW, AppendMenuW and ModifyMenuW describe with flags.
MenuItem ItemOfFlags(UINT flags, UINT_PTR newItem, LPCWSTR content) {
  MenuItem item;
  // MF_USECHECKBITMAPS has the same bit value as MFT_RADIOCHECK. Masking it out keeps a caller's
  // flag from turning the item into a radio item.
  item.type = flags & kTypeFlags & ~MF_USECHECKBITMAPS;
  item.state = StateOfFlags(flags);
  // newItem is a menu handle with MF_POPUP and a command id otherwise; a separator keeps the
  // default id.
  if (flags & MF_POPUP)
    item.subMenu = reinterpret_cast<HMENU>(newItem);
  else if (!(flags & MF_SEPARATOR))
    item.id = static_cast<UINT>(newItem);
  // For owner-drawn and bitmap items content is a value to keep, not a string, so it must not be
  // read as text.
  if (flags & (MF_OWNERDRAW | MF_BITMAP))
    item.data = reinterpret_cast<ULONG_PTR>(content);
  else if (!(flags & MF_SEPARATOR) && content)
    item.text = content;
  return item;
}

// MF_ flags of an item, as GetMenuState answers.
UINT FlagsOf(const MenuItem& item) {
  UINT flags = item.type | (item.state & (MF_CHECKED | MF_HILITE | MF_DEFAULT));
  // A disabled item reports both flags, so callers may test for either one.
  if (!item.IsEnabled())
    flags |= MF_GRAYED | MF_DISABLED;
  if (item.subMenu)
    flags |= MF_POPUP;
  return flags;
}

// On entry count is the buffer's size in characters with the terminating zero, on return the
// length without it. "Open" into a buffer of 3 gives "Op" and a count of 2. A null buffer asks for
// the full length; a count of 0 leaves the buffer untouched.
void CopyText(const std::u16string& text, LPWSTR buffer, UINT* count) {
  if (!buffer) {
    *count = static_cast<UINT>(text.size());
    return;
  }
  if (*count == 0)
    return;
  UINT copied = std::min<UINT>(static_cast<UINT>(text.size()), *count - 1);
  std::copy(text.begin(), text.begin() + copied, buffer);
  buffer[copied] = 0;
  *count = copied;
}

// Accepts a structure at least as large as the one known here; null or a smaller size fails with
// ERROR_INVALID_PARAMETER.
bool InfoIsValid(LPCMENUITEMINFOW info) {
  if (info && info->cbSize >= sizeof(MENUITEMINFOW))
    return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// Applies what the mask of a MENUITEMINFOW names to an item.
void ApplyInfo(const MENUITEMINFOW& info, MenuItem* item) {
  // MIIM_FTYPE sets the type alone, while MIIM_TYPE also brings the text, unless the type is a
  // separator, owner-drawn or a bitmap.
  if (info.fMask & (MIIM_TYPE | MIIM_FTYPE)) {
    item->type = info.fType;
    if ((info.fMask & MIIM_TYPE) && !(info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP)))
      item->text = info.dwTypeData ? std::u16string(info.dwTypeData) : std::u16string();
  }
  // Stands apart from the type, so a caller can change the text and leave the type as it is. A
  // null pointer empties the text.
  if (info.fMask & MIIM_STRING)
    item->text = info.dwTypeData ? std::u16string(info.dwTypeData) : std::u16string();
  if (info.fMask & MIIM_STATE)
    item->state = info.fState;
  if (info.fMask & MIIM_ID)
    item->id = info.wID;
  if (info.fMask & MIIM_SUBMENU)
    item->subMenu = info.hSubMenu;
  if (info.fMask & MIIM_DATA)
    item->data = info.dwItemData;
  if (info.fMask & MIIM_CHECKMARKS) {
    item->checked = info.hbmpChecked;
    item->unchecked = info.hbmpUnchecked;
  }
}

}  // namespace

// ------------------------------------------------------------ CreateMenu
HMENU CreateMenu() {
  return MenuStore::Instance().Create(false);
}

// ------------------------------------------------------------ CreatePopupMenu
HMENU CreatePopupMenu() {
  return MenuStore::Instance().Create(true);
}

// ------------------------------------------------------------ DestroyMenu
BOOL DestroyMenu(HMENU menu) {
  return MenuStore::Instance().Destroy(menu);
}

// ------------------------------------------------------------ IsMenu
BOOL IsMenu(HMENU menu) {
  return MenuStore::Instance().IsMenu(menu);
}

// ------------------------------------------------------------ InsertMenuW
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCWSTR content) {
  return MenuStore::Instance().Insert(menu, position, ByPosition(flags), ItemOfFlags(flags, newItem, content));
}

// ------------------------------------------------------------ AppendMenuW
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR newItem, LPCWSTR content) {
  // Position 0xFFFFFFFF, taken by position, stands for the end of the menu.
  return MenuStore::Instance().Insert(menu, 0xFFFFFFFFu, true, ItemOfFlags(flags, newItem, content));
}

// ------------------------------------------------------------ ModifyMenuW
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCWSTR content) {
  MenuItem replacement = ItemOfFlags(flags, newItem, content);
  // Receives the submenu the item loses. It is destroyed after EditItem has returned, so
  // DestroyMenu does not enter the store in the middle of the edit.
  HMENU dropped = nullptr;
  if (!MenuStore::Instance().EditItem(menu, position, ByPosition(flags), [&](MenuItem& item) {
        // An item modified with the submenu it already has must keep that menu alive.
        if (item.subMenu != replacement.subMenu)
          dropped = item.subMenu;
        item = replacement;
      }))
    return FALSE;
  if (dropped)
    DestroyMenu(dropped);
  return TRUE;
}

// ------------------------------------------------------------ RemoveMenu
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  // The submenu taken off the item is not destroyed, unlike in DeleteMenu: a caller that still
  // holds its handle can use it again and has to destroy it.
  HMENU subMenu = nullptr;
  return MenuStore::Instance().Remove(menu, position, ByPosition(flags), &subMenu);
}

// ------------------------------------------------------------ DeleteMenu
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  HMENU subMenu = nullptr;
  if (!MenuStore::Instance().Remove(menu, position, ByPosition(flags), &subMenu))
    return FALSE;
  if (subMenu)
    DestroyMenu(subMenu);
  return TRUE;
}

// ------------------------------------------------------------ InsertMenuItemW
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (!InfoIsValid(info))
    return FALSE;
  // Starts from a default item, so whatever the mask does not name keeps its default value.
  MenuItem added;
  ApplyInfo(*info, &added);
  return MenuStore::Instance().Insert(menu, item, byPosition != FALSE, added);
}

// ------------------------------------------------------------ GetMenuItemInfoW
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
  if (!InfoIsValid(info))
    return FALSE;
  MenuItem found;
  // Works on a copy of the item; the caller's structure stays unchanged when the item is not
  // found.
  if (!MenuStore::Instance().ReadItem(menu, item, byPosition != FALSE, &found))
    return FALSE;
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
    info->fType = found.type;
  if (info->fMask & MIIM_STATE)
    info->fState = found.state;
  if (info->fMask & MIIM_ID)
    info->wID = found.id;
  if (info->fMask & MIIM_SUBMENU)
    info->hSubMenu = found.subMenu;
  if (info->fMask & MIIM_DATA)
    info->dwItemData = found.data;
  if (info->fMask & MIIM_CHECKMARKS) {
    info->hbmpChecked = found.checked;
    info->hbmpUnchecked = found.unchecked;
  }
  // MIIM_TYPE implies the text for items that have one, matching ApplyInfo. For the other types
  // cch is left alone.
  bool textWanted = (info->fMask & MIIM_STRING) ||
                    ((info->fMask & MIIM_TYPE) && !(found.type & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP)));
  if (textWanted)
    CopyText(found.text, info->dwTypeData, &info->cch);
  return TRUE;
}

// ------------------------------------------------------------ SetMenuItemInfoW
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (!InfoIsValid(info))
    return FALSE;
  // The mask decides what changes; fields of the item it does not name stay as they were.
  return MenuStore::Instance().EditItem(menu, item, byPosition != FALSE,
                                        [info](MenuItem& found) { ApplyInfo(*info, &found); });
}

// ------------------------------------------------------------ EnableMenuItem
DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  // The state before the change is the return value, and -1 tells that the edit failed, so the old
  // state has to be read before it is overwritten.
  DWORD previous = 0;
  if (!MenuStore::Instance().EditItem(menu, item, ByPosition(flags), [&](MenuItem& found) {
        previous = found.IsEnabled() ? MF_ENABLED : (MF_GRAYED | MF_DISABLED);
        // Either flag greys the item; neither, which is what MF_ENABLED amounts to, clears the
        // grey state.
        found.state = (flags & (MF_GRAYED | MF_DISABLED)) ? (found.state | MFS_GRAYED) : (found.state & ~MFS_GRAYED);
      }))
    return static_cast<DWORD>(-1);
  return previous;
}

// ------------------------------------------------------------ CheckMenuItem
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  DWORD previous = 0;
  if (!MenuStore::Instance().EditItem(menu, item, ByPosition(flags), [&](MenuItem& found) {
        // Answers MF_CHECKED or 0 for the state before the change.
        previous = found.state & MF_CHECKED;
        found.state = (flags & MF_CHECKED) ? (found.state | MFS_CHECKED) : (found.state & ~MFS_CHECKED);
      }))
    return static_cast<DWORD>(-1);
  return previous;
}

// ------------------------------------------------------------ CheckMenuRadioItem
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  // Stays false when no eligible item in the range matches check; the others in the range have
  // lost their check mark by then.
  bool found = false;
  bool byPosition = ByPosition(flags);
  if (!MenuStore::Instance().EditAll(menu, [&](std::vector<MenuItem>& items) {
        for (size_t i = 0; i < items.size(); ++i) {
          MenuItem& item = items[i];
          // With ids 10, 11, 12 and 20, first 10, last 12 and check 11, item 11 gets the radio
          // mark, 10 and 12 lose their check and 20 is not touched. By position the same
          // comparison runs on indexes.
          UINT key = byPosition ? static_cast<UINT>(i) : item.id;
          // Submenus and separators cannot be part of the radio group, even when their key lies in
          // the range.
          if (item.subMenu || item.IsSeparator() || key < first || key > last)
            continue;
          if (key == check) {
            item.type |= MFT_RADIOCHECK;
            item.state |= MFS_CHECKED;
            found = true;
          } else {
            item.state &= ~MFS_CHECKED;
          }
        }
      }))
    return FALSE;
  if (!found)
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
  return found;
}

// ------------------------------------------------------------ GetMenuItemCount
int GetMenuItemCount(HMENU menu) {
  std::vector<MenuItem> items;
  if (!MenuStore::Instance().Items(menu, &items))
    return -1;
  return static_cast<int>(items.size());
}

// ------------------------------------------------------------ GetMenuItemID
UINT GetMenuItemID(HMENU menu, int position) {
  MenuItem item;
  // Position is tested before the cast, which would turn a negative value into a large one. An
  // item that opens a submenu has no command id to give, so it answers -1 as well.
  if (position < 0 || !MenuStore::Instance().ReadItem(menu, static_cast<UINT>(position), true, &item) ||
      item.subMenu)
    return static_cast<UINT>(-1);
  return item.id;
}

// ------------------------------------------------------------ GetSubMenu
HMENU GetSubMenu(HMENU menu, int position) {
  MenuItem item;
  if (position < 0 || !MenuStore::Instance().ReadItem(menu, static_cast<UINT>(position), true, &item))
    return nullptr;
  return item.subMenu;
}

// ------------------------------------------------------------ GetMenuState
UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuItem found;
  if (!MenuStore::Instance().ReadItem(menu, item, ByPosition(flags), &found))
    return static_cast<UINT>(-1);
  UINT state = FlagsOf(found);
  if (found.subMenu) {
    int count = GetMenuItemCount(found.subMenu);
    // For a submenu the low byte keeps the flags and the next bits hold its item count: 5 items
    // add 0x500. A count of -1 from a menu that cannot be read is taken as 0.
    state = (state & 0xFF) | (static_cast<UINT>(count < 0 ? 0 : count) << 8);
  }
  return state;
}

// ------------------------------------------------------------ GetMenuStringW
int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int maxCount, UINT flags) {
  MenuItem found;
  if (!MenuStore::Instance().ReadItem(menu, item, ByPosition(flags), &found))
    return 0;
  UINT count = maxCount < 0 ? 0 : static_cast<UINT>(maxCount);
  // A maxCount of 0 or less passes a null buffer, so the call answers the full length of the text
  // and writes nothing.
  CopyText(found.text, maxCount > 0 ? text : nullptr, &count);
  return static_cast<int>(count);
}

// ------------------------------------------------------------ LoadMenuIndirectW
HMENU LoadMenuIndirectW(const void* menuTemplate) {
  DWORD bytesLeft = 0;
  // A template inside a loaded resource is read no further than the bytes left there.
  size_t size = platform::ResourceBytesFrom(menuTemplate, &bytesLeft) ? bytesLeft : kUnknownTemplateBytes;
  std::vector<platform::MenuTemplateItem> items;
  if (!platform::ParseMenuTemplate(menuTemplate, static_cast<DWORD>(size), &items)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HMENU top = CreateMenu();
  if (!top)
    return nullptr;
  // The menu being filled at each level; a pop-up opens the next level.
  std::vector<HMENU> levels{top};
  for (const platform::MenuTemplateItem& item : items) {
    // Cuts the list back to the item's level, which closes deeper pop-ups. After a pop-up at level
    // 0 the list is top, popup; an item of level 1 goes into popup, and the next one of level 0
    // shortens the list to top again. Levels must therefore grow by one at a time, right after a
    // pop-up.
    levels.resize(static_cast<size_t>(item.level) + 1);
    HMENU into = levels.back();
    // The template's end and pop-up marks describe its layout and must not reach AppendMenuW as
    // menu flags.
    UINT flags = item.flags & ~(platform::kMenuTemplateEnd | platform::kMenuTemplatePopup);
    if (item.flags & platform::kMenuTemplatePopup) {
      HMENU popup = CreatePopupMenu();
      if (!popup || !AppendMenuW(into, flags | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup),
                                 item.text.c_str())) {
        // A pop-up that could not be appended does not belong to top, so it is destroyed
        // separately.
        DestroyMenu(popup);
        DestroyMenu(top);
        return nullptr;
      }
      levels.push_back(popup);
    } else {
      // A template marks a separator by an id of 0 and an empty text, not by a flag of its own.
      bool separator = item.id == 0 && item.text.empty();
      AppendMenuW(into, separator ? MF_SEPARATOR : (flags | MF_STRING), item.id, item.text.c_str());
    }
  }
  return top;
}
