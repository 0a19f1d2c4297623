// Building, naming and freeing items.

#include "filemanager/items/ShellItem.h"

#include "filemanager/items/FileSystemFolder.h"
#include "filemanager/items/ShellAllocator.h"
#include "filemanager/items/ShellLibrary.h"
#include "filemanager/items/TypeCache.h"
#include "filemanager/items/ZipFolderSupport.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

#include <cstring>

namespace {

// Folder chains are shallow; a longer one is a loop, never walked through.
constexpr int kMaxAncestors = 256;

bool IsExistingFolder(const WCHAR* name) {
  DWORD attributes = GetFileAttributesW(name);
  // The failure value has every bit set, so the directory test alone would take a missing path for
  // a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void SetFindData(ShellItem* item, const WIN32_FIND_DATAW* findData) {
  item->attributes = findData->dwFileAttributes;
  item->lastWrite = findData->ftLastWriteTime;
  // The field holds 32 bits: a file of 4 GiB or more is stored as 0xFFFFFFFF instead of its size
  // modulo 4 GiB.
  item->fileSize = findData->nFileSizeHigh ? 0xFFFFFFFFu : findData->nFileSizeLow;
}

// Root, network and network-child marks, by name and parent.
void MarkSpecialItem(ShellItem* item, BOOL networkRoot) {
  if (networkRoot) {
    item->attributes = FILE_ATTRIBUTE_DIRECTORY;
    item->flags |= kItemRoot | kItemNetwork;
  } else if (wcscmp(item->name, u"\\") == 0) {
    item->attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // The masked comparison accepts only a parent that is network but not itself inside it, so the
    // marks reach direct children of the network root and go no deeper.
    item->flags |= kItemRoot;
  } else if (!(item->attributes & FILE_ATTRIBUTE_TEMPORARY) && item->parent &&
             (item->parent->flags & (kItemNetwork | kItemInNetwork)) == kItemNetwork) {
    item->icon = FolderTypeRecord().icon;
    item->attributes |= FILE_ATTRIBUTE_DIRECTORY;
    item->flags |= kItemNetwork | kItemInNetwork;
  }
}

bool IsSeparator(WCHAR c) {
  return c == u'\\';
}

}  // namespace

void FreeShellItem(ShellItem* item) {
  if (!item)
    return;
  // The handler pointer lives in the item, so Release has to come before the block is freed. The
  // parent is left alone: an item only borrows it.
  if (item->folder)
    item->folder->Release();
  ShellAllocator::Instance()->Free(item);
}

// Does not check for room: the item's block must already hold the new name and its NUL. For
// "\docs\a.txt" nameOffset becomes 6 and extensionOffset 7, the dot itself; 0 means no extension.
void SetItemName(ShellItem* item, const WCHAR* name) {
  item->icon = kIconUnresolved;
  item->typeName[0] = 0;
  item->extensionOffset = 0;
  item->nameOffset = 0;
  item->linkMarker = kNoLinkMarker;
  size_t length = wcslen(name);
  std::memmove(item->name, name, (length + 1) * sizeof(WCHAR));
  if (IsSeparator(name[0])) {
    const WCHAR* last = wcsrchr(item->name, u'\\');
    item->nameOffset = static_cast<DWORD>(last - item->name + 1);
  }
  // The search starts at the last component, so a dot in a folder's name further up is never taken
  // for the extension.
  const WCHAR* dot = wcsrchr(item->name + item->nameOffset, u'.');
  if (dot)
    item->extensionOffset = static_cast<DWORD>(dot - item->name);
}

ShellItem* MakeShellItem(const WCHAR* name, const WIN32_FIND_DATAW* findData, ShellItem* parent, BOOL absolute,
                         BOOL networkRoot) {
  if (!name)
    return nullptr;
  size_t bytes = ItemBytesFor(wcslen(name));
  ShellItem* item = static_cast<ShellItem*>(ShellAllocator::Instance()->Alloc(bytes));
  if (!item)
    return nullptr;
  std::memset(item, 0, kItemFixedBytes);
  item->size = static_cast<DWORD>(bytes);
  item->parent = parent;
  item->folder = FileSystemFolder::Instance();
  item->flags = absolute ? (kItemAbsolute | kItemKindFileSystem) : kItemKindFileSystem;
  if (findData)
    SetFindData(item, findData);
  else
    item->attributes = IsExistingFolder(name) ? 1 : 0;
  // Clears these bits as they arrived with the find data, before the steps below add marks of
  // their own.
  item->attributes &= ~kItemLibraryBits;
  SetItemName(item, name);
  // Has to follow SetItemName: it compares the stored name, and SetItemName would reset the icon
  // set here.
  MarkSpecialItem(item, networkRoot);
  const WCHAR* extension = item->extensionOffset ? item->name + item->extensionOffset : nullptr;
  ZipFolderSupport* zip = GetZipFolderSupport();
  if (extension && zip && zip->IsArchive(extension))
    item->attributes |= kItemZipArchive;
  return item;
}

// Joins stored names from the topmost ancestor needed down to the item: "\docs" (absolute), "sub"
// and "a.txt" give "\docs\sub\a.txt". On failure the buffer is left empty, never cut short.
BOOL GetItemPath(const ShellItem* item, WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0)
    return FALSE;
  buffer[0] = 0;
  // The chain from the item up to the first absolute ancestor (or the top).
  const ShellItem* chain[kMaxAncestors];
  int depth = 0;
  for (const ShellItem* each = item; each; each = each->parent) {
    if (depth == kMaxAncestors)
      return FALSE;
    chain[depth++] = each;
    // An absolute item's name is already a full path, so nothing above it may be added.
    if (each->flags & kItemAbsolute)
      break;
  }
  size_t length = 0;
  for (int i = depth - 1; i >= 0; --i) {
    const WCHAR* name = chain[i]->name;
    size_t nameLength = wcslen(name);
    // The root's name already ends in '\', so "\" and "docs" join as "\docs" without a doubled
    // separator.
    bool separator = length > 0 && !IsSeparator(buffer[length - 1]);
    // Equality fails too, because the NUL needs a place: "\docs" is 5 characters and needs a size
    // of at least 6.
    if (length + (separator ? 1 : 0) + nameLength >= size) {
      buffer[0] = 0;
      return FALSE;
    }
    if (separator)
      buffer[length++] = u'\\';
    std::memcpy(buffer + length, name, nameLength * sizeof(WCHAR));
    length += nameLength;
    buffer[length] = 0;
  }
  return TRUE;
}

// The order decides: the network root and its children carry kItemNetwork plus a second flag, so
// both pairs must be tested before the single flags.
int GetLibraryImageIndex(WORD flags, DWORD attributes, WORD icon) {
  if ((flags & kItemNetwork) && (flags & kItemInNetwork))
    return 5;
  if ((flags & kItemNetwork) && (flags & kItemRoot))
    return 7;
  if (flags & kItemNetwork)
    return 4;
  if (flags & kItemRoot)
    return 3;
  if (flags & kItemRecycleBin)
    return 9;
  if (attributes & kItemZipArchive)
    return 8;
  if (attributes & kItemOwnIcon)
    return icon;
  if (attributes & FILE_ATTRIBUTE_TEMPORARY)
    return 2;
  return 0;
}

ShellItem* MakeRecycleBinItem(BOOL absolute) {
  WCHAR name[64 + 1] = u"\\";
  LoadResString(IDS_RECYCLE_BIN, name + 1, 64);
  ShellItem* item = MakeShellItem(name, nullptr, nullptr, absolute, FALSE);
  if (!item)
    return nullptr;
  // Replaces whatever the file system lookup in MakeShellItem gave for this name, which is a
  // display text and not a path.
  item->attributes = kItemRecycled | FILE_ATTRIBUTE_DIRECTORY;
  item->icon = 9;
  item->flags |= kItemRecycleBin;
  return item;
}

ShellItem* MakeParentItem(ShellItem* folderItem, BOOL absolute) {
  ShellItem* item = MakeShellItem(u"..", nullptr, folderItem, absolute, FALSE);
  if (!item)
    return nullptr;
  item->attributes = kItemVirtual | FILE_ATTRIBUTE_DIRECTORY;
  // SetItemName took the second dot of ".." for the start of an extension; this undoes it.
  item->extensionOffset = 0;
  if (folderItem)
    item->imageBase = folderItem->imageBase;
  return item;
}

ShellItem* MakeItemFromPath(const WCHAR* path) {
  if (!path)
    return nullptr;
  // A pattern would find some other entry: only a plain name has find data.
  WIN32_FIND_DATAW findData;
  bool found = !wcspbrk(path, u"*?") && FindFile(path, &findData);
  // A path that was not found still gets an item; null comes back only for a null path or a failed
  // allocation.
  return MakeShellItem(path, found ? &findData : nullptr, nullptr, TRUE, FALSE);
}
