// The reading rules of the bookmark file over any source of bytes: the
// file's stream in the program, memory in the fuzz target. No file I/O here.
#pragma once

#include <windows.h>

class BookmarkCollection;
class RecordingBookmarks;

// Copies up to count bytes into out; the number copied (fewer at the end).
typedef DWORD (*BookmarkByteSource)(void* context, void* out, DWORD count);

class BookmarkReader {
 public:
  BookmarkReader(BookmarkByteSource source, void* context) : m_source(source), m_context(context) {}
  BookmarkReader(const BookmarkReader&) = delete;
  BookmarkReader& operator=(const BookmarkReader&) = delete;

  // Appends the file's records to collection, after its entries, up to the
  // first record that cannot be read, which is dropped whole. FALSE, loading
  // nothing, when the magic is missing or wrong. *damaged (may be null) tells
  // whether reading stopped at a damaged record rather than at the end.
  BOOL Read(BookmarkCollection* collection, BOOL* damaged);

 private:
  enum class Record { Read, End, Damaged };

  Record ReadRecord(RecordingBookmarks* entry);
  // Into m_buffer, up to and without its 0; FALSE when the bytes end or no 0
  // comes within the buffer. *empty (may be null) tells that not a byte was
  // there.
  BOOL ReadString(BOOL* empty);
  BOOL ReadExactly(void* out, DWORD count);

  BookmarkByteSource m_source;
  void* m_context;
  WCHAR m_buffer[MAX_PATH];  // every string of the file passes through here
};
