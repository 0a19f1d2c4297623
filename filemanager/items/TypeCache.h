// Type names and system icons of items, looked up lazily (each platform
// lookup is slow on the devices) and cached per extension: 16 entries, of
// which 4 to 15 are seeded with common extensions and 0 to 3 take others in
// turn, plus one record for every folder.
#pragma once

#include <windows.h>

struct ShellItem;

struct TypeCacheEntry {
  WORD icon;               // kIconUnresolved until looked up
  WCHAR extension[4];      // lower case, without the dot
  WCHAR typeName[32];
};

constexpr int kTypeCacheEntries = 16;
constexpr int kTypeCacheSharedSlots = 4;  // entries 0-3, filled round-robin

// One platform lookup of the type of a path with the given attributes (the
// file is not opened). FALSE gives icon 1 and "Unknown Type". typeName may
// be null; otherwise it holds 32 characters.
BOOL QueryTypeInfo(const WCHAR* path, DWORD attributes, WORD* icon, WCHAR* typeName);

// Sets the item's icon, type name and link marker. pathHolder's stored name
// is the item's full path. 0, or -1 when the item's own lookup failed.
int FillTypeInfo(ShellItem* item, const ShellItem* pathHolder);

// The record shared by every folder (resolved on first use).
const TypeCacheEntry& FolderTypeRecord();

// The cache as it is now, and its next shared slot (for tests).
const TypeCacheEntry* TypeCacheEntries(int* nextSlot);
// Back to the seeded state (for tests: the cache lives for the process).
void ResetTypeCacheForTesting();
