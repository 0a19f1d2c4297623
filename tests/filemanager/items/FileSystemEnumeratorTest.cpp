// Enumerating file-system folders by the enumeration flags, patterns, type
// filters and callbacks.

#include "filemanager/items/ShellTestSupport.h"

#include "filemanager/items/ItemPatterns.h"
#include "filemanager/items/ZipFolderSupport.h"
#include "support/TestDevice.h"

#include <vocel/cards.h>

#include <algorithm>
#include <unistd.h>

namespace {

using shell_test::ItemPtr;
using shell_test::MakeFile;
using shell_test::MakeFolder;
using Names = std::vector<std::u16string>;

// \My Documents\Box holds one entry of each kind the flags tell apart.
class FileSystemEnumeratorTest : public shell_test::ShellLibraryTest {
 protected:
  // Most entries differ in one trait, so a flag can be seen to let in its own. driver.DLL has no
  // special attribute and is held back by its extension, without regard to case; a.dllx only
  // begins like it and has to show.
  void SetUp() override {
    ShellLibraryTest::SetUp();
    ASSERT_TRUE(MakeFolder(u"\\My Documents\\Box"));
    ASSERT_TRUE(MakeFolder(u"\\My Documents\\Box\\Sub"));
    ASSERT_TRUE(MakeFolder(u"\\My Documents\\Box\\Secret", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(MakeFile(u"\\My Documents\\Box\\a.wav"));
    ASSERT_TRUE(MakeFile(u"\\My Documents\\Box\\b.ogg"));
    ASSERT_TRUE(MakeFile(u"\\My Documents\\Box\\hidden.wav", 4, FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(MakeFile(u"\\My Documents\\Box\\locked.wav", 4, FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(MakeFile(u"\\My Documents\\Box\\sys.wav", 4, FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(MakeFile(u"\\My Documents\\Box\\driver.DLL"));
    ASSERT_TRUE(MakeFile(u"\\My Documents\\Box\\a.dllx"));
    m_box = Item(u"\\My Documents\\Box");
  }

  ItemPtr m_box;
};

struct FlagsCase {
  const char* name;
  DWORD flags;
  Names expected;
};

class EnumerationFlags : public FileSystemEnumeratorTest, public testing::WithParamInterface<FlagsCase> {};

TEST_P(EnumerationFlags, ChooseTheEntries) {
  EXPECT_EQ(List(m_box.get(), GetParam().flags), GetParam().expected);
}

// Flags add to the plain list: kEnumHidden brings Secret and hidden.wav, kEnumReadOnly brings
// locked.wav, and kEnumSystem brings sys.wav together with driver.DLL. The parent item needs
// kEnumFiles: asked for with folders alone, it does not come. 0xFFFF lists all nine entries of the
// box but no "..".
INSTANTIATE_TEST_SUITE_P(
    FileSystemEnumerator, EnumerationFlags,
    testing::Values(
        FlagsCase{"FoldersAndFiles", kEnumFolders | kEnumFiles, {u"Sub", u"a.dllx", u"a.wav", u"b.ogg"}},
        FlagsCase{"FilesWithoutFolders", kEnumFiles, {u"a.dllx", u"a.wav", u"b.ogg"}},
        FlagsCase{"FoldersOnly", kEnumFolders, {u"Sub"}},
        FlagsCase{"Hidden", kEnumFolders | kEnumFiles | kEnumHidden, {u"Secret", u"Sub", u"a.dllx", u"a.wav", u"b.ogg", u"hidden.wav"}},
        FlagsCase{"ReadOnly", kEnumFiles | kEnumReadOnly, {u"a.dllx", u"a.wav", u"b.ogg", u"locked.wav"}},
        FlagsCase{"System", kEnumFiles | kEnumSystem, {u"a.dllx", u"a.wav", u"b.ogg", u"driver.DLL", u"sys.wav"}},
        FlagsCase{"NoExclusion", 0xFFFF, {u"Secret", u"Sub", u"a.dllx", u"a.wav", u"b.ogg", u"driver.DLL", u"hidden.wav", u"locked.wav", u"sys.wav"}},
        FlagsCase{"ParentFirst", kEnumFiles | kEnumParentItem, {u"..", u"a.dllx", u"a.wav", u"b.ogg"}},
        FlagsCase{"ParentOnlyWithFiles", kEnumFolders | kEnumParentItem, {u"Sub"}}),
    [](const testing::TestParamInfo<FlagsCase>& info) { return std::string(info.param.name); });

TEST_F(FileSystemEnumeratorTest, AbsoluteItemsStoreTheirPaths) {
  std::vector<ItemPtr> items;
  ItemEnumerator* enumerator = nullptr;
  // Set before the enumeration starts, so that the check further down can see the children take it
  // over from their folder.
  m_box->imageBase = 2;
  ASSERT_EQ(m_box->folder->EnumObjects(m_box.get(), kEnumFiles | kEnumAbsolute | kEnumParentItem, &enumerator, 0, 0), 0);
  // The parent item keeps its bare name even when the others store full paths. As it comes first,
  // a.dllx is item 1 and a.wav is item 2.
  EXPECT_EQ(shell_test::Names(enumerator, &items),
            (Names{u"..", u"\\My Documents\\Box\\a.dllx", u"\\My Documents\\Box\\a.wav", u"\\My Documents\\Box\\b.ogg"}));
  enumerator->Release();
  EXPECT_TRUE(items[1]->flags & kItemAbsolute);
  // The parent is the folder item itself and not a copy, so m_box has to live as long as its items
  // use it.
  EXPECT_EQ(items[1]->parent, m_box.get());
  EXPECT_EQ(items[1]->imageBase, 2);
  EXPECT_EQ(items[2]->fileSize, 4u);
  // A stored full path is not joined to the parent's path a second time.
  EXPECT_EQ(shell_test::DisplayName(items[2].get(), kDisplayFullPath), u"\\My Documents\\Box\\a.wav");
}

TEST_F(FileSystemEnumeratorTest, ParentItemComesOnceAndNeverInTheRoot) {
  ASSERT_TRUE(MakeFolder(u"\\My Documents\\Empty"));
  ItemPtr empty = Item(u"\\My Documents\\Empty");
  EXPECT_EQ(List(empty.get(), 0x00100002), (Names{u".."}));
  ItemPtr root(MakeShellItem(u"\\", nullptr, nullptr, TRUE, FALSE));
  // kEnumFiles is set here, so it is being the root that keeps ".." out.
  Names top = List(root.get(), kEnumFolders | kEnumFiles | kEnumParentItem);
  EXPECT_EQ(top, (Names{u"My Documents", u"Program Files", u"Storage Card", u"Windows"}));

  ItemEnumerator* enumerator = nullptr;
  ASSERT_EQ(m_box->folder->EnumObjects(m_box.get(), kEnumFiles | kEnumParentItem, &enumerator, 0, 0), 0);
  EXPECT_EQ(enumerator->Skip(2), 0) << "\"..\" and a.dllx";
  EXPECT_EQ(shell_test::Names(enumerator), (Names{u"a.wav", u"b.ogg"}));
  // A reset starts over with the entries but does not bring back the parent item, which the first
  // pass has used up.
  EXPECT_EQ(enumerator->Reset(), 0);
  EXPECT_EQ(shell_test::Names(enumerator), (Names{u"a.dllx", u"a.wav", u"b.ogg"})) << "no second \"..\"";
  // Skipping nothing succeeds even at the end; skipping one fails, as no entry is left.
  EXPECT_EQ(enumerator->Skip(0), 0);
  EXPECT_EQ(enumerator->Skip(1), -1) << "ended first";
  enumerator->Release();
}

TEST_F(FileSystemEnumeratorTest, PatternListIsTheCallersAndMatchesWithoutCase) {
  // Each pattern ends with a null, and one more null, the literal's own, closes the list. a.wav
  // matches both patterns and comes once; hidden.wav, locked.wav and sys.wav match the first, but
  // the flags that would show them are not set.
  const WCHAR patterns[] = u"*.WAV\0A*\0";  // constant: the enumerator must not write it
  EXPECT_EQ(List(m_box.get(), kEnumFiles | kEnumPatternList, reinterpret_cast<uintptr_t>(patterns)),
            (Names{u"a.dllx", u"a.wav"}));
  const WCHAR starsOnly[] = u"**\0";
  EXPECT_EQ(List(m_box.get(), kEnumFiles | kEnumPatternList, reinterpret_cast<uintptr_t>(starsOnly)),
            (Names{u"a.dllx", u"a.wav", u"b.ogg"}));
}

// Answers 1 to keep an entry, 0 to leave it out and -1 to end the listing. The folder arrives with
// a backslash at its end, and user carries the address of the test's counter.
int SkipOggStopAtB(const WCHAR* folder, const WIN32_FIND_DATAW* data, uintptr_t user) {
  EXPECT_EQ(std::u16string(folder), u"\\My Documents\\Box\\");
  ++*reinterpret_cast<int*>(user);
  // Tested before the extension, so b.ogg ends the listing and is not just left out.
  if (data->cFileName[0] == u'b')
    return -1;
  return wcsstr(data->cFileName, u".ogg") ? 0 : 1;
}

TEST_F(FileSystemEnumeratorTest, CallbackSkipsOrEndsTheEnumeration) {
  int calls = 0;
  ItemEnumerator* enumerator = nullptr;
  ASSERT_EQ(m_box->folder->EnumObjects(m_box.get(), kEnumFolders | kEnumFiles | kEnumCallback, &enumerator,
                                       reinterpret_cast<uintptr_t>(&SkipOggStopAtB), reinterpret_cast<uintptr_t>(&calls)),
            0);
  EXPECT_EQ(shell_test::Names(enumerator), (Names{u"Sub", u"a.dllx", u"a.wav"}));
  // The calls are for Sub, a.dllx, a.wav and b.ogg. Secret is not among them: the flags drop it
  // before the callback is asked.
  EXPECT_EQ(calls, 4) << "b.ogg ended it";
  enumerator->Release();
}

TEST_F(FileSystemEnumeratorTest, TypeFilterAddsMatchingFilesToFoldersOnlyWithTheirIcons) {
  TypeFilterEntry filter[] = {{1, 42, u"ogg"}, {0, 0, u""}};
  std::vector<ItemPtr> items;
  ItemEnumerator* enumerator = nullptr;
  // kEnumFiles is not set, so b.ogg comes through the filter alone; a.wav and a.dllx match no
  // entry of it and stay out.
  ASSERT_EQ(m_box->folder->EnumObjects(m_box.get(), kEnumFolders | kEnumTypeFilter, &enumerator,
                                       reinterpret_cast<uintptr_t>(filter), 0),
            0);
  EXPECT_EQ(shell_test::Names(enumerator, &items), (Names{u"Sub", u"b.ogg"}));
  enumerator->Release();
  EXPECT_EQ(items[1]->icon, 42);
  EXPECT_TRUE(items[1]->attributes & kItemOwnIcon);
  int index = -1;
  items[1]->folder->GetIconIndex(items[1].get(), kIconLibrary, &index);
  EXPECT_EQ(index, 42);
}

// The bin's folder never shows, and inside it the index never does.
TEST_F(FileSystemEnumeratorTest, RecycleFolderIsHiddenAndItsContentsMarked) {
  ASSERT_TRUE(MakeFolder(u"\\~Recycled", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(MakeFile(u"\\~Recycled\\~RECYCLE.trb"));
  ASSERT_TRUE(MakeFile(u"\\~Recycled\\~Recycle.trb2"));  // an unfinished rewrite
  ASSERT_TRUE(MakeFile(u"\\~Recycled\\~Recycle.bad"));   // a damaged index kept
  ASSERT_TRUE(MakeFile(u"\\~Recycled\\gone.wav"));
  ItemPtr root(MakeShellItem(u"\\", nullptr, nullptr, TRUE, FALSE));
  Names top = List(root.get(), 0xFFFF);
  EXPECT_EQ(std::count(top.begin(), top.end(), u"~Recycled"), 0) << "whatever the flags";
  ItemPtr bin = Item(u"\\~Recycled");
  std::vector<ItemPtr> items;
  ItemEnumerator* enumerator = nullptr;
  // In the box these flags show hidden and system entries too, so what is missing here is kept out
  // by a rule of the bin's own.
  ASSERT_EQ(bin->folder->EnumObjects(bin.get(), 0xFFFF, &enumerator, 0, 0), 0);
  EXPECT_EQ(shell_test::Names(enumerator, &items), (Names{u"gone.wav"}));
  enumerator->Release();
  EXPECT_TRUE(items[0]->attributes & kItemRecycled);
}

// A link is listed as a file and never followed out of the device.
TEST_F(FileSystemEnumeratorTest, LinkPointingOutOfTheRootIsAPlainEntry) {
  ASSERT_EQ(symlink("/", testing_support::HostPath("\\My Documents\\Box\\out").c_str()), 0);
  std::vector<ItemPtr> items;
  ItemEnumerator* enumerator = nullptr;
  ASSERT_EQ(m_box->folder->EnumObjects(m_box.get(), kEnumFolders | kEnumFiles, &enumerator, 0, 0), 0);
  Names names = shell_test::Names(enumerator, &items);
  enumerator->Release();
  // Stops the test unless the link is last, since the next check looks at the last item.
  ASSERT_EQ(names.back(), u"out");
  // The link's target is a directory, but that must not show in the item's attributes.
  EXPECT_FALSE(items.back()->attributes & FILE_ATTRIBUTE_DIRECTORY);
  ItemPtr link = Item(u"\\My Documents\\Box\\out");
  EXPECT_EQ(List(link.get(), kEnumFolders | kEnumFiles), Names{}) << "nothing behind it";
}

// Entries found after the card went cannot be used: their items name
// nothing any more.
TEST_F(FileSystemEnumeratorTest, CardPulledDuringAListingLeavesItemsOfNothing) {
  for (const char16_t* name : {u"\\Storage Card\\1.wav", u"\\Storage Card\\2.wav", u"\\Storage Card\\3.wav"})
    ASSERT_TRUE(MakeFile(name));
  ItemPtr card = Item(u"\\Storage Card");
  ItemEnumerator* enumerator = nullptr;
  ASSERT_EQ(card->folder->EnumObjects(card.get(), kEnumFiles, &enumerator, 0, 0), 0);
  ShellItem* first = nullptr;
  // One entry is taken so that the listing is under way when the card goes. Next hands the item
  // over to the caller, who frees it.
  ASSERT_EQ(enumerator->Next(1, &first, nullptr), 0);
  FreeShellItem(first);
  std::string error;
  ASSERT_TRUE(device::RemoveCard(u"Storage Card", &error)) << error;
  // The enumerator may still hand out names or may have none left; the test accepts both and only
  // asks that no such path exists.
  for (const std::u16string& name : shell_test::Names(enumerator)) {
    std::u16string path = u"\\Storage Card\\" + name;
    EXPECT_FALSE(shell_test::Exists(path.c_str()));
  }
  EXPECT_EQ(enumerator->Reset(), -1) << "a new search finds no card";
  enumerator->Release();
}

TEST_F(FileSystemEnumeratorTest, ZipArchivesAreFoldersOnlyWhenTheLibraryIsThere) {
  // The capitals make sure that the extension is known without regard to case.
  ASSERT_TRUE(MakeFile(u"\\My Documents\\Box\\music.ZIP"));
  ASSERT_TRUE(MakeFile(u"\\My Documents\\Box\\other.zipx"));
  EXPECT_EQ(List(m_box.get(), kEnumFolders | kEnumZipAsFolders), (Names{u"Sub"})) << "no library, no archives";
  ItemPtr plain = Item(u"\\My Documents\\Box\\music.ZIP");
  EXPECT_FALSE(plain->attributes & kItemZipArchive);

  // The library file beside the program makes archives known at set-up.
  ExitShellLibrary(FALSE);
  ASSERT_TRUE(MakeFolder(u"\\Program Files\\Vocel"));
  ASSERT_TRUE(MakeFile(u"\\Program Files\\Vocel\\TZipShell.dll"));
  InitShellLibrary(nullptr, nullptr, nullptr);
  // kEnumFiles is not set, so music.ZIP can only be here as a folder.
  EXPECT_EQ(List(m_box.get(), kEnumFolders | kEnumZipAsFolders), (Names{u"Sub", u"music.ZIP"}));
  ItemPtr archive = Item(u"\\My Documents\\Box\\music.ZIP");
  EXPECT_TRUE(archive->attributes & kItemZipArchive);
  ItemPtr notArchive = Item(u"\\My Documents\\Box\\other.zipx");
  EXPECT_FALSE(notArchive->attributes & kItemZipArchive) << ".zipx is another format";
  // Both bits go in as questions, and the answer comes back in the same variable; an archive has
  // to keep both.
  DWORD capabilities = kIsFolder | kHasSubfolders;
  // The cast passes the address of the owner as an array of one pointer, which works only while
  // ItemPtr holds nothing but that pointer.
  archive->folder->GetAttributesOf(1, reinterpret_cast<ShellItem* const*>(&archive), &capabilities);
  EXPECT_EQ(capabilities, kIsFolder | kHasSubfolders);

  // That file is no library: the first use finds out, and archives are files again.
  EXPECT_EQ(List(archive.get(), kEnumFolders | kEnumFiles), Names{});
  // The listing just above was that first use, and its failure is remembered for the items made
  // after it.
  EXPECT_FALSE(GetZipFolderSupport()->IsAvailable());
  ItemPtr again = Item(u"\\My Documents\\Box\\music.ZIP");
  EXPECT_FALSE(again->attributes & kItemZipArchive);
}

}  // namespace
