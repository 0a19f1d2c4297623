// The file-system handler: display names, sorting, capabilities, service
// objects, parsing and the library's special items.

#include "filemanager/items/ShellTestSupport.h"

#include "filemanager/items/IconProvider.h"
#include "filemanager/recycle/RecycleBinPageProvider.h"
#include "support/ScreenSupport.h"

#include <commctrl.h>
#include <vocel/cards.h>

#include <algorithm>

namespace {

using shell_test::ItemPtr;
using shell_test::MakeFile;
using shell_test::MakeFolder;

// Builds an item from find data alone, so these tests need no file on disk. The high size word
// stays zero, which means the size given here is the whole size, and the item has no parent and a
// relative name.
ItemPtr FileItem(const char16_t* name, DWORD size, DWORD attributes = FILE_ATTRIBUTE_ARCHIVE) {
  WIN32_FIND_DATAW data = {};
  data.dwFileAttributes = attributes;
  data.nFileSizeLow = size;
  return ItemPtr(MakeShellItem(name, &data, nullptr, FALSE, FALSE));
}

class FileSystemFolderTest : public shell_test::ShellLibraryTest {
 protected:
  // Takes the handler from the root item, so calls in the tests go through the same folder pointer
  // that an item carries. The pointer is borrowed and is not released.
  ShellFolder* Folder() { return m_root->folder; }
  ItemPtr m_root{MakeShellItem(u"\\", nullptr, nullptr, TRUE, FALSE)};
};

// One row of the display-name table. The first field becomes the suffix of the test name, so it
// must be unique and made of letters, digits or underscores. The attributes are raw bits: 0x20 is
// an archive file, 0x10 a folder.
struct DisplayCase {
  const char* name;
  const char16_t* stored;
  DWORD size;
  DWORD attributes;
  DWORD kind;
  const char16_t* text;
};

// The fixture already derives from the test base class, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in that base a second time.
class DisplayNames : public FileSystemFolderTest, public testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayNames, FollowTheirKind) {
  ItemPtr item = FileItem(GetParam().stored, GetParam().size, GetParam().attributes);
  EXPECT_EQ(shell_test::DisplayName(item.get(), GetParam().kind), GetParam().text);
}

// The size rows sit on the borders between units, and results are cut, not rounded. 10239999 /
// 1024 is just under 10000 and gives 9999K; one byte more reaches 10000K, so the text changes to
// megabytes, where 9.77 becomes 9M. 0xFFFFFFFF is the value stored for files of 4 GB or more,
// hence ">4G". In the attribute rows, 0x2067 has six bits set but yields five letters, in a fixed
// order.
INSTANTIATE_TEST_SUITE_P(
    FileSystemFolder, DisplayNames,
    testing::Values(DisplayCase{"TitleOfFile", u"song.wav", 0, 0x20, kDisplayTitle, u"song"},
                    DisplayCase{"TitleOfFolderKeepsDots", u"my.dir", 0, 0x10, kDisplayTitle, u"my.dir"},
                    DisplayCase{"NameKeepsExtension", u"song.wav", 0, 0x20, kDisplayName, u"song.wav"},
                    DisplayCase{"LastExtension", u"archive.tar.gz", 0, 0x20, kDisplayExtension, u"gz"},
                    DisplayCase{"NoExtension", u"README", 0, 0x20, kDisplayExtension, u""},
                    DisplayCase{"Bytes", u"a", 1023, 0x20, kDisplaySize, u"1023B"},
                    DisplayCase{"OneK", u"a", 1024, 0x20, kDisplaySize, u"1K"},
                    DisplayCase{"LastK", u"a", 10239999, 0x20, kDisplaySize, u"9999K"},
                    DisplayCase{"FirstM", u"a", 10240000, 0x20, kDisplaySize, u"9M"},
                    DisplayCase{"FourGigabytes", u"a", 0xFFFFFFFFu, 0x20, kDisplaySize, u">4G"},
                    DisplayCase{"FolderHasNoSize", u"d", 5, 0x10, kDisplaySize, u""},
                    DisplayCase{"Letters", u"a", 0, 0x2067, kDisplayAttributes, u"AHRSM"},
                    DisplayCase{"NoLetters", u"a", 0, 0x80, kDisplayAttributes, u""},
                    DisplayCase{"FolderOfItem", u"\\My Documents\\a.wav", 0, 0x20, kDisplayFolder, u"\\My Documents"},
                    DisplayCase{"FolderOfTopItem", u"\\a.wav", 0, 0x20, kDisplayFolder, u"\\"},
                    DisplayCase{"UnknownKind", u"a.wav", 0, 0x20, 42, u""}),
    [](const testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

TEST_F(FileSystemFolderTest, DisplayNamesWithoutBufferPointIntoTheItem) {
  ItemPtr item = FileItem(u"song.wav", 77);
  // With no buffer the result is the address of the item's own name, so this compares pointers and
  // not text. Such a pointer is good only as long as the item lives.
  EXPECT_EQ(Folder()->GetDisplayNameOf(item.get(), kDisplayStoredName, nullptr, 0), item->name);
  EXPECT_EQ(std::u16string(Folder()->GetDisplayNameOf(item.get(), kDisplayExtension, nullptr, 0)), u"wav");
  // The raw size field comes back through the same text pointer type, so the caller must cast it
  // to read the number. It is not a string.
  EXPECT_EQ(*reinterpret_cast<const DWORD*>(Folder()->GetDisplayNameOf(item.get(), kDisplaySizeField, nullptr, 0)), 77u);
  // The formatted size is text that the item does not hold, so without a buffer there is nothing
  // to point to and the answer is null. An unknown kind gives null as well.
  EXPECT_EQ(Folder()->GetDisplayNameOf(item.get(), kDisplaySize, nullptr, 0), nullptr);
  EXPECT_EQ(Folder()->GetDisplayNameOf(item.get(), 42, nullptr, 0), nullptr);
  // Four characters of room hold three letters and the closing NUL, so "song.wav" becomes "son".
  // Display names may be cut this way, while full paths from GetItemPath may not.
  WCHAR small[4];
  EXPECT_EQ(std::u16string(Folder()->GetDisplayNameOf(item.get(), kDisplayName, small, 4)), u"son") << "cut to fit";
  EXPECT_EQ(shell_test::DisplayName(m_root.get(), kDisplayTitle), u"My Device");
  ItemPtr parent(MakeParentItem(m_root.get(), FALSE));
  EXPECT_EQ(shell_test::DisplayName(parent.get(), kDisplayDateTime), u"") << "no time for virtual items";
}

// Ascending sorts with the folders-first bit, descending without it and
// negated: ".." and folders come first both ways.
TEST_F(FileSystemFolderTest, SortingKeepsParentAndFoldersFirst) {
  std::vector<ItemPtr> owned;
  owned.push_back(FileItem(u"b", 1));
  owned.push_back(FileItem(u"z", 0, FILE_ATTRIBUTE_DIRECTORY));
  owned.emplace_back(MakeParentItem(m_root.get(), FALSE));
  owned.push_back(FileItem(u"a", 2));
  // The sort moves plain pointers while the owning list stays in its first order, so no item
  // changes hands.
  std::vector<ShellItem*> items;
  for (const ItemPtr& item : owned)
    items.push_back(item.get());
  // Sorts the same list again on each call, starting from the order the last call left. Descending
  // order negates the comparison, so without the folders-first bit the handler has to rank ".."
  // above "z" and "z" above the files; the negation then brings them to the front. Plain name
  // order would put ".." last here.
  auto sorted = [&](bool ascending, DWORD kind) {
    std::stable_sort(items.begin(), items.end(), [&](const ShellItem* x, const ShellItem* y) {
      return ascending ? Folder()->CompareIds(kind | kSortFoldersFirst, x, y) < 0 : -Folder()->CompareIds(kind, x, y) < 0;
    });
    std::vector<std::u16string> names;
    for (const ShellItem* item : items)
      names.push_back(item->name);
    return names;
  };
  EXPECT_EQ(sorted(true, kDisplayName), (std::vector<std::u16string>{u"..", u"z", u"a", u"b"}));
  EXPECT_EQ(sorted(false, kDisplayName), (std::vector<std::u16string>{u"..", u"z", u"b", u"a"}));
  // Folder "z" has size 0 but still precedes "a" with 2 bytes and "b" with 1, so the folder rule
  // outranks the size.
  EXPECT_EQ(sorted(false, kDisplaySize), (std::vector<std::u16string>{u"..", u"z", u"a", u"b"}));
}

TEST_F(FileSystemFolderTest, CompareByEachKind) {
  ItemPtr wav = FileItem(u"b.wav", 10, FILE_ATTRIBUTE_ARCHIVE);
  ItemPtr ogg = FileItem(u"c.OGG", 10, FILE_ATTRIBUTE_HIDDEN);
  ItemPtr bare = FileItem(u"a", 5);
  // Both files get the same write time and already share a size of 10, which forces the date and
  // size comparisons to fall back to the names, "b.wav" before "c.OGG".
  wav->lastWrite = {10, 0};
  ogg->lastWrite = {10, 0};
  EXPECT_LT(Folder()->CompareIds(kDisplaySize, bare.get(), wav.get()), 0);
  EXPECT_LT(Folder()->CompareIds(kDisplaySize, wav.get(), ogg.get()), 0) << "ties by name";
  EXPECT_LT(Folder()->CompareIds(kDisplayDate, wav.get(), ogg.get()), 0) << "ties by name";
  EXPECT_GT(Folder()->CompareIds(kDisplayAttributes, wav.get(), ogg.get()), 0) << "0x20 above 0x2";
  EXPECT_LT(Folder()->CompareIds(kDisplayType, ogg.get(), wav.get()), 0) << ".OGG before .wav";
  EXPECT_LT(Folder()->CompareIds(kDisplayType, bare.get(), ogg.get()), 0) << "no extension comes first";
  // An unknown kind reports equality even though the names differ; there is no fallback to the
  // name here.
  EXPECT_EQ(Folder()->CompareIds(99, wav.get(), ogg.get()), 0);
}

TEST_F(FileSystemFolderTest, CapabilitiesShrinkToWhatAllItemsAllow) {
  // The subfolder and the read-only file must exist before the masks are asked for, since the
  // checks below expect both to show up in the results.
  ASSERT_TRUE(MakeFolder(u"\\My Documents\\Sub"));
  ASSERT_TRUE(MakeFile(u"\\My Documents\\ro.wav", 4, FILE_ATTRIBUTE_READONLY));
  ItemPtr documents = Item(u"\\My Documents");
  ItemPtr file = Item(u"\\My Documents\\ro.wav");
  ItemPtr card = Item(u"\\Storage Card");
  const DWORD all = 0xFFFFFFFF;
  // The mask goes both ways: it enters with the capabilities asked about and leaves with those
  // that hold for the items. Starting from all bits shows everything the handler clears, while a
  // bit missing on entry could not be told from a refused one.
  auto capabilities = [&](std::vector<ShellItem*> items) {
    DWORD mask = all;
    EXPECT_EQ(Folder()->GetAttributesOf(static_cast<UINT>(items.size()), items.data(), &mask), 0);
    return mask;
  };
  DWORD one = capabilities({documents.get()});
  EXPECT_TRUE(one & kCanRename);
  EXPECT_TRUE(one & kHasSubfolders) << "it holds Sub";
  EXPECT_FALSE(one & (kIsRemovable | kIsReadOnly | kCanRestore));
  EXPECT_FALSE(capabilities({documents.get(), file.get()}) & kCanRename) << "two items";
  DWORD onFile = capabilities({file.get()});
  EXPECT_TRUE(onFile & kIsReadOnly);
  EXPECT_FALSE(onFile & (kIsFolder | kHasSubfolders));
  DWORD onCard = capabilities({card.get()});
  EXPECT_TRUE(onCard & kIsRemovable);
  EXPECT_FALSE(onCard & (kCanMove | kCanRename | kCanDelete));
  EXPECT_FALSE(onCard & kHasSubfolders);
  ItemPtr bin;
  // The function hands out a plain pointer, so it lands in a local first and the owning pointer
  // takes it over once the call has succeeded.
  ShellItem* made = nullptr;
  ASSERT_EQ(GetSpecialFolderItem(nullptr, kSpecialFolderRecycleBin, &made), 0);
  bin.reset(made);
  DWORD onBin = capabilities({bin.get()});
  EXPECT_FALSE(onBin & (kCanCopy | kCanRename | kIsDropTarget | kCanMove | kCanDelete));
  EXPECT_TRUE(onBin & kCanRestore);
  ItemPtr parent(MakeParentItem(documents.get(), TRUE));
  EXPECT_FALSE(capabilities({parent.get()}) & (kCanCopy | kHasProperties | kCanMove | kCanRestore));
}

TEST_F(FileSystemFolderTest, SpecialItemsComeWithoutSideEffects) {
  // The pointer starts as a non-null dummy, so finding null afterwards proves that the failing
  // call wrote to it. It must never be dereferenced.
  ShellItem* item = reinterpret_cast<ShellItem*>(1);
  EXPECT_EQ(GetSpecialFolderItem(nullptr, kSpecialFolderNetwork, &item), -1);
  EXPECT_EQ(item, nullptr);
  ASSERT_EQ(GetSpecialFolderItem(nullptr, kSpecialFolderRoot, &item), 0);
  ItemPtr root(item);
  // 0x11 is the read-only bit 0x01 plus the directory bit 0x10.
  EXPECT_EQ(root->attributes, 0x11u);

  // A switched-off bin is not emptied by fetching its item.
  ASSERT_TRUE(MakeFolder(u"\\~Recycled", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(MakeFile(u"\\~Recycled\\kept.wav", 5000));
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TARVO\\Shell", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            0);
  // The switch is written and the key closed before the bin is fetched, so the fetch below runs
  // with the bin already disabled. The file made above then shows whether fetching deleted
  // anything.
  DWORD disabled = 1;
  RegSetValueExW(key, u"RecycleBinDisable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&disabled), 4);
  RegCloseKey(key);
  ASSERT_EQ(GetSpecialFolderItem(nullptr, kSpecialFolderRecycleBin, &item), 0);
  ItemPtr bin(item);
  EXPECT_TRUE(shell_test::Exists(u"\\~Recycled\\kept.wav"));
}

TEST_F(FileSystemFolderTest, AbsoluteCopyStoresTheFullPath) {
  ItemPtr documents = Item(u"\\My Documents");
  // The item stores just "a.txt" and relies on its parent for the rest of the path. The icon is
  // set by hand so that the copy has something resolved to carry over.
  ItemPtr relative(MakeShellItem(u"a.txt", nullptr, documents.get(), FALSE, FALSE));
  relative->icon = 7;
  ShellItem* absolute = nullptr;
  ASSERT_EQ(Folder()->MakeAbsoluteItem(relative.get(), &absolute), 0);
  ItemPtr owned(absolute);
  EXPECT_EQ(std::u16string(absolute->name), u"\\My Documents\\a.txt");
  EXPECT_EQ(std::u16string(ItemNamePart(absolute)), u"a.txt");
  // "\My Documents\" takes 14 characters, so the name part starts at 14 and its dot stands at 15.
  // The offset counts from the start of the stored path, not from the name part.
  EXPECT_EQ(absolute->extensionOffset, 15u);
  // The copy carries its whole path in its name, so it needs no parent and does not depend on the
  // life of the folder item.
  EXPECT_EQ(absolute->parent, nullptr);
  EXPECT_TRUE(absolute->flags & kItemAbsolute);
  EXPECT_EQ(absolute->icon, 7) << "what was resolved stays";
  // The path has 19 characters, yet the record is sized for 2048, so an absolute copy must not be
  // assumed to be as small as its name.
  EXPECT_EQ(absolute->size, ItemBytesFor(2048));
}

TEST_F(FileSystemFolderTest, ParseDisplayNameNeedsAnExistingPath) {
  ASSERT_TRUE(MakeFile(u"\\My Documents\\a.wav"));
  ShellItem* item = nullptr;
  // The caller asks about two capabilities and gets back those that apply. The path names a file,
  // so the folder bit is cleared and the rename bit stays.
  DWORD capabilities = kCanRename | kIsFolder;
  ASSERT_EQ(Folder()->ParseDisplayName(u"\\My Documents\\A.wav", 0, &item, &capabilities), 0);
  ItemPtr owned(item);
  EXPECT_EQ(capabilities, kCanRename);
  // The refused paths are a relative one, a missing file, two patterns and one that climbs above
  // the root. Both patterns would match the existing a.wav in a file search, so they have to be
  // turned down as patterns. The earlier item is already held by its owner, so reusing the
  // variable loses nothing.
  for (const char16_t* refused : {u"My Documents\\a.wav", u"\\My Documents\\none.wav", u"\\My Documents\\*.wav",
                                  u"\\My Documents\\a?wav", u"\\..\\etc"}) {
    EXPECT_EQ(Folder()->ParseDisplayName(refused, 0, &item, nullptr), -1);
    EXPECT_EQ(item, nullptr);
  }
}

TEST_F(FileSystemFolderTest, ServiceObjectsByIdentifier) {
  ItemPtr file = FileItem(u"a.wav", 1);
  ShellItem* items[] = {file.get()};
  void* object = nullptr;
  ASSERT_EQ(Folder()->GetUiObjectOf(nullptr, 1, items, MakeUiObjectId(kUiIconProvider), nullptr, &object), 0);
  EXPECT_EQ(object, IconProvider::Instance());
  // Gives back the reference that came with the successful request; the provider is one shared
  // object, so the pointer stays usable in the lines below.
  IconProvider::Instance()->Release();
  // Starts at 7 so that the zero checked below must have been written by the call.
  DWORD word = 7;
  EXPECT_NE(IconProvider::Instance()->GetSystemImageList(TRUE, &word), nullptr);
  EXPECT_EQ(word, 0u);

  ItemPtr network(MakeShellItem(u"Net", nullptr, nullptr, FALSE, TRUE));
  ShellItem* networkItems[] = {network.get()};
  // The variable still holds the provider from the first request, so the null checked next shows
  // that a refusal clears it.
  EXPECT_EQ(Folder()->GetUiObjectOf(nullptr, 1, networkItems, MakeUiObjectId(kUiIconProvider), nullptr, &object), -1);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(Folder()->GetUiObjectOf(nullptr, 1, items, MakeUiObjectId(kUiPropertyPageProvider), nullptr, &object), -1)
      << "a plain file has no page without the ZIP library";
  // Changes one field and leaves the others as they were, so an identifier has to match as a whole
  // and not just by its first part.
  GUID unknown = MakeUiObjectId(kUiIconProvider);
  unknown.Data2 = 1;
  EXPECT_EQ(Folder()->GetUiObjectOf(nullptr, 1, items, unknown, nullptr, &object), -1);

  ItemPtr bin(MakeRecycleBinItem(TRUE));
  ShellItem* binItems[] = {bin.get()};
  ASSERT_EQ(Folder()->GetUiObjectOf(nullptr, 1, binItems, MakeUiObjectId(kUiPropertyPageProvider), nullptr, &object),
            0);
  EXPECT_EQ(object, GetRecycleBinPageProvider());
}

TEST_F(FileSystemFolderTest, IconIndicesOfTheLibraryList) {
  ItemPtr card = Item(u"\\Storage Card");
  // The base shifts the item's library index: 12 is the base of 10 plus 2. The folder below has no
  // such shift and gets 0 when closed and 1 when open.
  card->imageBase = 10;
  int index = -1;
  ASSERT_EQ(Folder()->GetIconIndex(card.get(), kIconLibrary, &index), 0);
  EXPECT_EQ(index, 12);
  ItemPtr documents = Item(u"\\My Documents");
  Folder()->GetIconIndex(documents.get(), kIconLibrary, &index);
  EXPECT_EQ(index, 0);
  Folder()->GetIconIndex(documents.get(), kIconLibraryOpen, &index);
  EXPECT_EQ(index, 1);
  // With no flags the call answers with the icon stored in the item, not with an index into the
  // library list. Setting it by hand fixes the expected value.
  documents->icon = 33;
  Folder()->GetIconIndex(documents.get(), 0, &index);
  EXPECT_EQ(index, 33) << "the system icon";
}

TEST_F(FileSystemFolderTest, NoRegistryRootWithoutItsLibrary) {
  ShellItem* item = reinterpret_cast<ShellItem*>(1);
  EXPECT_EQ(GetRegistryRootItem(&item), -1);
  EXPECT_EQ(item, nullptr);
}

// Three folder icons and the eight images of the strip, of the small-icon
// size; every call hands out a copy of its own.
TEST_F(FileSystemFolderTest, LibraryImageListHoldsFolderIconsAndTheStrip) {
  // Each caller owns the list it receives and has to destroy it. The first list is destroyed
  // before the second is counted again, which would fail if both shared their images.
  HIMAGELIST first = GetShellImageList();
  HIMAGELIST second = GetShellImageList();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(ImageList_GetImageCount(first), 11);
  int width = 0;
  int height = 0;
  ASSERT_TRUE(ImageList_GetIconSize(first, &width, &height));
  EXPECT_EQ(width, GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(height, width);
  ImageList_Destroy(first);
  EXPECT_EQ(ImageList_GetImageCount(second), 11) << "the copies stand alone";
  ImageList_Destroy(second);
}

// On a larger screen the strip is enlarged to the small-icon size: each of
// its eight images keeps a cell of its own, the Recycle Bin's among them.
TEST_F(FileSystemFolderTest, LibraryImageListKeepsEveryImageOnALargerScreen) {
  // When this returns false the test leaves without checking the list in this process.
  if (!testing_support::RunsOnScreen(480, 800))
    return;
  HIMAGELIST list = GetShellImageList();
  ASSERT_NE(list, nullptr);
  // An image list cuts a bitmap into cells by width. A strip left at its small size would fill
  // fewer of the larger cells than eight, and the total would drop below 3 + 8 = 11.
  EXPECT_EQ(ImageList_GetImageCount(list), 11);
  ImageList_Destroy(list);
}

}  // namespace
