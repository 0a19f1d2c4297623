// The Recycle Bin's contents: the entries of the "~Recycled" folders of the
// device and of every storage card, one storage after the other.
#pragma once

#include "filemanager/items/ItemEnumerator.h"

class RecycleBinEnumerator final : public ItemEnumerator {
 public:
  // folder (the Recycle Bin item) is not owned.
  RecycleBinEnumerator(ShellItem* folder, DWORD flags);

  // Nothing in folders-only mode (the bin holds no browsable folders).
  HRESULT Reset() override;
  HRESULT Next(ULONG count, ShellItem** item, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Release() override;

 private:
  ~RecycleBinEnumerator();
  RecycleBinEnumerator(const RecycleBinEnumerator&) = delete;
  RecycleBinEnumerator& operator=(const RecycleBinEnumerator&) = delete;

  void CloseSearches();
  // Moves on while the current search has ended: to the next storage card
  // that holds a bin; false when there is none.
  bool FindNextStorage();
  bool StartSearch(const WCHAR* cardName);
  void Advance();

  ShellItem* m_folder;
  DWORD m_flags;
  bool m_foldersOnly;
  HANDLE m_search;
  HANDLE m_cardSearch;
  bool m_cardsStarted;
  WIN32_FIND_DATAW m_findData;
  WCHAR m_path[MAX_PATH];  // the bin's path, then "\*" or an entry's name
  size_t m_nameAt;
};

// A new enumerator for ShellFolder::EnumObjects, or null.
ItemEnumerator* CreateRecycleBinEnumerator(ShellItem* folder, DWORD flags);
