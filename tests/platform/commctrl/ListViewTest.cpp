// The list view: items and columns, states and their notifications, keys
// and the stylus, geometry and scrolling, owner data (also when the parent
// answers wrongly), label editing, custom and owner drawing.

#include "ControlParent.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using commctrl_test::ControlParent;
using commctrl_test::Notice;

// Must be more than fits in the 200-pixel window, since tests scroll to row 25 and to the end; the
// find table also relies on item 29 being the last one.
constexpr int kItems = 30;

LPARAM Point(int x, int y) {
  return MAKELPARAM(x, y);
}

class ListViewTest : public testing::Test {
 protected:
  // Replaces m_list without destroying the window it named, so a test that makes a second list
  // destroys the first itself.
  HWND Make(DWORD style, RECT rect = RECT{0, 0, 200, 200}) {
    m_list = m_parent.Create(WC_LISTVIEWW, style, rect);
    return m_list;
  }

  // Name (120 pixels) and a right-aligned Size (80).
  void AddColumns() {
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = const_cast<LPWSTR>(u"Name");
    column.cx = 120;
    SendMessageW(m_list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    column.pszText = const_cast<LPWSTR>(u"Size");
    column.cx = 80;
    column.fmt = LVCFMT_RIGHT;
    SendMessageW(m_list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
  }

  int Add(const std::u16string& text, LPARAM param = 0, int at = 0x7FFFFFFF) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<LPWSTR>(text.c_str());
    item.lParam = param;
    return static_cast<int>(SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  }

  // A report list of kItems items "Item 0" ... with sizes, nothing selected.
  void MakeReport(DWORD style = 0) {
    Make(LVS_REPORT | style);
    AddColumns();
    for (int i = 0; i < kItems; ++i) {
      // Data of 1000 + i is never equal to an index of this list, so a test that mixes up the two
      // fails.
      Add(u"Item " + Number(i), 1000 + i);
      SetText(i, 1, Number(i) + u" KB");
    }
    // Pending messages such as the first paint are worked off before the record is cleared;
    // otherwise their notifications would appear among those a test counts.
    testing_support::PumpUntilIdle();
    m_parent.Clear();
  }

  static std::u16string Number(int value) {
    std::u16string text;
    // Builds the digits from the lowest up, so 30 gives "0" and then "30". The loop runs at least
    // once, which makes 0 the text "0"; value must not be negative.
    do {
      text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
      value /= 10;
    } while (value);
    return text;
  }

  void SetText(int index, int subItem, const std::u16string& text) {
    LVITEMW item = {};
    item.iSubItem = subItem;
    item.pszText = const_cast<LPWSTR>(text.c_str());
    SendMessageW(m_list, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
  }

  std::u16string Text(int index, int subItem = 0, int size = 64) {
    // The buffer is one unit longer than the size told to the list. That last # must survive, and
    // the count the list answers must match the length up to the terminator.
    std::vector<WCHAR> buffer(size + 1, u'#');
    LVITEMW item = {};
    item.iSubItem = subItem;
    item.pszText = buffer.data();
    item.cchTextMax = size;
    const int copied = static_cast<int>(SendMessageW(m_list, LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(buffer[size], u'#') << "written past the buffer";
    std::u16string text(buffer.data());
    EXPECT_EQ(static_cast<int>(text.size()), copied);
    return text;
  }

  // Changes just the bits in mask, so a zero state with a mask clears them. Index -1 stands for
  // all items.
  void SetState(int index, UINT state, UINT mask) {
    LVITEMW item = {};
    item.state = state;
    item.stateMask = mask;
    SendMessageW(m_list, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
  }

  UINT State(int index, UINT mask = 0xFFFFFFFF) {
    return static_cast<UINT>(SendMessageW(m_list, LVM_GETITEMSTATE, index, mask));
  }

  // The search begins after start; -1 begins at the first item and is also the answer when none
  // matches.
  int Next(int start, UINT flags) {
    return static_cast<int>(SendMessageW(m_list, LVM_GETNEXTITEM, start, MAKELPARAM(flags, 0)));
  }
  int Focused() { return Next(-1, LVNI_FOCUSED); }
  int TopIndex() { return static_cast<int>(SendMessageW(m_list, LVM_GETTOPINDEX, 0, 0)); }
  int PerPage() { return static_cast<int>(SendMessageW(m_list, LVM_GETCOUNTPERPAGE, 0, 0)); }

  RECT ItemRect(int index, int part = LVIR_BOUNDS) {
    RECT rect = {};
    // On the way in, left tells which part is wanted; the list then overwrites the rectangle. The
    // result is in client coordinates, so scrolling makes it stale.
    rect.left = part;
    EXPECT_TRUE(SendMessageW(m_list, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect)));
    return rect;
  }

  void Key(UINT key) { SendMessageW(m_list, WM_KEYDOWN, key, 0); }
  void Tap(int x, int y, bool twice = false) {
    SendMessageW(m_list, WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
    SendMessageW(m_list, WM_LBUTTONUP, 0, Point(x, y));
    if (twice) {
      // Windows sends the double-click message in place of the second button-down, so the sequence
      // here is down, up, double click, up.
      SendMessageW(m_list, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(x, y));
      SendMessageW(m_list, WM_LBUTTONUP, 0, Point(x, y));
    }
  }
  void TapItem(int index, bool twice = false) {
    const RECT label = ItemRect(index, LVIR_LABEL);
    Tap(label.left + 4, (label.top + label.bottom) / 2, twice);
  }

  ControlParent m_parent;
  HWND m_list = nullptr;
};

// ---- Items and columns ----

TEST_F(ListViewTest, ItemsKeepTheirTextsAndDataInInsertionOrder) {
  MakeReport();
  EXPECT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), kItems);
  // Position 0 pushes the others down together with their sub-items and data, which is why index 3
  // later answers 1002, the data of "Item 2".
  EXPECT_EQ(Add(u"First", 7, 0), 0);
  EXPECT_EQ(Text(0), u"First");
  EXPECT_EQ(Text(1), u"Item 0");
  EXPECT_EQ(Text(1, 1), u"0 KB");
  EXPECT_EQ(Text(0, 1), u"") << "a sub-item never set is empty";
  EXPECT_EQ(Text(5, 0, 4), u"Ite") << "cut to the buffer, terminated";
  EXPECT_EQ(Text(kItems + 5), u"") << "an index past the end";

  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = 3;
  ASSERT_TRUE(SendMessageW(m_list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.lParam, 1002);

  LVCOLUMNW column = {};
  WCHAR name[8] = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  column.pszText = name;
  column.cchTextMax = 8;
  ASSERT_TRUE(SendMessageW(m_list, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column)));
  EXPECT_EQ(std::u16string(name), u"Size");
  EXPECT_EQ(column.cx, 80);
  EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT);
  EXPECT_TRUE(SendMessageW(m_list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(90, 0)));
  EXPECT_EQ(SendMessageW(m_list, LVM_GETCOLUMNWIDTH, 0, 0), 90);
}

TEST_F(ListViewTest, DeletingTellsTheParentOfEachItemUnlessItAnswersForAll) {
  MakeReport();
  EXPECT_TRUE(SendMessageW(m_list, LVM_DELETEITEM, 4, 0));
  ASSERT_EQ(m_parent.Of(LVN_DELETEITEM).size(), 1u);
  EXPECT_EQ(m_parent.Of(LVN_DELETEITEM)[0].item, 4);
  EXPECT_EQ(m_parent.Of(LVN_DELETEITEM)[0].param, 1004);
  EXPECT_EQ(Text(4), u"Item 5");
  // 29 items are left, so 30 is past the end.
  EXPECT_FALSE(SendMessageW(m_list, LVM_DELETEITEM, kItems, 0));

  m_parent.Clear();
  EXPECT_TRUE(SendMessageW(m_list, LVM_DELETEALLITEMS, 0, 0));
  std::vector<UINT> codes = m_parent.Codes();
  // One notice for the whole list and then one for each of the 29 items left, 30 in all.
  ASSERT_EQ(codes.size(), 1u + kItems - 1);
  EXPECT_EQ(codes[0], UINT(LVN_DELETEALLITEMS));
  EXPECT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), 0);

  for (int i = 0; i < 3; ++i)
    Add(u"Again");
  m_parent.Clear();
  // TRUE tells the list that the parent needs no notice per item, so the first one stays alone.
  m_parent.AnswerWith(LVN_DELETEALLITEMS, [](NMHDR*) { return TRUE; });
  EXPECT_TRUE(SendMessageW(m_list, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(m_parent.Codes(), std::vector<UINT>{UINT(LVN_DELETEALLITEMS)});
}

struct FindCase {
  const char* name;
  UINT flags;
  const char16_t* text;
  LPARAM param;
  int start;
  int expected;
};

class ListViewFind : public ListViewTest, public testing::WithParamInterface<FindCase> {};

TEST_P(ListViewFind, FindsByTextPrefixOrData) {
  MakeReport();
  LVFINDINFOW find = {};
  find.flags = GetParam().flags;
  find.psz = GetParam().text;
  find.lParam = GetParam().param;
  EXPECT_EQ(SendMessageW(m_list, LVM_FINDITEMW, GetParam().start, reinterpret_cast<LPARAM>(&find)), GetParam().expected);
}

// The item at start is not looked at itself. From 1, the prefix "Item 1" skips item 1 and finds
// 10. From 29, "Item 2" would match item 29, yet that is skipped, so the answer is 2 with wrapping
// and -1 without. A whole text must match to its end: after item 2, "Item 10" to "Item 19" do not
// count as "Item 1".
const FindCase kFindCases[] = {
    {"WholeTextIgnoringCase", LVFI_STRING, u"item 12", 0, -1, 12},
    {"WholeTextOnly", LVFI_STRING, u"Item 1", 0, 2, -1},
    {"PrefixAfterStart", LVFI_PARTIAL, u"Item 1", 0, 1, 10},
    {"PrefixWrapsRound", LVFI_PARTIAL | LVFI_WRAP, u"Item 2", 0, 29, 2},
    {"PrefixNotWrapping", LVFI_PARTIAL, u"Item 2", 0, 29, -1},
    {"Data", LVFI_PARAM, nullptr, 1020, -1, 20},
    {"Missing", LVFI_STRING, u"Nothing", 0, -1, -1},
};
INSTANTIATE_TEST_SUITE_P(Cases, ListViewFind, testing::ValuesIn(kFindCases),
                         [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

// ---- States ----

TEST_F(ListViewTest, AStateChangeIsAskedForThenReported) {
  MakeReport();
  // Both bits go in one message and so give one pair of notifications, not one pair for each bit.
  SetState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ASSERT_EQ(m_parent.Codes(), (std::vector<UINT>{UINT(LVN_ITEMCHANGING), UINT(LVN_ITEMCHANGED)}));
  const Notice changed = m_parent.Of(LVN_ITEMCHANGED)[0];
  EXPECT_EQ(changed.item, 3);
  EXPECT_EQ(changed.changed, UINT(LVIF_STATE));
  EXPECT_EQ(changed.newState, UINT(LVIS_SELECTED | LVIS_FOCUSED));
  EXPECT_EQ(changed.oldState, 0u);
  EXPECT_EQ(changed.param, 1003);
  EXPECT_EQ(SendMessageW(m_list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(Next(-1, LVNI_SELECTED), 3);
  EXPECT_EQ(Focused(), 3);

  m_parent.Clear();
  // TRUE refuses the change: no second notification follows and the item stays as it was.
  m_parent.AnswerWith(LVN_ITEMCHANGING, [](NMHDR*) { return TRUE; });
  SetState(5, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(m_parent.Codes(), std::vector<UINT>{UINT(LVN_ITEMCHANGING)}) << "refused";
  EXPECT_EQ(State(5, LVIS_SELECTED), 0u);

  // The refusal is taken back first, so the silence that follows comes from item 3 being selected
  // already.
  m_parent.ClearAnswers();
  m_parent.Clear();
  SetState(3, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_TRUE(m_parent.Codes().empty()) << "no change, no notification";
}

TEST_F(ListViewTest, OneFocusAndSelectionFollowTheStyle) {
  MakeReport();
  SetState(-1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(SendMessageW(m_list, LVM_GETSELECTEDCOUNT, 0, 0), kItems);
  EXPECT_EQ(Next(4, LVNI_SELECTED), 5);
  SetState(2, LVIS_FOCUSED, LVIS_FOCUSED);
  SetState(7, LVIS_FOCUSED, LVIS_FOCUSED);
  EXPECT_EQ(State(2, LVIS_FOCUSED), 0u) << "one item has the focus";
  EXPECT_EQ(Focused(), 7);
  SendMessageW(m_list, LVM_DELETEALLITEMS, 0, 0);

  DestroyWindow(m_list);
  MakeReport(LVS_SINGLESEL);
  SetState(2, LVIS_SELECTED, LVIS_SELECTED);
  // With LVS_SINGLESEL, selecting 9 clears 2, where the list above would keep both.
  SetState(9, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(SendMessageW(m_list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(Next(-1, LVNI_SELECTED), 9);
}

TEST_F(ListViewTest, CheckBoxesAreStateImagesThatSpaceAndTapsToggle) {
  MakeReport();
  SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  EXPECT_NE(SendMessageW(m_list, LVM_GETIMAGELIST, LVSIL_STATE, 0), 0);
  // The check box is the state image number: 1 is unchecked and 2 is checked, stored in bits 12 to
  // 15, so 2 reads as 0x2000.
  EXPECT_EQ(State(1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1)) << "unchecked";
  SetState(1, LVIS_FOCUSED, LVIS_FOCUSED);
  Key(VK_SPACE);
  EXPECT_EQ(State(1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  const RECT box = ItemRect(4, LVIR_BOUNDS);
  LVHITTESTINFO hit = {};
  hit.pt = POINT{box.left + 4, (box.top + box.bottom) / 2};
  ASSERT_EQ(SendMessageW(m_list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 4);
  ASSERT_TRUE(hit.flags & LVHT_ONITEMSTATEICON);
  Tap(hit.pt.x, hit.pt.y);
  EXPECT_EQ(State(4, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  Tap(hit.pt.x, hit.pt.y);
  EXPECT_EQ(State(4, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
}

// ---- Keys and the stylus ----

struct KeyCase {
  const char* name;
  int focusedBefore;
  UINT key;
  int focusedAfter;  // -1: the page's last fully shown row
};

class ListViewKeys : public ListViewTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(ListViewKeys, MoveTheFocusAndTheSelection) {
  MakeReport(LVS_SINGLESEL);
  SetState(GetParam().focusedBefore, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  Key(GetParam().key);
  // How many rows fit depends on the font, so the table holds -1 and the row is worked out here:
  // with 10 rows a page, Page Down from 0 ends on row 9.
  const int expected = GetParam().focusedAfter >= 0 ? GetParam().focusedAfter : PerPage() - 1;
  EXPECT_EQ(Focused(), expected);
  EXPECT_EQ(Next(-1, LVNI_SELECTED), expected);
  // The focused item is in view.
  EXPECT_LE(TopIndex(), expected);
  EXPECT_GT(TopIndex() + PerPage(), expected);
}

// At either end the focus stays put and does not wrap round; Page Up from 2 has less than a page
// above it and stops at 0.
const KeyCase kKeyCases[] = {
    {"Down", 3, VK_DOWN, 4},           {"Up", 3, VK_UP, 2},
    {"UpAtTheTop", 0, VK_UP, 0},       {"DownAtTheEnd", kItems - 1, VK_DOWN, kItems - 1},
    {"End", 0, VK_END, kItems - 1},    {"Home", 20, VK_HOME, 0},
    {"PageDown", 0, VK_NEXT, -1},      {"PageUpAtTheTop", 2, VK_PRIOR, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, ListViewKeys, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(ListViewTest, EnterAndADoubleTapActivateTheItem) {
  MakeReport();
  SetState(6, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  m_parent.Clear();
  Key(VK_RETURN);
  ASSERT_EQ(m_parent.Of(LVN_ITEMACTIVATE).size(), 1u);
  EXPECT_EQ(m_parent.Of(LVN_ITEMACTIVATE)[0].item, 6);

  m_parent.Clear();
  TapItem(2, true);
  EXPECT_EQ(Focused(), 2);
  EXPECT_EQ(SendMessageW(m_list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  ASSERT_EQ(m_parent.Of(LVN_ITEMACTIVATE).size(), 1u);
  EXPECT_EQ(m_parent.Of(LVN_ITEMACTIVATE)[0].item, 2);
  // Both taps of the pair count as clicks, though they make one activation.
  EXPECT_EQ(m_parent.Of(NM_CLICK).size(), 2u);
}

TEST_F(ListViewTest, TappingAHeaderReportsItsColumn) {
  MakeReport();
  // x 150 falls in the second column, which covers 120 to 199, and y 3 in the header.
  Tap(150, 3);
  ASSERT_EQ(m_parent.Of(LVN_COLUMNCLICK).size(), 1u);
  EXPECT_EQ(m_parent.Of(LVN_COLUMNCLICK)[0].subItem, 1);
  EXPECT_EQ(SendMessageW(m_list, LVM_GETSELECTEDCOUNT, 0, 0), 0);

  // Without a header the first row starts at the top.
  SetWindowLongW(m_list, GWL_STYLE, GetWindowLongW(m_list, GWL_STYLE) | LVS_NOCOLUMNHEADER);
  EXPECT_EQ(ItemRect(0).top, 0);
}

// ---- Geometry and scrolling ----

TEST_F(ListViewTest, RowsStackBelowTheHeaderAndScrollByWholeRows) {
  MakeReport();
  const RECT first = ItemRect(0);
  const RECT second = ItemRect(1);
  const int row = second.top - first.top;
  ASSERT_GT(row, 0);
  EXPECT_GT(first.top, 0) << "below the header";
  EXPECT_EQ(first.right - first.left, 200) << "as wide as the columns";
  RECT client;
  GetClientRect(m_list, &client);
  // The columns are exactly 200 wide, like the window, but the vertical bar takes its share of the
  // client width. The horizontal bar this brings takes height, so the window's 200 cannot be used
  // to count rows.
  EXPECT_LT(client.bottom, 200) << "the columns are wider than the client: a horizontal bar shows";
  EXPECT_EQ(PerPage(), (client.bottom - first.top) / row);

  LVHITTESTINFO hit = {};
  hit.pt = POINT{130, second.top + 1};
  EXPECT_EQ(SendMessageW(m_list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
  EXPECT_EQ(hit.iSubItem, 1);

  EXPECT_TRUE(SendMessageW(m_list, LVM_ENSUREVISIBLE, 25, FALSE));
  // Row 25 comes in as the last full row. With 10 rows a page the top is 25 - 10 + 1 = 16, and
  // scrolling back three rows makes it 13.
  EXPECT_EQ(TopIndex(), 25 - PerPage() + 1);
  EXPECT_TRUE(SendMessageW(m_list, LVM_SCROLL, 0, -3 * row));
  EXPECT_EQ(TopIndex(), 25 - PerPage() - 2);
  // Distances far too long stop at the first or the last page.
  EXPECT_TRUE(SendMessageW(m_list, LVM_SCROLL, 0, -1000 * row));
  EXPECT_EQ(TopIndex(), 0);
  SendMessageW(m_list, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(TopIndex(), kItems - PerPage());
  SCROLLINFO info = {sizeof info, SIF_ALL};
  ASSERT_TRUE(GetScrollInfo(m_list, SB_VERT, &info));
  EXPECT_EQ(info.nPos, kItems - PerPage());
  EXPECT_EQ(static_cast<int>(info.nPage), PerPage());

  hit = {};
  hit.pt = POINT{10, client.bottom - 1};
  SendMessageW(m_list, LVM_SCROLL, 0, 1000 * row);
  const int below = static_cast<int>(SendMessageW(m_list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // The point is on the client's lowest line. Depending on the font it meets either the last row
  // or the strip left when the height is not a whole number of rows.
  EXPECT_TRUE(below == -1 || below == kItems - 1);
}

struct ViewCase {
  const char* name;
  DWORD view;
  bool secondBesideFirst;  // else below it
};

class ListViewViews : public ListViewTest, public testing::WithParamInterface<ViewCase> {};

TEST_P(ListViewViews, PlaceItemsInTheirGrid) {
  Make(GetParam().view, RECT{0, 0, 240, 200});
  if ((GetParam().view & LVS_TYPEMASK) == LVS_REPORT)
    AddColumns();
  for (int i = 0; i < 40; ++i)
    Add(u"File " + Number(i));
  SendMessageW(m_list, LVM_ARRANGE, LVA_DEFAULT, 0);
  const RECT first = ItemRect(0);
  const RECT second = ItemRect(1);
  RECT client;
  GetClientRect(m_list, &client);
  // Small icons have a spacing of their own, chosen by wParam; the low word is the horizontal
  // distance.
  const int cellWidth = LOWORD(SendMessageW(m_list, LVM_GETITEMSPACING, GetParam().view == LVS_SMALLICON, 0));
  // Even in the icon views the second item goes below when two cells do not fit in the client
  // width, so the flag alone does not decide.
  if (GetParam().secondBesideFirst && 2 * cellWidth <= client.right) {
    EXPECT_EQ(second.top, first.top);
    EXPECT_GE(second.left, first.right);
  } else {
    EXPECT_EQ(second.left, first.left);
    EXPECT_GE(second.top, first.bottom);
  }
  LVHITTESTINFO hit = {};
  // The centre of a rectangle the list reported must hit the same item, which ties hit testing to
  // the layout.
  hit.pt = POINT{(second.left + second.right) / 2, (second.top + second.bottom) / 2};
  EXPECT_EQ(SendMessageW(m_list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
  // The last item can be brought into view and is then inside the client.
  EXPECT_TRUE(SendMessageW(m_list, LVM_ENSUREVISIBLE, 39, FALSE));
  // Read after the scroll, since the rectangle is relative to the client area.
  const RECT last = ItemRect(39);
  EXPECT_GE(last.left, 0);
  EXPECT_GE(last.top, 0);
  EXPECT_LE(last.right, client.right);
  EXPECT_LE(last.bottom, client.bottom);
}

const ViewCase kViewCases[] = {
    {"Icons", LVS_ICON, true},
    {"SmallIcons", LVS_SMALLICON, true},
    {"List", LVS_LIST, false},
    {"Report", LVS_REPORT | LVS_NOCOLUMNHEADER, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, ListViewViews, testing::ValuesIn(kViewCases),
                         [](const testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

TEST_F(ListViewTest, StringWidthsAndColoursAreKept) {
  Make(LVS_REPORT);
  const int one = static_cast<int>(SendMessageW(m_list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"W")));
  const int three = static_cast<int>(SendMessageW(m_list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"WWW")));
  EXPECT_GT(one, 0);
  // Holds when the width is the plain sum of the characters, with no margin added and no kerning.
  EXPECT_EQ(three, 3 * one);
  EXPECT_EQ(SendMessageW(m_list, LVM_GETSTRINGWIDTHW, 0, 0), 0);
  EXPECT_TRUE(SendMessageW(m_list, LVM_SETBKCOLOR, 0, RGB(1, 2, 3)));
  EXPECT_EQ(static_cast<COLORREF>(SendMessageW(m_list, LVM_GETBKCOLOR, 0, 0)), RGB(1, 2, 3));
}

// ---- Owner data ----

class OwnerDataTest : public ListViewTest {
 protected:
  void SetUp() override {
    Make(LVS_REPORT | LVS_OWNERDATA);
    AddColumns();
    // The answer is in place before the count is set, so no question about a row can come while
    // nobody answers.
    m_parent.AnswerWith(LVN_GETDISPINFOW, [this](NMHDR* header) { return Answer(header); });
    SendMessageW(m_list, LVM_SETITEMCOUNT, kCount, 0);
  }

  // Stands in for the owner's data: text is made from the row number when asked for. It is virtual
  // so that OwnerDataLies can answer in its place; the lambda in SetUp calls whichever applies.
  virtual LRESULT Answer(NMHDR* header) {
    NMLVDISPINFOW* info = reinterpret_cast<NMLVDISPINFOW*>(header);
    ++m_asked;
    if (info->item.mask & LVIF_TEXT) {
      std::u16string text = (info->item.iSubItem ? u"Size " : u"Row ") + Number(info->item.iItem);
      // The text buffer belongs to the list, so the copy is bounded by the size it gives.
      lstrcpynW(info->item.pszText, text.c_str(), info->item.cchTextMax);
    }
    return 0;
  }

  static constexpr int kCount = 100000;
  int m_asked = 0;
};

TEST_F(OwnerDataTest, AsksOnlyForTheRowsItDraws) {
  EXPECT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), kCount);
  UpdateWindow(m_list);
  EXPECT_GT(m_asked, 0);
  // Two columns for each full row and for the one cut off at the bottom.
  EXPECT_LE(m_asked, 2 * (PerPage() + 1)) << "one question per drawn cell";
  std::vector<Notice> hints = m_parent.Of(LVN_ODCACHEHINT);
  ASSERT_FALSE(hints.empty());
  // In this notice item and subItem hold the first and the last row about to be needed.
  EXPECT_EQ(hints.back().item, 0);
  EXPECT_GE(hints.back().subItem, PerPage() - 1);

  m_asked = 0;
  m_parent.Clear();
  Key(VK_END);
  UpdateWindow(m_list);
  EXPECT_EQ(Focused(), kCount - 1);
  EXPECT_EQ(TopIndex(), kCount - PerPage());
  EXPECT_LE(m_asked, 2 * (PerPage() + 2));
  // The list stores no texts here, so this read goes to the owner, which answers for row 99999 and
  // column 1.
  EXPECT_EQ(Text(kCount - 1, 1), u"Size 99999");
  // States of owner-data items are kept by the list.
  SetState(-1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(SendMessageW(m_list, LVM_GETSELECTEDCOUNT, 0, 0), kCount);
  // One cleared row among 100000 selected must lower the count by one and be skipped by the
  // search: after 49999 comes 50001.
  SetState(50000, 0, LVIS_SELECTED);
  EXPECT_EQ(SendMessageW(m_list, LVM_GETSELECTEDCOUNT, 0, 0), kCount - 1);
  EXPECT_EQ(Next(49999, LVNI_SELECTED), 50001);
}

// The list keeps no state images of owner-data rows: a tapped box is told
// to the owner as the change from the image it answered; a row it gives
// no image has no box.
TEST_F(OwnerDataTest, TappedCheckBoxesTellTheOwner) {
  const UINT images[] = {INDEXTOSTATEIMAGEMASK(1), INDEXTOSTATEIMAGEMASK(2), 0};
  m_parent.AnswerWith(LVN_GETDISPINFOW, [this, images](NMHDR* header) {
    NMLVDISPINFOW* info = reinterpret_cast<NMLVDISPINFOW*>(header);
    // State is filled in when asked for; stateMask names the bits answered, and the other state
    // bits are kept.
    if ((info->item.mask & LVIF_STATE) && info->item.iItem < 3) {
      info->item.stateMask |= LVIS_STATEIMAGEMASK;
      info->item.state = (info->item.state & ~LVIS_STATEIMAGEMASK) | images[info->item.iItem];
    }
    return Answer(header);
  });
  SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  for (int row = 0; row < 3; ++row) {
    const RECT box = ItemRect(row, LVIR_BOUNDS);
    LVHITTESTINFO hit = {};
    hit.pt = POINT{box.left + 4, (box.top + box.bottom) / 2};
    EXPECT_EQ(SendMessageW(m_list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), row);
    EXPECT_EQ((hit.flags & LVHT_ONITEMSTATEICON) != 0, images[row] != 0) << row;
    m_parent.Clear();
    Tap(hit.pt.x, hit.pt.y);
    std::vector<Notice> boxes;
    // A tap can also change focus and selection, which are reported by the same notification, so
    // the ones where the state image differs are picked out.
    for (const Notice& change : m_parent.Of(LVN_ITEMCHANGED)) {
      if ((change.newState ^ change.oldState) & LVIS_STATEIMAGEMASK)
        boxes.push_back(change);
    }
    if (!images[row]) {
      EXPECT_TRUE(boxes.empty()) << row;
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u) << row;
    EXPECT_EQ(boxes[0].item, row);
    EXPECT_EQ(boxes[0].oldState & LVIS_STATEIMAGEMASK, images[row]);
    // 1 - row picks the other image: row 0 goes from unchecked to checked, row 1 the other way.
    EXPECT_EQ(boxes[0].newState & LVIS_STATEIMAGEMASK, images[1 - row]);
  }
}

TEST_F(OwnerDataTest, FindingAsksTheParent) {
  m_parent.AnswerWith(LVN_ODFINDITEMW, [](NMHDR* header) -> LRESULT {
    const NMLVFINDITEMW* find = reinterpret_cast<const NMLVFINDITEMW*>(header);
    return find->lvfi.psz && find->lvfi.psz[0] == u'R' ? 4242 : -1;
  });
  LVFINDINFOW find = {};
  find.flags = LVFI_STRING;
  find.psz = u"Row 4242";
  EXPECT_EQ(SendMessageW(m_list, LVM_FINDITEMW, -1, reinterpret_cast<LPARAM>(&find)), 4242);
  find.psz = u"Other";
  EXPECT_EQ(SendMessageW(m_list, LVM_FINDITEMW, -1, reinterpret_cast<LPARAM>(&find)), -1);
  // The last index is 99999, so 100003 names no row and the list must answer -1 instead of passing
  // it on.
  m_parent.AnswerWith(LVN_ODFINDITEMW, [](NMHDR*) -> LRESULT { return kCount + 3; });
  EXPECT_EQ(SendMessageW(m_list, LVM_FINDITEMW, -1, reinterpret_cast<LPARAM>(&find)), -1) << "an answer past the end";
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  item.pszText = const_cast<LPWSTR>(u"Inserted");
  EXPECT_EQ(SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), -1)
      << "owner-data items are not inserted";
}

// A parent whose answers are wrong in one way each.
enum class Lie { LongText, OwnPointerWithoutEnd, ImageOutOfRange, CountShrinks, ListDestroyed };

struct LieCase {
  const char* name;
  Lie lie;
};

class OwnerDataLies : public OwnerDataTest, public testing::WithParamInterface<LieCase> {
 protected:
  LRESULT Answer(NMHDR* header) override {
    NMLVDISPINFOW* info = reinterpret_cast<NMLVDISPINFOW*>(header);
    switch (GetParam().lie) {
      case Lie::LongText:
        // Writes what fits, as asked, but then points at a longer text.
        info->item.pszText = m_long.data();
        break;
      case Lie::OwnPointerWithoutEnd:
        // MAX_PATH letters and no terminator: the reader has to stop by count.
        info->item.pszText = m_unterminated.data();
        break;
      case Lie::ImageOutOfRange:
        info->item.mask |= LVIF_IMAGE;
        info->item.iImage = 1000000;
        break;
      case Lie::CountShrinks:
        // The list gets this message while it is still waiting for the answer, so the row it asks
        // about may be gone when the call returns.
        SendMessageW(m_list, LVM_SETITEMCOUNT, 2, 0);
        break;
      case Lie::ListDestroyed:
        DestroyWindow(m_list);
        break;
    }
    return 0;
  }

  // Members, since the list reads through these pointers after Answer has returned.
  std::u16string m_long = std::u16string(10000, u'L');
  std::vector<WCHAR> m_unterminated = std::vector<WCHAR>(MAX_PATH, u'U');
};

TEST_P(OwnerDataLies, AreClippedAndRefused) {
  // No image is ever added to this list, so the index of a million is out of range for certain.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR | ILC_MASK, 1, 0);
  SendMessageW(m_list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  UpdateWindow(m_list);
  // The paint above destroyed the window, so no further message can be sent to m_list.
  if (GetParam().lie == Lie::ListDestroyed) {
    EXPECT_FALSE(IsWindow(m_list));
    ImageList_Destroy(images);
    return;
  }
  // 400 is more than MAX_PATH, so it is the list that has to cut the text, not this buffer.
  const std::u16string text = Text(3, 0, 400);
  EXPECT_LT(text.size(), size_t(MAX_PATH));
  if (GetParam().lie == Lie::CountShrinks) {
    EXPECT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), 2);
  }
  // The wrong answers go on during a key and a second paint; the list has to get through both.
  Key(VK_END);
  UpdateWindow(m_list);
  DestroyWindow(m_list);
  ImageList_Destroy(images);
}

const LieCase kLieCases[] = {
    {"LongText", Lie::LongText},
    {"OwnPointerWithoutEnd", Lie::OwnPointerWithoutEnd},
    {"ImageOutOfRange", Lie::ImageOutOfRange},
    {"CountShrinks", Lie::CountShrinks},
    {"ListDestroyed", Lie::ListDestroyed},
};
INSTANTIATE_TEST_SUITE_P(Cases, OwnerDataLies, testing::ValuesIn(kLieCases),
                         [](const testing::TestParamInfo<LieCase>& info) { return std::string(info.param.name); });

// ---- Label editing ----

TEST_F(ListViewTest, ALabelEditIsAskedForAndItsTextKeptOnlyWhenTheParentAgrees) {
  MakeReport(LVS_EDITLABELS);
  // TRUE forbids the edit here, while for LVN_ENDLABELEDITW below it accepts the text.
  m_parent.AnswerWith(LVN_BEGINLABELEDITW, [](NMHDR*) { return TRUE; });
  EXPECT_EQ(SendMessageW(m_list, LVM_EDITLABELW, 2, 0), 0) << "refused";
  EXPECT_EQ(SendMessageW(m_list, LVM_GETEDITCONTROL, 0, 0), 0);

  m_parent.ClearAnswers();
  HWND edit = reinterpret_cast<HWND>(SendMessageW(m_list, LVM_EDITLABELW, 2, 0));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(m_list, LVM_GETEDITCONTROL, 0, 0)), edit);
  WCHAR shown[32] = {};
  GetWindowTextW(edit, shown, 32);
  EXPECT_EQ(std::u16string(shown), u"Item 2");
  const std::u16string huge(10000, u'x');
  SetWindowTextW(edit, huge.c_str());
  m_parent.AnswerWith(LVN_ENDLABELEDITW, [](NMHDR*) { return TRUE; });
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  testing_support::PumpUntilIdle();
  EXPECT_EQ(SendMessageW(m_list, LVM_GETEDITCONTROL, 0, 0), 0);
  ASSERT_EQ(m_parent.Of(LVN_ENDLABELEDITW).size(), 1u);
  const Notice end = m_parent.Of(LVN_ENDLABELEDITW)[0];
  EXPECT_EQ(end.item, 2);
  ASSERT_TRUE(end.hasText);
  EXPECT_LT(end.text.size(), size_t(MAX_PATH)) << "cut to what a label holds";
  EXPECT_EQ(end.text, Text(2, 0, 400));

  // Escape cancels: the parent is told with no text and the label stays.
  m_parent.Clear();
  // The answer TRUE is still in place, as Clear empties the record alone, so the label stays
  // because of Escape and not because the parent refused.
  edit = reinterpret_cast<HWND>(SendMessageW(m_list, LVM_EDITLABELW, 5, 0));
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(edit, u"Renamed");
  SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
  testing_support::PumpUntilIdle();
  ASSERT_EQ(m_parent.Of(LVN_ENDLABELEDITW).size(), 1u);
  EXPECT_FALSE(m_parent.Of(LVN_ENDLABELEDITW)[0].hasText);
  EXPECT_EQ(Text(5), u"Item 5");
}

// ---- Drawing by the parent ----

TEST_F(ListViewTest, CustomDrawAsksForEachStageTheParentWants) {
  MakeReport();
  std::vector<DWORD> stages;
  m_parent.AnswerWith(NM_CUSTOMDRAW, [&stages](NMHDR* header) -> LRESULT {
    NMLVCUSTOMDRAW* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    stages.push_back(draw->nmcd.dwDrawStage);
    // The item stages and the one after painting come because they are asked for here; the second
    // handler below asks for nothing and gets neither.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
      return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
      draw->clrText = RGB(255, 0, 0);
      // Row 1 is left to the parent; the counts below include it, because its stage is told before
      // it is skipped.
      return draw->nmcd.dwItemSpec == 1 ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
    }
    return CDRF_DODEFAULT;
  });
  InvalidateRect(m_list, nullptr, TRUE);
  UpdateWindow(m_list);
  ASSERT_GE(stages.size(), 3u);
  EXPECT_EQ(stages.front(), DWORD(CDDS_PREPAINT));
  EXPECT_EQ(stages.back(), DWORD(CDDS_POSTPAINT));
  const size_t items = std::count(stages.begin(), stages.end(), DWORD(CDDS_ITEMPREPAINT));
  EXPECT_GE(items, static_cast<size_t>(PerPage()));
  EXPECT_LE(items, static_cast<size_t>(PerPage() + 1));

  // The parent that wants nothing more is asked once a paint.
  stages.clear();
  m_parent.AnswerWith(NM_CUSTOMDRAW, [&stages](NMHDR* header) -> LRESULT {
    stages.push_back(reinterpret_cast<NMCUSTOMDRAW*>(header)->dwDrawStage);
    return CDRF_DODEFAULT;
  });
  InvalidateRect(m_list, nullptr, TRUE);
  UpdateWindow(m_list);
  EXPECT_EQ(stages, std::vector<DWORD>{DWORD(CDDS_PREPAINT)});
}

TEST_F(ListViewTest, OwnerDrawnRowsAreDrawnByTheParent) {
  MakeReport(LVS_OWNERDRAWFIXED);
  std::vector<UINT> drawn;
  // WM_DRAWITEM is a message of its own and not a notification, so it is caught here and not with
  // AnswerWith.
  m_parent.m_other = [&drawn](UINT message, WPARAM, LPARAM lParam) -> LRESULT {
    if (message == WM_DRAWITEM) {
      const DRAWITEMSTRUCT* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      EXPECT_EQ(draw->CtlType, UINT(ODT_LISTVIEW));
      drawn.push_back(draw->itemID);
    }
    return TRUE;
  };
  InvalidateRect(m_list, nullptr, TRUE);
  UpdateWindow(m_list);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), 0u);
  // One message for each row, not for each cell, so the two columns do not double the count.
  EXPECT_LE(drawn.size(), static_cast<size_t>(PerPage() + 1));
  // The handler refers to the local drawn, so it is removed before this body ends and the parent
  // outlives that vector.
  m_parent.m_other = nullptr;
}

}  // namespace
