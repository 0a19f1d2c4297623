// The tree view: inserting (sorted, children left to the parent), the
// navigation messages, expanding and selecting with their notifications,
// keys and the stylus, deleting, scrolling and label editing.

#include "ControlParent.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using commctrl_test::ControlParent;
using commctrl_test::Notice;

// Drives a live tree view with window messages and checks two things: the state the control
// reports back and the notices its parent window records. SetUp gives each test a new tree of 200
// by 200, and most tests then fill it through MakeFolders, whose handles stay in the fixture. The
// action helpers send a message, the query helpers read the result, and m_parent holds the notices
// sent in between. Because notices pile up, a test clears them just before the step it wants to
// count. Answers registered on m_parent let a test refuse a change or supply data while the
// control is asking.
class TreeViewTest : public testing::Test {
 protected:
  void SetUp() override {
    m_tree = m_parent.Create(WC_TREEVIEWW, TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, RECT{0, 0, 200, 200});
    ASSERT_NE(m_tree, nullptr);
  }

  // The param travels with the node and comes back in notices, so a test can name a node even
  // after its handle is dead. A refused insertion comes back as nullptr.
  HTREEITEM Add(HTREEITEM parent, const char16_t* text, HTREEITEM after = TVI_LAST, int children = 0,
                LPARAM param = 0) {
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    // TVIF_CHILDREN is set only for a nonzero count, so the default 0 says nothing about children
    // instead of claiming there are none. I_CHILDRENCALLBACK is -1 and therefore passes.
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | (children ? TVIF_CHILDREN : 0);
    insert.item.pszText = const_cast<LPWSTR>(text);
    insert.item.cChildren = children;
    insert.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  }

  // Device (Documents (Memos, Recordings), Programs), Recycle Bin.
  void MakeFolders() {
    // Each parent goes in before its children because they need its handle. The params 1 to 6
    // follow the order of insertion; the deletion test relies on Documents, Memos and Recordings
    // being 2, 3 and 4.
    m_device = Add(TVI_ROOT, u"Device", TVI_LAST, 0, 1);
    m_documents = Add(m_device, u"Documents", TVI_LAST, 0, 2);
    m_memos = Add(m_documents, u"Memos", TVI_LAST, 0, 3);
    m_recordings = Add(m_documents, u"Recordings", TVI_LAST, 0, 4);
    m_programs = Add(m_device, u"Programs", TVI_LAST, 0, 5);
    m_bin = Add(TVI_ROOT, u"Recycle Bin", TVI_LAST, 0, 6);
    // Drops whatever building the tree reported, so that counts start with the test's own actions.
    m_parent.Clear();
  }

  // One message answers every relation, chosen by the code. TVGN_ROOT, TVGN_CARET and
  // TVGN_FIRSTVISIBLE need no starting node, hence the default.
  HTREEITEM Next(UINT code, HTREEITEM item = nullptr) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  HTREEITEM Selection() { return Next(TVGN_CARET); }

  std::u16string Text(HTREEITEM item) {
    WCHAR buffer[64] = {};
    TVITEMW query = {};
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = buffer;
    // Counted in characters, including the terminator, and must match the buffer: a label of 64
    // characters or more would come back cut.
    query.cchTextMax = 64;
    if (!SendMessageW(m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query)))
      return u"<none>";
    return buffer;
  }

  // Tests compare the result for equality, so they depend on the reply holding no bits outside the
  // mask.
  UINT State(HTREEITEM item, UINT mask) {
    return static_cast<UINT>(SendMessageW(m_tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
  }
  bool Expanded(HTREEITEM item) { return State(item, TVIS_EXPANDED) != 0; }
  BOOL Expand(HTREEITEM item, UINT code) {
    return static_cast<BOOL>(SendMessageW(m_tree, TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
  }
  BOOL Select(HTREEITEM item) {
    return static_cast<BOOL>(SendMessageW(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
  }

  // With textOnly the rectangle covers the label alone, otherwise the whole row. A node that has
  // no rectangle gives an empty one, so callers that need a position should check for that first.
  RECT Rect(HTREEITEM item, BOOL textOnly = TRUE) {
    RECT rect = {};
    std::memcpy(&rect, &item, sizeof item);  // the node goes in, the rectangle comes out
    if (!SendMessageW(m_tree, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&rect)))
      return RECT{};
    return rect;
  }

  void Key(UINT key) { SendMessageW(m_tree, WM_KEYDOWN, key, 0); }
  // A real double click arrives as down, up, double click, up. With twice set, only the second
  // half is sent, so a plain Tap at the same point has to come first.
  void Tap(POINT point, bool twice = false) {
    const LPARAM at = MAKELPARAM(point.x, point.y);
    SendMessageW(m_tree, twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(m_tree, WM_LBUTTONUP, 0, at);
  }

  ControlParent m_parent;
  HWND m_tree = nullptr;
  // Null until MakeFolders runs. Deleting a node does not reset its handle here.
  HTREEITEM m_device = nullptr, m_documents = nullptr, m_memos = nullptr, m_recordings = nullptr,
            m_programs = nullptr, m_bin = nullptr;
};

TEST_F(TreeViewTest, NavigationFollowsTheBranchesThatAreOpen) {
  MakeFolders();
  EXPECT_EQ(SendMessageW(m_tree, TVM_GETCOUNT, 0, 0), 6);
  EXPECT_EQ(Next(TVGN_ROOT), m_device);
  EXPECT_EQ(Next(TVGN_NEXT, m_device), m_bin);
  EXPECT_EQ(Next(TVGN_PREVIOUS, m_bin), m_device);
  EXPECT_EQ(Next(TVGN_CHILD, m_device), m_documents);
  EXPECT_EQ(Next(TVGN_CHILD, TVI_ROOT), m_device);
  EXPECT_EQ(Next(TVGN_PARENT, m_recordings), m_documents);
  EXPECT_EQ(Next(TVGN_PARENT, m_device), nullptr);
  EXPECT_EQ(Next(TVGN_NEXT, m_bin), nullptr);
  EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), m_device);
  EXPECT_EQ(Next(TVGN_NEXTVISIBLE, m_device), m_bin) << "closed branches are not visible";
  Expand(m_device, TVE_EXPAND);
  EXPECT_EQ(Next(TVGN_NEXTVISIBLE, m_device), m_documents);
  // Documents is still closed, so the row above Recycle Bin is Programs, and Memos and Recordings
  // are not counted.
  EXPECT_EQ(Next(TVGN_PREVIOUSVISIBLE, m_bin), m_programs);
  EXPECT_EQ(Next(TVGN_NEXTVISIBLE, m_memos), nullptr) << "a hidden node has no visible neighbour";
  EXPECT_EQ(Selection(), nullptr);
  EXPECT_EQ(Text(m_recordings), u"Recordings");
  // The control has to look the value up among its own nodes; following it as a pointer would
  // crash.
  EXPECT_EQ(Text(reinterpret_cast<HTREEITEM>(0x1234)), u"<none>") << "a handle that is no node";
}

TEST_F(TreeViewTest, SortedInsertionAndSortingOrderByText) {
  HTREEITEM root = Add(TVI_ROOT, u"Root");
  for (const char16_t* name : {u"pear", u"Apple", u"melon", u"banana"})
    Add(root, name, TVI_SORT);
  // TVI_FIRST ignores the text, which leaves one child out of order and gives TVM_SORTCHILDREN
  // something to move: afterwards Apple leads.
  Add(root, u"zz first", TVI_FIRST);
  std::vector<std::u16string> order;
  for (HTREEITEM child = Next(TVGN_CHILD, root); child; child = Next(TVGN_NEXT, child))
    order.push_back(Text(child));
  EXPECT_EQ(order, (std::vector<std::u16string>{u"zz first", u"Apple", u"banana", u"melon", u"pear"}));
  EXPECT_TRUE(SendMessageW(m_tree, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(root)));
  EXPECT_EQ(Text(Next(TVGN_CHILD, root)), u"Apple");
  EXPECT_EQ(Add(reinterpret_cast<HTREEITEM>(0x5678), u"Orphan"), nullptr) << "a parent that is no node";
}

TEST_F(TreeViewTest, ExpandingIsAskedForThenReported) {
  MakeFolders();
  EXPECT_TRUE(Expand(m_device, TVE_EXPAND));
  // Must stop the test on a mismatch, since the lines below index into the notices.
  ASSERT_EQ(m_parent.Codes(), (std::vector<UINT>{UINT(TVN_ITEMEXPANDINGW), UINT(TVN_ITEMEXPANDEDW)}));
  EXPECT_EQ(m_parent.Notices()[0].node, m_device);
  EXPECT_EQ(m_parent.Notices()[0].changed, UINT(TVE_EXPAND));
  EXPECT_EQ(m_parent.Notices()[0].param, 1);
  EXPECT_TRUE(Expanded(m_device));

  m_parent.Clear();
  EXPECT_TRUE(Expand(m_device, TVE_COLLAPSE));
  EXPECT_FALSE(Expanded(m_device));
  m_parent.Clear();
  // A plain TVE_COLLAPSE leaves the node marked as opened once, and that mark silences both
  // notices here.
  EXPECT_TRUE(Expand(m_device, TVE_EXPAND));
  EXPECT_TRUE(m_parent.Codes().empty()) << "opening again a node opened before is not told";

  // A refusal keeps the node closed.
  m_parent.AnswerWith(TVN_ITEMEXPANDINGW, [](NMHDR*) { return TRUE; });
  // Documents has never been opened, so the control still asks. Device would no longer do, as it
  // opens without asking.
  EXPECT_FALSE(Expand(m_documents, TVE_EXPAND));
  EXPECT_FALSE(Expanded(m_documents));
  EXPECT_FALSE(Expand(m_memos, TVE_EXPAND)) << "a node without children does not open";
}

TEST_F(TreeViewTest, ChildrenLeftToTheParentAreAskedForAndFilledOnExpanding) {
  // The params 9 and 10 are how the answer below tells the two nodes apart: 9 has a child, 10 has
  // none.
  HTREEITEM folder = Add(TVI_ROOT, u"Folder", TVI_LAST, I_CHILDRENCALLBACK, 9);
  HTREEITEM empty = Add(TVI_ROOT, u"Empty", TVI_LAST, I_CHILDRENCALLBACK, 10);
  m_parent.AnswerWith(TVN_GETDISPINFOW, [](NMHDR* header) -> LRESULT {
    NMTVDISPINFOW* info = reinterpret_cast<NMTVDISPINFOW*>(header);
    if (info->item.mask & TVIF_CHILDREN)
      info->item.cChildren = info->item.lParam == 9 ? 1 : 0;
    return 0;
  });
  m_parent.AnswerWith(TVN_ITEMEXPANDINGW, [this](NMHDR* header) -> LRESULT {
    const NMTREEVIEWW* record = reinterpret_cast<const NMTREEVIEWW*>(header);
    // Fills the node while the control is still asking, before it opens. The check for an existing
    // child keeps a later expansion from adding the files twice.
    if (record->action == TVE_EXPAND && !Next(TVGN_CHILD, record->itemNew.hItem)) {
      Add(record->itemNew.hItem, u"b.wav", TVI_SORT);
      Add(record->itemNew.hItem, u"a.wav", TVI_SORT);
    }
    return FALSE;
  });
  // Paints at once, without a message loop; painting is what makes the control ask whether a
  // button is needed.
  UpdateWindow(m_tree);
  bool askedForChildren = false;
  for (const Notice& notice : m_parent.Of(TVN_GETDISPINFOW))
    askedForChildren = askedForChildren || (notice.mask & TVIF_CHILDREN);
  EXPECT_TRUE(askedForChildren) << "the button is drawn only for a node with children";

  Select(folder);
  Key(VK_RIGHT);
  EXPECT_TRUE(Expanded(folder));
  EXPECT_EQ(Text(Next(TVGN_CHILD, folder)), u"a.wav");
  Key(VK_RIGHT);
  EXPECT_EQ(Text(Selection()), u"a.wav") << "Right on an open node goes to its first child";
  Key(VK_LEFT);
  EXPECT_EQ(Selection(), folder) << "Left on a leaf goes to the parent";
  Key(VK_LEFT);
  EXPECT_FALSE(Expanded(folder));

  EXPECT_FALSE(Expand(empty, TVE_EXPAND)) << "the parent says it has none";
}

TEST_F(TreeViewTest, SelectingIsAskedForThenReportedWithTheCause) {
  MakeFolders();
  EXPECT_TRUE(Select(m_recordings));
  EXPECT_TRUE(Expanded(m_device)) << "its branch opens to show it";
  EXPECT_TRUE(Expanded(m_documents));
  // A copy, so it does not change when the notices are cleared below.
  const std::vector<Notice> changed = m_parent.Of(TVN_SELCHANGEDW);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].node, m_recordings);
  EXPECT_EQ(changed[0].oldNode, nullptr);
  // The cause is unknown for a selection made by message; the arrow key below reports
  // TVC_BYKEYBOARD instead.
  EXPECT_EQ(changed[0].changed, UINT(TVC_UNKNOWN));
  EXPECT_EQ(m_parent.Of(TVN_SELCHANGINGW).size(), 1u);
  EXPECT_EQ(State(m_recordings, TVIS_SELECTED), UINT(TVIS_SELECTED));

  m_parent.Clear();
  Key(VK_UP);
  EXPECT_EQ(Selection(), m_memos);
  ASSERT_EQ(m_parent.Of(TVN_SELCHANGEDW).size(), 1u);
  EXPECT_EQ(m_parent.Of(TVN_SELCHANGEDW)[0].changed, UINT(TVC_BYKEYBOARD));
  EXPECT_EQ(m_parent.Of(TVN_SELCHANGEDW)[0].oldNode, m_recordings);

  m_parent.AnswerWith(TVN_SELCHANGINGW, [](NMHDR*) { return TRUE; });
  EXPECT_FALSE(Select(m_bin));
  EXPECT_EQ(Selection(), m_memos) << "refused";
  // Collapsing has to move the selection, and a refusal still in force could block that.
  m_parent.ClearAnswers();

  // Collapsing the branch of the selection moves it to the collapsed node.
  Expand(m_documents, TVE_COLLAPSE);
  EXPECT_EQ(Selection(), m_documents);
}

// One key pressed with Programs selected, and the label expected to be selected afterwards. The
// name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct TreeKeyCase {
  const char* name;
  UINT key;
  const char16_t* selectedAfter;
};

class TreeViewKeys : public TreeViewTest, public testing::WithParamInterface<TreeKeyCase> {};

TEST_P(TreeViewKeys, MoveAlongTheVisibleRows) {
  MakeFolders();
  Expand(m_device, TVE_EXPAND);
  // The rows are now Device, Documents, Programs, Recycle Bin. Documents stays closed, so Up lands
  // on it and not on Recordings.
  Select(m_programs);
  Key(GetParam().key);
  EXPECT_EQ(Text(Selection()), GetParam().selectedAfter);
}

const TreeKeyCase kTreeKeyCases[] = {
    {"Down", VK_DOWN, u"Recycle Bin"},
    {"Up", VK_UP, u"Documents"},
    {"Home", VK_HOME, u"Device"},
    {"End", VK_END, u"Recycle Bin"},
    {"LeftGoesToTheParent", VK_LEFT, u"Device"},
    {"RightOnALeafStays", VK_RIGHT, u"Programs"},
    {"OtherKeysDoNothing", VK_F5, u"Programs"},
};
INSTANTIATE_TEST_SUITE_P(Cases, TreeViewKeys, testing::ValuesIn(kTreeKeyCases),
                         [](const testing::TestParamInfo<TreeKeyCase>& info) { return std::string(info.param.name); });

TEST_F(TreeViewTest, TheStylusSelectsAndItsButtonOrADoubleTapToggles) {
  MakeFolders();
  Expand(m_device, TVE_EXPAND);
  const RECT label = Rect(m_documents);
  ASSERT_FALSE(IsRectEmpty(&label));
  TVHITTESTINFO hit = {};
  hit.pt = POINT{label.left + 2, (label.top + label.bottom) / 2};
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))),
            m_documents);
  EXPECT_TRUE(hit.flags & TVHT_ONITEMLABEL);
  Tap(hit.pt);
  EXPECT_EQ(Selection(), m_documents);
  EXPECT_EQ(m_parent.Of(TVN_SELCHANGEDW).back().changed, UINT(TVC_BYMOUSE));
  EXPECT_FALSE(Expanded(m_documents));
  Tap(hit.pt, true);
  EXPECT_TRUE(Expanded(m_documents)) << "a double tap toggles";

  // The button lies left of the label, one indent in.
  const int indent = static_cast<int>(SendMessageW(m_tree, TVM_GETINDENT, 0, 0));
  hit = {};
  // Half an indent left of the label is the middle of the button. The rectangle taken earlier
  // still holds, because opening Documents only adds rows below it.
  hit.pt = POINT{label.left - indent / 2, (label.top + label.bottom) / 2};
  SendMessageW(m_tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  ASSERT_TRUE(hit.flags & TVHT_ONITEMBUTTON);
  Tap(hit.pt);
  EXPECT_FALSE(Expanded(m_documents));
  EXPECT_EQ(Selection(), m_documents);

  hit = {};
  hit.pt = POINT{5, 190};
  EXPECT_EQ(SendMessageW(m_tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
  EXPECT_TRUE(hit.flags & TVHT_NOWHERE);
}

TEST_F(TreeViewTest, DeletingTellsOfEveryNodeAndMovesTheSelection) {
  MakeFolders();
  // Opens both branches and puts the selection inside the one about to be deleted.
  Select(m_memos);
  m_parent.Clear();
  EXPECT_TRUE(SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(m_documents)));
  std::vector<LPARAM> deleted;
  for (const Notice& notice : m_parent.Of(TVN_DELETEITEMW))
    deleted.push_back(notice.param);
  // Only the set of deleted nodes matters, not the order in which they are told.
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(deleted, (std::vector<LPARAM>{2, 3, 4}));
  EXPECT_EQ(SendMessageW(m_tree, TVM_GETCOUNT, 0, 0), 3);
  EXPECT_NE(Selection(), nullptr) << "the selection moves to a node that is left";
  EXPECT_EQ(Text(m_memos), u"<none>");

  m_parent.Clear();
  EXPECT_TRUE(SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  // Six nodes less the three already deleted: Device, Programs and Recycle Bin.
  EXPECT_EQ(m_parent.Of(TVN_DELETEITEMW).size(), 3u);
  EXPECT_EQ(SendMessageW(m_tree, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Selection(), nullptr);

  // Destroying the tree tells of the nodes left.
  Add(TVI_ROOT, u"Last", TVI_LAST, 0, 42);
  m_parent.Clear();
  // m_tree keeps the dead window handle, so no helper may be used after this.
  DestroyWindow(m_tree);
  ASSERT_EQ(m_parent.Of(TVN_DELETEITEMW).size(), 1u);
  EXPECT_EQ(m_parent.Of(TVN_DELETEITEMW)[0].param, 42);
}

TEST_F(TreeViewTest, EnsureVisibleOpensAndScrollsToTheNode) {
  HTREEITEM last = nullptr;
  for (int i = 0; i < 40; ++i)
    last = Add(TVI_ROOT, u"Folder");
  HTREEITEM deep = Add(last, u"Deep");
  // These bounds keep the test meaningful: were all 40 rows to fit, nothing would need to scroll.
  const int visible = static_cast<int>(SendMessageW(m_tree, TVM_GETVISIBLECOUNT, 0, 0));
  EXPECT_GT(visible, 5);
  EXPECT_LT(visible, 40);
  SendMessageW(m_tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(deep));
  EXPECT_TRUE(Expanded(last));
  const RECT rect = Rect(deep);
  RECT client;
  GetClientRect(m_tree, &client);
  EXPECT_GE(rect.top, 0);
  EXPECT_LE(rect.bottom, client.bottom);
  EXPECT_NE(Next(TVGN_FIRSTVISIBLE), Next(TVGN_ROOT));
  SendMessageW(m_tree, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), Next(TVGN_ROOT));
  // Deep is row 41 and fewer than 40 fit, so from the top it lies below the client area.
  EXPECT_GE(Rect(deep).top, client.bottom) << "scrolled out of view";
}

TEST_F(TreeViewTest, ALabelEditEndsWithTheTextOnlyWhenCommitted) {
  // Without this style the control refuses to start an edit.
  SetWindowLongW(m_tree, GWL_STYLE, GetWindowLongW(m_tree, GWL_STYLE) | TVS_EDITLABELS);
  MakeFolders();
  HWND edit = reinterpret_cast<HWND>(SendMessageW(m_tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(m_bin)));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(m_parent.Of(TVN_BEGINLABELEDITW).size(), 1u);
  // Far longer than a label may be; the text handed to the parent must still stay below MAX_PATH,
  // which is 260.
  SetWindowTextW(edit, std::u16string(10000, u'n').c_str());
  m_parent.AnswerWith(TVN_ENDLABELEDITW, [](NMHDR*) { return TRUE; });
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  testing_support::PumpUntilIdle();
  ASSERT_EQ(m_parent.Of(TVN_ENDLABELEDITW).size(), 1u);
  const Notice end = m_parent.Of(TVN_ENDLABELEDITW)[0];
  ASSERT_TRUE(end.hasText);
  EXPECT_LT(end.text.size(), size_t(MAX_PATH));
  EXPECT_EQ(SendMessageW(m_tree, TVM_GETEDITCONTROL, 0, 0), 0);

  m_parent.Clear();
  edit = reinterpret_cast<HWND>(SendMessageW(m_tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(m_device)));
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(edit, u"Renamed");
  // TRUE means cancel. The parent is still told that the edit ended, but gets no text, and the
  // label stays as it was.
  SendMessageW(m_tree, TVM_ENDEDITLABELNOW, TRUE, 0);
  ASSERT_EQ(m_parent.Of(TVN_ENDLABELEDITW).size(), 1u);
  EXPECT_FALSE(m_parent.Of(TVN_ENDLABELEDITW)[0].hasText) << "cancelled";
  EXPECT_EQ(Text(m_device), u"Device");
}

TEST_F(TreeViewTest, ImageListsAndCheckBoxes) {
  // No image is ever added, as only the width of 16 matters for where the label starts.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR | ILC_MASK, 2, 0);
  EXPECT_EQ(SendMessageW(m_tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images)), 0);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(m_tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), images);
  MakeFolders();
  const RECT withImages = Rect(m_device);
  // Detached before it is destroyed, because the tree does not own this list and would be left
  // with a dead handle.
  SendMessageW(m_tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
  EXPECT_LT(Rect(m_device).left, withImages.left) << "the label moves left without images";
  ImageList_Destroy(images);

  SetWindowLongW(m_tree, GWL_STYLE, GetWindowLongW(m_tree, GWL_STYLE) | TVS_CHECKBOXES);
  EXPECT_NE(SendMessageW(m_tree, TVM_GETIMAGELIST, TVSIL_STATE, 0), 0);
  // Recycle Bin was inserted before the style was set, yet has the first state image, unchecked.
  // Space switches between 1 and 2.
  EXPECT_EQ(State(m_bin, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  Select(m_bin);
  Key(VK_SPACE);
  EXPECT_EQ(State(m_bin, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  Key(VK_SPACE);
  EXPECT_EQ(State(m_bin, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
}

}  // namespace
