// A list of heap objects that the list owns (deleted with it), kept in a
// PtrArray. A failed growth leaves the list as it was (AppendKeeping): a
// bookmark list must never lose its entries because memory ran out.
#pragma once

#include <cstring>

#include "foundation/PtrArray.h"

template <typename T>
class OwnedList {
 public:
  OwnedList() : m_items(&DeleteItem) {}
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;

  int Count() const { return m_items.count; }
  T* At(int index) const { return static_cast<T*>(m_items.At(index)); }

  int IndexOf(const T* item) const {
    for (int i = 0; i < m_items.count; ++i) {
      if (m_items.items[i] == item)
        return i;
    }
    return -1;
  }

  // Takes item over; -1 (item still the caller's) when the list cannot grow.
  int Append(T* item) { return m_items.AppendKeeping(item) ? m_items.count - 1 : -1; }

  void RemoveAt(int index) { delete Take(index); }

  // Removes the item at index from the list and hands it to the caller.
  T* Take(int index) {
    T* item = At(index);
    if (item) {
      std::memmove(&m_items.items[index], &m_items.items[index + 1],
                   static_cast<size_t>(m_items.count - index - 1) * sizeof(void*));
      --m_items.count;
    }
    return item;
  }

  // Moves the item at from to index to; the items between shift by one.
  void Move(int from, int to) {
    T* item = At(from);
    if (!item || to < 0 || to >= m_items.count || to == from)
      return;
    if (to < from)
      std::memmove(&m_items.items[to + 1], &m_items.items[to], static_cast<size_t>(from - to) * sizeof(void*));
    else
      std::memmove(&m_items.items[from], &m_items.items[from + 1], static_cast<size_t>(to - from) * sizeof(void*));
    m_items.items[to] = item;
  }

  void Clear() { m_items.Clear(); }

 private:
  static void DeleteItem(void* element) { delete *static_cast<T**>(element); }

  PtrArray m_items;
};
