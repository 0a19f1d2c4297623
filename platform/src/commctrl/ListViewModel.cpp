// List-view items and states.

#include "commctrl/ListViewModel.h"

#include <algorithm>

namespace platform::commctrl {

// Keeps item data and selection in one of two forms, chosen at construction: a vector of items
// with state bits, or a bare count with selected index ranges. Focus, selection mark and hot item
// are separate indices in both forms, with -1 for none. Insert and Erase therefore change the
// storage and then pass each index through Shifted, while State and SetState join the focus to the
// stored bits, so callers see one state word.
int ListViewModel::Shifted(int value, int at, int delta) {
  if (value < at)
    return value;
  if (delta < 0 && value == at)
    return -1;
  return value + delta;
}

void ListViewModel::SetVirtualCount(int count) {
  m_virtualCount = std::max(0, count);
  // Ranges past the new count are cut, and the three indices below are dropped for the same
  // reason: none may point at a row that is gone.
  m_virtualSelection.Truncate(m_virtualCount);
  if (m_focused >= m_virtualCount)
    m_focused = -1;
  if (m_selectionMark >= m_virtualCount)
    m_selectionMark = -1;
  if (m_hot >= m_virtualCount)
    m_hot = -1;
}

ListViewModel::Item* ListViewModel::At(int index) {
  if (m_ownerData || index < 0 || index >= static_cast<int>(m_items.size()))
    return nullptr;
  return &m_items[static_cast<size_t>(index)];
}

const ListViewModel::Item* ListViewModel::At(int index) const {
  return const_cast<ListViewModel*>(this)->At(index);
}

int ListViewModel::Insert(int index, Item item) {
  index = std::clamp(index, 0, static_cast<int>(m_items.size()));
  m_items.insert(m_items.begin() + index, std::move(item));
  // An index equal to the insertion point moves as well, because its item was pushed down by one.
  // An index of -1 is below every position and stays -1.
  m_focused = Shifted(m_focused, index, 1);
  m_selectionMark = Shifted(m_selectionMark, index, 1);
  m_hot = Shifted(m_hot, index, 1);
  return index;
}

void ListViewModel::Erase(int index) {
  if (!IsValid(index))
    return;
  if (m_ownerData) {
    m_virtualSelection.EraseIndex(index);
    --m_virtualCount;
  } else {
    m_items.erase(m_items.begin() + index);
  }
  // After erasing item 3, an index of 2 stays, 3 becomes -1 and 4 becomes 3.
  m_focused = Shifted(m_focused, index, -1);
  m_selectionMark = Shifted(m_selectionMark, index, -1);
  m_hot = Shifted(m_hot, index, -1);
}

void ListViewModel::Clear() {
  m_items.clear();
  m_virtualSelection.Clear();
  m_virtualCount = 0;
  m_focused = m_selectionMark = m_hot = -1;
}

void ListViewModel::Sort(PFNLVCOMPARE compare, LPARAM value) {
  if (!compare || m_ownerData)
    return;
  // The focus is carried as a state bit while the items move.
  if (At(m_focused))
    m_items[static_cast<size_t>(m_focused)].state |= LVIS_FOCUSED;
  // The sort is stable, so items the callback reports as equal keep their order.
  std::stable_sort(m_items.begin(), m_items.end(),
                   [compare, value](const Item& a, const Item& b) { return compare(a.param, b.param, value) < 0; });
  m_focused = -1;
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i].state & LVIS_FOCUSED) {
      // The bit is taken out again, since stored states must not hold the focus; State would
      // otherwise report it for an item that has lost it.
      m_items[i].state &= ~LVIS_FOCUSED;
      m_focused = static_cast<int>(i);
    }
  }
}

UINT ListViewModel::State(int index) const {
  if (!IsValid(index))
    return 0;
  UINT state = index == m_focused ? LVIS_FOCUSED : 0;
  if (m_ownerData)
    return state | (m_virtualSelection.Contains(index) ? LVIS_SELECTED : 0);
  return state | m_items[static_cast<size_t>(index)].state;
}

UINT ListViewModel::SetState(int index, UINT state, UINT mask) {
  const UINT before = State(index);
  if (!IsValid(index))
    return 0;
  if (mask & LVIS_FOCUSED) {
    // Setting the focus moves it from any other item; clearing it has an effect only on the item
    // that holds it.
    if (state & LVIS_FOCUSED)
      m_focused = index;
    else if (m_focused == index)
      m_focused = -1;
  }
  const UINT stored = mask & ~LVIS_FOCUSED;
  if (m_ownerData) {
    // Owner data stores only the selection, so other bits in the mask are dropped.
    if (stored & LVIS_SELECTED) {
      if (state & LVIS_SELECTED)
        m_virtualSelection.Add(index, index);
      else
        m_virtualSelection.Remove(index, index);
    }
    return before;
  }
  UINT& bits = m_items[static_cast<size_t>(index)].state;
  // Bits outside the mask survive. Bits 0x3 with mask 0x2 and state 0 leave 0x1.
  bits = (bits & ~stored) | (state & stored);
  return before;
}

void ListViewModel::SetAllSelected(bool selected) {
  if (m_ownerData) {
    m_virtualSelection.Clear();
    if (selected && m_virtualCount > 0)
      m_virtualSelection.Add(0, m_virtualCount - 1);
    return;
  }
  for (Item& item : m_items)
    item.state = selected ? (item.state | LVIS_SELECTED) : (item.state & ~LVIS_SELECTED);
}

int ListViewModel::SelectedCount() const {
  if (m_ownerData)
    return m_virtualSelection.Count();
  return static_cast<int>(
      std::count_if(m_items.begin(), m_items.end(), [](const Item& item) { return item.state & LVIS_SELECTED; }));
}

int ListViewModel::NextSelected(int after) const {
  if (m_ownerData) {
    const int next = m_virtualSelection.Next(after);
    return next < m_virtualCount ? next : -1;
  }
  for (int index = std::max(0, after + 1); index < Count(); ++index) {
    if (m_items[static_cast<size_t>(index)].state & LVIS_SELECTED)
      return index;
  }
  return -1;
}

int ListViewModel::PreviousSelected(int before) const {
  if (m_ownerData)
    return m_virtualSelection.Previous(std::min(before, m_virtualCount));
  // Starts below the given index, and a value past the end is cut to the count, so passing Count()
  // searches from the last item.
  for (int index = std::min(before, Count()) - 1; index >= 0; --index) {
    if (m_items[static_cast<size_t>(index)].state & LVIS_SELECTED)
      return index;
  }
  return -1;
}

}  // namespace platform::commctrl
