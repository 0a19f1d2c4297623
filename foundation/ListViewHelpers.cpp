/*
 * Reads and changes a list view's selection by messages and reports to its parent. The functions
 * keep no state of their own: each asks the control anew, so they work on any list view handle.
 */
#include "foundation/ListViewHelpers.h"

namespace {

// The mask holds the selection bit alone, so the item's focus stays as it is.
void SetSelected(HWND listView, int item, UINT state) {
  LVITEMW change = {};
  change.stateMask = LVIS_SELECTED;
  change.state = state;
  SendMessageW(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&change));
}

int ItemUnder(HWND listView, POINT point) {
  LVHITTESTINFO hit = {};
  hit.pt = point;
  hit.flags = LVHT_ONITEM;
  return static_cast<int>(SendMessageW(listView, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

}  // namespace

int SetListSelection(HWND listView, int first, int last, UINT state) {
  if (first == -1 || last == -1 || first > last)
    return -1;
  for (int item = first; item <= last; ++item) {
    UINT current = static_cast<UINT>(SendMessageW(listView, LVM_GETITEMSTATE, static_cast<WPARAM>(item),
                                                  LVIS_SELECTED)) & LVIS_SELECTED;
    // Items already in the wanted state are skipped: selecting 2..5 with 3 selected changes 2, 4
    // and 5.
    if (current != (state & LVIS_SELECTED))
      SetSelected(listView, item, state);
  }
  return 0;
}

void DeselectOthers(HWND listView, int keepItem) {
  int item = -1;
  // Each search goes on after the item just found; starting again from -1 would find keepItem
  // forever.
  while ((item = static_cast<int>(SendMessageW(listView, LVM_GETNEXTITEM, static_cast<WPARAM>(item),
                                               LVNI_SELECTED))) != -1) {
    if (item != keepItem)
      SetSelected(listView, item, 0);
  }
}

int GetSelectedOrFocused(HWND listView, int after) {
  int next = static_cast<int>(SendMessageW(listView, LVM_GETNEXTITEM, static_cast<WPARAM>(after), LVNI_SELECTED));
  // The focused item is offered only at the start, so a loop that passes back the last result
  // still ends with -1.
  if (next == -1 && after == -1)
    next = static_cast<int>(SendMessageW(listView, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  return next;
}

LRESULT NotifyListParent(HWND listView, UINT code, POINT point, int item, UINT newState, UINT oldState,
                         UINT changed) {
  NMLISTVIEW notice = {};
  notice.hdr.hwndFrom = listView;
  notice.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(listView));
  notice.hdr.code = code;
  notice.iItem = item == -2 ? ItemUnder(listView, point) : item;
  notice.iSubItem = -1;
  notice.uNewState = newState;
  notice.uOldState = oldState;
  notice.uChanged = changed;
  notice.ptAction = point;
  ClientToScreen(listView, &notice.ptAction);
  // The notice lives on this stack frame, so the parent must copy what it wants to keep.
  return SendMessageW(GetParent(listView), WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}
