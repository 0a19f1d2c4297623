#include "app/bookmarks/BookmarkFileIO.h"

#include "app/bookmarks/BookmarkCollection.h"
#include "app/bookmarks/BookmarkFileFormat.h"
#include "app/bookmarks/BookmarkReader.h"
#include "audio/streams/StreamFactory.h"
#include "foundation/ByteOrder.h"

namespace {

constexpr DWORD kStreamBlockBytes = 32768;

// The stream and how many of its bytes the reader took: fewer than the
// file holds means a read failed before the end.
struct CountedSource {
  Stream* stream;
  DWORD taken;
};

DWORD ReadFromStream(void* context, void* out, DWORD count) {
  CountedSource* source = static_cast<CountedSource*>(context);
  DWORD total = 0;
  while (total < count) {
    const DWORD got = source->stream->Read(static_cast<BYTE*>(out) + total, count - total);
    if (got == 0)
      break;
    total += got;
  }
  source->taken += total;
  return total;
}

// Only a file that is not there may count as empty: any other failure to
// open it (a lock, a fault of the medium) says nothing of what it holds.
BOOL IsMissing(const WCHAR* path) {
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
    return FALSE;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Collects the little-endian bytes of the file and hands them to the stream
// in one go per record part; stops at the first write that fails.
class RecordWriter {
 public:
  explicit RecordWriter(Stream* stream) : m_stream(stream) {}

  BOOL Word(WORD value) {
    BYTE bytes[2];
    PutLe16(bytes, value);
    return Put(bytes, sizeof bytes);
  }
  BOOL Count(int value) {
    BYTE bytes[kBookmarkCountBytes];
    PutLe32(bytes, static_cast<DWORD>(value));
    return Put(bytes, sizeof bytes);
  }
  // A null text is the 0 alone. A longer text than the reader takes is cut
  // there: the reader would refuse it and every record after it.
  BOOL String(const WCHAR* text) {
    int length = 0;
    while (text && text[length] && length < kBookmarkStringMaxChars)
      ++length;
    for (int i = 0; i < length; ++i) {
      if (!Word(static_cast<WORD>(text[i])))
        return FALSE;
    }
    return Word(0);
  }

 private:
  BOOL Put(const BYTE* bytes, DWORD count) { return m_stream->Write(bytes, count) == count; }

  Stream* m_stream;
};

BOOL WriteEntries(Stream* stream, const BookmarkCollection* collection) {
  RecordWriter writer(stream);
  if (!writer.Word(kBookmarkFileMagic))
    return FALSE;
  for (int i = 0; i < collection->GetCount(); ++i) {
    const RecordingBookmarks* entry = collection->GetAt(i);
    if (!writer.String(entry->GetName()) || !writer.Count(entry->GetCount()))
      return FALSE;
    for (int b = 0; b < entry->GetCount(); ++b) {
      const Bookmark* bookmark = entry->GetAt(b);
      if (!writer.Word(bookmark->GetPosition()) || !writer.String(bookmark->GetText()))
        return FALSE;
    }
  }
  // Seeking flushes the writer's buffer and tells whether the last block
  // reached the file, which releasing could not.
  return stream->Seek(0, FILE_CURRENT) != 0xFFFFFFFFu;
}

}  // namespace

BOOL BookmarkSidePath(const WCHAR* path, const WCHAR* suffix, WCHAR* out) {
  if (!path || wcslen(path) + wcslen(suffix) >= MAX_PATH)
    return FALSE;
  wcscpy(out, path);
  wcscat(out, suffix);
  return TRUE;
}

BOOL BookmarkFileIO::Read(const WCHAR* path, BookmarkCollection* collection, BOOL* damaged) {
  if (damaged)
    *damaged = FALSE;
  m_unreadable = FALSE;
  if (!path || !collection)
    return FALSE;
  Stream* stream = nullptr;
  if (OpenReadStream(&stream, path, kStreamBlockBytes, 0, FALSE) != 0) {
    m_unreadable = !IsMissing(path);
    return FALSE;
  }
  CountedSource source = {stream, 0};
  BookmarkReader reader(ReadFromStream, &source);
  BOOL stoppedEarly = FALSE;
  const BOOL read = reader.Read(collection, &stoppedEarly);
  const DWORD size = stream->GetSize();
  stream->Release();
  // A file of ours lacks no bytes; a few bytes that are no magic say nothing.
  const BOOL foreign = !read && source.taken >= sizeof(WORD);
  if (damaged)
    *damaged = stoppedEarly || foreign || source.taken < size;
  return read;
}

BOOL BookmarkFileIO::Write(const WCHAR* path, const BookmarkCollection* collection) {
  if (!path || !collection)
    return FALSE;
  if (collection->GetCount() == 0) {
    DeleteFileW(path);
    return TRUE;
  }
  WCHAR temporary[MAX_PATH];
  if (!BookmarkSidePath(path, kBookmarkTempSuffix, temporary) || !WriteNewFile(temporary, collection))
    return FALSE;
  const BOOL replaced = GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES ? MoveFileW(temporary, path)
                                                                             : DeleteAndRenameFile(path, temporary);
  if (!replaced)
    DeleteFileW(temporary);
  return replaced;
}

BOOL BookmarkFileIO::WriteNewFile(const WCHAR* path, const BookmarkCollection* collection) {
  Stream* stream = nullptr;
  if (OpenWriter(&stream, path, kStreamBlockBytes, 0, nullptr) != 0)
    return FALSE;
  const BOOL written = WriteEntries(stream, collection);
  stream->Release();
  if (!written)
    DeleteFileW(path);
  return written;
}
