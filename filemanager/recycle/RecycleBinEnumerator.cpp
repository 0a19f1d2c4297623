// Enumerating the Recycle Bin.

#include "filemanager/recycle/RecycleBinEnumerator.h"

#include "filemanager/recycle/RecycleBin.h"
#include "filemanager/recycle/RecycleBinStore.h"
#include "filemanager/items/ShellItem.h"
#include "foundation/StorageCards.h"

#include <cstring>
#include <new>

// Walks the entries of the bin folders, first the device's and then each card's, and turns them
// into shell items one at a time. Two searches are nested: m_cardSearch steps through the cards
// and m_search through the files of the current bin. The entry in m_findData is always one step
// ahead: Reset finds the first, and Next builds an item from it and then advances. An invalid
// m_search after that means the end. Reset runs here, so the enumerator is ready for Next at once.
ItemEnumerator* CreateRecycleBinEnumerator(ShellItem* folder, DWORD flags) {
  RecycleBinEnumerator* enumerator = new (std::nothrow) RecycleBinEnumerator(folder, flags);
  if (enumerator)
    enumerator->Reset();
  return enumerator;
}

// Folders-only needs the folder flag without the file flag; with both or neither set, the bin is
// listed.
RecycleBinEnumerator::RecycleBinEnumerator(ShellItem* folder, DWORD flags)
    : m_folder(folder),
      m_flags(flags),
      m_foldersOnly((flags & kEnumFolders) && !(flags & kEnumFiles)),
      m_search(INVALID_HANDLE_VALUE),
      m_cardSearch(INVALID_HANDLE_VALUE),
      m_cardsStarted(false),
      m_findData(),
      m_path(),
      m_nameAt(0) {}

RecycleBinEnumerator::~RecycleBinEnumerator() {
  CloseSearches();
}

// Also returns the state to its start, so it can be called repeatedly and the next walk begins at
// the first card again.
void RecycleBinEnumerator::CloseSearches() {
  if (m_search != INVALID_HANDLE_VALUE)
    FindClose(m_search);
  if (m_cardSearch != INVALID_HANDLE_VALUE)
    FindClose(m_cardSearch);
  m_search = INVALID_HANDLE_VALUE;
  m_cardSearch = INVALID_HANDLE_VALUE;
  m_cardsStarted = false;
}

// "\~Recycled\*", or "\<card>\~Recycled\*".
bool RecycleBinEnumerator::StartSearch(const WCHAR* cardName) {
  // "\<card>\~Recycled\*" must fit before it is formed.
  if (cardName && wcslen(cardName) + wcslen(kRecycleFolderName) + 5 > MAX_PATH)
    return false;
  int length = cardName ? wsprintfW(m_path, u"\\%s\\%s\\", cardName, kRecycleFolderName)
                        : wsprintfW(m_path, u"\\%s\\", kRecycleFolderName);
  if (length <= 0 || static_cast<size_t>(length) + 1 >= MAX_PATH)
    return false;
  // The entry names go here, over the asterisk. For a card named "SD" the prefix "\SD\~Recycled\"
  // has 14 characters, so m_nameAt is 14.
  m_nameAt = static_cast<size_t>(length);
  m_path[m_nameAt] = u'*';
  m_path[m_nameAt + 1] = 0;
  m_search = FindFirstFileW(m_path, &m_findData);
  return m_search != INVALID_HANDLE_VALUE;
}

bool RecycleBinEnumerator::FindNextStorage() {
  while (m_search == INVALID_HANDLE_VALUE) {
    WIN32_FIND_DATAW card = {};
    bool found;
    // An invalid m_cardSearch alone could mean "not begun" or "no cards", so a separate flag makes
    // sure the card search is started only once per walk.
    if (!m_cardsStarted) {
      m_cardsStarted = true;
      m_cardSearch = FindFirstStorageCard(&card);
      found = m_cardSearch != INVALID_HANDLE_VALUE;
    } else {
      found = m_cardSearch != INVALID_HANDLE_VALUE && FindNextStorageCard(m_cardSearch, &card);
    }
    if (!found)
      return false;
    StartSearch(card.cFileName);  // a card without a bin is passed over
  }
  return true;
}

HRESULT RecycleBinEnumerator::Reset() {
  CloseSearches();
  if (m_foldersOnly)
    return -1;
  // The result is not needed: if the device has no bin, m_search stays invalid and FindNextStorage
  // goes on to the cards.
  StartSearch(nullptr);
  return FindNextStorage() ? 0 : -1;
}

// Needs an open m_search. At the end of a bin it moves to the next storage, or leaves m_search
// invalid when there is none.
void RecycleBinEnumerator::Advance() {
  if (FindNextFileW(m_search, &m_findData))
    return;
  FindClose(m_search);
  m_search = INVALID_HANDLE_VALUE;
  FindNextStorage();
}

// Gives one item per call, whatever count is asked for. A result of 0 can come with a null item,
// when the path is too long or no item could be made.
HRESULT RecycleBinEnumerator::Next(ULONG, ShellItem** item, ULONG*) {
  if (!item)
    return -1;
  *item = nullptr;
  while (m_search != INVALID_HANDLE_VALUE) {
    if (IsRecycleIndexFile(m_findData.cFileName)) {
      Advance();
      continue;
    }
    size_t length = wcslen(m_findData.cFileName);
    if (m_nameAt + length < MAX_PATH) {
      std::memcpy(m_path + m_nameAt, m_findData.cFileName, (length + 1) * sizeof(WCHAR));
      *item = MakeShellItem(m_path, &m_findData, m_folder, TRUE, FALSE);
      if (*item) {
        (*item)->attributes |= kItemRecycled;
        (*item)->imageBase = m_folder ? m_folder->imageBase : 0;
      }
    }
    // Has to follow the building of the item, because it overwrites m_findData and, on a change of
    // storage, m_path.
    Advance();
    return 0;
  }
  return -1;
}

HRESULT RecycleBinEnumerator::Skip(ULONG count) {
  return SkipItems(this, count);
}

HRESULT RecycleBinEnumerator::Release() {
  // The object must come from new and may not be used after this call.
  delete this;
  return 0;
}
