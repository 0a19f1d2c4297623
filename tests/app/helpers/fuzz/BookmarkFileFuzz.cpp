// Fuzz target of the bookmark file's reader: any bytes load some entries or
// none, never crash, leak or read outside the input; every loaded entry keeps
// the model's rules (at most 64 bookmarks, one per second, short texts).
#include "app/bookmarks/BookmarkCollection.h"
#include "app/bookmarks/BookmarkFileFormat.h"
#include "app/bookmarks/BookmarkReader.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Input {
  const unsigned char* data;
  size_t size;
  size_t offset;
};

DWORD ReadInput(void* context, void* out, DWORD count) {
  Input* input = static_cast<Input*>(context);
  const size_t left = input->size - input->offset;
  const size_t taken = count < left ? count : left;
  std::memcpy(out, input->data + input->offset, taken);
  input->offset += taken;
  return static_cast<DWORD>(taken);
}

void Check(bool condition) {
  if (!condition)
    abort();
}

void CheckEntry(const RecordingBookmarks* entry) {
  Check(entry->GetName() && wcslen(entry->GetName()) <= kBookmarkStringMaxChars);
  Check(entry->GetCount() <= kMaxBookmarksPerRecording);
  for (int i = 0; i < entry->GetCount(); ++i) {
    const Bookmark* bookmark = entry->GetAt(i);
    Check(bookmark->GetOwner() == entry);
    Check(!bookmark->GetText() || wcslen(bookmark->GetText()) <= kBookmarkStringMaxChars);
    for (int j = 0; j < i; ++j)
      Check(entry->GetAt(j)->GetPosition() != bookmark->GetPosition());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  Input input = {data, size, 0};
  BookmarkReader reader(ReadInput, &input);
  BookmarkCollection collection;
  BOOL damaged = FALSE;
  const BOOL read = reader.Read(&collection, &damaged);
  Check(read || collection.GetCount() == 0);
  Check(!damaged || read);
  for (int i = 0; i < collection.GetCount(); ++i)
    CheckEntry(collection.GetAt(i));
  BookmarkCollection copy;
  Check(copy.CopyFrom(collection) && copy.GetCount() == collection.GetCount());
  return 0;
}
