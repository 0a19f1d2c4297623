// Index sets as disjoint ranges.

#include "commctrl/IndexRanges.h"

#include <algorithm>
#include <iterator>

namespace platform::commctrl {

// The one range that could hold index is the last one starting at or before it, which sits just
// before upper_bound. With 2->5 and 9->9 stored, 7 leads to 2->5, and since 5 < 7 it is not
// contained.
bool IndexRanges::Contains(int index) const {
  auto after = m_ranges.upper_bound(index);
  if (after == m_ranges.begin())
    return false;
  return std::prev(after)->second >= index;
}

void IndexRanges::Add(int first, int last) {
  if (first > last)
    return;
  // Merge with every range that overlaps or touches [first, last].
  auto at = m_ranges.upper_bound(first);
  // A range ending at first - 1 touches the new one and must join it too: adding 6..8 to 2->5
  // gives 2->8.
  if (at != m_ranges.begin() && std::prev(at)->second >= first - 1)
    --at;
  while (at != m_ranges.end() && at->first <= last + 1) {
    first = std::min(first, at->first);
    last = std::max(last, at->second);
    at = m_ranges.erase(at);
  }
  m_ranges[first] = last;
}

void IndexRanges::Remove(int first, int last) {
  if (first > last)
    return;
  auto at = m_ranges.upper_bound(first);
  if (at != m_ranges.begin())
    --at;
  while (at != m_ranges.end() && at->first <= last) {
    const int start = at->first;
    const int end = at->second;
    // The range before first was taken on suspicion and may end too early to be affected.
    if (end < first) {
      ++at;
      continue;
    }
    at = m_ranges.erase(at);
    // The parts outside the removed span go back in: taking 4..6 out of 2->9 leaves 2->3 and 7->9.
    if (start < first)
      m_ranges[start] = first - 1;
    if (end > last)
      at = m_ranges.emplace(last + 1, end).first;
  }
}

void IndexRanges::Truncate(int count) {
  // Remove may compute last + 1, so the upper end stays one below the largest int.
  Remove(std::max(0, count), INT32_MAX - 1);
}

void IndexRanges::EraseIndex(int index) {
  Remove(index, index);
  std::map<int, int> moved;
  for (const auto& [first, last] : m_ranges) {
    if (first > index)
      moved.emplace(first - 1, last - 1);
    else
      moved.emplace(first, last);
  }
  m_ranges.clear();
  // Add rejoins ranges that the shift made touch: erasing 5 from 3->7 leaves 3->4 and 6->7, which
  // become 3->6.
  for (const auto& [first, last] : moved)
    Add(first, last);
}

int IndexRanges::Count() const {
  long long total = 0;
  for (const auto& [first, last] : m_ranges)
    total += static_cast<long long>(last) - first + 1;
  return static_cast<int>(std::min<long long>(total, INT32_MAX));
}

int IndexRanges::Next(int after) const {
  const int wanted = after + 1;
  auto at = m_ranges.upper_bound(wanted);
  if (at != m_ranges.begin() && std::prev(at)->second >= wanted)
    return wanted;
  return at == m_ranges.end() ? -1 : at->first;
}

int IndexRanges::Previous(int before) const {
  const int wanted = before - 1;
  if (wanted < 0)
    return -1;
  auto at = m_ranges.upper_bound(wanted);
  if (at == m_ranges.begin())
    return -1;
  --at;
  // The range may reach past wanted: before 8, 2->9 gives 7 and 2->5 gives 5.
  return std::min(at->second, wanted);
}

}  // namespace platform::commctrl
