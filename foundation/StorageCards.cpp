// The storage-card search of the device's platform library.

#include "foundation/StorageCards.h"

namespace {

// These are export ordinals, used in place of names, so they must match the library's export
// table.
constexpr WORD kFindFirstCard = 7;
constexpr WORD kFindNextCard = 8;

typedef HANDLE (*FindFirstCardFunction)(WIN32_FIND_DATAW*);
typedef BOOL (*FindNextCardFunction)(HANDLE, WIN32_FIND_DATAW*);

// Both pointers are set or both are null; Search sees to that.
struct CardSearch {
  FindFirstCardFunction first;
  FindNextCardFunction next;
};

// The library is part of the device: loaded once and kept.
const CardSearch& Search() {
  // Runs on the first call. A failed load is kept as well, so it is not tried again.
  static const CardSearch search = [] {
    CardSearch found = {nullptr, nullptr};
    HMODULE library = LoadLibraryW(u"Note_prj.dll");
    if (!library)
      return found;
    found.first = reinterpret_cast<FindFirstCardFunction>(GetProcAddressW(library, MAKEINTRESOURCEW(kFindFirstCard)));
    found.next = reinterpret_cast<FindNextCardFunction>(GetProcAddressW(library, MAKEINTRESOURCEW(kFindNextCard)));
    // With half a pair, a search could start but not go on.
    if (!found.first || !found.next)
      found = {nullptr, nullptr};
    return found;
  }();
  return search;
}

}  // namespace

HANDLE FindFirstStorageCard(WIN32_FIND_DATAW* findData) {
  // A missing library looks like a device without cards, so callers need a single test.
  return Search().first ? Search().first(findData) : INVALID_HANDLE_VALUE;
}

BOOL FindNextStorageCard(HANDLE search, WIN32_FIND_DATAW* findData) {
  return Search().next ? Search().next(search, findData) : FALSE;
}

BOOL IsStorageCardName(const WCHAR* name) {
  if (!name || !*name)
    return FALSE;
  WIN32_FIND_DATAW card = {};
  HANDLE search = FindFirstStorageCard(&card);
  if (search == INVALID_HANDLE_VALUE)
    return FALSE;
  BOOL found = FALSE;
  // The first call has already filled card, so the name is compared before the search moves on.
  do
    found = _wcsicmp(card.cFileName, name) == 0;
  while (!found && FindNextStorageCard(search, &card));
  FindClose(search);
  return found;
}

BOOL GetCardFolderOf(const WCHAR* path, WCHAR* card) {
  card[0] = 0;
  if (!path || path[0] != u'\\')
    return FALSE;
  const WCHAR* end = wcschr(path + 1, u'\\');
  // For "\Card\Docs\a.txt" the second separator is at index 5, which gives "\Card"; a path without
  // one is taken whole.
  size_t length = end ? static_cast<size_t>(end - path) : wcslen(path);
  if (length >= MAX_PATH)
    return FALSE;
  wcsncpy(card, path, length);
  // wcsncpy stops after length characters without writing a terminator.
  card[length] = 0;
  DWORD attributes = GetFileAttributesW(card);
  // The platform marks the root folder of a mounted volume with the temporary attribute; an
  // ordinary top-level folder lacks it and is refused.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_TEMPORARY))
    return TRUE;
  card[0] = 0;
  return FALSE;
}
