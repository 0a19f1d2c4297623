// The folder tree: folders filled when a node opens, buttons decided by
// the child test, paths found with and without opening, reloads that keep
// the nodes still on disk, the type/icon table, and selection notices that
// keep their own records.

#include "filemanager/items/ShellTestSupport.h"
#include "filemanager/views/ViewTestSupport.h"

#include "filemanager/views/FolderTreeView.h"
#include "support/ScreenSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using shell_test::MakeFile;
using shell_test::MakeFolder;
using view_test::Notice;
using view_test::ViewParent;

// Builds a few folders on the device, puts a folder tree view into a real parent window, drives it
// with window messages and reads the nodes back from the control. What the control reports goes to
// the parent, which hands it to the view's HandleNotify first and records it as a Notice when the
// view leaves it unhandled. SetUp has to make the folders, the parent and the view before it
// connects the two with the forward. Tests then call AddDevice, since there are no nodes to look
// up before a root is populated.
class FolderTreeViewTest : public shell_test::ShellLibraryTest {
 protected:
  void SetUp() override {
    ShellLibraryTest::SetUp();
    // \My Documents\Rec\Deep, \My Documents\Notes (empty), \Tunes with a file, a file.
    ASSERT_TRUE(Exists(u"\\My Documents") || MakeFolder(u"\\My Documents"));
    // Deep gives Rec a subfolder, so Rec's button is expected to be 1 while the empty Notes gets
    // 0.
    ASSERT_TRUE(MakeFolder(u"\\My Documents\\Rec"));
    ASSERT_TRUE(MakeFolder(u"\\My Documents\\Rec\\Deep"));
    ASSERT_TRUE(MakeFolder(u"\\My Documents\\Notes"));
    ASSERT_TRUE(MakeFolder(u"\\Tunes"));
    // With just a file inside, Tunes has no button by default, but gets one when the type table
    // lists wav files or the style turns the child test off.
    ASSERT_TRUE(MakeFile(u"\\Tunes\\song.wav"));
    ASSERT_TRUE(MakeFile(u"\\top.txt"));
    // An assertion that fails above leaves both pointers null. TearDown copes with that: it tests
    // m_view, and deleting a null pointer does nothing.
    m_parent = new ViewParent;
    ASSERT_EQ(CreateFolderTreeView(&m_view), 0);
    const RECT rect{0, 0, 240, 300};
    // The control's id, 9, is repeated in the forward below and in Button's hand-made request, so
    // the three have to change together.
    ASSERT_NE(m_view->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, &rect, m_parent->Window(), 9), nullptr);
    FolderTreeView* view = m_view;
    // Set after Create, so a notification sent while the control is being created is recorded by
    // the parent instead of reaching the view.
    m_parent->SetForward([view](NMHDR* header, LRESULT* result) { return view->HandleNotify(9, header, result); });
  }
  void TearDown() override {
    // The view goes before the parent, because deleting the parent destroys its window and any
    // child window still in it, and the forward holds a plain pointer to the view.
    if (m_view)
      m_view->Destroy();
    delete m_parent;
    ShellLibraryTest::TearDown();
  }

  static bool Exists(const char16_t* path) { return shell_test::Exists(path); }

  // Adds the device root as a tree root and returns its node. The flags decide whether it is
  // opened, selected or tested for children.
  HTREEITEM AddDevice(DWORD flags) {
    ShellItem* root = nullptr;
    // EXPECT and not ASSERT, since ASSERT's bare return does not compile in a function that
    // returns a value.
    EXPECT_EQ(GetSpecialFolderItem(nullptr, kSpecialFolderRoot, &root), 0);
    HTREEITEM node = m_view->Populate(root, flags);
    // Drains the queue, so work the view may have posted is finished before the caller looks at
    // nodes.
    testing_support::PumpUntilIdle();
    return node;
  }

  // The relation is a TVGN_ code. For TVGN_CARET the node is not used, so callers pass null to get
  // the selected node.
  HTREEITEM Next(HTREEITEM node, UINT how) {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(m_view->Window(), TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(node)));
  }

  std::u16string Text(HTREEITEM node) {
    // Zeroed, so a node whose text cannot be read gives an empty string.
    WCHAR text[MAX_PATH] = {};
    TVITEMW item = {};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = node;
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    SendMessageW(m_view->Window(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return text;
  }

  // Walks the nodes that exist now, in display order, without opening anything. A folder that was
  // not expanded yet therefore gives an empty list.
  std::vector<std::u16string> Children(HTREEITEM node) {
    std::vector<std::u16string> names;
    for (HTREEITEM child = Next(node, TVGN_CHILD); child; child = Next(child, TVGN_NEXT))
      names.push_back(Text(child));
    return names;
  }

  HTREEITEM Child(HTREEITEM node, const char16_t* name) {
    for (HTREEITEM child = Next(node, TVGN_CHILD); child; child = Next(child, TVGN_NEXT)) {
      // The comparison minds case, unlike the view's own path lookup, so names must be given as
      // they are on disk.
      if (Text(child) == name)
        return child;
    }
    return nullptr;
  }

  // What the tree shows as the node's button: the child test's answer.
  int Button(HTREEITEM node) {
    TVITEMW item = {};
    item.mask = TVIF_CHILDREN | TVIF_PARAM | TVIF_HANDLE;
    item.hItem = node;
    SendMessageW(m_view->Window(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // A stored count is the answer as it stands. I_CHILDRENCALLBACK means the view decides on
    // request, so it has to be asked.
    if (item.cChildren != I_CHILDRENCALLBACK)
      return item.cChildren;
    // Builds the request the control would send when it needs the button, with the node's own
    // lParam, and hands it straight to the view. The record starts zeroed, so a request left
    // unanswered reads as 0, no button.
    NMTVDISPINFOW ask = {};
    ask.hdr = NMHDR{m_view->Window(), 9, TVN_GETDISPINFOW};
    ask.item.mask = TVIF_CHILDREN;
    ask.item.hItem = node;
    ask.item.lParam = item.lParam;
    LRESULT result = 0;
    m_view->HandleNotify(9, &ask.hdr, &result);
    return ask.item.cChildren;
  }

  std::u16string PathOf(HTREEITEM node) {
    WCHAR path[MAX_PATH] = {};
    // The marker keeps a refused node apart from a path that came back empty.
    if (!SendMessageW(m_view->Window(), kTreeGetPath, reinterpret_cast<WPARAM>(node), reinterpret_cast<LPARAM>(path)))
      return u"<none>";
    return path;
  }

  ViewParent* m_parent = nullptr;
  // Ended through its own Destroy, not with delete, whereas the fixture deletes m_parent.
  FolderTreeView* m_view = nullptr;
};

TEST_F(FolderTreeViewTest, OpensFoldersOnlyWhenExpandedWithButtonsFromTheChildTest) {
  HTREEITEM root = AddDevice(kPopulateExpand | kPopulateSelect);
  ASSERT_NE(root, nullptr);
  const std::vector<std::u16string> top = Children(root);
  EXPECT_NE(std::find(top.begin(), top.end(), u"My Documents"), top.end());
  EXPECT_NE(std::find(top.begin(), top.end(), u"Tunes"), top.end());
  EXPECT_EQ(std::find(top.begin(), top.end(), u"top.txt"), top.end());  // folders only
  HTREEITEM documents = Child(root, u"My Documents");
  EXPECT_TRUE(Children(documents).empty());  // not opened yet
  EXPECT_EQ(Button(documents), 1);
  EXPECT_EQ(Button(Child(root, u"Tunes")), 0);  // holds only a file
  // Expanding fills the node before the message returns, so the children can be read without
  // pumping the queue.
  SendMessageW(m_view->Window(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(documents));
  // Notes comes first although Rec was made first: the children are sorted by name.
  EXPECT_EQ(Children(documents), (std::vector<std::u16string>{u"Notes", u"Rec"}));
  EXPECT_EQ(Button(Child(documents, u"Rec")), 1);
  EXPECT_EQ(Button(Child(documents, u"Notes")), 0);
  EXPECT_EQ(PathOf(Child(documents, u"Rec")), u"\\My Documents\\Rec");
  EXPECT_EQ(PathOf(nullptr), u"<none>");
}

// A root that holds only files (the Recycle Bin) shows no button when its
// children are tested; the device root, which holds folders, keeps one.
TEST_F(FolderTreeViewTest, RootsWhoseChildrenAreTestedShowAButtonOnlyForFolders) {
  ShellItem* bin = nullptr;
  ASSERT_EQ(GetSpecialFolderItem(nullptr, kSpecialFolderRecycleBin, &bin), 0);
  // Without kPopulateExpand the node stays closed, so its button has to come from testing for
  // subfolders and not from nodes already added.
  HTREEITEM binNode = m_view->Populate(bin, kPopulateTestChildren);
  ASSERT_NE(binNode, nullptr);
  EXPECT_EQ(Button(binNode), 0);
  ShellItem* device = nullptr;
  ASSERT_EQ(GetSpecialFolderItem(nullptr, kSpecialFolderRoot, &device), 0);
  HTREEITEM deviceNode = m_view->Populate(device, kPopulateTestChildren);
  ASSERT_NE(deviceNode, nullptr);
  EXPECT_EQ(Button(deviceNode), 1);
}

TEST_F(FolderTreeViewTest, FindsPathsOpeningTheWayOnlyWhenAsked) {
  // This opens the root alone. My Documents stays closed, so Rec has no node yet and the first
  // lookup below must give 0.
  HTREEITEM root = AddDevice(kPopulateExpand);
  HWND tree = m_view->Window();
  const WCHAR* path = u"\\My Documents\\Rec";
  EXPECT_EQ(SendMessageW(tree, kTreeNodeOfPath, 0, reinterpret_cast<LPARAM>(path)), 0);  // never opened
  // Selecting by path opens the folders on the way, ignores case and returns the node it selected.
  LRESULT found = SendMessageW(tree, kTreeSelectPath, 0, reinterpret_cast<LPARAM>(u"\\my documents\\REC"));
  ASSERT_NE(found, 0);
  HTREEITEM rec = reinterpret_cast<HTREEITEM>(found);
  EXPECT_EQ(Text(rec), u"Rec");
  EXPECT_EQ(Next(nullptr, TVGN_CARET), rec);
  // The same lookup that gave 0 now finds the node, because selecting the path created it.
  EXPECT_EQ(SendMessageW(tree, kTreeNodeOfPath, 0, reinterpret_cast<LPARAM>(path)), found);
  EXPECT_EQ(SendMessageW(tree, kTreeNodeOfPath, 0, reinterpret_cast<LPARAM>(u"\\")), reinterpret_cast<LRESULT>(root));
  EXPECT_EQ(SendMessageW(tree, kTreeSelectPath, 0, reinterpret_cast<LPARAM>(u"\\My Documents\\Missing")), 0);
  // The first parameter names the root to search under. This tree was given the device but no
  // Recycle Bin, so even a path that exists gives 0.
  EXPECT_EQ(SendMessageW(tree, kTreeNodeOfPath, kItemRecycleBin, reinterpret_cast<LPARAM>(path)), 0);
}

TEST_F(FolderTreeViewTest, ReloadDropsFoldersGoneFromDiskAndKeepsTheRest) {
  HTREEITEM root = AddDevice(kPopulateExpand);
  HWND tree = m_view->Window();
  HTREEITEM rec = reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, kTreeSelectPath, 0, reinterpret_cast<LPARAM>(u"\\My Documents\\Rec")));
  ASSERT_NE(rec, nullptr);
  HTREEITEM documents = Next(rec, TVGN_PARENT);
  HTREEITEM music = Child(root, u"Tunes");
  // The shell item in the node's lParam is kept from before the reload, to be compared with the
  // one the node carries afterwards.
  ShellItem* recItem = reinterpret_cast<ShellItem*>(
      [&] {
        TVITEMW item = {};
        item.mask = TVIF_PARAM | TVIF_HANDLE;
        item.hItem = rec;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return item.lParam;
      }());
  // One folder goes and one arrives before a single reload, so it must drop a node, add a node and
  // leave their neighbour Rec alone.
  ASSERT_TRUE(RemoveDirectoryW(u"\\My Documents\\Notes"));
  ASSERT_TRUE(MakeFolder(u"\\My Documents\\New"));
  SendMessageW(tree, kTreeReload, 0, 0);
  EXPECT_EQ(Children(documents), (std::vector<std::u16string>{u"New", u"Rec"}));
  EXPECT_EQ(Child(documents, u"Rec"), rec);
  EXPECT_EQ(Child(root, u"Tunes"), music);
  EXPECT_EQ(Next(nullptr, TVGN_CARET), rec);  // still selected, same item
  TVITEMW item = {};
  item.mask = TVIF_PARAM | TVIF_HANDLE;
  item.hItem = rec;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  // An unchanged handle alone would not show this: the node also keeps the very same shell item,
  // not a new one for the same folder.
  EXPECT_EQ(reinterpret_cast<ShellItem*>(item.lParam), recItem);
}

TEST_F(FolderTreeViewTest, TypeTableListsMatchingFilesWithTheirIcons) {
  HICON icon = LoadIconW(nullptr, IDI_INFORMATION);
  ASSERT_NE(icon, nullptr);
  // The message carries no count. The second entry stays zeroed behind the one in use.
  TreeTypeIcon table[2] = {};
  table[0].icon = icon;
  std::u16string extension = u"WAV";
  // Copies three characters and no terminator; the zeroed array supplies it.
  std::copy(extension.begin(), extension.end(), table[0].extension);
  // Sent before the root is populated, so the table is in place when the folders are filled and
  // tested.
  SendMessageW(m_view->Window(), kTreeSetTypeIcons, 0, reinterpret_cast<LPARAM>(table));
  HTREEITEM root = AddDevice(kPopulateExpand);
  // The view lowers the extension in the caller's own array, so the table must be writable memory.
  EXPECT_EQ(std::u16string(table[0].extension), u"wav");
  HTREEITEM music = Child(root, u"Tunes");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(Button(music), 1);
  SendMessageW(m_view->Window(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(music));
  EXPECT_EQ(Children(music), (std::vector<std::u16string>{u"song.wav"}));
  EXPECT_EQ(Child(root, u"top.txt"), nullptr);  // other files stay out
}

TEST_F(FolderTreeViewTest, EachSelectionChangeReachesTheParentWithItsOwnNode) {
  HTREEITEM root = AddDevice(kPopulateExpand);
  HWND tree = m_view->Window();
  HTREEITEM music = Child(root, u"Tunes");
  HTREEITEM documents = Child(root, u"My Documents");
  // Drops the notices that populating the tree caused, leaving the two selections below to be
  // counted.
  m_parent->Clear();
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(music));
  // The second change follows before the queue is pumped. If both notices shared one record, the
  // first would arrive naming My Documents too.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(documents));
  testing_support::PumpUntilIdle();
  std::vector<Notice> changes = m_parent->Of(kTreeSelectionChanged);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].node, music);
  EXPECT_EQ(changes[1].node, documents);

  SetFocus(tree);
  SetFocus(m_parent->Window());
  EXPECT_EQ(m_parent->Of(kTreeGotFocus).size(), 1u);
  EXPECT_EQ(m_parent->Of(kTreeLostFocus).size(), 1u);
  EXPECT_EQ(SendMessageW(tree, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
}

TEST_F(FolderTreeViewTest, NoTestStyleShowsButtonsEverywhere) {
  // Adds the bit to the current style, so the style given at creation survives, and does so before
  // the nodes are made.
  SetWindowLongW(m_view->Window(), GWL_STYLE, GetWindowLongW(m_view->Window(), GWL_STYLE) | kTreeNoChildTests);
  HTREEITEM root = AddDevice(kPopulateExpand);
  EXPECT_EQ(Button(Child(root, u"Tunes")), 1);
}

// A file-system tree draws from a copy of the library list: the device's
// own image, and closed and open folder images for folders.
TEST_F(FolderTreeViewTest, FileSystemNodesTakeLibraryImages) {
  HTREEITEM root = AddDevice(kPopulateExpand);
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(m_view->Window(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(images), 11);
  const struct {
    HTREEITEM node;
    int image;
    int selected;
  } rows[] = {{root, 3, 3}, {Child(root, u"My Documents"), 0, 1}};
  for (const auto& row : rows) {
    TVITEMW item = {};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = row.node;
    // A null or refused node must stop here: the zeroed record would otherwise match the closed
    // folder image, which is 0.
    ASSERT_TRUE(SendMessageW(m_view->Window(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.iImage, row.image);
    EXPECT_EQ(item.iSelectedImage, row.selected);
  }
}

TEST_F(FolderTreeViewTest, OpenBranchOnScreen) {
  // The expected picture belongs to a 240 x 320 screen, so on another size the test ends without
  // checking anything.
  if (!testing_support::RunsOnScreen(240, 320))
    return;
  AddDevice(kPopulateExpand);
  SendMessageW(m_view->Window(), kTreeSelectPath, 0, reinterpret_cast<LPARAM>(u"\\My Documents\\Rec"));
  // Without the focus, a tree view lacking TVS_SHOWSELALWAYS does not show its selection, and the
  // picture would differ.
  SetFocus(m_view->Window());
  testing_support::PumpUntilIdle();
  testing_support::ExpectScreen("foldertree-open", 0x45d19bbcaa10256dull);
}

}  // namespace
