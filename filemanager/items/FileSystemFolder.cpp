// The file-system handler.

#include "filemanager/items/FileSystemFolder.h"

#include "filemanager/views/ColumnProvider.h"
#include "filemanager/items/FileSystemEnumerator.h"
#include "filemanager/items/IconProvider.h"
#include "filemanager/operations/LibraryContextMenu.h"
#include "filemanager/dialogs/OperationConfirm.h"
#include "filemanager/recycle/RecycleBinEnumerator.h"
#include "filemanager/recycle/RecycleBinPageProvider.h"
#include "filemanager/items/ShellAllocator.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/items/ShellLibrary.h"
#include "filemanager/items/TypeCache.h"
#include "filemanager/items/ZipFolderSupport.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

#include <cstring>

namespace {

// Serves as the handler behind file-system items: it chooses their enumerators, formats and
// compares their columns, works out which commands apply and builds or renames item records. One
// stateless instance is shared, so what a method needs comes from the item's attributes, flags and
// name offsets. Two conventions run through the methods: results are 0 or -1 with out pointers
// usually cleared first, and capability masks come in as the question and leave with bits only
// taken away. Archives and recycled items branch off to their own enumerators and page providers.
// The name offsets must be recomputed whenever a record's name is written, since titles,
// extensions and sorting depend on them.
constexpr DWORD kAbsoluteNameChars = 2048;
// Only these attribute bits take part in sorting by attributes; items that differ in other bits
// count as equal there and fall back to their names.
constexpr DWORD kComparedAttributes = 0x2067;
constexpr DWORD kTimeTextChars = 64;

bool IsFolderItem(const ShellItem* item) {
  return (item->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsVirtual(const ShellItem* item) {
  return (item->attributes & kItemVirtual) != 0;
}

// text into buffer, cut to size - 1 characters; the buffer.
const WCHAR* CopyOut(const WCHAR* text, WCHAR* buffer, UINT size) {
  // With no room at all not even the terminator is written. With a size of 5, "Readme" becomes
  // "Read" and its null.
  if (size == 0)
    return buffer;
  size_t length = wcslen(text);
  if (length >= size)
    length = size - 1;
  std::memmove(buffer, text, length * sizeof(WCHAR));
  buffer[length] = 0;
  return buffer;
}

// "1023B", "9999K", "9M", ">4G": sizes are cut, never rounded.
void FormatSize(DWORD size, WCHAR* out) {
  // The largest DWORD stands for a size that does not fit and is tested first, or it would be
  // shown as 4095M.
  if (size == 0xFFFFFFFFu)
    wcscpy(out, u">4G");
  else if (size < 1024)
    wsprintfW(out, u"%uB", size);
  else if ((size >> 10) < 10000)
    wsprintfW(out, u"%uK", size >> 10);
  else
    wsprintfW(out, u"%uM", size >> 20);
}

void FormatAttributeLetters(DWORD attributes, WCHAR* out) {
  // The letters come in the fixed order A, H, R, S, M, so out needs room for six characters with
  // the null. Either ROM attribute gives the same single M.
  size_t length = 0;
  if (attributes & FILE_ATTRIBUTE_ARCHIVE)
    out[length++] = u'A';
  if (attributes & FILE_ATTRIBUTE_HIDDEN)
    out[length++] = u'H';
  if (attributes & FILE_ATTRIBUTE_READONLY)
    out[length++] = u'R';
  if (attributes & FILE_ATTRIBUTE_SYSTEM)
    out[length++] = u'S';
  if (attributes & (FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE))
    out[length++] = u'M';
  out[length] = 0;
}

// "My Device" or "My Network" for root items; null for others.
const WCHAR* RootTitle(const ShellItem* item, WCHAR* out, int capacity) {
  // The null for an ordinary item tells GetDisplayNameOf to go on with the item's stored name.
  if (!(item->flags & kItemRoot))
    return nullptr;
  return LoadResString((item->flags & kItemNetwork) ? IDS_MY_NETWORK : IDS_MY_DEVICE, out, capacity);
}

// The name part without its extension; folders keep their dots.
void TitleOf(const ShellItem* item, WCHAR* out, size_t capacity) {
  const WCHAR* part = ItemNamePart(item);
  size_t length = wcslen(part);
  // Both offsets count from the start of the stored name, so their difference is the title's
  // length. In "\Docs\a.txt" the name starts at 6 and the dot is at 7, which leaves "a". An
  // extension offset of 0 means there is none.
  if (item->extensionOffset && !IsFolderItem(item))
    length = item->extensionOffset - item->nameOffset;
  if (length >= capacity)
    length = capacity - 1;
  std::memcpy(out, part, length * sizeof(WCHAR));
  out[length] = 0;
}

int CompareNames(const ShellItem* first, const ShellItem* second) {
  return _wcsicmp(ItemNamePart(first), ItemNamePart(second));
}

template <typename T>
int CompareValues(T first, T second) {
  // Compared, not subtracted: the difference between a 3 GB file and an empty one would turn
  // negative as an int and reverse the order.
  return first < second ? -1 : (first > second ? 1 : 0);
}

// Items without an extension come before those with one, and equal extensions are ordered by name:
// "b.doc" stands before "a.txt", and "c" before both.
int CompareExtensions(const ShellItem* first, const ShellItem* second) {
  const WCHAR* a = first->extensionOffset ? first->name + first->extensionOffset : nullptr;
  const WCHAR* b = second->extensionOffset ? second->name + second->extensionOffset : nullptr;
  if (a && b) {
    int order = _wcsicmp(a, b);
    return order ? order : CompareNames(first, second);
  }
  if (a || b)
    return a ? 1 : -1;
  return CompareNames(first, second);
}

// Columns where many items can share a value fall back to the name, so that such items still get a
// definite order. An unknown kind makes everything equal.
int CompareByKind(DWORD kind, const ShellItem* first, const ShellItem* second) {
  int order;
  switch (kind) {
    case kDisplayStoredName:
    case kDisplayTitle:
    case kDisplayName:
    case kDisplayFullPath:
      return CompareNames(first, second);
    case kDisplaySize:
      order = CompareValues(first->fileSize, second->fileSize);
      return order ? order : CompareNames(first, second);
    case kDisplayDateTime:
    case kDisplayDate:
      order = CompareFileTime(&first->lastWrite, &second->lastWrite);
      return order ? order : CompareNames(first, second);
    case kDisplayAttributes:
      order = CompareValues(first->attributes & kComparedAttributes, second->attributes & kComparedAttributes);
      return order ? order : CompareNames(first, second);
    case kDisplayType:
      return CompareExtensions(first, second);
    // Compares the whole stored name; for an absolute item that starts with its folder, which
    // groups items of one folder together.
    case kDisplayFolder:
      return _wcsicmp(first->name, second->name);
    default:
      return 0;
  }
}

// Only absolute items know where they are: a folder keeps the bit when it
// holds a subfolder (or an archive, with ZIP support).
bool KeepsHasSubfolders(const ShellItem* item) {
  if (!IsFolderItem(item) || (item->attributes & (kItemZipArchive | kItemVirtual | kItemRecycled)))
    return false;
  WCHAR pattern[MAX_PATH];
  // The two characters are the '\' and the '*' added below; the sum must stay under MAX_PATH to
  // leave room for the null.
  if (wcslen(item->name) + 2 >= MAX_PATH)
    return false;
  JoinPath(pattern, item->name, u"*");
  // This looks at the disk, which is why CapabilitiesOf comes here only when kHasSubfolders was
  // asked for.
  if (HasSubfolder(pattern))
    return true;
  ZipFolderSupport* zip = GetZipFolderSupport();
  return zip && zip->IsAvailable() && zip->HasArchives(item->name);
}

// Takes from the mask what the item cannot do and never adds a bit. GetAttributesOf can therefore
// pass one mask through several items and end with what they all share.
DWORD CapabilitiesOf(const ShellItem* item, DWORD mask) {
  const DWORD attributes = item->attributes;
  // Archives, ".." and relative items keep what was asked.
  if ((mask & kHasSubfolders) && (item->flags & kItemAbsolute) && !(attributes & (kItemZipArchive | kItemVirtual)) &&
      !KeepsHasSubfolders(item))
    mask &= ~kHasSubfolders;
  // An archive keeps the folder bit although it is a file, since it can be opened and listed like
  // one.
  if (!IsFolderItem(item) && !(attributes & kItemZipArchive))
    mask &= ~kIsFolder;
  if (!(attributes & FILE_ATTRIBUTE_TEMPORARY))
    mask &= ~kIsRemovable;
  if (!(attributes & FILE_ATTRIBUTE_READONLY))
    mask &= ~kIsReadOnly;
  // The parent entry, temporary-attribute items (the ones that keep kIsRemovable above) and root
  // or network items cannot be moved, renamed or deleted, whatever else applies to them.
  if ((attributes & (kItemVirtual | FILE_ATTRIBUTE_TEMPORARY)) || (item->flags & (kItemRoot | kItemNetwork)))
    mask &= ~(kCanMove | kCanRename | kCanDelete);
  // Recycled items can be neither copied, renamed nor dropped on, and a recycled folder cannot be
  // moved or deleted either. Restoring is left to them alone: the other branch takes it from
  // everything else.
  if (attributes & kItemRecycled) {
    mask &= ~(kCanCopy | kCanRename | kIsDropTarget);
    if (IsFolderItem(item))
      mask &= ~(kCanMove | kCanDelete);
    if (attributes & kItemVirtual)
      mask &= ~kHasProperties;
  } else {
    mask &= ~kCanRestore;
    if (attributes & kItemVirtual)
      mask &= ~(kCanCopy | kHasProperties);
  }
  return mask;
}

// Name and extension offsets for a record whose name was just written.
void ComputeOffsets(ShellItem* item) {
  item->nameOffset = 0;
  item->extensionOffset = 0;
  // A name starting with '\' is a full path and its last part begins after the last '\'. Any other
  // name is already the last part and keeps offset 0.
  if (item->name[0] == u'\\')
    item->nameOffset = static_cast<DWORD>(wcsrchr(item->name, u'\\') - item->name + 1);
  // The search starts at the name part, so a dot in a folder's name is not taken for the
  // extension: "\a.b\c" gets a name offset of 5 and no extension.
  if (const WCHAR* dot = wcsrchr(item->name + item->nameOffset, u'.'))
    item->extensionOffset = static_cast<DWORD>(dot - item->name);
}

}  // namespace

FileSystemFolder* FileSystemFolder::Instance() {
  // Lives as long as the program and is never freed by its users, which is why Release does
  // nothing.
  static FileSystemFolder folder;
  return &folder;
}

// Returns 0 even when no enumerator could be made; only a missing out pointer gives -1. Callers
// must test *enumerator before using it.
HRESULT FileSystemFolder::EnumObjects(ShellItem* folder, DWORD flags, ItemEnumerator** enumerator, uintptr_t extra,
                                      uintptr_t userValue) {
  if (!enumerator)
    return -1;
  *enumerator = nullptr;
  if (!folder)
    return 0;
  ZipFolderSupport* zip = GetZipFolderSupport();
  if ((folder->attributes & kItemZipArchive) && zip)
    *enumerator = zip->Enumerate(folder, flags, extra, userValue);
  else if (folder->attributes & kItemRecycled)
    *enumerator = CreateRecycleBinEnumerator(folder, flags);
  // An archive the ZIP support gave no enumerator for is tried as a plain folder. A recycled
  // folder is not, so a failure there does not bring up the bin's raw files.
  if (!*enumerator && !(folder->attributes & kItemRecycled))
    *enumerator = FileSystemEnumerator::Create(folder, flags, extra, userValue);
  return 0;
}

HRESULT FileSystemFolder::GetIconIndex(const ShellItem* item, DWORD which, int* index) {
  if (!item || !index)
    return -1;
  switch (which) {
    case kIconLibrary:
    case kIconLibraryOpen: {
      int image = GetLibraryImageIndex(item->flags, item->attributes, item->icon);
      // Only image 0 has a separate open form, image 1; every other image is the same open or
      // closed. The swap comes before imageBase is added, because afterwards 0 could no longer be
      // recognised.
      if (which == kIconLibraryOpen && image == 0)
        image = 1;
      *index = image + item->imageBase;
      return 0;
    }
    // Having no overlay is reported as -1 with *index left unwritten.
    case kIconOverlay:
      if (item->linkMarker != 1)
        return -1;
      *index = item->linkMarker;
      return 0;
    // Gives the item's stored icon as it is, without imageBase.
    default:
      *index = item->icon;
      return 0;
  }
}

HRESULT FileSystemFolder::ParseDisplayName(const WCHAR* path, DWORD, ShellItem** item, DWORD* capabilities) {
  if (!item)
    return -1;
  *item = nullptr;
  WIN32_FIND_DATAW found;
  // Only a full path to something that exists is accepted. Wildcards are refused before the
  // lookup, as a find with "*" could succeed on some other entry.
  if (!path || path[0] != u'\\' || wcspbrk(path, u"*?") || !FindFile(path, &found))
    return -1;
  *item = MakeItemFromPath(path);
  if (!*item)
    return -1;
  // The caller sets the bits it asks about in *capabilities beforehand; they come back reduced to
  // those that apply.
  if (capabilities)
    (*item)->folder->GetAttributesOf(1, item, capabilities);
  return 0;
}

// Makes a separate record that carries its full path as its name and no longer refers to a parent.
// The caller's item is not changed, and the new record comes from ShellAllocator.
HRESULT FileSystemFolder::MakeAbsoluteItem(const ShellItem* item, ShellItem** absolute) {
  if (!absolute)
    return -1;
  *absolute = nullptr;
  if (!item)
    return -1;
  size_t bytes = ItemBytesFor(kAbsoluteNameChars);
  ShellItem* copy = static_cast<ShellItem*>(ShellAllocator::Instance()->Alloc(bytes));
  if (!copy)
    return -1;
  // Copies only the fixed part; the name is written separately below, and size must then be set to
  // the new record's own, larger allocation.
  std::memcpy(copy, item, kItemFixedBytes);
  copy->folder = this;
  copy->parent = nullptr;
  copy->size = static_cast<DWORD>(bytes);
  if (!GetItemPath(item, copy->name, kAbsoluteNameChars + 1)) {
    ShellAllocator::Instance()->Free(copy);
    return -1;
  }
  copy->flags |= kItemAbsolute;
  // The copied offsets belong to the old name. An item "a.txt" had its dot at 1, but as
  // "\Docs\a.txt" has it at 7.
  ComputeOffsets(copy);
  *absolute = copy;
  return 0;
}

// Puts a new name in the record, which may move in memory. After a result of 0 the caller must go
// on with *renamed and forget its old pointer.
HRESULT FileSystemFolder::SetNameOf(ShellItem* item, const WCHAR* name, DWORD, ShellItem** renamed) {
  if (!item || !name || !renamed)
    return -1;
  *renamed = item;
  size_t bytes = ItemBytesFor(wcslen(name));
  // size is what the record has allocated, so a name that fits is written in place and the record
  // never shrinks.
  if (bytes > item->size) {
    ShellItem* grown = static_cast<ShellItem*>(ShellAllocator::Instance()->Realloc(item, bytes));
    if (!grown)
      return -1;  // the old record stays as it was
    grown->size = static_cast<DWORD>(bytes);
    item = grown;
    *renamed = grown;
  }
  SetItemName(item, name);
  return 0;
}

HRESULT FileSystemFolder::ResolveTypeInfo(ShellItem* item, const ShellItem* pathHolder) {
  return item ? FillTypeInfo(item, pathHolder) : -1;
}

// Sorts in layers: the parent entry at the folders' end of the list, then folders apart from
// files, then the chosen column. Without kSortFoldersFirst the first two layers are turned round,
// but names and values still ascend.
int FileSystemFolder::CompareIds(DWORD sortKey, const ShellItem* first, const ShellItem* second) {
  const bool foldersFirst = (sortKey & kSortFoldersFirst) != 0;
  if (IsVirtual(first))
    return foldersFirst ? -1 : 1;
  if (IsVirtual(second))
    return foldersFirst ? 1 : -1;
  const bool firstIsFolder = IsFolderItem(first);
  if (firstIsFolder != IsFolderItem(second)) {
    int folderFirst = firstIsFolder ? -1 : 1;
    return foldersFirst ? folderFirst : -folderFirst;
  }
  // The low byte of the key is the display kind to sort by; kSortFoldersFirst is read from the
  // same key.
  const DWORD kind = sortKey & 0xFF;
  // Folders show no size, so ordering them by such a column would mean nothing to the user; among
  // themselves they go by name unless a date is asked for.
  if (firstIsFolder && kind != kDisplayDateTime && kind != kDisplayDate)
    return CompareNames(first, second);
  return CompareByKind(kind, first, second);
}

HRESULT FileSystemFolder::GetAttributesOf(UINT count, ShellItem* const* items, DWORD* capabilities) {
  if (!capabilities)
    return -1;
  DWORD mask = *capabilities;
  // Renaming needs exactly one item, so an empty selection loses the bit as well.
  if (count != 1)
    mask &= ~kCanRename;
  for (UINT i = 0; items && i < count; ++i) {
    if (items[i])
      mask = CapabilitiesOf(items[i], mask);
  }
  *capabilities = mask;
  return 0;
}

// Hands out shared objects for most kinds, while the context menu is created for the call. Which
// provider answers for property pages depends on the first item alone.
HRESULT FileSystemFolder::GetUiObjectOf(HWND owner, UINT count, ShellItem* const* items, const GUID& id,
                                        DWORD* flags, void** object) {
  if (!object)
    return -1;
  *object = nullptr;
  const ShellItem* first = count > 0 && items ? items[0] : nullptr;
  switch (UiObjectKindOf(id)) {
    case kUiIconProvider:
      if (first && (first->flags & kItemNetwork))
        return -1;
      // The icon provider is shared, so its use is counted for each caller that receives it.
      IconProvider::Instance()->AddUse();
      *object = IconProvider::Instance();
      return 0;
    case kUiPropertyPageProvider: {
      if (first && (first->attributes & kItemRecycled)) {
        *object = GetRecycleBinPageProvider();
        return *object ? 0 : -1;
      }
      ZipFolderSupport* zip = GetZipFolderSupport();
      if (zip && zip->IsAvailable())
        return zip->GetUiObjectOf(owner, count, items, id, flags, object);
      return -1;
    }
    case kUiContextMenu:
      *object = static_cast<ContextMenu*>(LibraryContextMenu::Create(owner, count, items, flags ? *flags : 0));
      return *object ? 0 : -1;
    case kUiOperationConfirm:
      *object = GetOperationConfirm();
      return 0;
    case kUiColumnProvider:
      *object = ColumnProvider::Get();
      return *object ? 0 : -1;
    default:
      return -1;
  }
}

// With a buffer, the text is copied there and the buffer returned. Without one, the result points
// into the item where the text is stored there, and is valid only while the item lives; text that
// would have to be formatted gives null.
const WCHAR* FileSystemFolder::GetDisplayNameOf(const ShellItem* item, DWORD kind, WCHAR* buffer, UINT size) {
  if (buffer && size)
    buffer[0] = 0;
  if (!item)
    return nullptr;
  WCHAR text[kTimeTextChars + MAX_PATH];
  switch (kind) {
    case kDisplayStoredName:
      return buffer ? CopyOut(item->name, buffer, size) : item->name;
    case kDisplayTitle:
    case kDisplayName:
      if (!buffer)
        return ItemNamePart(item);
      // A root item shows its localized title for both kinds, in place of the stored name.
      if (RootTitle(item, text, MAX_PATH))
        return CopyOut(text, buffer, size);
      if (kind == kDisplayName)
        return CopyOut(ItemNamePart(item), buffer, size);
      TitleOf(item, text, MAX_PATH);
      return CopyOut(text, buffer, size);
    case kDisplaySize:
      // Folders have no size to show: the buffer, emptied at the top, is returned as it is.
      if (!buffer || IsFolderItem(item))
        return buffer;
      FormatSize(item->fileSize, text);
      return CopyOut(text, buffer, size);
    case kDisplayDateTime:
    case kDisplayDate:
      if (!buffer)
        return nullptr;
      // The parent entry has no date of its own, so its text stays empty.
      text[0] = 0;
      if (!IsVirtual(item)) {
        if (kind == kDisplayDateTime)
          FormatFileTime(&item->lastWrite, text, TRUE);
        else
          FormatFileDate(&item->lastWrite, text, TRUE);
      }
      return CopyOut(text, buffer, size);
    case kDisplayAttributes:
      if (!buffer)
        return nullptr;
      FormatAttributeLetters(item->attributes, text);
      return CopyOut(text, buffer, size);
    case kDisplayType:
      return buffer ? CopyOut(item->typeName, buffer, size) : item->typeName;
    case kDisplayFolder: {
      if (!buffer)
        return nullptr;
      if (!GetItemPath(item, text, MAX_PATH))
        return buffer;
      // Cutting at the last '\' turns "\A\B" into "\A". For "\A" nothing is left, and the root "\"
      // is given in its place.
      WCHAR* last = wcsrchr(text, u'\\');
      if (last)
        *last = 0;
      return CopyOut(text[0] ? text : u"\\", buffer, size);
    }
    case kDisplayFullPath:
      // Never cut: a path that does not fit the buffer comes back empty.
      if (!buffer)
        return nullptr;
      GetItemPath(item, buffer, size);
      return buffer;
    case kDisplayExtension: {
      const WCHAR* extension = ItemExtension(item);
      // Without an extension the pointer goes to the name's terminating null, so the caller reads
      // an empty string and needs no null test.
      if (!buffer)
        return extension ? extension : item->name + wcslen(item->name);
      return CopyOut(extension ? extension : u"", buffer, size);
    }
    case kDisplaySizeField:
      // The caller reads the DWORD size through this pointer.
      return buffer ? buffer : reinterpret_cast<const WCHAR*>(&item->fileSize);
    default:
      return nullptr;
  }
}

HRESULT FileSystemFolder::Release() {
  return 0;
}
