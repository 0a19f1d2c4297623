/*
 * Parses a stream of bytes pulled from m_source: the magic, then records of a name, a bookmark
 * count and, for each bookmark, a position and a text. Reads only move forward, so their order is
 * the file format. Name and text share m_buffer, so each must be used before the next ReadString.
 */
#include "app/bookmarks/BookmarkReader.h"

#include <new>

#include "app/bookmarks/BookmarkCollection.h"
#include "app/bookmarks/BookmarkFileFormat.h"
#include "foundation/ByteOrder.h"

BOOL BookmarkReader::Read(BookmarkCollection* collection, BOOL* damaged) {
  if (damaged)
    *damaged = FALSE;
  BYTE magic[2];
  if (!collection || !ReadExactly(magic, sizeof magic) || GetLe16(magic) != kBookmarkFileMagic)
    return FALSE;
  for (;;) {
    RecordingBookmarks* entry = new (std::nothrow) RecordingBookmarks();
    const Record record = entry ? ReadRecord(entry) : Record::Damaged;
    // Adopt takes over the entry on success; otherwise it is deleted here, a partly read one
    // included. Earlier records stay in the collection.
    if (record != Record::Read || collection->Adopt(entry) < 0) {
      delete entry;
      if (damaged)
        *damaged = record != Record::End;
      return TRUE;
    }
  }
}

BookmarkReader::Record BookmarkReader::ReadRecord(RecordingBookmarks* entry) {
  BOOL empty = FALSE;
  // No byte at all where a record would start is the regular end; a name cut short is damage.
  if (!ReadString(&empty))
    return empty ? Record::End : Record::Damaged;
  if (!entry->SetName(m_buffer))
    return Record::Damaged;
  BYTE countBytes[kBookmarkCountBytes];
  if (!ReadExactly(countBytes, sizeof countBytes))
    return Record::Damaged;
  const int count = static_cast<int>(GetLe32(countBytes));
  if (count > kMaxBookmarksPerRecording)
    return Record::Damaged;
  for (int i = 0; i < count; ++i) {
    BYTE position[kBookmarkPositionBytes];
    if (!ReadExactly(position, sizeof position) || !ReadString(nullptr))
      return Record::Damaged;
    Bookmark bookmark;
    (void)bookmark.SetPosition(GetLe16(position));
    if (!bookmark.SetText(m_buffer[0] ? m_buffer : nullptr))
      return Record::Damaged;
    entry->Add(&bookmark);  // a second position already held is dropped
  }
  return Record::Read;
}

// Reads up to and including the terminator, which must come within MAX_PATH characters, so 259 are
// usable.
BOOL BookmarkReader::ReadString(BOOL* empty) {
  for (int i = 0; i < MAX_PATH; ++i) {
    BYTE character[kBookmarkCharBytes];
    const DWORD got = m_source(m_context, character, sizeof character);
    if (empty)
      *empty = i == 0 && got == 0;
    if (got != sizeof character)
      return FALSE;
    m_buffer[i] = static_cast<WCHAR>(GetLe16(character));
    if (m_buffer[i] == 0)
      return TRUE;
  }
  return FALSE;
}

BOOL BookmarkReader::ReadExactly(void* out, DWORD count) {
  return m_source(m_context, out, count) == count;
}
