// The item record of the file manager library: one variable-length block
// per file, folder or virtual entry, naming the handler that serves it.
// Items belong to whoever received them and are freed with FreeShellItem.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

class ShellFolder;

// Library attribute bits, above the file system's (bits 0-27).
constexpr DWORD kItemZipArchive = 0x80000000u;  // browsed as a folder through the ZIP library
constexpr DWORD kItemOwnIcon = 0x40000000u;     // the icon field holds a type filter's index
constexpr DWORD kItemVirtual = 0x20000000u;     // no file behind it (the ".." item)
constexpr DWORD kItemRecycled = 0x10000000u;    // in a recycle-bin folder, or the Recycle Bin itself
constexpr DWORD kItemLibraryBits = 0xF0000000u;

// Item flags. Bits 0x0FF0 are the item's kind.
constexpr WORD kItemRoot = 0x0001;          // "My Device" (with kItemNetwork: "My Network")
constexpr WORD kItemInNetwork = 0x0002;     // with kItemNetwork: inside a network item
constexpr WORD kItemNetwork = 0x0004;
constexpr WORD kItemKindFileSystem = 0x0010;
constexpr WORD kItemKindOther = 0x0040;     // an item of another handler (the ZIP library's)
constexpr WORD kItemRecycleBin = 0x0800;
constexpr WORD kItemTreeChildTest = 0x6000;  // the folder tree's cache
constexpr WORD kItemAbsolute = 0x8000;       // the stored name is the full path

constexpr WORD kIconUnresolved = 0xFFFF;
constexpr BYTE kNoLinkMarker = 0xFF;
constexpr DWORD kItemTypeNameChars = 32;

// Pointer fields follow the host's pointer size; the view word holds a
// tree node handle in the folder tree, so it is pointer-sized too.
struct ShellItem {
  DWORD size;          // bytes of the whole record (ItemBytesFor of its capacity)
  BYTE imageBase;      // added to the library image index
  ShellItem* parent;   // the folder item it was enumerated from; not owned
  ShellFolder* folder; // its handler
  uintptr_t viewWord;  // owned by the view that holds the item
  DWORD attributes;    // the file system's bits and the library's above
  WORD icon;           // system icon index, or a type filter's; kIconUnresolved
  WORD flags;
  FILETIME lastWrite;
  DWORD extensionOffset;  // of the last '.' of the name part; 0 = no extension
  DWORD nameOffset;       // of the name part (after the last '\'); 0 for a relative name
  BYTE linkMarker;        // kNoLinkMarker, or 1 for a shortcut
  DWORD fileSize;         // 0xFFFFFFFF from 4 GB on
  DWORD reserved;
  WCHAR typeName[kItemTypeNameChars];
  WCHAR name[1];          // NUL-terminated: relative to the parent, or the full path
};

constexpr size_t kItemFixedBytes = offsetof(ShellItem, name);

// The record size for a stored name of nameChars characters and its NUL.
inline size_t ItemBytesFor(size_t nameChars) {
  return kItemFixedBytes + (nameChars + 1) * sizeof(WCHAR);
}

// Releases the item's handler and frees the record; nothing for null.
void FreeShellItem(ShellItem* item);

// A new item named name (full path when absolute), filled from findData
// when given, with parent as its folder item. Null when out of memory.
ShellItem* MakeShellItem(const WCHAR* name, const WIN32_FIND_DATAW* findData, ShellItem* parent, BOOL absolute,
                         BOOL networkRoot);

// Stores name (the record must have room) and resets what depends on it:
// icon, type name, offsets, link marker.
void SetItemName(ShellItem* item, const WCHAR* name);

// The item's full path into buffer (size characters). FALSE, with an empty
// buffer, when the path does not fit: a cut path would name another entry.
BOOL GetItemPath(const ShellItem* item, WCHAR* buffer, DWORD size);

// The index in the library image list for an item's flags, attributes and icon.
int GetLibraryImageIndex(WORD flags, DWORD attributes, WORD icon);

// The Recycle Bin: "\" + its name, a recycled folder with the bin's icon.
ShellItem* MakeRecycleBinItem(BOOL absolute);
// The ".." item of a folder: virtual, no extension.
ShellItem* MakeParentItem(ShellItem* folderItem, BOOL absolute);
// An absolute item for a path, with its find data when the path exists.
ShellItem* MakeItemFromPath(const WCHAR* path);

// The text after the item's last '.', or null without extension.
inline const WCHAR* ItemExtension(const ShellItem* item) {
  return item->extensionOffset ? item->name + item->extensionOffset + 1 : nullptr;
}
// The name part (after the last '\').
inline const WCHAR* ItemNamePart(const ShellItem* item) {
  return item->name + item->nameOffset;
}
