// Items: building, naming, full paths and the library image index.

#include "filemanager/items/ShellTestSupport.h"

#include "filemanager/items/FileSystemFolder.h"
#include "filemanager/items/ShellAllocator.h"

#include <cstring>

namespace {

using shell_test::ItemPtr;

// Short form of MakeShellItem with its arguments in another order: the parent comes second and the
// find data last. By default the item is relative, without parent or data. Items keep a plain
// pointer to their parent, so the parent must outlive them.
ItemPtr Make(const char16_t* name, ShellItem* parent = nullptr, BOOL absolute = FALSE,
             const WIN32_FIND_DATAW* data = nullptr) {
  return ItemPtr(MakeShellItem(name, data, parent, absolute, FALSE));
}

class ShellItemTest : public shell_test::ShellLibraryTest {};

TEST_F(ShellItemTest, RootItemIsAFolderRootWithoutExtension) {
  ItemPtr root = Make(u"\\", nullptr, TRUE);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->attributes, 0x11u);
  EXPECT_EQ(root->flags, kItemRoot | kItemKindFileSystem | kItemAbsolute);
  // The stored name is a lone backslash, so the name part begins behind it and is empty. An
  // extension offset of 0 means that there is none.
  EXPECT_EQ(root->nameOffset, 1u);
  EXPECT_EQ(root->extensionOffset, 0u);
  EXPECT_EQ(root->folder, FileSystemFolder::Instance());
  EXPECT_EQ(root->size, ItemBytesFor(1));
  EXPECT_EQ(root->icon, kIconUnresolved);
  EXPECT_EQ(root->linkMarker, kNoLinkMarker);
}

TEST_F(ShellItemTest, FindDataGivesAttributesTimeAndSize) {
  WIN32_FIND_DATAW data = {};
  data.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE | 0xF0000000u;  // library bits never come from the disk
  data.ftLastWriteTime = {1234, 5678};
  data.nFileSizeLow = 77;
  ItemPtr file = Make(u"a.wav", nullptr, FALSE, &data);
  EXPECT_EQ(file->attributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(file->lastWrite.dwLowDateTime, 1234u);
  EXPECT_EQ(file->fileSize, 77u);
  EXPECT_EQ(file->flags, kItemKindFileSystem);
  EXPECT_EQ(file->extensionOffset, 1u);
  // The item has one 32-bit size field, so a size with a high word is stored as the largest value.
  // Keeping just the low word would show this file as 77 bytes.
  data.nFileSizeHigh = 1;  // 4 GB or more
  EXPECT_EQ(Make(u"big.wav", nullptr, FALSE, &data)->fileSize, 0xFFFFFFFFu);
}

// Both offsets count characters from the start of the stored name.
struct NameCase {
  const char* name;
  const char16_t* stored;
  DWORD nameOffset;
  DWORD extensionOffset;
};

class ItemNameOffsets : public testing::TestWithParam<NameCase> {};

TEST_P(ItemNameOffsets, PointAtTheNamePartAndItsLastDot) {
  ItemPtr item = Make(GetParam().stored);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->nameOffset, GetParam().nameOffset);
  EXPECT_EQ(item->extensionOffset, GetParam().extensionOffset);
}

// In "\My Documents\a.b.wav" the name part starts at 14, the first dot is at 15 and the last at
// 17, which is the one that counts. A dot in a folder name is ignored, and so is the leading dot
// of ".profile".
INSTANTIATE_TEST_SUITE_P(
    ShellItem, ItemNameOffsets,
    testing::Values(NameCase{"Relative", u"song.wav", 0, 4}, NameCase{"RelativeWithoutExtension", u"song", 0, 0},
                    NameCase{"Absolute", u"\\My Documents\\a.b.wav", 14, 17},
                    NameCase{"DotInFolderOnly", u"\\v1.0\\readme", 6, 0},
                    NameCase{"LeadingDotIsNoExtension", u".profile", 0, 0}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST_F(ShellItemTest, FullPathJoinsTheChainUpToTheAbsoluteAncestor) {
  // The root's name already ends in a backslash, so no second one may be added behind it.
  // "\Card\Sub" below has none at its end, so there the separator must be put in.
  ItemPtr root = Make(u"\\", nullptr, TRUE);
  ItemPtr documents = Make(u"My Documents", root.get());
  ItemPtr notes = Make(u"Notes", documents.get());
  ItemPtr file = Make(u"a.wav", notes.get());
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(GetItemPath(file.get(), path, MAX_PATH));
  EXPECT_EQ(std::u16string(path), u"\\My Documents\\Notes\\a.wav");
  // An absolute item ends the climb: its name is the full path so far, and no parent is needed
  // above it.
  ItemPtr absolute = Make(u"\\Card\\Sub", nullptr, TRUE);
  ItemPtr inside = Make(u"b.wav", absolute.get());
  ASSERT_TRUE(GetItemPath(inside.get(), path, MAX_PATH));
  EXPECT_EQ(std::u16string(path), u"\\Card\\Sub\\b.wav");
  ASSERT_TRUE(GetItemPath(notes.get(), path, MAX_PATH));
  EXPECT_EQ(std::u16string(path), u"\\My Documents\\Notes");
}

// A path that does not fit is refused whole: a cut path would name another entry.
TEST_F(ShellItemTest, FullPathThatDoesNotFitFails) {
  ItemPtr root = Make(u"\\", nullptr, TRUE);
  std::u16string folderName(200, u'f');
  ItemPtr folder = Make(folderName.c_str(), root.get());
  // The folder part takes 1 + 200 + 1 = 202 characters. With 57 more the path has 259 and its NUL
  // fills the last of 260 places; with 58 there is no room for the NUL. The third row shows that
  // longer names fail in the same way.
  struct {
    size_t fileChars;
    bool fits;
  } const cases[] = {{57, true}, {58, false}, {59, false}};  // "\" + 200 + "\" + n, NUL in 260
  for (const auto& each : cases) {
    std::u16string fileName(each.fileChars, u'a');
    ItemPtr file = Make(fileName.c_str(), folder.get());
    // The buffer starts with text in it, so an empty string after a failure proves that the call
    // cleared it. Callers can rely on never seeing a partial path.
    WCHAR path[MAX_PATH] = u"junk";
    EXPECT_EQ(GetItemPath(file.get(), path, MAX_PATH), each.fits ? TRUE : FALSE) << each.fileChars;
    EXPECT_EQ(std::u16string(path).size(), each.fits ? 202 + each.fileChars : 0u) << each.fileChars;
  }
  WCHAR small[4];
  EXPECT_FALSE(GetItemPath(Make(u"\\abcd", nullptr, TRUE).get(), small, 4)) << "absolute names are not cut either";
  EXPECT_EQ(small[0], 0);
}

TEST_F(ShellItemTest, LibraryImageIndexFollowsTheTableOrder) {
  // Rows with several marks show which one wins. The recycle bin beats the ZIP mark (9, not 8),
  // the ZIP mark beats an own icon (8, not 12), an own icon beats the temporary bit (12, not 2),
  // and that bit beats a plain folder (2, not 0). The icon argument of 12 counts only where the
  // own-icon mark decides.
  struct {
    WORD flags;
    DWORD attributes;
    WORD icon;
    int index;
  } const rows[] = {
      {kItemNetwork | kItemInNetwork, 0, 0, 5},
      {kItemNetwork | kItemRoot, 0, 0, 7},
      {kItemNetwork, kItemZipArchive, 0, 4},
      {kItemRoot, kItemZipArchive, 0, 3},
      {kItemRecycleBin, kItemZipArchive, 0, 9},
      {0, kItemZipArchive | kItemOwnIcon, 12, 8},
      {0, kItemOwnIcon | FILE_ATTRIBUTE_TEMPORARY, 12, 12},
      {0, FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_DIRECTORY, 12, 2},
      {0, FILE_ATTRIBUTE_DIRECTORY, 12, 0},
  };
  for (const auto& row : rows)
    EXPECT_EQ(GetLibraryImageIndex(row.flags, row.attributes, row.icon), row.index) << row.flags << " " << row.attributes;
}

TEST_F(ShellItemTest, ParentAndRecycleBinItems) {
  ItemPtr folder = Make(u"\\My Documents", nullptr, TRUE);
  // A value other than the default, so that the check below shows the parent item taking its image
  // base from the folder it was made for.
  folder->imageBase = 3;
  ItemPtr parent(MakeParentItem(folder.get(), FALSE));
  EXPECT_EQ(std::u16string(parent->name), u"..");
  EXPECT_EQ(parent->attributes, kItemVirtual | FILE_ATTRIBUTE_DIRECTORY);
  // The name is made of dots, yet none of them starts an extension.
  EXPECT_EQ(parent->extensionOffset, 0u);
  EXPECT_EQ(parent->parent, folder.get());
  EXPECT_EQ(parent->imageBase, 3);

  ItemPtr bin(MakeRecycleBinItem(TRUE));
  EXPECT_EQ(std::u16string(bin->name), u"\\Recycle Bin");
  EXPECT_EQ(bin->attributes, kItemRecycled | FILE_ATTRIBUTE_DIRECTORY);
  // The bin's icon is set from the start and equals the library index that the table above gives
  // for the bin.
  EXPECT_EQ(bin->icon, 9);
  EXPECT_TRUE(bin->flags & kItemRecycleBin);
}

TEST_F(ShellItemTest, ItemFromPathTakesFindDataOnlyFromThatPath) {
  ASSERT_TRUE(shell_test::MakeFile(u"\\My Documents\\a.wav", 5));
  // The path differs from the stored one in case alone, and the file's data is still found.
  ItemPtr found(MakeItemFromPath(u"\\my documents\\A.WAV"));
  EXPECT_EQ(found->fileSize, 5u);
  EXPECT_TRUE(found->flags & kItemAbsolute);
  // A missing path still yields an item, just without attributes, so getting an item back does not
  // prove that the file exists.
  ItemPtr missing(MakeItemFromPath(u"\\My Documents\\none.wav"));
  EXPECT_EQ(missing->attributes, 0u);
  // A file search with this pattern would find a.wav and its 5 bytes, so a size of 0 shows that no
  // such data was taken over.
  ItemPtr pattern(MakeItemFromPath(u"\\My Documents\\*.wav"));
  EXPECT_EQ(pattern->fileSize, 0u) << "a pattern finds no other file's data";
  ItemPtr folder(MakeItemFromPath(u"\\My Documents"));
  EXPECT_EQ(folder->attributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

// Items are single blocks of the library's allocator, freed by their holder.
TEST_F(ShellItemTest, RenameRecordGrowsThroughTheAllocator) {
  ItemPtr item = Make(u"a.wav");
  item->icon = 4;
  ShellItem* renamed = nullptr;
  std::u16string longName(100, u'n');
  // The record was made for five characters and cannot hold a hundred, so the call may hand back
  // another block. From here on the returned pointer is the one to use, not the one passed in.
  ASSERT_EQ(item->folder->SetNameOf(item.get(), longName.c_str(), 0, &renamed), 0);
  // Gives up the old pointer without freeing it, as the rename has already dealt with that block.
  // Letting the owner free it too would release the memory twice.
  item.release();
  ItemPtr owner(renamed);
  EXPECT_EQ(std::u16string(renamed->name), longName);
  EXPECT_EQ(renamed->size, ItemBytesFor(100));
  EXPECT_EQ(renamed->icon, kIconUnresolved) << "resolved again for the new name";
  ShellItem* same = nullptr;
  // The record keeps its room for 100 characters, so the new name is written in place and the
  // owner above remains valid. The extension offset is worked out again for "b.ogg".
  ASSERT_EQ(renamed->folder->SetNameOf(renamed, u"b.ogg", 0, &same), 0);
  EXPECT_EQ(same, renamed) << "a shorter name fits the record";
  EXPECT_EQ(same->extensionOffset, 1u);
  ShellAllocator* allocator = nullptr;
  // Success is 1 here, unlike the 0 that the rename calls return.
  EXPECT_EQ(GetShellAllocator(&allocator), 1);
  EXPECT_EQ(allocator, ShellAllocator::Instance());
}

}  // namespace
