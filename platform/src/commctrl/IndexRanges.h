// A set of item indexes kept as ranges: the selection of an owner-data list
// view, where selecting all of 100 000 rows must stay one entry.
#pragma once

#include <map>

namespace platform::commctrl {

class IndexRanges {
 public:
  bool Contains(int index) const;
  void Add(int first, int last);
  void Remove(int first, int last);
  void Clear() { m_ranges.clear(); }
  // Drops the indexes from count on.
  void Truncate(int count);
  // Drops the index and moves every one above it down by one, as the
  // items do when one is deleted.
  void EraseIndex(int index);
  int Count() const;
  bool Empty() const { return m_ranges.empty(); }
  // The first index above after (after -1: the first of all), or -1.
  int Next(int after) const;
  // The last index below before, or -1.
  int Previous(int before) const;

 private:
  std::map<int, int> m_ranges;  // first -> last, disjoint, not touching
};

}  // namespace platform::commctrl
