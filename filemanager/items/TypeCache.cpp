// The per-extension cache of type names and icons.

#include "filemanager/items/TypeCache.h"

#include "filemanager/items/ShellItem.h"

#include <shellapi.h>

#include <cstring>

namespace {

// Gives items their icon and type name from shell lookups that go by path text and attributes.
// FillTypeInfo is the way in: directories, storage cards apart, share one folder record, and files
// with a three-character extension go through one table kept for the process. Seeded entries are
// looked up at first use, while other extensions take over the shared slots in turn. Shortcuts,
// programs and files without such an extension get a lookup of their own each time.
constexpr WORD kFirstBadIcon = 1025;
constexpr WORD kUnknownIcon = 1;
constexpr WCHAR kUnknownType[] = u"Unknown Type";
constexpr WCHAR kFolderProbe[] = u"\\NonExist";

// Entry n here lands in table slot n + 4, so "jpg" is in slot 4 and "wav" in slot 15. The texts
// must be lower case, because FillFile compares them exactly with a lowered extension.
const WCHAR* const kSeededExtensions[kTypeCacheEntries - kTypeCacheSharedSlots] = {
    u"jpg", u"dll", u"htm", u"bmp", u"doc", u"xls", u"zip", u"2bp", u"gif", u"psw", u"pwi", u"wav"};

struct TypeCache {
  TypeCacheEntry entries[kTypeCacheEntries];
  TypeCacheEntry folder;
  int nextSlot;
};

void Seed(TypeCache* cache) {
  std::memset(cache, 0, sizeof *cache);
  // Zero would pass for a real icon index, so the memset alone would not mark an entry as still to
  // be looked up.
  for (TypeCacheEntry& entry : cache->entries)
    entry.icon = kIconUnresolved;
  for (int i = kTypeCacheSharedSlots; i < kTypeCacheEntries; ++i)
    wcscpy(cache->entries[i].extension, kSeededExtensions[i - kTypeCacheSharedSlots]);
  cache->folder.icon = kIconUnresolved;
}

TypeCache& Cache() {
  static TypeCache cache = [] {
    TypeCache seeded;
    Seed(&seeded);
    return seeded;
  }();
  return cache;
}

// The result is ignored on purpose of the callers' test: a failed lookup stores icon 1 and
// "Unknown Type", which no longer counts as unresolved, so it is not repeated.
void Resolve(TypeCacheEntry* entry, const WCHAR* path, DWORD attributes) {
  QueryTypeInfo(path, attributes, &entry->icon, entry->typeName);
}

void TakeRecord(ShellItem* item, const TypeCacheEntry& entry) {
  item->icon = entry.icon;
  wcscpy(item->typeName, entry.typeName);
}

// The item's own lookup, cached nowhere.
int LookUpAlone(ShellItem* item, const WCHAR* path) {
  WORD icon = 0;
  if (!QueryTypeInfo(path, item->attributes, &icon, item->typeName)) {
    item->icon = kIconUnresolved;
    item->typeName[0] = 0;
    return -1;
  }
  item->icon = icon;
  return 0;
}

// The three-character extension of a file item in lower case; false when
// it has none of exactly three characters.
bool ThreeLetterExtension(const ShellItem* item, WCHAR (&extension)[4]) {
  const WCHAR* text = ItemExtension(item);
  // Exactly three characters and the NUL fill the four-character buffer.
  if (!text || wcslen(text) != 3)
    return false;
  for (int i = 0; i < 3; ++i)
    extension[i] = towlower(text[i]);
  extension[3] = 0;
  return true;
}

int FillFolder(ShellItem* item, const WCHAR* path) {
  if (item->attributes & FILE_ATTRIBUTE_TEMPORARY) {  // a card looks like itself
    QueryTypeInfo(path, item->attributes, &item->icon, item->typeName);
    return 0;
  }
  TakeRecord(item, FolderTypeRecord());
  return 0;
}

int FillFile(ShellItem* item, const WCHAR* path) {
  WCHAR extension[4];
  if (!ThreeLetterExtension(item, extension))
    return LookUpAlone(item, path);
  if (wcscmp(extension, u"lnk") == 0) {
    item->linkMarker = 1;
    return LookUpAlone(item, path);
  }
  if (wcscmp(extension, u"exe") == 0)
    return LookUpAlone(item, path);
  TypeCache& cache = Cache();
  // Unused shared slots hold an empty extension, which cannot equal a three-character one.
  for (int i = kTypeCacheEntries - 1; i >= 0; --i) {
    TypeCacheEntry& entry = cache.entries[i];
    if (wcscmp(entry.extension, extension) != 0)
      continue;
    if (entry.icon == kIconUnresolved)
      Resolve(&entry, path, item->attributes);
    // A hit in slot 2 makes slot 3 the next to be replaced, then 0, 1 and only then 2; a hit in
    // slot 3 wraps to 0.
    if (i < kTypeCacheSharedSlots)
      cache.nextSlot = (i + 1) % kTypeCacheSharedSlots;  // the entry just used goes last
    TakeRecord(item, entry);
    return 0;
  }
  // A failed lookup leaves the table as it was, so the next file with this extension tries again.
  if (LookUpAlone(item, path) != 0)
    return -1;
  TypeCacheEntry& slot = cache.entries[cache.nextSlot];
  wcscpy(slot.extension, extension);
  wcscpy(slot.typeName, item->typeName);
  slot.icon = item->icon;
  cache.nextSlot = (cache.nextSlot + 1) % kTypeCacheSharedSlots;
  return 0;
}

}  // namespace

// An icon index outside 0 to 1024 is stored as 0 and still returns TRUE.
BOOL QueryTypeInfo(const WCHAR* path, DWORD attributes, WORD* icon, WCHAR* typeName) {
  SHFILEINFO info = {};
  bool found = SHGetFileInfo(path, attributes, &info, sizeof info,
                             SHGFI_SYSICONINDEX | SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES) != 0;
  if (!found) {
    *icon = kUnknownIcon;
    if (typeName)
      wcscpy(typeName, kUnknownType);
    return FALSE;
  }
  *icon = info.iIcon >= 0 && info.iIcon < kFirstBadIcon ? static_cast<WORD>(info.iIcon) : 0;
  if (typeName) {
    // wcsncpy adds no NUL to a cut name: of 40 characters, 31 stay and the last place takes the
    // NUL.
    wcsncpy(typeName, info.szTypeName, kItemTypeNameChars - 1);
    typeName[kItemTypeNameChars - 1] = 0;
  }
  return TRUE;
}

int FillTypeInfo(ShellItem* item, const ShellItem* pathHolder) {
  item->typeName[0] = 0;
  const WCHAR* path = pathHolder ? pathHolder->name : item->name;
  return (item->attributes & FILE_ATTRIBUTE_DIRECTORY) ? FillFolder(item, path) : FillFile(item, path);
}

const TypeCacheEntry& FolderTypeRecord() {
  TypeCacheEntry& folder = Cache().folder;
  if (folder.icon == kIconUnresolved)
    Resolve(&folder, kFolderProbe, FILE_ATTRIBUTE_DIRECTORY);
  return folder;
}

const TypeCacheEntry* TypeCacheEntries(int* nextSlot) {
  if (nextSlot)
    *nextSlot = Cache().nextSlot;
  return Cache().entries;
}

void ResetTypeCacheForTesting() {
  Seed(&Cache());
}
