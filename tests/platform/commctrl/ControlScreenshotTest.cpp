// Golden screenshots of the common controls at 240x320: each control as
// the system shows it, with a selection and its scroll bar.

#include "ControlParent.h"
#include "support/DeviceTime.h"

#include <shellapi.h>

namespace {

using commctrl_test::ControlParent;

// The positions and the expected pictures hold for a 240x320 screen only. On another one SetUp
// sets m_elsewhere and each test returns at once, which counts as passed. Otherwise the screen is
// cleared to white, so nothing left by an earlier test gets into the picture.
class ControlScreenshot : public testing::Test {
 protected:
  void SetUp() override {
    m_elsewhere = !testing_support::RunsOnScreen(240, 320);
    if (!m_elsewhere)
      testing_support::ClearScreen(RGB(255, 255, 255));
  }
  bool m_elsewhere = false;
};

// Returns the new node, to be used as the parent of further ones. TVI_LAST keeps siblings in the
// order of the calls. The cast only satisfies the structure's non-const pointer; inserting reads
// the text.
HTREEITEM Add(HWND tree, HTREEITEM parent, const char16_t* text) {
  TVINSERTSTRUCTW insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<LPWSTR>(text);
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

TEST_F(ControlScreenshot, ReportListWithCheckBoxes) {
  if (m_elsewhere)
    return;
  ControlParent parent;
  HWND list = parent.Create(WC_LISTVIEWW, LVS_REPORT | WS_BORDER, RECT{10, 10, 230, 200});
  ASSERT_NE(list, nullptr);
  // A mask of 0 means that all extended styles are taken from the last parameter.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  LVCOLUMNW column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<LPWSTR>(u"Name");
  column.cx = 120;
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  column.pszText = const_cast<LPWSTR>(u"Size");
  column.cx = 80;
  // The structure is reused, and the format flag is added only now, so the first column keeps its
  // default alignment and the second is set to the right.
  column.mask |= LVCF_FMT;
  column.fmt = LVCFMT_RIGHT;
  SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
  // Thirty rows are more than the list's 190 pixels can show, which brings up the scroll bar. The
  // letters start again after Z, so row 26 is "Item A" once more.
  for (int i = 0; i < 30; ++i) {
    std::u16string text = u"Item " + std::u16string(1, u'A' + i % 26);
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = text.data();
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    item.iSubItem = 1;
    std::u16string size = u"12 KB";
    item.pszText = size.data();
    // Here the row is the message's parameter and the structure gives only the column and the
    // text. SendMessageW returns after the list has handled it, so the local strings live long
    // enough.
    SendMessageW(list, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
  }
  SetFocus(list);
  LVITEMW state = {};
  // The mask names the bits to change and state their new values. Row 2, "Item C", gets both.
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
  testing_support::PumpUntilIdle();
  testing_support::ExpectScreen("listview", 0x35ef975bbf7ad5a2ull);
}

TEST_F(ControlScreenshot, TreeWithLinesAndButtons) {
  if (m_elsewhere)
    return;
  ControlParent parent;
  HWND tree = parent.Create(WC_TREEVIEWW, TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | WS_BORDER, RECT{10, 10, 230, 200});
  ASSERT_NE(tree, nullptr);
  HTREEITEM device = Add(tree, TVI_ROOT, u"My Device");
  HTREEITEM docs = Add(tree, device, u"My Documents");
  Add(tree, docs, u"Recordings");
  Add(tree, docs, u"Memos");
  Add(tree, device, u"Program Files");
  Add(tree, device, u"Windows");
  Add(tree, TVI_ROOT, u"Recycle Bin");
  // Expanded only after the children are in, since a node without children has nothing to open.
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(device));
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(docs));
  SetFocus(tree);
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(docs));
  testing_support::PumpUntilIdle();
  testing_support::ExpectScreen("treeview", 0xe613a5fe7128586cull);
}

TEST_F(ControlScreenshot, DateAndTimePickers) {
  if (m_elsewhere)
    return;
  ControlParent parent;
  // A leap day, and an hour and minute of one digit each: "H:mm" shows 9:05, with a zero before
  // the minute only.
  SYSTEMTIME time = testing_support::MakeTime(2028, 2, 29, 9, 5);
  HWND date = parent.Create(DATETIMEPICK_CLASSW, DTS_LONGDATEFORMAT | WS_BORDER, RECT{10, 10, 230, 34});
  HWND clock = parent.Create(DATETIMEPICK_CLASSW, WS_BORDER | WS_TABSTOP, RECT{10, 44, 120, 68}, 101);
  HWND none = parent.Create(DATETIMEPICK_CLASSW, DTS_SHOWNONE | WS_BORDER, RECT{10, 78, 230, 102}, 102);
  ASSERT_TRUE(date && clock && none);
  DateTime_SetFormat(clock, u"H:mm");
  for (HWND picker : {date, clock, none})
    DateTime_SetSystemtime(picker, GDT_VALID, &time);
  // This picker first gets a valid time like the others and is then set to none, so it is shown
  // with its box unchecked.
  DateTime_SetSystemtime(none, GDT_NONE, nullptr);
  SetFocus(clock);
  // Moves the selection from the hour to the minute, so the picture shows a marked field other
  // than the first.
  SendMessageW(clock, WM_KEYDOWN, VK_RIGHT, 0);
  testing_support::PumpUntilIdle();
  testing_support::ExpectScreen("datetimepicker", 0x635950b63866d4e7ull);
}

TEST_F(ControlScreenshot, ShellPicturesSmallAndLarge) {
  if (m_elsewhere)
    return;
  SHFILEINFOW info = {};
  // With SHGFI_USEFILEATTRIBUTES the path is not looked up on the disk. The return value is the
  // system's own image list, which is shared and must not be destroyed here.
  const UINT flags = SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES;
  HIMAGELIST small = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(u"\\", 0, &info, sizeof info, flags | SHGFI_SMALLICON));
  HIMAGELIST large = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(u"\\", 0, &info, sizeof info, flags));
  ASSERT_TRUE(small && large);
  HDC screen = GetDC(nullptr);
  for (int i = 0; i < 13; ++i) {
    ImageList_Draw(small, i, screen, 3 + 18 * i, 8, ILD_TRANSPARENT);
    // Five large pictures to a row, 46 pixels apart: number 12 lands in column 2 of row 2, at 100,
    // 132. The small ones fit in one row, the last starting at 3 + 18 * 12 = 219.
    ImageList_Draw(large, i, screen, 8 + 46 * (i % 5), 40 + 46 * (i / 5), ILD_TRANSPARENT);
    ImageList_Draw(small, i, screen, 3 + 18 * i, 190, ILD_SELECTED);
  }
  ReleaseDC(nullptr, screen);
  testing_support::ExpectScreen("shellpictures", 0x8b0b35352dd6d48eull);
}

}  // namespace
