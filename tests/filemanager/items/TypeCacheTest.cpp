// Type names and icons, and the per-extension cache that saves lookups.

#include "filemanager/items/ShellTestSupport.h"

#include "filemanager/items/TypeCache.h"

namespace {

using shell_test::ItemPtr;

// Fixture that empties the cache before a test, so slot contents and the slot next in turn can be
// checked exactly, whatever lookups ran earlier. Resolve drives the cache through an item's
// folder, as the program does, and Slot reads back what that left in the table.
class TypeCacheTest : public shell_test::ShellLibraryTest {
 protected:
  void SetUp() override {
    ShellLibraryTest::SetUp();
    ResetTypeCacheForTesting();
  }

  // Resolves a file item named name (absolute, so it is its own path holder).
  ItemPtr Resolve(const char16_t* name, DWORD attributes = FILE_ATTRIBUTE_NORMAL, int* result = nullptr) {
    std::u16string path = std::u16string(u"\\My Documents\\") + name;
    ItemPtr item(MakeShellItem(path.c_str(), nullptr, nullptr, TRUE, FALSE));
    item->attributes = attributes;
    int resolved = item->folder->ResolveTypeInfo(item.get(), item.get());
    if (result)
      *result = resolved;
    return item;
  }

  // The shared slots come first in the table, from index 0. Seeded entries lie further on, such as
  // wav at 15.
  static std::u16string Slot(int index) { return TypeCacheEntries(nullptr)[index].extension; }
};

TEST_F(TypeCacheTest, FilesTakeTheirTypeAndIcon) {
  ItemPtr wave = Resolve(u"song.WAV");
  EXPECT_EQ(std::u16string(wave->typeName), u"Wave Sound");
  EXPECT_EQ(wave->icon, 5);
  EXPECT_EQ(wave->linkMarker, kNoLinkMarker);
  ItemPtr folder = Resolve(u"my.dir", FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(std::u16string(folder->typeName), u"Folder");
  EXPECT_EQ(folder->icon, 1);
  // The temporary attribute on a directory is what turns "Folder" into "Storage Card"; the name
  // plays no part.
  ItemPtr card = Resolve(u"Card", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
  EXPECT_EQ(std::u16string(card->typeName), u"Storage Card");
  ItemPtr shortcut = Resolve(u"Vocel.lnk");
  EXPECT_EQ(shortcut->linkMarker, 1) << "a shortcut gets its overlay";
  int overlay = -1;
  EXPECT_EQ(shortcut->folder->GetIconIndex(shortcut.get(), kIconOverlay, &overlay), 0);
  EXPECT_EQ(overlay, 1);
  EXPECT_EQ(wave->folder->GetIconIndex(wave.get(), kIconOverlay, &overlay), -1);
  ItemPtr plain = Resolve(u"README");
  EXPECT_EQ(std::u16string(plain->typeName), u"File");
}

// Four shared slots, filled in turn: the fifth new extension replaces the
// first; using a cached extension of slot k makes slot k the last to go.
TEST_F(TypeCacheTest, SharedSlotsAreReplacedRoundRobin) {
  for (const char16_t* name : {u"a.aaa", u"b.bbb", u"c.ccc", u"d.ddd"})
    Resolve(name);
  EXPECT_EQ(Slot(0), u"aaa");
  EXPECT_EQ(Slot(3), u"ddd");
  Resolve(u"e.eee");
  EXPECT_EQ(Slot(0), u"eee") << "the fifth replaces the first";

  // After e.eee took slot 0 the turn stood at slot 1. Using bbb there moves it on to 2, so f, g
  // and h fill slots 2, 3 and 0, and i.iii then takes slot 1. The capitals also show that the
  // lookup ignores case.
  Resolve(u"again.BBB");  // slot 1 used: it goes last
  int next = -1;
  TypeCacheEntries(&next);
  EXPECT_EQ(next, 2);
  for (const char16_t* name : {u"f.fff", u"g.ggg", u"h.hhh"})
    Resolve(name);
  EXPECT_EQ(Slot(2), u"fff");
  EXPECT_EQ(Slot(0), u"hhh");
  EXPECT_EQ(Slot(1), u"bbb") << "the slot used last is still there";
  Resolve(u"i.iii");
  EXPECT_EQ(Slot(1), u"iii");

  // Other extensions are never cached.
  Resolve(u"long.jpeg");
  Resolve(u"run.exe");
  Resolve(u"x.lnk");
  for (int i = 0; i < kTypeCacheSharedSlots; ++i) {
    // A longer extension cut to three letters would show up here as jpe.
    EXPECT_NE(Slot(i), u"jpe");
    EXPECT_NE(Slot(i), u"exe");
    EXPECT_NE(Slot(i), u"lnk");
  }
}

TEST_F(TypeCacheTest, SeededEntriesResolveOnFirstUse) {
  // The pointer is kept across Resolve on purpose: the entry must be filled in place for the later
  // checks to see it.
  const TypeCacheEntry* entries = TypeCacheEntries(nullptr);
  EXPECT_EQ(std::u16string(entries[15].extension), u"wav");
  EXPECT_EQ(entries[15].icon, kIconUnresolved);
  Resolve(u"x.wav");
  EXPECT_EQ(entries[15].icon, 5);
  EXPECT_EQ(std::u16string(entries[15].typeName), u"Wave Sound");
  int next = -1;
  TypeCacheEntries(&next);
  EXPECT_EQ(next, 0) << "seeded entries leave the shared turn alone";
}

TEST_F(TypeCacheTest, FailedPlatformLookupIsUnknownType) {
  // Starts at 0, so that the 1 expected below proves a failed lookup still fills its outputs.
  WORD icon = 0;
  WCHAR type[32];
  EXPECT_FALSE(QueryTypeInfo(nullptr, 0, &icon, type));
  EXPECT_EQ(icon, 1);
  EXPECT_EQ(std::u16string(type), u"Unknown Type");
  EXPECT_TRUE(QueryTypeInfo(u"\\x.ogg", FILE_ATTRIBUTE_NORMAL, &icon, type));
  EXPECT_EQ(std::u16string(type), u"OGG Vorbis Audio");
}

}  // namespace
