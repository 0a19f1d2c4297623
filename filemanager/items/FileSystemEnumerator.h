// The enumerator of a file-system folder: a find-file search over the
// folder, filtered by the enumeration flags, a pattern list, a type filter
// or a callback.
#pragma once

#include "filemanager/items/ItemEnumerator.h"
#include "filemanager/items/ItemPatterns.h"

#include <cstdint>

class FileSystemEnumerator final : public ItemEnumerator {
 public:
  // folder is not owned: the caller keeps it alive while the enumerator
  // (and the items it made, which point to it) live. extra is a pattern
  // list, a callback or a type filter as the flags say; a pattern list is
  // copied. Searches at once; Next then gives what was found.
  static FileSystemEnumerator* Create(ShellItem* folder, DWORD flags, uintptr_t extra, uintptr_t userValue);

  HRESULT Reset() override;
  HRESULT Next(ULONG count, ShellItem** item, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Release() override;

 private:
  FileSystemEnumerator(ShellItem* folder, DWORD flags, uintptr_t extra, uintptr_t userValue);
  ~FileSystemEnumerator();
  FileSystemEnumerator(const FileSystemEnumerator&) = delete;
  FileSystemEnumerator& operator=(const FileSystemEnumerator&) = delete;

  bool CopyPatternList(const WCHAR* patterns);
  void CloseSearch();
  // Whether the current entry is listed; *stop when the callback ended it.
  bool Wants(const WIN32_FIND_DATAW& entry, bool* stop);
  bool IsZipFolder(const WIN32_FIND_DATAW& entry) const;
  ShellItem* MakeItem(const WIN32_FIND_DATAW& entry);
  void Advance();

  ShellItem* m_folder;
  DWORD m_flags;
  EnumCallback m_callback;
  uintptr_t m_userValue;
  WCHAR* m_patterns;  // owned, lower case
  const TypeFilterEntry* m_typeFilter;
  HANDLE m_search;
  WIN32_FIND_DATAW m_findData;
  WCHAR m_path[MAX_PATH];  // the folder's path with '\', then "*" or an entry's name
  size_t m_nameAt;         // where entry names go in m_path; 0 when the folder has no usable path
  DWORD m_excluded;        // attributes that keep an entry out
  bool m_foldersOnly;
  bool m_zipAsFolders;
  bool m_recycleFolder;
};
