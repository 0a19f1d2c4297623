// A growable list of small records of one type, with the same fields and
// growth rules as PtrArray (see GrowArray). Records must be plain data: they
// are zeroed when added and moved bytewise when the storage grows.
#pragma once

#include "foundation/PtrArray.h"

#include <cstdlib>
#include <type_traits>

template <typename T>
struct RecordArray {
  static_assert(std::is_trivially_copyable<T>::value, "records are moved bytewise");

  ArrayItemDestroyer destroyItem;
  UINT borrowed;
  int count;
  int capacity;
  int growStep;
  T* items;

  explicit RecordArray(ArrayItemDestroyer destroy = nullptr)
      : destroyItem(destroy), borrowed(0), count(0), capacity(0), growStep(kArrayGrowStep), items(nullptr) {}
  ~RecordArray() { Clear(); }
  RecordArray(const RecordArray&) = delete;
  RecordArray& operator=(const RecordArray&) = delete;

  // Address of the first of n new, zeroed records, or null after the list
  // was cleared because it could not grow.
  T* Add(int n) {
    T* added = AddKeeping(n);
    if (!added)
      Clear();
    return added;
  }

  // Address of the first of n new, zeroed records, or null with the list as
  // it was, for lists whose records others still point at.
  T* AddKeeping(int n) {
    const int oldCount = count;
    const int oldCapacity = capacity;
    void* grown = GrowArray(growStep, items, n, sizeof(T), &count, &capacity);
    if (!grown) {
      capacity = oldCapacity;  // the old storage is still ours
      return nullptr;
    }
    items = static_cast<T*>(grown);
    return items + oldCount;
  }

  void Clear() {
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
};
