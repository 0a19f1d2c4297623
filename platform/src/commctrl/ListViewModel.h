// The items of a list view and their states, without a window: stored
// items with texts, images and item data, or (owner data) only a count with
// the selection as index ranges. The focused item and the selection mark
// follow insertions and deletions.
#pragma once

#include "commctrl/IndexRanges.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace platform::commctrl {

class ListViewModel {
 public:
  struct Text {
    std::u16string value;
    bool callback = false;  // asked of the parent (LPSTR_TEXTCALLBACKW)
  };
  struct Item {
    Text text;
    std::vector<Text> subItems;  // columns 1 ...
    int image = 0;
    LPARAM param = 0;
    UINT state = 0;  // all but LVIS_FOCUSED, which the model keeps apart
    int indent = 0;
  };

  explicit ListViewModel(bool ownerData) : m_ownerData(ownerData) {}

  bool OwnerData() const { return m_ownerData; }
  int Count() const { return m_ownerData ? m_virtualCount : static_cast<int>(m_items.size()); }
  bool IsValid(int index) const { return index >= 0 && index < Count(); }

  // Owner data: the number of rows the parent has.
  void SetVirtualCount(int count);

  // Stored items (null for owner data or an index out of range).
  Item* At(int index);
  const Item* At(int index) const;
  // Returns the index the item went to (clamped to the end).
  int Insert(int index, Item item);
  // Removes a stored item, or one row of owner data.
  void Erase(int index);
  void Clear();
  // Reorders the stored items by their item data; states move along.
  void Sort(PFNLVCOMPARE compare, LPARAM value);

  // The state bits the control keeps for the item: LVIS_FOCUSED and
  // LVIS_SELECTED always, the others for stored items.
  UINT State(int index) const;
  // Sets the bits of mask to state; returns the previous bits.
  UINT SetState(int index, UINT state, UINT mask);
  // Selects or deselects every item at once.
  void SetAllSelected(bool selected);

  int Focused() const { return m_focused; }
  int SelectedCount() const;
  // The next selected item after the index (-1: from the first), or -1.
  int NextSelected(int after) const;
  int PreviousSelected(int before) const;

  int SelectionMark() const { return m_selectionMark; }
  void SetSelectionMark(int index) { m_selectionMark = index; }
  int HotItem() const { return m_hot; }
  void SetHotItem(int index) { m_hot = index; }

 private:
  // An index that followed an insertion at (delta 1) or a deletion of
  // (delta -1) index at; deleting the item itself gives -1.
  static int Shifted(int value, int at, int delta);

  const bool m_ownerData;
  int m_virtualCount = 0;
  std::vector<Item> m_items;
  IndexRanges m_virtualSelection;
  int m_focused = -1;
  int m_selectionMark = -1;
  int m_hot = -1;
};

}  // namespace platform::commctrl
