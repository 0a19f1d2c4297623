/*
 * Grows raw arrays and builds on that a list of pointers that destroys its elements. GrowArray
 * does the arithmetic and the reallocation, and the methods differ in what a failure costs: Add
 * and Append empty the list, AddKeeping and AppendKeeping leave it as it was.
 */
#include "foundation/PtrArray.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

ArrayReallocFunction g_realloc = nullptr;

}  // namespace

void SetArrayReallocForTesting(ArrayReallocFunction function) { g_realloc = function; }

void* ArrayRealloc(void* block, size_t bytes) { return g_realloc ? g_realloc(block, bytes) : realloc(block, bytes); }

// On failure returns null and sets *capacity to 0, while *count and the old block stay untouched;
// the caller must keep its own pointer to free or go on using that block.
void* GrowArray(int growStep, void* items, int addCount, size_t itemSize, int* count, int* capacity) {
  const int oldCount = *count;
  // A negative count or one that overflows the counters is a failure, never a
  // short allocation.
  bool valid = addCount >= 0 && growStep > 0 && itemSize > 0 && oldCount <= INT_MAX - addCount;
  if (valid) {
    const int newCount = oldCount + addCount;
    if (*capacity < newCount) {
      // A failed grow leaves capacity 0 with the elements still in place, so
      // the next grow starts from whichever is larger: growing from 0 would
      // allocate less than the elements already hold.
      const long long base = *capacity > oldCount ? *capacity : oldCount;
      // Adds whole steps and more than was asked for: with step 8 and base 8, adding 1 gives 16
      // and adding 8 gives 24.
      const long long grown = base + (static_cast<long long>(addCount) / growStep + 1) * growStep;
      void* moved = nullptr;
      if (grown <= INT_MAX && static_cast<unsigned long long>(grown) <= SIZE_MAX / itemSize)
        moved = ArrayRealloc(items, static_cast<size_t>(grown) * itemSize);
      if (moved) {
        items = moved;
        *capacity = static_cast<int>(grown);
      } else {
        // Clears the local pointer alone; a failed realloc leaves the old block valid.
        items = nullptr;
      }
    }
    if (items) {
      // Needed even without a reallocation, as spare slots may hold old values.
      memset(static_cast<char*>(items) + static_cast<size_t>(oldCount) * itemSize, 0,
             static_cast<size_t>(addCount) * itemSize);
      *count = newCount;
      return items;
    }
  }
  *capacity = 0;
  return nullptr;
}

// Elements are released with free by default, so they must come from malloc or its kin.
PtrArray::PtrArray() : PtrArray(&PtrArray::FreeItem) {}

PtrArray::PtrArray(ArrayItemDestroyer destroy)
    : destroyItem(destroy), borrowed(0), count(0), capacity(0), growStep(kArrayGrowStep), items(nullptr) {}

void** PtrArray::Add(int n) {
  void** added = AddKeeping(n);
  if (!added)
    Clear();
  return added;
}

void** PtrArray::AddKeeping(int n) {
  const int oldCount = count;
  const int oldCapacity = capacity;
  void* grown = GrowArray(growStep, items, n, sizeof(void*), &count, &capacity);
  if (!grown) {
    capacity = oldCapacity;  // the old storage is still ours
    return nullptr;
  }
  items = static_cast<void**>(grown);
  return items + oldCount;
}

// On false the item still belongs to the caller, but the earlier elements are gone.
bool PtrArray::Append(void* item) {
  void** slot = Add(1);
  if (!slot)
    return false;
  *slot = item;
  return true;
}

bool PtrArray::AppendKeeping(void* item) {
  void** slot = AddKeeping(1);
  if (!slot)
    return false;
  *slot = item;
  return true;
}

// A borrowed array is just forgotten: neither its elements nor its block are freed. The destroyer
// gets the address of the slot, not the element itself.
void PtrArray::Clear() {
  if (items && !borrowed) {
    if (destroyItem) {
      for (int i = 0; i < count; ++i)
        destroyItem(&items[i]);
    }
    free(items);
  }
  count = 0;
  capacity = 0;
  items = nullptr;
}

void PtrArray::FreeItem(void* element) {
  void* block = *static_cast<void**>(element);
  if (block)
    free(block);
}
