// The list view's state and messages.

#include "commctrl/ListView.h"

#include "commctrl/ListViewPainter.h"

#include <algorithm>

namespace platform::commctrl {

namespace {

// The tallest row, in pixels, that MeasureRows accepts from the parent's answer to WM_MEASUREITEM.
constexpr int kMaxRowHeight = 1024;
// Deselecting more owner-data rows than this at once is told as one
// LVN_ITEMCHANGED for item -1 rather than one per row.
constexpr int kMostSingleDeselections = 100;

using Text = ListViewModel::Text;

// LPSTR_TEXTCALLBACKW is a marker and not a readable string, so it becomes a flag and is never
// copied. A null pointer gives an empty text.
Text TextOf(LPCWSTR text) {
  Text stored;
  if (text == LPSTR_TEXTCALLBACKW)
    stored.callback = true;
  else if (text)
    stored.value = text;
  return stored;
}

// Narrowing to int keeps -1 intact, which several messages use for "all items" or "before the
// first".
int Index(WPARAM wParam) {
  return static_cast<int>(static_cast<INT_PTR>(wParam));
}

}  // namespace

// The model learns here whether the owner keeps the data. The style bit is read once for it, so
// changing LVS_OWNERDATA on the window later does not switch the model over.
ListView::ListView(HWND window)
    : m_window(window),
      m_model((GetWindowLongW(window, GWL_STYLE) & LVS_OWNERDATA) != 0),
      m_background(GetSysColor(COLOR_WINDOW)),
      m_textColor(GetSysColor(COLOR_WINDOWTEXT)) {}

ListView::~ListView() = default;

DWORD ListView::Style() const {
  return static_cast<DWORD>(GetWindowLongW(m_window, GWL_STYLE));
}

HIMAGELIST ListView::ImageListOf(int which) const {
  return which >= LVSIL_NORMAL && which <= LVSIL_STATE ? m_imageLists[which] : nullptr;
}

bool ListView::HasHeader() const {
  return View() == LVS_REPORT && !(Style() & LVS_NOCOLUMNHEADER);
}

// The parent's measured height counts just for owner-drawn report rows. Otherwise the tallest of
// text line, small icon and state icon decides, plus a border above and below: a 16 pixel line, a
// 20 pixel icon and a 1 pixel border give 22.
int ListView::RowHeight() const {
  if ((Style() & LVS_OWNERDRAWFIXED) && View() == LVS_REPORT && m_ownerRowHeight > 0)
    return m_ownerRowHeight;
  int height = user::LineHeight(m_font);
  for (HIMAGELIST list : {m_imageLists[LVSIL_SMALL], m_imageLists[LVSIL_STATE]}) {
    int cx = 0;
    int cy = 0;
    if (list && ImageList_GetIconSize(list, &cx, &cy))
      height = std::max(height, cy);
  }
  return height + 2 * GetSystemMetrics(SM_CYBORDER);
}

// Collects what the layout needs from the window, model, columns and image lists at this moment.
// Layout builds on a fresh copy at each call, so a layout held across a change or a notification
// describes the old state.
ListViewMetrics ListView::Metrics() const {
  ListViewMetrics metrics;
  RECT client;
  GetClientRect(m_window, &client);
  metrics.view = View();
  metrics.client = SIZE{client.right, client.bottom};
  metrics.count = m_model.Count();
  metrics.rowHeight = RowHeight();
  metrics.headerHeight = HasHeader() ? user::LineHeight(m_font) + 2 * GetSystemMetrics(SM_CYEDGE) : 0;
  for (const Column& column : m_columns)
    metrics.columnWidths.push_back(column.width);
  // Until LVM_SETCOLUMNWIDTH sets a width in list view, a cell is two icon spacings wide.
  metrics.cellWidth = m_listCellWidth > 0 ? m_listCellWidth : 2 * GetSystemMetrics(SM_CXICONSPACING);
  metrics.iconCell = SIZE{GetSystemMetrics(SM_CXICONSPACING), GetSystemMetrics(SM_CYICONSPACING)};
  int cx = 0;
  int cy = 0;
  if (m_imageLists[LVSIL_SMALL] && ImageList_GetIconSize(m_imageLists[LVSIL_SMALL], &cx, &cy))
    metrics.smallIcon = SIZE{cx, cy};
  if (ImageList_GetIconSize(m_imageLists[LVSIL_NORMAL], &cx, &cy))
    metrics.largeIcon = SIZE{cx, cy};
  else
    metrics.largeIcon = SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
  if (m_imageLists[LVSIL_STATE] && ImageList_GetIconSize(m_imageLists[LVSIL_STATE], &cx, &cy))
    metrics.stateWidth = cx;
  // One indent level is as wide as a small icon, or as the system's small icon when the list has
  // none.
  metrics.indentWidth = metrics.smallIcon.cx > 0 ? metrics.smallIcon.cx : GetSystemMetrics(SM_CXSMICON);
  metrics.margin = GetSystemMetrics(SM_CXEDGE);
  metrics.origin = m_origin;
  return metrics;
}

ListViewLayout ListView::Layout() const {
  return ListViewLayout(Metrics());
}

// ---- Describing items ----

bool ListView::Describe(int index, int column, UINT mask, ItemView* view) {
  // The model's own values are filled in first, then one LVN_GETDISPINFOW asks for whatever it
  // does not hold. False means that the index is invalid or that the handler destroyed the window
  // or removed the item.
  if (!m_model.IsValid(index))
    return false;
  view->state = m_model.State(index);
  UINT ask = 0;
  UINT askedStates = m_callbackMask;
  const ListViewModel::Item* item = m_model.At(index);
  if (item) {
    view->param = item->param;
    view->indent = item->indent;
    view->image = item->image;
    // Sub-item texts are stored from column 1 on, so column 3 is subItems[2]. A column beyond the
    // stored ones leaves the text in view as it was.
    const Text* text = column == 0 ? &item->text
                       : static_cast<size_t>(column - 1) < item->subItems.size() ? &item->subItems[column - 1]
                                                                                 : nullptr;
    if ((mask & LVIF_TEXT) && text) {
      if (text->callback)
        ask |= LVIF_TEXT;
      else
        view->text = text->value;
    }
    if ((mask & LVIF_IMAGE) && column == 0 && item->image == I_IMAGECALLBACK)
      ask |= LVIF_IMAGE;
  } else {
    // Without a stored item the requested fields have to come from the owner. With check boxes on,
    // this includes the state image, even if the callback mask does not name it.
    ask = mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT | LVIF_PARAM);
    if (m_extendedStyle & LVS_EX_CHECKBOXES)
      askedStates |= LVIS_STATEIMAGEMASK;
  }
  if ((mask & LVIF_STATE) && askedStates)
    ask |= LVIF_STATE;
  // Everything came from the model, so no notification is sent.
  if (!ask)
    return true;
  WCHAR buffer[kMaxItemText + 1] = {};
  NMLVDISPINFOW info = {};
  info.item.mask = ask;
  info.item.iItem = index;
  info.item.iSubItem = column;
  info.item.pszText = buffer;
  // The extra character is room for the terminating null.
  info.item.cchTextMax = kMaxItemText + 1;
  info.item.stateMask = askedStates;
  info.item.iImage = view->image;
  info.item.lParam = view->param;
  SendNotify(m_window, LVN_GETDISPINFOW, &info.hdr);
  // The handler can destroy the window or delete items. From here on the earlier item pointer may
  // dangle, which is why the item is looked up again below.
  if (m_lifetime.Destroyed() || !m_model.IsValid(index))
    return false;
  // The handler may fill the buffer or point pszText at a string of its own, so both are passed
  // on.
  if (ask & LVIF_TEXT)
    view->text = AnsweredText(info.item.pszText, buffer, kMaxItemText + 1);
  if (ask & LVIF_IMAGE)
    view->image = info.item.iImage;
  if (ask & LVIF_INDENT)
    view->indent = info.item.iIndent;
  if (ask & LVIF_PARAM)
    view->param = info.item.lParam;
  if (ask & LVIF_STATE) {
    // Focus and selection stay with the model, whatever the callback mask says; the remaining
    // asked bits are taken from the answer.
    const UINT parentStates = askedStates & ~(LVIS_FOCUSED | LVIS_SELECTED);
    view->state = (view->state & ~parentStates) | (info.item.state & parentStates);
  }
  ListViewModel::Item* stored = m_model.At(index);
  // With LVIF_DI_SETITEM the handler asks for its answer to be kept, so the next call finds it in
  // the model. This covers the text of column 0 and the image.
  if (stored && (info.item.mask & LVIF_DI_SETITEM)) {
    if ((ask & LVIF_TEXT) && column == 0)
      stored->text = Text{view->text, false};
    if (ask & LVIF_IMAGE)
      stored->image = view->image;
  }
  return true;
}

void ListView::HintCache(int first, int last) {
  if (!OwnerData() || first > last)
    return;
  NMLVCACHEHINT hint = {};
  hint.iFrom = first;
  hint.iTo = last;
  SendNotify(m_window, LVN_ODCACHEHINT, &hint.hdr);
}

// ---- Items ----

int ListView::InsertItem(const LVITEMW* item) {
  // Owner-data lists store no items, and a sub-item cannot be inserted on its own; its text is set
  // later through SetItem.
  if (!item || OwnerData() || item->iSubItem != 0)
    return -1;
  ListViewModel::Item stored;
  if (item->mask & LVIF_TEXT)
    stored.text = TextOf(item->pszText);
  if (item->mask & LVIF_IMAGE)
    stored.image = item->iImage;
  if (item->mask & LVIF_PARAM)
    stored.param = item->lParam;
  if (item->mask & LVIF_INDENT)
    stored.indent = std::max(0, item->iIndent);
  UINT state = (item->mask & LVIF_STATE) ? (item->state & item->stateMask) : 0;
  // State image 1 is given to an item that brings none of its own, so it has a box from the start.
  if ((m_extendedStyle & LVS_EX_CHECKBOXES) && !(state & LVIS_STATEIMAGEMASK))
    state |= INDEXTOSTATEIMAGEMASK(1);
  // The focus is kept out of the stored item and set through the model once the final index is
  // known.
  stored.state = state & ~LVIS_FOCUSED;
  int index = item->iItem;
  const DWORD sorted = Style() & (LVS_SORTASCENDING | LVS_SORTDESCENDING);
  // A sorted list ignores the requested position and scans for the first item that belongs after
  // the new one. Equal texts are passed over, so inserting "b" into a, b, c gives index 2. A
  // callback text cannot be compared here and keeps the requested index.
  if (sorted && !stored.text.callback) {
    const bool ascending = (sorted & LVS_SORTASCENDING) != 0;
    index = 0;
    while (index < m_model.Count()) {
      const ListViewModel::Item* other = m_model.At(index);
      const int order = lstrcmpiW(stored.text.value.c_str(), other->text.value.c_str());
      if (ascending ? order < 0 : order > 0)
        break;
      ++index;
    }
  }
  index = m_model.Insert(index, std::move(stored));
  if (state & LVIS_FOCUSED)
    m_model.SetState(index, LVIS_FOCUSED, LVIS_FOCUSED);
  // The other selections are cleared straight in the model, so no LVN_ITEMCHANGING or
  // LVN_ITEMCHANGED is sent for them.
  if ((state & LVIS_SELECTED) && (Style() & LVS_SINGLESEL)) {
    for (int other = m_model.NextSelected(-1); other >= 0; other = m_model.NextSelected(other)) {
      if (other != index)
        m_model.SetState(other, 0, LVIS_SELECTED);
    }
  }
  NMLISTVIEW inserted = {};
  inserted.iItem = index;
  inserted.lParam = m_model.At(index)->param;
  SendNotify(m_window, LVN_INSERTITEM, &inserted.hdr);
  UpdateScrollBars();
  InvalidateAll();
  return index;
}

BOOL ListView::SetItem(const LVITEMW* item) {
  if (!item || !m_model.IsValid(item->iItem))
    return FALSE;
  const int index = item->iItem;
  ListViewModel::Item* stored = m_model.At(index);
  // A sub-item holds just a text, and changing it sends no notifications. The vector grows on
  // demand: sub-item 3 needs three entries and is written to the last of them.
  if (item->iSubItem > 0) {
    if (!stored || !(item->mask & LVIF_TEXT))
      return FALSE;
    if (stored->subItems.size() < static_cast<size_t>(item->iSubItem))
      stored->subItems.resize(static_cast<size_t>(item->iSubItem));
    stored->subItems[static_cast<size_t>(item->iSubItem - 1)] = TextOf(item->pszText);
    InvalidateItem(index);
    return TRUE;
  }
  const UINT changed = item->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT);
  if (changed && stored) {
    NMLISTVIEW change = {};
    change.iItem = index;
    change.uChanged = changed;
    change.lParam = stored->param;
    // A nonzero answer refuses the change before anything is stored.
    if (SendNotify(m_window, LVN_ITEMCHANGING, &change.hdr) || m_lifetime.Destroyed())
      return FALSE;
    // Looked up again, because the handler may have inserted or deleted items and moved the
    // storage.
    stored = m_model.At(index);
    if (!stored)
      return FALSE;
    if (item->mask & LVIF_TEXT)
      stored->text = TextOf(item->pszText);
    if (item->mask & LVIF_IMAGE)
      stored->image = item->iImage;
    if (item->mask & LVIF_PARAM)
      stored->param = item->lParam;
    if (item->mask & LVIF_INDENT)
      stored->indent = std::max(0, item->iIndent);
    // The second notification carries the new parameter, while LVN_ITEMCHANGING carried the old
    // one.
    change.lParam = stored->param;
    InvalidateItem(index);
    SendNotify(m_window, LVN_ITEMCHANGED, &change.hdr);
  }
  // State bits go through ChangeOneState, which sends its own pair of notifications and enforces
  // single focus and single selection.
  if (item->mask & LVIF_STATE)
    return ChangeOneState(index, item->state, item->stateMask);
  return TRUE;
}

BOOL ListView::GetItem(LVITEMW* item) {
  if (!item || !m_model.IsValid(item->iItem))
    return FALSE;
  // A stored callback text is answered as the callback mark, as it was set.
  const ListViewModel::Item* stored = m_model.At(item->iItem);
  const bool callbackText = stored && item->iSubItem == 0 && stored->text.callback;
  // Leaving the text bit out keeps Describe from asking the owner for a text that will be answered
  // with the mark.
  const UINT mask = item->mask & ~(callbackText ? LVIF_TEXT : 0u);
  ItemView view;
  if (!Describe(item->iItem, item->iSubItem, mask, &view))
    return FALSE;
  if (callbackText && (item->mask & LVIF_TEXT))
    item->pszText = LPSTR_TEXTCALLBACKW;
  else if (mask & LVIF_TEXT)
    CopyOut(view.text, item->pszText, item->cchTextMax);
  // For a sub-item the text is the one field handed back.
  if (item->iSubItem > 0)
    return TRUE;
  if (mask & LVIF_IMAGE)
    item->iImage = view.image;
  if (mask & LVIF_PARAM)
    item->lParam = view.param;
  if (mask & LVIF_INDENT)
    item->iIndent = view.indent;
  if (mask & LVIF_STATE)
    item->state = view.state & item->stateMask;
  return TRUE;
}

int ListView::GetItemText(int index, LVITEMW* item) {
  if (!item)
    return 0;
  ItemView view;
  if (!Describe(index, item->iSubItem, LVIF_TEXT, &view)) {
    // An unknown item still leaves an empty string in the caller's buffer instead of old contents.
    CopyOut(std::u16string(), item->pszText, item->cchTextMax);
    return 0;
  }
  return CopyOut(view.text, item->pszText, item->cchTextMax);
}

BOOL ListView::SetItemText(int index, const LVITEMW* item) {
  if (!item || OwnerData())
    return FALSE;
  // Works on a copy, so the caller's structure stays unchanged and other fields it may have marked
  // are not applied.
  LVITEMW change = *item;
  change.iItem = index;
  change.mask = LVIF_TEXT;
  return SetItem(&change);
}

BOOL ListView::DeleteItem(int index) {
  if (!m_model.IsValid(index))
    return FALSE;
  // The editor remembers its item by index, which the deletion could shift, so the edit is
  // cancelled first.
  if (m_editor.IsOpen())
    EndLabelEdit(false);
  NMLISTVIEW deleted = {};
  deleted.iItem = index;
  if (const ListViewModel::Item* item = m_model.At(index))
    deleted.lParam = item->param;
  SendNotify(m_window, LVN_DELETEITEM, &deleted.hdr);
  // The handler may have destroyed the window or deleted items itself, so the index is checked
  // again before erasing.
  if (m_lifetime.Destroyed() || !m_model.IsValid(index))
    return FALSE;
  m_model.Erase(index);
  // With one item fewer the old origin may lie beyond the end; ScrollTo clamps it.
  ScrollTo(m_origin);
  UpdateScrollBars();
  InvalidateAll();
  return TRUE;
}

void ListView::SendDeleteNotifications() {
  NMLISTVIEW all = {};
  all.iItem = -1;
  // A nonzero answer means that the owner does not want a notice for each item. Owner-data lists
  // get no such notices either, since they hold no items to release.
  const bool spared = SendNotify(m_window, LVN_DELETEALLITEMS, &all.hdr) != 0;
  if (spared || OwnerData())
    return;
  for (int index = 0; index < m_model.Count(); ++index) {
    NMLISTVIEW deleted = {};
    deleted.iItem = index;
    deleted.lParam = m_model.At(index)->param;
    SendNotify(m_window, LVN_DELETEITEM, &deleted.hdr);
  }
}

BOOL ListView::DeleteAllItems() {
  if (m_editor.IsOpen())
    EndLabelEdit(false);
  SendDeleteNotifications();
  // The model may be cleared just after the notices are out, as they read each item's parameter,
  // and not at all once the window is gone.
  if (m_lifetime.Destroyed())
    return FALSE;
  m_model.Clear();
  m_origin = POINT{};
  UpdateScrollBars();
  InvalidateAll();
  return TRUE;
}

BOOL ListView::SetItemCount(int count, DWORD flags) {
  if (count < 0)
    return FALSE;
  if (!OwnerData())
    return TRUE;  // only storage would be reserved
  const int before = m_model.Count();
  m_model.SetVirtualCount(count);
  if (!(flags & LVSICF_NOSCROLL))
    ScrollTo(m_origin);
  UpdateScrollBars();
  int first = 0;
  int last = -1;
  Layout().VisibleRange(&first, &last);
  // The smaller count is the first index that appears or vanishes. Going from 100 to 150 rows with
  // row 20 the last visible needs no repaint, but going down to 10 does, even with
  // LVSICF_NOINVALIDATEALL.
  if (!(flags & LVSICF_NOINVALIDATEALL) || std::min(before, count) <= last)
    InvalidateAll();
  return TRUE;
}

int ListView::FindItem(int start, const LVFINDINFOW* find) {
  if (!find)
    return -1;
  const int count = m_model.Count();
  // The owner has the texts, so it does the search. Its answer is accepted just when it is a row
  // that exists.
  if (OwnerData()) {
    NMLVFINDITEMW request = {};
    request.iStart = start;
    request.lvfi = *find;
    const int found = static_cast<int>(SendNotify(m_window, LVN_ODFINDITEMW, &request.hdr));
    return found >= 0 && found < m_model.Count() ? found : -1;
  }
  const int first = std::max(0, start + 1);
  // Wrapping visits all items and comes to the start item last: start 3 of 5 tests 4, 0, 1, 2, 3.
  // Without wrapping the search stops at the end. A start of -1 begins at item 0.
  const int steps = (find->flags & LVFI_WRAP) ? count : count - first;
  for (int step = 0; step < steps; ++step) {
    const int index = (first + step) % std::max(1, count);
    const ListViewModel::Item* item = m_model.At(index);
    if (!item)
      return -1;
    if (find->flags & LVFI_PARAM) {
      if (item->param == find->lParam)
        return index;
      continue;
    }
    if (!(find->flags & (LVFI_STRING | LVFI_PARTIAL)) || !find->psz)
      continue;
    ItemView view;
    // Asking for a text can run the owner's code, so a failure here ends the search: the window or
    // the item may be gone.
    if (!Describe(index, 0, LVIF_TEXT, &view))
      return -1;
    const bool matches = (find->flags & LVFI_PARTIAL) ? StartsWithIgnoringCase(view.text, find->psz)
                                                      : lstrcmpiW(view.text.c_str(), find->psz) == 0;
    if (matches)
      return index;
  }
  return -1;
}

BOOL ListView::SortItems(PFNLVCOMPARE compare, LPARAM value) {
  if (!compare || OwnerData())
    return FALSE;
  // The edited item is known by index, which sorting would give to another item.
  if (m_editor.IsOpen())
    EndLabelEdit(false);
  m_model.Sort(compare, value);
  InvalidateAll();
  return TRUE;
}

// ---- States ----

UINT ListView::StateOf(int index, UINT mask) {
  ItemView view;
  // The model knows focus and selection itself, so an owner-data list is asked just when other
  // bits are wanted. This keeps selection queries free of notifications.
  const UINT asked = mask & ~(LVIS_FOCUSED | LVIS_SELECTED);
  if (OwnerData() && asked && Describe(index, 0, LVIF_STATE, &view))
    return view.state & mask;
  return m_model.State(index) & mask;
}

// The central path for a state change: bits in mask take the value from state, the rest stay. Old
// state 3 (focused and selected) with state 0 and mask 2 becomes 1, still focused. False means
// refused or no longer possible.
bool ListView::ChangeOneState(int index, UINT state, UINT mask) {
  if (!m_model.IsValid(index))
    return false;
  const UINT old = StateOf(index, ~0u);
  const UINT wanted = (old & ~mask) | (state & mask);
  // Nothing would change, which counts as success and sends no notifications.
  if (wanted == old)
    return true;
  NMLISTVIEW change = {};
  change.iItem = index;
  change.uNewState = wanted;
  change.uOldState = old;
  change.uChanged = LVIF_STATE;
  if (const ListViewModel::Item* item = m_model.At(index))
    change.lParam = item->param;
  // Stored items can be refused a change by a nonzero answer. Owner-data lists skip this question
  // and get just LVN_ITEMCHANGED.
  if (!OwnerData() && (SendNotify(m_window, LVN_ITEMCHANGING, &change.hdr) || m_lifetime.Destroyed()))
    return false;
  const int previousFocus = m_model.Focused();
  // The old holder gives up the focus first, with its own notifications; if it refuses, this
  // change fails too. The inner call passes state 0, so it cannot recurse further.
  if ((mask & state & LVIS_FOCUSED) && previousFocus >= 0 && previousFocus != index &&
      !ChangeOneState(previousFocus, 0, LVIS_FOCUSED))
    return false;
  if ((mask & state & LVIS_SELECTED) && (Style() & LVS_SINGLESEL))
    DeselectAllBut(index);
  // The notifications sent for other items may have destroyed the window or removed this item.
  if (m_lifetime.Destroyed() || !m_model.IsValid(index))
    return false;
  m_model.SetState(index, wanted, mask);
  InvalidateItem(index);
  SendNotify(m_window, LVN_ITEMCHANGED, &change.hdr);
  return true;
}

bool ListView::ChangeState(int index, UINT state, UINT mask) {
  if (index != -1)
    return ChangeOneState(index, state, mask);
  mask &= ~LVIS_FOCUSED;  // one item at most has the focus
  // Selecting all rows of an owner-data list is one model operation and one notification for item
  // -1, so the cost does not grow with the row count.
  if (OwnerData() && mask == LVIS_SELECTED) {
    m_model.SetAllSelected((state & LVIS_SELECTED) != 0);
    NMLISTVIEW change = {};
    change.iItem = -1;
    change.uNewState = state & mask;
    // The old state is given as the opposite of the new one: selecting all reports LVIS_SELECTED
    // as new and 0 as old, whatever single rows had before.
    change.uOldState = ~state & mask;
    change.uChanged = LVIF_STATE;
    InvalidateAll();
    SendNotify(m_window, LVN_ITEMCHANGED, &change.hdr);
    return true;
  }
  // A single-selection list cannot have all its items selected.
  if ((mask & state & LVIS_SELECTED) && (Style() & LVS_SINGLESEL))
    return false;
  // Count and lifetime are read anew in each round, because the handlers called inside may delete
  // items or the window.
  for (int each = 0; each < m_model.Count() && !m_lifetime.Destroyed(); ++each)
    ChangeOneState(each, state, mask);
  return true;
}

void ListView::DeselectAllBut(int keep) {
  // With 101 or more selected rows the whole selection is dropped at once, and the kept row is
  // selected again if it was before. At 100 or fewer each row is changed and told separately.
  if (OwnerData() && m_model.SelectedCount() > kMostSingleDeselections) {
    const bool kept = keep >= 0 && (m_model.State(keep) & LVIS_SELECTED);
    m_model.SetAllSelected(false);
    if (kept)
      m_model.SetState(keep, LVIS_SELECTED, LVIS_SELECTED);
    NMLISTVIEW change = {};
    change.iItem = -1;
    change.uOldState = LVIS_SELECTED;
    change.uChanged = LVIF_STATE;
    InvalidateAll();
    SendNotify(m_window, LVN_ITEMCHANGED, &change.hdr);
    return;
  }
  // The search goes on upward from the index just handled, so it ends even when a handler refuses
  // and the item stays selected.
  for (int index = m_model.NextSelected(-1); index >= 0 && !m_lifetime.Destroyed();
       index = m_model.NextSelected(index)) {
    if (index != keep)
      ChangeOneState(index, 0, LVIS_SELECTED);
  }
}

int ListView::NextItem(int start, UINT flags) {
  const int count = m_model.Count();
  const UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
  const bool backward = (flags & (LVNI_ABOVE | LVNI_TOLEFT)) != 0;
  const UINT direction = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
  // A direction without a state flag asks for a neighbour on the screen. Together with a state
  // flag the direction just decides whether the search below runs backward.
  if (!wanted && direction) {
    // The neighbour in that direction on the screen.
    if (!m_model.IsValid(start))
      return -1;
    const ListViewLayout layout = Layout();
    int step = 1;
    // Moving sideways in list view skips a whole column: with 10 rows per column, the right
    // neighbour of 3 is 13. Icon views likewise skip a whole row when moving up or down.
    if (View() == LVS_LIST && (direction & (LVNI_TOLEFT | LVNI_TORIGHT)))
      step = layout.RowsPerColumn();
    else if ((View() == LVS_ICON || View() == LVS_SMALLICON) && (direction & (LVNI_ABOVE | LVNI_BELOW)))
      step = layout.ItemsPerRow();
    const int next = backward ? start - step : start + step;
    return next >= 0 && next < count ? next : -1;
  }
  // At most one item has the focus, so comparing its index with start replaces a scan.
  if (wanted == LVNI_FOCUSED) {
    const int focused = m_model.Focused();
    return focused >= 0 && (backward ? focused < start : focused > start) ? focused : -1;
  }
  if (wanted == LVNI_SELECTED)
    return backward ? m_model.PreviousSelected(start) : m_model.NextSelected(start);
  if (backward) {
    for (int index = std::min(start, count) - 1; index >= 0; --index) {
      // An item must have all the wanted bits, not just one of them.
      if ((m_model.State(index) & wanted) == wanted)
        return index;
    }
    return -1;
  }
  for (int index = std::max(0, start + 1); index < count; ++index) {
    if ((m_model.State(index) & wanted) == wanted)
      return index;
  }
  return -1;
}

void ListView::MoveFocus(int index, bool select) {
  if (!m_model.IsValid(index))
    return;
  if (select) {
    // The others are deselected before the target is selected, so their notifications come first.
    // A target that is already selected stays so throughout.
    DeselectAllBut(index);
    ChangeOneState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_model.SetSelectionMark(index);
  } else {
    ChangeOneState(index, LVIS_FOCUSED, LVIS_FOCUSED);
  }
  if (!m_lifetime.Destroyed())
    EnsureVisible(index, false);
}

void ListView::ToggleCheck(int index) {
  if (!m_model.IsValid(index))
    return;
  // Going through ChangeOneState means that the owner is told and, for stored items, may refuse.
  ChangeOneState(index, CheckBoxImages::Toggled(StateOf(index, LVIS_STATEIMAGEMASK)), LVIS_STATEIMAGEMASK);
}

// ---- Columns ----

int ListView::InsertColumn(int index, const LVCOLUMNW* column) {
  if (!column || index < 0)
    return -1;
  index = std::min(index, static_cast<int>(m_columns.size()));
  Column stored;
  // By default a column shows the sub-item of its own position; SetColumn replaces this when the
  // caller gives LVCF_SUBITEM.
  stored.subItem = index;
  m_columns.insert(m_columns.begin() + index, stored);
  SetColumn(index, column);
  // A column without a given width is fitted to its header and items. This must follow SetColumn,
  // which stores the header text and sub-item being measured.
  if (!(column->mask & LVCF_WIDTH))
    m_columns[static_cast<size_t>(index)].width = FitColumnWidth(index, true);
  UpdateScrollBars();
  InvalidateAll();
  return index;
}

BOOL ListView::SetColumn(int index, const LVCOLUMNW* column) {
  if (!column || index < 0 || index >= static_cast<int>(m_columns.size()))
    return FALSE;
  Column& stored = m_columns[static_cast<size_t>(index)];
  if (column->mask & LVCF_FMT)
    stored.format = column->fmt;
  if (column->mask & LVCF_WIDTH)
    stored.width = std::max(0, column->cx);
  // A header text cannot be a callback, so the marker leaves the stored text as it is.
  if ((column->mask & LVCF_TEXT) && column->pszText != LPSTR_TEXTCALLBACKW)
    stored.text = AnsweredText(column->pszText, nullptr, kMaxItemText + 1);
  if (column->mask & LVCF_SUBITEM)
    stored.subItem = std::max(0, column->iSubItem);
  if (column->mask & LVCF_IMAGE)
    stored.image = column->iImage;
  if (column->mask & LVCF_ORDER)
    stored.order = column->iOrder;
  UpdateScrollBars();
  InvalidateAll();
  return TRUE;
}

BOOL ListView::GetColumn(int index, LVCOLUMNW* column) const {
  if (!column || index < 0 || index >= static_cast<int>(m_columns.size()))
    return FALSE;
  const Column& stored = m_columns[static_cast<size_t>(index)];
  if (column->mask & LVCF_FMT)
    column->fmt = stored.format;
  if (column->mask & LVCF_WIDTH)
    column->cx = stored.width;
  if (column->mask & LVCF_TEXT)
    CopyOut(stored.text, column->pszText, column->cchTextMax);
  if (column->mask & LVCF_SUBITEM)
    column->iSubItem = stored.subItem;
  if (column->mask & LVCF_IMAGE)
    column->iImage = stored.image;
  if (column->mask & LVCF_ORDER)
    column->iOrder = stored.order;
  return TRUE;
}

BOOL ListView::DeleteColumn(int index) {
  if (index < 0 || index >= static_cast<int>(m_columns.size()))
    return FALSE;
  // The items keep their sub-item texts. The remaining columns find theirs through subItem and not
  // through their position, so they show the same contents as before.
  m_columns.erase(m_columns.begin() + index);
  m_origin.x = 0;
  UpdateScrollBars();
  InvalidateAll();
  return TRUE;
}

int ListView::FitColumnWidth(int column, bool withHeader) {
  const int margin = 2 * GetSystemMetrics(SM_CXEDGE);
  HDC hdc = CreateCompatibleDC(nullptr);
  int widest = 0;
  if (withHeader && column < static_cast<int>(m_columns.size()))
    widest = TextWidth(hdc, m_font, m_columns[static_cast<size_t>(column)].text);
  const int subItem = column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(column)].subItem : 0;
  int first = 0;
  int last = m_model.Count() - 1;
  // Each owner-data text costs a notification, so just the visible rows are measured; a longer
  // text further down does not count.
  if (OwnerData())
    Layout().VisibleRange(&first, &last);
  for (int index = first; index <= last; ++index) {
    ItemView view;
    if (!Describe(index, subItem, LVIF_TEXT, &view))
      break;
    widest = std::max(widest, TextWidth(hdc, m_font, view.text));
  }
  DeleteDC(hdc);
  int extra = margin;
  // The first column also holds the state image, icon and indent before its label. A widest text
  // of 100, a margin of 4 and a label starting 20 pixels in give 124.
  if (column == 0) {
    const ListViewLayout::Parts parts = Layout().PartsOf(0, 0);
    extra += parts.label.left - parts.bounds.left;
  }
  return widest + extra;
}

BOOL ListView::SetColumnWidth(int index, int width) {
  if (View() == LVS_LIST) {
    if (index != 0 || width <= 0)
      return FALSE;
    m_listCellWidth = width;
  } else if (View() == LVS_REPORT) {
    if (index < 0 || index >= static_cast<int>(m_columns.size()))
      return FALSE;
    if (width == LVSCW_AUTOSIZE) {
      width = FitColumnWidth(index, false);
    } else if (width == LVSCW_AUTOSIZE_USEHEADER) {
      width = FitColumnWidth(index, true);
      // The last column fitted with its header also fills the rest of the window. Adding the
      // origin takes the scrolling out of its left edge: a client 240 wide and a column starting
      // at 150 give at least 90.
      if (index == static_cast<int>(m_columns.size()) - 1) {
        RECT client;
        GetClientRect(m_window, &client);
        const int left = Layout().ColumnLeft(index) + m_origin.x;
        width = std::max(width, static_cast<int>(client.right) - left);
      }
    }
    // Negative widths other than the two autosize codes become 0.
    m_columns[static_cast<size_t>(index)].width = std::max(0, width);
  } else {
    return FALSE;
  }
  UpdateScrollBars();
  InvalidateAll();
  return TRUE;
}

// ---- Geometry and scrolling ----

BOOL ListView::GetItemRect(int index, RECT* rect) {
  if (!rect || !m_model.IsValid(index))
    return FALSE;
  const ListViewModel::Item* item = m_model.At(index);
  const ListViewLayout::Parts parts = Layout().PartsOf(index, item ? item->indent : 0);
  // On entry rect->left holds the code of the wanted part, and the answer then overwrites it. An
  // unknown code leaves the rectangle alone.
  switch (rect->left) {
    case LVIR_BOUNDS: *rect = parts.bounds; return TRUE;
    // An item without an icon gets an empty rectangle at the label's left edge, so callers still
    // receive a usable position.
    case LVIR_ICON: *rect = IsRectEmpty(&parts.icon) ? RECT{parts.label.left, parts.label.top, parts.label.left, parts.label.bottom} : parts.icon; return TRUE;
    case LVIR_LABEL: *rect = parts.label; return TRUE;
    case LVIR_SELECTBOUNDS:
      if (View() == LVS_REPORT && (m_extendedStyle & LVS_EX_FULLROWSELECT)) {
        *rect = parts.bounds;
      } else {
        *rect = parts.label;
        // Outside full-row selection the selectable area is the label and the icon together.
        UnionRect(rect, rect, &parts.icon);
      }
      return TRUE;
    default: return FALSE;
  }
}

BOOL ListView::GetSubItemRect(int index, RECT* rect) {
  if (!rect || !m_model.IsValid(index) || View() != LVS_REPORT)
    return FALSE;
  // On entry rect->top holds the column and rect->left the part code, so both must be read before
  // the answer is written.
  const int column = rect->top;
  // Column 0 is accepted even when no column has been inserted.
  if (column < 0 || column >= std::max<int>(1, static_cast<int>(m_columns.size())))
    return FALSE;
  if (column == 0)
    return GetItemRect(index, rect);
  *rect = Layout().CellRect(index, column);
  return TRUE;
}

int ListView::HitTest(LVHITTESTINFO* info, bool subItems) {
  if (!info)
    return -1;
  info->flags = 0;
  info->iItem = -1;
  info->iSubItem = 0;
  RECT client;
  GetClientRect(m_window, &client);
  const POINT point = info->pt;
  // A point can lie outside on two sides, so the flags combine: above and to the left sets both.
  if (point.y < 0)
    info->flags |= LVHT_ABOVE;
  if (point.y >= client.bottom)
    info->flags |= LVHT_BELOW;
  if (point.x < 0)
    info->flags |= LVHT_TOLEFT;
  if (point.x >= client.right)
    info->flags |= LVHT_TORIGHT;
  if (info->flags)
    return -1;
  const ListViewLayout layout = Layout();
  const int index = layout.IndexAt(point);
  if (index < 0) {
    info->flags = LVHT_NOWHERE;
    return -1;
  }
  const ListViewModel::Item* item = m_model.At(index);
  const ListViewLayout::Parts parts = layout.PartsOf(index, item ? item->indent : 0);
  // A row without a state image has no box to hit there.
  if (PtInRect(&parts.state, point) && StateOf(index, LVIS_STATEIMAGEMASK))
    info->flags = LVHT_ONITEMSTATEICON;
  else if (PtInRect(&parts.icon, point))
    info->flags = LVHT_ONITEMICON;
  else if (PtInRect(&parts.label, point) || View() == LVS_REPORT)
    info->flags = LVHT_ONITEMLABEL;
  else
    info->flags = LVHT_NOWHERE;
  // In report view anything else in the row counts as the label, so just the other views come
  // here, for a point in an item's cell beside its icon and label.
  if (info->flags == LVHT_NOWHERE)
    return -1;
  info->iItem = index;
  if (subItems && View() == LVS_REPORT)
    info->iSubItem = std::max(0, layout.ColumnAt(point.x));
  return index;
}

BOOL ListView::EnsureVisible(int index, bool partial) {
  if (!m_model.IsValid(index))
    return FALSE;
  ScrollTo(Layout().OriginShowing(index, partial));
  return TRUE;
}

void ListView::ScrollTo(POINT origin) {
  // Callers may pass any origin, since it is clamped here. The units depend on the view: in report
  // view y counts rows and x pixels, in list view x counts columns.
  const POINT most = Layout().MaxOrigin();
  origin.x = std::clamp<LONG>(origin.x, 0, most.x);
  origin.y = std::clamp<LONG>(origin.y, 0, most.y);
  if (origin.x == m_origin.x && origin.y == m_origin.y)
    return;
  // The edit is a child window at a fixed place and would no longer cover its label, so the text
  // is committed before scrolling. An unchanged origin returned above and leaves the edit open.
  if (m_editor.IsOpen())
    EndLabelEdit(true);
  m_origin = origin;
  UpdateScrollBars();
  InvalidateAll();
}

BOOL ListView::ScrollBy(int dx, int dy) {
  const ListViewMetrics metrics = Metrics();
  // Turns pixels into whole rows or columns, but never turns a small distance into no movement.
  // With 20 pixel rows, 50 gives 2, 5 gives 1 and -5 gives -1.
  auto units = [](int pixels, int unit) {
    if (pixels == 0)
      return 0;
    const int whole = pixels / unit;
    return whole != 0 ? whole : (pixels > 0 ? 1 : -1);
  };
  POINT origin = m_origin;
  switch (View()) {
    case LVS_REPORT:
      origin.x += dx;
      origin.y += units(dy, metrics.rowHeight);
      break;
    case LVS_LIST: origin.x += units(dx, metrics.cellWidth); break;
    default: origin.y += dy; break;
  }
  ScrollTo(origin);
  return TRUE;
}

void ListView::OnScroll(int bar, WORD code) {
  const ListViewMetrics metrics = Metrics();
  const ListViewLayout layout(metrics);
  POINT origin = m_origin;
  if (bar == SB_VERT) {
    const ScrollSpan span = layout.Vertical();
    // A line is one unit where the origin counts rows, and a pixel distance in the icon views.
    const int line = View() == LVS_REPORT ? 1 : View() == LVS_ICON ? metrics.iconCell.cy : metrics.rowHeight;
    origin.y = ScrollRequest(m_window, SB_VERT, code, m_origin.y, line, std::max(1, span.page));
  } else {
    const ScrollSpan span = layout.Horizontal();
    const int line = View() == LVS_LIST ? 1 : GetSystemMetrics(SM_CXVSCROLL);
    origin.x = ScrollRequest(m_window, SB_HORZ, code, m_origin.x, line, std::max(1, span.page));
  }
  ScrollTo(origin);
}

void ListView::UpdateScrollBars() {
  // Callers come here after sending notifications, any of which may have destroyed the window.
  if (m_lifetime.Destroyed())
    return;
  // The layout is made inside the function, since showing or hiding a scroll bar changes the
  // client area it depends on. The origin is clamped along with it, so a larger window or a
  // shorter list leaves no empty rest.
  SettleScrollBars(m_window, [this](const RECT&) {
    const ListViewLayout layout = Layout();
    const POINT most = layout.MaxOrigin();
    m_origin.x = std::clamp<LONG>(m_origin.x, 0, most.x);
    m_origin.y = std::clamp<LONG>(m_origin.y, 0, most.y);
    const bool scrolls = !(Style() & LVS_NOSCROLL);
    const ScrollSpan vertical = scrolls ? layout.Vertical() : ScrollSpan{};
    const ScrollSpan horizontal = scrolls ? layout.Horizontal() : ScrollSpan{};
    SetScrollBar(m_window, SB_VERT, vertical.total, vertical.page, m_origin.y);
    SetScrollBar(m_window, SB_HORZ, horizontal.total, horizontal.page, m_origin.x);
  });
}

void ListView::InvalidateItem(int index) {
  if (!m_redraw)
    return;
  RECT bounds = Layout().Bounds(index);
  RECT client;
  GetClientRect(m_window, &client);
  // The whole width is repainted, not just the item's bounds.
  bounds.left = 0;
  bounds.right = client.right;
  InvalidateRect(m_window, &bounds, TRUE);
}

void ListView::InvalidateAll() {
  if (m_redraw)
    InvalidateRect(m_window, nullptr, TRUE);
}

void ListView::MeasureRows() {
  if (!(Style() & LVS_OWNERDRAWFIXED))
    return;
  // Cleared first, so that RowHeight gives the natural height as the suggestion and not the
  // previous answer.
  m_ownerRowHeight = 0;
  MEASUREITEMSTRUCT measure = {};
  measure.CtlType = ODT_LISTVIEW;
  measure.CtlID = static_cast<UINT>(GetDlgCtrlID(m_window));
  measure.itemHeight = static_cast<UINT>(RowHeight());
  HWND parent = GetParent(m_window);
  if (parent)
    SendMessageW(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
  // The lower limit of 1 also keeps ScrollBy from dividing by zero when the parent answers 0.
  m_ownerRowHeight = std::clamp(static_cast<int>(measure.itemHeight), 1, kMaxRowHeight);
}

// ---- Input ----

LRESULT ListView::NotifyItem(UINT code, int index, POINT point, UINT keyFlags) {
  NMITEMACTIVATE notice = {};
  notice.iItem = index;
  notice.ptAction = point;
  notice.uKeyFlags = keyFlags;
  if (const ListViewModel::Item* item = m_model.At(index))
    notice.lParam = item->param;
  // The index is -1 for a tap beside the items; the notice then goes out with no state.
  if (m_model.IsValid(index))
    notice.uNewState = notice.uOldState = m_model.State(index);
  return SendNotify(m_window, code, &notice.hdr);
}

bool ListView::Activate(int index, POINT point, UINT keyFlags) {
  if (!m_model.IsValid(index))
    return false;
  NotifyItem(LVN_ITEMACTIVATE, index, point, keyFlags);
  return true;
}

void ListView::OnKeyDown(WPARAM key) {
  NMLVKEYDOWN notice = {};
  notice.wVKey = static_cast<WORD>(key);
  // The owner sees the key first, and what it changes is taken into account, as count, focus and
  // layout are read afterwards.
  SendNotify(m_window, LVN_KEYDOWN, &notice.hdr);
  if (m_lifetime.Destroyed())
    return;
  const int count = m_model.Count();
  int focused = m_model.Focused();
  // Without a focus the first selected item serves as the starting point.
  if (focused < 0)
    focused = m_model.NextSelected(-1);
  const ListViewLayout layout = Layout();
  const int view = View();
  const int vertical = view == LVS_ICON || view == LVS_SMALLICON ? layout.ItemsPerRow() : 1;
  const int horizontal = view == LVS_LIST ? layout.RowsPerColumn() : 1;
  // A page moves one item less than fits, so one stays in view for orientation: 10 per page moves
  // by 9.
  const int page = std::max(1, layout.PerPage() - 1);
  int target = -2;
  switch (key) {
    case VK_UP: target = focused - vertical; break;
    case VK_DOWN: target = focused + vertical; break;
    case VK_LEFT:
    case VK_RIGHT:
      // Rows have no left or right neighbour in report view, so these keys scroll sideways and
      // leave the focus alone.
      if (view == LVS_REPORT) {
        ScrollBy(key == VK_LEFT ? -GetSystemMetrics(SM_CXVSCROLL) : GetSystemMetrics(SM_CXVSCROLL), 0);
        return;
      }
      target = key == VK_LEFT ? focused - horizontal : focused + horizontal;
      break;
    case VK_PRIOR: target = focused - page; break;
    case VK_NEXT: target = focused + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_RETURN:
      if (focused >= 0)
        Activate(focused, POINT{}, 0);
      // Return sends the activation first and NM_RETURN second, unless the activation destroyed
      // the window.
      if (!m_lifetime.Destroyed())
        SendNotify(m_window, NM_RETURN);
      return;
    case VK_SPACE:
      if (focused < 0)
        return;
      if (m_extendedStyle & LVS_EX_CHECKBOXES)
        ToggleCheck(focused);
      else
        MoveFocus(focused, true);
      return;
    case VK_F2:
      if ((Style() & LVS_EDITLABELS) && focused >= 0)
        EditLabel(focused);
      return;
    default: return;
  }
  if (count == 0)
    return;
  // Without a focused item the moving keys start at the first; Home and
  // End go where they always do.
  if (focused < 0 && key != VK_HOME && key != VK_END)
    target = 0;
  // Going past either end stops at the last item there: focus 4 of 5 plus a page of 9 gives 13,
  // clamped to 4. With Ctrl held the focus moves without touching the selection.
  MoveFocus(std::clamp(target, 0, count - 1), !user::KeyIsDown(VK_CONTROL));
}

void ListView::OnChar(WCHAR character) {
  // Control characters such as Enter, Escape and Backspace do not take part in the type-ahead.
  if (character < u' ' || m_model.Count() == 0)
    return;
  const std::u16string& typed = m_typeAhead.Add(character, GetTickCount());
  const int focused = m_model.Focused();
  LVFINDINFOW find = {};
  find.flags = LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP;
  find.psz = typed.c_str();
  // The first letter looks beyond the focused item, so typing it anew moves on to the next match.
  // Later letters include the focused item: with focus 4, "b" starts at item 5 and "be" at item 4,
  // which may still match.
  const int start = m_typeAhead.JustStarted() ? focused : focused - 1;
  const int found = FindItem(start, &find);
  if (found >= 0 && !m_lifetime.Destroyed())
    MoveFocus(found, true);
}

void ListView::OnPress(POINT point, bool doubleTap, UINT keyFlags) {
  // A press outside the edit accepts what was typed, and it must end before the layout and the hit
  // are computed, since handlers may change the items.
  if (m_editor.IsOpen())
    EndLabelEdit(true);
  if (GetFocus() != m_window)
    SetFocus(m_window);
  if (m_lifetime.Destroyed())
    return;
  const ListViewLayout layout = Layout();
  m_pressedItem = -1;
  m_pressedColumn = -1;
  // The press just remembers the column. The click is reported in OnRelease, and only if the
  // stylus is still over the same column.
  if (HasHeader() && layout.InHeader(point)) {
    m_pressedColumn = layout.ColumnAt(point.x);
    SetCapture(m_window);
    m_stylusDown = true;
    return;
  }
  LVHITTESTINFO hit = {};
  hit.pt = point;
  const int index = HitTest(&hit, false);
  // Tapping the box changes the check alone, leaving selection and focus as they are.
  if (index >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) && (m_extendedStyle & LVS_EX_CHECKBOXES)) {
    ToggleCheck(index);
  } else if (index >= 0 && (keyFlags & MK_CONTROL) && !(Style() & LVS_SINGLESEL)) {
    // The exclusive or flips the selected bit, so a Ctrl tap adds the item to the selection or
    // takes it out. The focus follows in a separate change, so it moves even when the first one is
    // refused.
    ChangeOneState(index, (m_model.State(index) & LVIS_SELECTED) ^ LVIS_SELECTED, LVIS_SELECTED);
    if (!m_lifetime.Destroyed())
      ChangeOneState(index, LVIS_FOCUSED, LVIS_FOCUSED);
  } else if (index >= 0) {
    MoveFocus(index, true);
  } else if (!(keyFlags & MK_CONTROL)) {
    // A tap on empty space clears the selection; -1 stands for no item to keep.
    DeselectAllBut(-1);
  }
  if (m_lifetime.Destroyed())
    return;
  m_pressedItem = index;
  m_stylusDown = true;
  // The capture brings the release here even when the stylus is lifted outside the window.
  SetCapture(m_window);
  if (doubleTap) {
    NotifyItem(NM_DBLCLK, index, point, keyFlags);
    if (!m_lifetime.Destroyed())
      Activate(index, point, keyFlags);
  }
}

void ListView::OnRelease(POINT point) {
  if (!m_stylusDown)
    return;
  m_stylusDown = false;
  if (GetCapture() == m_window)
    ReleaseCapture();
  const ListViewLayout layout = Layout();
  if (m_pressedColumn >= 0) {
    const int column = m_pressedColumn;
    m_pressedColumn = -1;
    // Sliding off the header or onto another column before lifting cancels the click.
    if (layout.InHeader(point) && layout.ColumnAt(point.x) == column && !(Style() & LVS_NOSORTHEADER)) {
      NMLISTVIEW click = {};
      click.iItem = -1;
      click.iSubItem = column;
      SendNotify(m_window, LVN_COLUMNCLICK, &click.hdr);
    }
    return;
  }
  LVHITTESTINFO hit = {};
  hit.pt = point;
  const int index = HitTest(&hit, false);
  NotifyItem(NM_CLICK, index, point, 0);
  // One-click activation needs press and release on the same item, so sliding onto an item does
  // not activate it.
  if (!m_lifetime.Destroyed() && (m_extendedStyle & LVS_EX_ONECLICKACTIVATE) && index >= 0 && index == m_pressedItem)
    Activate(index, point, 0);
}

void ListView::OnStylusMove(POINT point) {
  if (!m_stylusDown || !(m_extendedStyle & LVS_EX_TRACKSELECT) || m_pressedColumn >= 0)
    return;
  const int index = Layout().IndexAt(point);
  // The hot item is the last one visited, so moving within it does nothing more.
  if (index < 0 || index == m_model.HotItem())
    return;
  m_model.SetHotItem(index);
  if (Style() & LVS_SINGLESEL)
    MoveFocus(index, true);
}

// ---- Label editing ----

HWND ListView::EditLabel(int index) {
  // Index -1 is the request to cancel an open edit; any other index commits it before the next one
  // starts.
  if (m_editor.IsOpen())
    EndLabelEdit(index != -1);
  if (index == -1 || !m_model.IsValid(index) || m_lifetime.Destroyed())
    return nullptr;
  if (GetFocus() != m_window)
    SetFocus(m_window);
  // Scrolling has to come before the label's rectangle is computed, or the edit would open at the
  // old place.
  EnsureVisible(index, false);
  ItemView view;
  if (!Describe(index, 0, LVIF_TEXT | LVIF_PARAM | LVIF_STATE, &view))
    return nullptr;
  WCHAR buffer[kMaxItemText + 1];
  NMLVDISPINFOW begin = {};
  begin.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  begin.item.iItem = index;
  begin.item.state = view.state;
  begin.item.lParam = view.param;
  begin.item.pszText = buffer;
  begin.item.cchTextMax = kMaxItemText + 1;
  CopyOut(view.text, buffer, kMaxItemText + 1);
  // A nonzero answer forbids the edit. The item is then looked up again, as the handler may have
  // changed the list.
  if (SendNotify(m_window, LVN_BEGINLABELEDITW, &begin.hdr) || m_lifetime.Destroyed() || !m_model.IsValid(index))
    return nullptr;
  const ListViewModel::Item* item = m_model.At(index);
  RECT rect = Layout().PartsOf(index, item ? item->indent : 0).label;
  if (!m_editor.Open(m_window, rect, view.text, Font(), kMaxItemText))
    return nullptr;
  m_editedItem = index;
  InvalidateItem(index);
  return m_editor.Edit();
}

void ListView::EndLabelEdit(bool commit) {
  std::u16string text;
  // Close gives false when no edit is open, so a nested call, as from the focus leaving the edit,
  // ends here and the owner is told just once.
  if (!m_editor.Close(&text))
    return;
  const int index = m_editedItem;
  m_editedItem = -1;
  WCHAR buffer[kMaxItemText + 1];
  CopyOut(text, buffer, kMaxItemText + 1);
  NMLVDISPINFOW end = {};
  end.item.mask = LVIF_TEXT | LVIF_PARAM;
  end.item.iItem = index;
  // A null text tells the owner that the edit was cancelled.
  end.item.pszText = commit ? buffer : nullptr;
  end.item.cchTextMax = kMaxItemText + 1;
  if (const ListViewModel::Item* item = m_model.At(index))
    end.item.lParam = item->param;
  const LRESULT keep = SendNotify(m_window, LVN_ENDLABELEDITW, &end.hdr);
  if (m_lifetime.Destroyed())
    return;
  ListViewModel::Item* item = m_model.At(index);
  // The text is stored when the owner accepts it with a nonzero answer. Callback texts and
  // owner-data rows stay untouched, as the owner has to keep the new name itself.
  if (commit && keep && item && !item->text.callback)
    item->text.value = text;
  if (m_model.IsValid(index))
    InvalidateItem(index);
}

// ---- Image lists ----

HIMAGELIST ListView::SetImageList(int which, HIMAGELIST list) {
  if (which < LVSIL_NORMAL || which > LVSIL_STATE)
    return nullptr;
  HIMAGELIST previous = m_imageLists[which];
  m_imageLists[which] = list;
  // The state slot may hold the list's own check box images, so m_checkBoxes takes part in the
  // swap and decides what the caller gets back.
  if (which == LVSIL_STATE)
    previous = m_checkBoxes.Replace(previous, list);
  // Icon sizes enter the row height, so an owner-drawn list asks its parent again before the
  // scroll bars are set.
  MeasureRows();
  UpdateScrollBars();
  InvalidateAll();
  return previous;
}

void ListView::MakeCheckBoxImages() {
  if (m_checkBoxes.Made())
    return;
  if (HIMAGELIST list = m_checkBoxes.Get())
    SetImageList(LVSIL_STATE, list);
}

void ListView::DestroyOwnedImageLists() {
  const bool shared = (Style() & LVS_SHAREIMAGELISTS) != 0;
  for (HIMAGELIST& list : m_imageLists) {
    // The check box images are left to m_checkBoxes, which frees them below. With
    // LVS_SHAREIMAGELISTS the application's lists stay alive for their other users.
    if (list && !m_checkBoxes.IsOurs(list) && !shared)
      ImageList_Destroy(list);
    list = nullptr;
  }
  m_checkBoxes.Free();
}

// ---- Messages ----

LRESULT ListView::Paint() {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(m_window, &paint);
  if (!hdc)
    return 0;
  ListViewPainter(*this, hdc, paint.rcPaint).Paint();
  EndPaint(m_window, &paint);
  return 0;
}

LRESULT ListView::HandleListMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LVM_GETBKCOLOR: return m_background;
    case LVM_SETBKCOLOR:
      m_background = static_cast<COLORREF>(lParam);
      InvalidateAll();
      return TRUE;
    case LVM_GETTEXTCOLOR: return m_textColor;
    case LVM_SETTEXTCOLOR:
      m_textColor = static_cast<COLORREF>(lParam);
      InvalidateAll();
      return TRUE;
    case LVM_GETTEXTBKCOLOR: return m_textBackground;
    case LVM_SETTEXTBKCOLOR:
      m_textBackground = static_cast<COLORREF>(lParam);
      InvalidateAll();
      return TRUE;
    case LVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(ImageListOf(Index(wParam)));
    case LVM_SETIMAGELIST:
      return reinterpret_cast<LRESULT>(SetImageList(Index(wParam), reinterpret_cast<HIMAGELIST>(lParam)));
    case LVM_GETITEMCOUNT: return m_model.Count();
    case LVM_INSERTITEMW: return InsertItem(reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_SETITEMW: return SetItem(reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMW: return GetItem(reinterpret_cast<LVITEMW*>(lParam));
    case LVM_DELETEITEM: return DeleteItem(Index(wParam));
    case LVM_DELETEALLITEMS: return DeleteAllItems();
    case LVM_GETITEMTEXTW: return GetItemText(Index(wParam), reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMTEXTW: return SetItemText(Index(wParam), reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_SETITEMCOUNT: return SetItemCount(Index(wParam), static_cast<DWORD>(lParam));
    case LVM_GETCALLBACKMASK: return m_callbackMask;
    case LVM_SETCALLBACKMASK:
      m_callbackMask = static_cast<UINT>(wParam);
      return TRUE;
    case LVM_GETNEXTITEM: return NextItem(Index(wParam), LOWORD(lParam));
    case LVM_FINDITEMW: return FindItem(Index(wParam), reinterpret_cast<const LVFINDINFOW*>(lParam));
    case LVM_SORTITEMS: return SortItems(reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam));
    case LVM_SETITEMSTATE: {
      const LVITEMW* item = reinterpret_cast<const LVITEMW*>(lParam);
      // ChangeState takes -1 for all items, so other invalid indexes are turned away here.
      if (!item || (Index(wParam) != -1 && !m_model.IsValid(Index(wParam))))
        return FALSE;
      return ChangeState(Index(wParam), item->state, item->stateMask);
    }
    case LVM_GETITEMSTATE: return m_model.IsValid(Index(wParam)) ? StateOf(Index(wParam), static_cast<UINT>(lParam)) : 0;
    case LVM_GETSELECTEDCOUNT: return m_model.SelectedCount();
    case LVM_GETSELECTIONMARK: return m_model.SelectionMark();
    case LVM_SETSELECTIONMARK: {
      const int previous = m_model.SelectionMark();
      // An invalid index clears the mark instead of being stored.
      m_model.SetSelectionMark(m_model.IsValid(static_cast<int>(lParam)) ? static_cast<int>(lParam) : -1);
      return previous;
    }
    case LVM_GETHOTITEM: return m_model.HotItem();
    case LVM_SETHOTITEM: {
      const int previous = m_model.HotItem();
      m_model.SetHotItem(m_model.IsValid(Index(wParam)) ? Index(wParam) : -1);
      return previous;
    }
    case LVM_GETITEMRECT: return GetItemRect(Index(wParam), reinterpret_cast<RECT*>(lParam));
    case LVM_GETSUBITEMRECT: return GetSubItemRect(Index(wParam), reinterpret_cast<RECT*>(lParam));
    case LVM_GETITEMPOSITION: {
      RECT bounds{LVIR_BOUNDS, 0, 0, 0};
      POINT* point = reinterpret_cast<POINT*>(lParam);
      if (!point || !GetItemRect(Index(wParam), &bounds))
        return FALSE;
      *point = POINT{bounds.left, bounds.top};
      return TRUE;
    }
    case LVM_SETITEMPOSITION: return FALSE;  // items stay arranged in their grid
    case LVM_HITTEST: return HitTest(reinterpret_cast<LVHITTESTINFO*>(lParam), false);
    case LVM_SUBITEMHITTEST: return HitTest(reinterpret_cast<LVHITTESTINFO*>(lParam), true);
    case LVM_ENSUREVISIBLE: return EnsureVisible(Index(wParam), lParam != 0);
    case LVM_SCROLL: return ScrollBy(static_cast<int>(wParam), static_cast<int>(lParam));
    case LVM_REDRAWITEMS: {
      const int last = std::min(static_cast<int>(lParam), m_model.Count() - 1);
      // Both ends are cut to existing items, so a caller may pass a range that is too large.
      for (int index = std::max(0, Index(wParam)); index <= last; ++index)
        InvalidateItem(index);
      return TRUE;
    }
    case LVM_UPDATE:
      if (!m_model.IsValid(Index(wParam)))
        return FALSE;
      InvalidateItem(Index(wParam));
      return TRUE;
    case LVM_ARRANGE:
      if (View() != LVS_ICON && View() != LVS_SMALLICON)
        return FALSE;
      ScrollTo(POINT{});
      InvalidateAll();
      return TRUE;
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(m_editor.Edit());
    case LVM_EDITLABELW: return reinterpret_cast<LRESULT>(EditLabel(Index(wParam)));
    case LVM_INSERTCOLUMNW: return InsertColumn(Index(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_SETCOLUMNW: return SetColumn(Index(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_GETCOLUMNW: return GetColumn(Index(wParam), reinterpret_cast<LVCOLUMNW*>(lParam));
    case LVM_DELETECOLUMN: return DeleteColumn(Index(wParam));
    case LVM_GETCOLUMNWIDTH:
      if (View() == LVS_LIST)
        return Metrics().cellWidth;
      return Index(wParam) >= 0 && Index(wParam) < static_cast<int>(m_columns.size())
                 ? m_columns[static_cast<size_t>(wParam)].width
                 : 0;
    // The sign of the low word is kept, because the autosize requests are negative: LVSCW_AUTOSIZE
    // is -1 and LVSCW_AUTOSIZE_USEHEADER is -2.
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(Index(wParam), static_cast<short>(LOWORD(lParam)));
    case LVM_GETHEADER: return 0;  // the header is drawn by the list itself
    case LVM_GETSTRINGWIDTHW: {
      const WCHAR* text = reinterpret_cast<const WCHAR*>(lParam);
      return text ? TextWidth(m_font, AnsweredText(text, nullptr, 0x10000)) : 0;
    }
    case LVM_GETTOPINDEX: {
      if (View() != LVS_REPORT && View() != LVS_LIST)
        return 0;
      int first = 0;
      int last = -1;
      Layout().VisibleRange(&first, &last);
      return m_model.Count() > 0 ? first : 0;
    }
    case LVM_GETCOUNTPERPAGE: return Layout().PerPage();
    case LVM_GETORIGIN: {
      POINT* origin = reinterpret_cast<POINT*>(lParam);
      if (!origin || View() == LVS_REPORT || View() == LVS_LIST)
        return FALSE;
      *origin = m_origin;
      return TRUE;
    }
    case LVM_GETVIEWRECT: {
      RECT* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect || View() == LVS_REPORT)
        return FALSE;
      *rect = Layout().ViewRect();
      return TRUE;
    }
    case LVM_GETITEMSPACING: {
      const ListViewMetrics metrics = Metrics();
      if (wParam)
        return MAKELONG(metrics.cellWidth, metrics.rowHeight);
      return MAKELONG(metrics.iconCell.cx, metrics.iconCell.cy);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return m_extendedStyle;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD previous = m_extendedStyle;
      // A mask of 0 means that all bits are replaced. Otherwise the bits outside the mask keep
      // their value.
      const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      m_extendedStyle = (m_extendedStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
      const bool checkBoxes = (m_extendedStyle & LVS_EX_CHECKBOXES) != 0;
      if (checkBoxes && !(previous & LVS_EX_CHECKBOXES)) {
        MakeCheckBoxImages();
        // Items that existed before the boxes were switched on get state image 1, straight in the
        // model and without notifications. Owner-data rows are left out, since their owner
        // supplies that state.
        for (int index = 0; index < m_model.Count() && !OwnerData(); ++index) {
          if (!(m_model.State(index) & LVIS_STATEIMAGEMASK))
            m_model.SetState(index, INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK);
        }
      } else if (!checkBoxes && (previous & LVS_EX_CHECKBOXES) && m_checkBoxes.IsOurs(m_imageLists[LVSIL_STATE])) {
        // Just the list's own images are taken away; a state list set by the application stays.
        SetImageList(LVSIL_STATE, nullptr);
      }
      InvalidateAll();
      return previous;
    }
    default: return DefWindowProcW(m_window, message, wParam, lParam);
  }
}

LRESULT ListView::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      MeasureRows();
      UpdateScrollBars();
      return 0;
    case WM_DESTROY:
      if (m_editor.IsOpen()) {
        // The edit is closed directly and not through EndLabelEdit, so the owner gets no
        // LVN_ENDLABELEDITW while the window goes down.
        m_editedItem = -1;
        m_editor.Close(nullptr);
      }
      SendDeleteNotifications();
      DestroyOwnedImageLists();
      // Methods still running further up the stack check this after each notification and stop. It
      // comes after the delete notices and the freeing of the image lists.
      m_lifetime.MarkDestroyed();
      return 0;
    case WM_PAINT: return Paint();
    case WM_ERASEBKGND: {
      // Without a background colour the default procedure erases the window.
      if (m_background == CLR_NONE)
        return DefWindowProcW(m_window, message, wParam, lParam);
      RECT client;
      GetClientRect(m_window, &client);
      user::FillColor(reinterpret_cast<HDC>(wParam), client, m_background);
      return 1;
    }
    case WM_SIZE:
      UpdateScrollBars();
      InvalidateAll();
      return 0;
    case WM_SETFONT:
      m_font = reinterpret_cast<HFONT>(wParam);
      // The row height depends on the font, so it is measured before the scroll bars are worked
      // out from it.
      MeasureRows();
      UpdateScrollBars();
      if (lParam)
        InvalidateAll();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(m_font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      m_focused = message == WM_SETFOCUS;
      SendNotify(m_window, m_focused ? NM_SETFOCUS : NM_KILLFOCUS);
      InvalidateAll();
      return 0;
    // Inside a dialog this keeps arrow keys and typed letters coming to the list instead of moving
    // the focus or choosing a button.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: OnKeyDown(wParam); return 0;
    case WM_CHAR: OnChar(static_cast<WCHAR>(wParam)); return 0;
    case WM_LBUTTONDOWN: OnPress(user::PointOf(lParam), false, static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDBLCLK: OnPress(user::PointOf(lParam), true, static_cast<UINT>(wParam)); return 0;
    case WM_MOUSEMOVE: OnStylusMove(user::PointOf(lParam)); return 0;
    case WM_LBUTTONUP: OnRelease(user::PointOf(lParam)); return 0;
    case WM_CAPTURECHANGED:
      // When another window takes the capture the press is forgotten, and a later release does not
      // count as a click.
      m_stylusDown = false;
      return 0;
    case WM_VSCROLL: OnScroll(SB_VERT, LOWORD(wParam)); return 0;
    case WM_HSCROLL: OnScroll(SB_HORZ, LOWORD(wParam)); return 0;
    case WM_SETREDRAW:
      // While this is off, InvalidateItem and InvalidateAll do nothing. Switching it on repaints
      // the whole window, which makes up for the updates skipped meanwhile.
      m_redraw = wParam != 0;
      InvalidateAll();
      return 0;
    case WM_COMMAND: {
      bool commit = false;
      // Commands from other children or with other codes go to the default procedure.
      if (m_editor.IsCommand(wParam, lParam, &commit)) {
        EndLabelEdit(commit);
        return 0;
      }
      return DefWindowProcW(m_window, message, wParam, lParam);
    }
    default: return DefWindowProcW(m_window, message, wParam, lParam);
  }
}

LRESULT ListView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // The control's own messages take up the 0x100 values from LVM_FIRST; the rest are ordinary
  // window messages.
  if (message >= LVM_FIRST && message < LVM_FIRST + 0x100)
    return HandleListMessage(message, wParam, lParam);
  return HandleWindowMessage(message, wParam, lParam);
}

}  // namespace platform::commctrl
