// The enumerator interface of the file manager library, and the flags word
// of ShellFolder::EnumObjects that every enumerator keeps.
#pragma once

#include <windows.h>

#include <cstdint>

struct ShellItem;

// EnumFlags bits.
constexpr DWORD kEnumFolders = 0x00000001;       // without it folders are left out
constexpr DWORD kEnumFiles = 0x00000002;         // with kEnumFolders: clear = folders-only mode
constexpr DWORD kEnumHidden = 0x00000004;
constexpr DWORD kEnumSystem = 0x00000008;        // also "*.dll", "*.cpl", "*.drv"
constexpr DWORD kEnumRom = 0x00000010;
constexpr DWORD kEnumReadOnly = 0x00000020;
constexpr DWORD kEnumZipAsFolders = 0x00000040;  // with kEnumFolders
constexpr DWORD kEnumParentItem = 0x00100000;    // ".." first (with kEnumFiles, not in the root)
constexpr DWORD kEnumTypeFilter = 0x01000000;    // the extra argument is a type filter
constexpr DWORD kEnumAbsolute = 0x10000000;      // items store their full paths
constexpr DWORD kEnumPatternList = 0x20000000;   // the extra argument is a pattern list
constexpr DWORD kEnumCallback = 0x40000000;      // the extra argument is a callback
constexpr DWORD kEnumNoExclusion = 0x0000FFFF;   // all low bits set: nothing excluded by attributes

// The callback of kEnumCallback: sees the folder's path (with a trailing
// '\') and each entry; -1 ends the enumeration with failure, 0 skips the
// entry, anything else takes it.
typedef int (*EnumCallback)(const WCHAR* folderPath, const WIN32_FIND_DATAW* findData, uintptr_t userValue);

class ItemEnumerator {
 public:
  // Restarts the search (without a second ".." item): 0, or -1 when it
  // finds nothing.
  virtual HRESULT Reset() = 0;
  // One item (count is always 1; fetched is not written): 0 with *item set,
  // -1 at the end. An item that could not be allocated comes back as null
  // with 0: callers pass it over. The caller owns the item.
  virtual HRESULT Next(ULONG count, ShellItem** item, ULONG* fetched) = 0;
  // Fetches and frees n items: 0, or -1 when the enumeration ended first.
  virtual HRESULT Skip(ULONG count) = 0;
  // Ends the search and deletes the enumerator.
  virtual HRESULT Release() = 0;

 protected:
  ~ItemEnumerator() = default;
};

// Skip for any enumerator: fetches and frees count items through Next.
HRESULT SkipItems(ItemEnumerator* enumerator, ULONG count);
