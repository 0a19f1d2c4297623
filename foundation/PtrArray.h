// Growable arrays: every list of the program is one PtrArray-shaped record
// grown by GrowArray. PtrArray itself holds pointers; RecordArray<T> (beside
// it) holds small records with the same rules.
#pragma once

#include <windows.h>

#include <cstddef>

// Called with the address of one element when a list is cleared.
typedef void (*ArrayItemDestroyer)(void* element);

// The storage of a list grows in steps of this many elements.
const int kArrayGrowStep = 20;

// Makes room for addCount more elements of itemSize bytes after *count.
// Grows *capacity by (addCount / growStep + 1) * growStep when it is too
// small, zeroes the new elements and advances *count. Returns the (possibly
// moved) storage, or null with *capacity = 0 when the storage could not grow
// or there is none to return; then *count is unchanged and the old storage,
// if any, is still allocated and owned by the caller.
void* GrowArray(int growStep, void* items, int addCount, size_t itemSize, int* count, int* capacity);

// The allocation routine GrowArray uses; tests replace it to make growing
// fail. Null restores the C library's realloc.
typedef void* (*ArrayReallocFunction)(void* block, size_t bytes);
void SetArrayReallocForTesting(ArrayReallocFunction function);
void* ArrayRealloc(void* block, size_t bytes);

struct PtrArray {
  ArrayItemDestroyer destroyItem;
  UINT borrowed;
  int count;
  int capacity;
  int growStep;
  void** items;

  // The standard list of heap blocks: elements are freed with FreeItem.
  PtrArray();
  explicit PtrArray(ArrayItemDestroyer destroy);
  ~PtrArray() { Clear(); }
  PtrArray(const PtrArray&) = delete;
  PtrArray& operator=(const PtrArray&) = delete;

  // Address of the first of n new, zeroed elements, or null; on failure the
  // whole list is cleared.
  void** Add(int n);
  // As Add, but on failure the list stays as it was, for lists whose
  // elements others still point at.
  void** AddKeeping(int n);
  // Appends one pointer; false (and an emptied list) when the list cannot grow.
  bool Append(void* item);
  // Appends one pointer; false with the list as it was when it cannot grow,
  // for lists whose elements others still point at.
  bool AppendKeeping(void* item);
  void Clear();

  void* At(int index) const { return index >= 0 && index < count ? items[index] : nullptr; }

  // The standard destroyItem: frees the heap block the element points to.
  static void FreeItem(void* element);
};
