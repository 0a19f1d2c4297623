// Reads and writes "bookmarks.bin" (layout in BookmarkFileFormat.h).
#pragma once

#include <windows.h>

class BookmarkCollection;

class BookmarkFileIO {
 public:
  BookmarkFileIO() = default;
  virtual ~BookmarkFileIO() = default;
  BookmarkFileIO(const BookmarkFileIO&) = delete;
  BookmarkFileIO& operator=(const BookmarkFileIO&) = delete;

  // Appends the file's readable records to collection. FALSE, loading
  // nothing, when the file cannot be opened or lacks the magic. *damaged (may
  // be null) tells that the file holds bytes that were not loaded: a damaged
  // record or a failed read ended the reading, or the magic is not ours.
  // A file that is there but could not be opened makes IsUnreadable true.
  BOOL Read(const WCHAR* path, BookmarkCollection* collection, BOOL* damaged = nullptr);
  // The last Read found the file but could not open it: nothing of it is
  // known, so nothing may be written over it.
  BOOL IsUnreadable() const { return m_unreadable; }
  // An empty collection deletes the file (TRUE). Otherwise the file is
  // written beside its old self and then replaces it, so that a failed or
  // interrupted write keeps the previous bookmarks; FALSE when it could not
  // be written or replaced.
  BOOL Write(const WCHAR* path, const BookmarkCollection* collection);

 private:
  BOOL WriteNewFile(const WCHAR* path, const BookmarkCollection* collection);

  BOOL m_unreadable = FALSE;
};

// The name under which the file is written before it replaces the old one,
// and the copy kept of a file whose damaged part could not be loaded:
// path + suffix, into out (MAX_PATH); FALSE when that does not fit.
constexpr WCHAR kBookmarkTempSuffix[] = u".new";
constexpr WCHAR kBookmarkDamagedSuffix[] = u".damaged";
BOOL BookmarkSidePath(const WCHAR* path, const WCHAR* suffix, WCHAR* out);
