// The handler interface every item points to: callers never ask an item
// for anything but call its handler with the item as an argument. The slot
// order is fixed (the ZIP library's handler is built apart from the program).
#pragma once

#include <windows.h>

#include <cstdint>

#include "filemanager/items/ItemEnumerator.h"

struct ShellItem;

// Display-name kinds (GetDisplayNameOf), also the views' column kinds and
// the sort keys of CompareIds.
enum DisplayKind : DWORD {
  kDisplayStoredName = 1,
  kDisplayTitle = 2,          // without extension (folders keep their dots)
  kDisplaySize = 3,
  kDisplayDateTime = 4,
  kDisplayAttributes = 5,
  kDisplayType = 6,
  kDisplayName = 7,           // with extension
  kDisplayDate = 8,
  kDisplayFolder = 9,         // the folder holding the item
  kDisplayFullPath = 16,
  kDisplayExtension = 17,
  kDisplaySizeField = 18,     // without a buffer: a pointer to the size field
};
constexpr DWORD kSortFoldersFirst = 0x10000000;

// Capabilities (GetAttributesOf): the caller sets the bits it asks about,
// the handler clears those that the items lack.
constexpr DWORD kCanCopy = 0x00000001;
constexpr DWORD kCanMove = 0x00000002;
constexpr DWORD kCanRename = 0x00000010;
constexpr DWORD kCanDelete = 0x00000020;
constexpr DWORD kHasProperties = 0x00000040;
constexpr DWORD kIsDropTarget = 0x00000100;
constexpr DWORD kIsReadOnly = 0x00040000;
constexpr DWORD kCanRestore = 0x01000000;
constexpr DWORD kIsRemovable = 0x02000000;
constexpr DWORD kIsFolder = 0x20000000;
constexpr DWORD kHasSubfolders = 0x80000000;

// GetIconIndex's "which".
constexpr DWORD kIconLibrary = 2;
constexpr DWORD kIconLibraryOpen = 4;
constexpr DWORD kIconOverlay = 8;

// The service objects a handler hands out, by the last byte N of the
// identifier {FFFFFFFF-0000-0000-0000-00000000000N}.
enum UiObjectKind : BYTE {
  kUiIconProvider = 1,
  kUiColumnProvider = 2,
  kUiContextMenu = 3,
  kUiPropertyPageProvider = 4,
  kUiOperationConfirm = 7,
};
GUID MakeUiObjectId(UiObjectKind kind);
// The kind of an identifier, or 0 when it is none of the library's.
BYTE UiObjectKindOf(const GUID& id);

class ShellFolder {
 public:
  // A new enumerator of the folder item into *enumerator (null when none
  // could be made; callers treat that as failure). Result 0.
  virtual HRESULT EnumObjects(ShellItem* folder, DWORD flags, ItemEnumerator** enumerator, uintptr_t extra,
                              uintptr_t userValue) = 0;
  virtual HRESULT GetIconIndex(const ShellItem* item, DWORD which, int* index) = 0;
  // An absolute item for an existing path beginning with '\'.
  virtual HRESULT ParseDisplayName(const WCHAR* path, DWORD reserved, ShellItem** item, DWORD* capabilities) = 0;
  // A copy of the item that stores its full path, with room for 2048 characters.
  virtual HRESULT MakeAbsoluteItem(const ShellItem* item, ShellItem** absolute) = 0;
  // Renames the record only (the caller renames the file). *renamed may be
  // a new record; on failure the old one stays valid.
  virtual HRESULT SetNameOf(ShellItem* item, const WCHAR* name, DWORD flags, ShellItem** renamed) = 0;
  virtual HRESULT ResolveTypeInfo(ShellItem* item, const ShellItem* pathHolder) = 0;
  virtual int CompareIds(DWORD sortKey, const ShellItem* first, const ShellItem* second) = 0;
  virtual HRESULT GetAttributesOf(UINT count, ShellItem* const* items, DWORD* capabilities) = 0;
  virtual HRESULT GetUiObjectOf(HWND owner, UINT count, ShellItem* const* items, const GUID& id, DWORD* flags,
                                void** object) = 0;
  // With a buffer: the text (cut to size - 1 characters) and the buffer;
  // without: a pointer into the item, or null (see DisplayKind).
  virtual const WCHAR* GetDisplayNameOf(const ShellItem* item, DWORD kind, WCHAR* buffer, UINT size) = 0;
  virtual HRESULT Release() = 0;

 protected:
  ~ShellFolder() = default;
};
