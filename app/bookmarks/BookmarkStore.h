// The program's bookmarks for its lifetime: loaded from "bookmarks.bin" when
// first asked for, changed in memory only, written once at shutdown.
#pragma once

#include <windows.h>

class BookmarkCollection;

class BookmarkStore {
 public:
  BookmarkStore() = default;
  // Frees the collection and the path without writing anything.
  virtual ~BookmarkStore();
  BookmarkStore(const BookmarkStore&) = delete;
  BookmarkStore& operator=(const BookmarkStore&) = delete;

  // Keeps path and loads what the file holds: a missing or unreadable file
  // gives an empty collection. FALSE only for a null path (or no memory).
  BOOL Load(const WCHAR* path);
  // The file is there but could not be opened: its bookmarks are not in
  // the collection, and SaveAndClose leaves the file alone.
  BOOL IsUnreadable() const { return m_unreadable; }
  // Writes the file (deletes it when no bookmark is left), then frees the
  // collection and the path. A file whose damaged part could not be loaded
  // is first kept beside it (path + ".damaged"), so rewriting it loses
  // nothing. FALSE when the file could not be written, or was not because
  // it could not be read; the old one then stays as it was.
  BOOL SaveAndClose();
  // Null before Load and after SaveAndClose; owned by the store.
  BookmarkCollection* GetCollection() const { return m_collection; }
  // Keeps a deep copy of collection in place of the current one; null
  // changes nothing. FALSE, keeping the current one, when memory ran out.
  BOOL ReplaceCollection(const BookmarkCollection* collection);

 private:
  void Free();
  BOOL KeepDamagedCopy() const;

  WCHAR* m_path = nullptr;  // from malloc
  BookmarkCollection* m_collection = nullptr;
  BOOL m_loadedDamaged = FALSE;
  BOOL m_unreadable = FALSE;
};
