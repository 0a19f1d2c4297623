// The Recycle Bin's index file: its bytes, growth, removal, look-ups and
// what a damaged or crafted index does.

#include "filemanager/recycle/RecycleBinStore.h"

#include "foundation/ByteOrder.h"
#include "foundation/GeneralHelpers.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// The bin as the device sees it; kIndexHost below names the index inside it for the host file
// helpers. Both must point to the same place.
constexpr WCHAR kBin[] = u"\\~Recycled";
const std::string kIndexHost = "/~Recycled/~Recycle.trb";

// Reads the index past the store, straight from the host's file, so that a mistake made alike in
// the store's writing and reading still shows up in the bytes.
std::string IndexBytes() {
  return testing_support::ReadHostFile(testing_support::HostPath(kIndexHost));
}

// A failed ASSERT in a helper ends the helper, not the test that called it; the failure is
// recorded and the test runs on. The same holds for Add in the fixture.
void WriteIndexBytes(const std::string& bytes) {
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath(kIndexHost), bytes));
}

std::string Le32(DWORD value) {
  BYTE bytes[4];
  PutLe32(bytes, value);
  return std::string(reinterpret_cast<char*>(bytes), 4);
}

// The bytes of a path as the index keeps them, with the closing zero: (length + 1) * 2. The 10
// characters of "\a\one.txt" take 22 bytes.
std::string Utf16(const std::u16string& text) {
  std::string bytes(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2);
  return bytes;
}

// The hash covers the UTF-16 bytes of the name without the closing zero. The caller has to lower
// the case first, which is what makes look-ups blind to case.
DWORD Hash(const std::u16string& lowerName) {
  return Crc32(lowerName.data(), static_cast<DWORD>(lowerName.size() * 2), 0);
}

// The index an independent writer would make: header, entries padded to
// capacity, paths in order.
std::string BuildIndex(const std::vector<std::pair<std::u16string, DWORD>>& entries, DWORD capacity) {
  std::string table;
  std::string paths;
  DWORD total = 0;
  // The header is four numbers (16 bytes) and each entry three (12 bytes): hash, size and path
  // offset. With 256 slots the paths start at 16 + 256 * 12 = 3088.
  DWORD areaStart = 16 + capacity * 12;
  for (const auto& entry : entries) {
    // Only the part after the last backslash is hashed. Without a backslash, rfind gives npos,
    // npos + 1 is 0 and the whole text is the name.
    std::u16string name = entry.first.substr(entry.first.rfind(u'\\') + 1);
    for (auto& c : name)
      c = towlower(c);
    // Offsets count from the start of the file, not of the path area. In GoodIndex the first path
    // lies at 3088 and, being 22 bytes long, puts the second at 3110.
    table += Le32(Hash(name)) + Le32(entry.second) + Le32(areaStart + static_cast<DWORD>(paths.size()));
    paths += Utf16(entry.first);
    total += entry.second;
  }
  // Unused slots are zeros. There must be no more entries than capacity, or this would cut entries
  // off instead of padding.
  table.resize(capacity * 12, '\0');
  return Le32(0xEEBBCCAA) + Le32(static_cast<DWORD>(entries.size())) + Le32(capacity) + Le32(total) + table + paths;
}

class RecycleBinStoreTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateDirectoryW(kBin, nullptr)); }

  void Add(RecycleBinStore& store, const std::u16string& origin, DWORD size) {
    ASSERT_TRUE(store.Add(size, origin.c_str()));
  }
};

TEST_F(RecycleBinStoreTest, NewIndexIs3088BytesOfHeaderAndEmptySlots) {
  RecycleBinStore store;
  ASSERT_TRUE(store.Open(kBin, RecycleBinStore::OpenMode::Create));
  store.Close();
  // The store is closed first, so the file is compared in its final state. An empty index already
  // has its full table: 256 zeroed slots after the header.
  EXPECT_EQ(IndexBytes(), BuildIndex({}, 256));
  EXPECT_EQ(IndexBytes().size(), 3088u);
  EXPECT_TRUE(GetFileAttributesW(u"\\~Recycled\\~Recycle.trb") & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(RecycleBinStoreTest, AddsAppendPathsAndEntriesByteExact) {
  RecycleBinStore store;
  ASSERT_TRUE(store.Open(kBin, RecycleBinStore::OpenMode::Create));
  Add(store, u"\\My Documents\\Memo.WAV", 1000);
  Add(store, u"\\a\\b.txt", 7);
  store.Close();
  // The paths keep their letter case, though the hash is taken from the lowered name: "Memo.WAV"
  // is stored as written and hashed as "memo.wav".
  EXPECT_EQ(IndexBytes(), BuildIndex({{u"\\My Documents\\Memo.WAV", 1000}, {u"\\a\\b.txt", 7}}, 256));
}

TEST_F(RecycleBinStoreTest, The257thEntryGrowsTheTableAndKeepsEveryPath) {
  RecycleBinStore store;
  ASSERT_TRUE(store.Open(kBin, RecycleBinStore::OpenMode::Create));
  std::vector<std::pair<std::u16string, DWORD>> entries;
  for (DWORD i = 0; i < 257; ++i) {
    // Gives each entry its own name: the letter repeats after 26 entries, but then one more x
    // follows. Entry 0 is "fileax", entry 26 is "fileaxx".
    std::u16string path = u"\\f\\file" + std::u16string(1, u'a' + i % 26) + std::u16string(i / 26 + 1, u'x');
    entries.push_back({path, i});
    Add(store, path, i);
  }
  EXPECT_EQ(store.Count(), 257);
  WCHAR origin[MAX_PATH];
  for (int i = 0; i < 257; ++i) {
    // GetEntry returns the entry's size and fills in its path. The sizes equal the indexes here,
    // so a swapped or lost entry shows at once.
    EXPECT_EQ(store.GetEntry(i, origin, MAX_PATH), static_cast<DWORD>(i));
    EXPECT_EQ(std::u16string(origin), entries[i].first) << i;
  }
  store.Close();
  // Growing from 256 to 512 slots moves the path area by 256 * 12 = 3072 bytes, so each stored
  // offset has to be raised by that much. The file used for the rewrite must be gone afterwards.
  EXPECT_EQ(IndexBytes(), BuildIndex(entries, 512));
  EXPECT_EQ(GetFileAttributesW(u"\\~Recycled\\~Recycle.trb2"), INVALID_FILE_ATTRIBUTES);
}

struct RemoveCase {
  const char* name;
  // First and last are both removed, so 1, 2 takes out two entries.
  int first;
  int last;
};

class RecycleBinStoreRemove : public RecycleBinStoreTest, public testing::WithParamInterface<RemoveCase> {};

TEST_P(RecycleBinStoreRemove, RemovesEntriesAndFixesLaterOffsets) {
  std::vector<std::pair<std::u16string, DWORD>> entries = {
      {u"\\a\\one.txt", 1}, {u"\\bb\\two.txt", 20}, {u"\\ccc\\three.txt", 300}, {u"\\d\\four", 4000}};
  RecycleBinStore store;
  ASSERT_TRUE(store.Open(kBin, RecycleBinStore::OpenMode::Create));
  for (const auto& entry : entries)
    Add(store, entry.first, entry.second);
  ASSERT_TRUE(store.Remove(GetParam().first, GetParam().last));
  // The end of erase is exclusive, unlike the store's last index, hence the + 1.
  entries.erase(entries.begin() + GetParam().first, entries.begin() + GetParam().last + 1);
  EXPECT_EQ(store.Count(), static_cast<int>(entries.size()));
  store.Close();
  // A fresh index of the remaining entries must match byte for byte, so the total, the offsets,
  // the zeroed slots and the file length are all checked. For "Middle" the total falls from 4321
  // to 4001 and the path of "four" moves from 3164 back to 3110.
  EXPECT_EQ(IndexBytes(), BuildIndex(entries, 256));
}

INSTANTIATE_TEST_SUITE_P(Ranges, RecycleBinStoreRemove,
                         testing::Values(RemoveCase{"First", 0, 0}, RemoveCase{"Middle", 1, 2},
                                         RemoveCase{"Last", 3, 3}, RemoveCase{"All", 0, 3}),
                         [](const testing::TestParamInfo<RemoveCase>& info) { return info.param.name; });

TEST_F(RecycleBinStoreTest, FindsTheNewestEntryOfANameWithoutRegardToCase) {
  RecycleBinStore store;
  ASSERT_TRUE(store.Open(kBin, RecycleBinStore::OpenMode::Create));
  Add(store, u"\\one\\memo.wav", 1);
  Add(store, u"\\two\\other.wav", 2);
  // The third argument is the name the file has in the bin when it differs from the name in its
  // path. Look-ups go by the bin name: "MEMO.WAV" finds entry 0, not this one, while "memo
  // (2).wav" finds this one and returns the original path.
  ASSERT_TRUE(store.Add(3, u"\\two\\Memo.wav", u"Memo (2).wav"));
  WCHAR origin[MAX_PATH];
  EXPECT_EQ(store.Find(u"MEMO.WAV", origin, MAX_PATH), 0);
  EXPECT_EQ(std::u16string(origin), u"\\one\\memo.wav");
  EXPECT_EQ(store.Find(u"memo (2).wav", origin, MAX_PATH), 2);
  EXPECT_EQ(std::u16string(origin), u"\\two\\Memo.wav");
  EXPECT_EQ(store.Find(u"missing.wav", origin, MAX_PATH), -1);
  // A failed look-up also empties the buffer, so the path of the search before it cannot be taken
  // for an answer.
  EXPECT_EQ(origin[0], 0);
  WCHAR name[MAX_PATH];
  ASSERT_TRUE(store.GetBinName(2, name));
  EXPECT_EQ(std::u16string(name), u"Memo (2).wav");
}

// An entry whose hash matches but whose path names another file is not
// that file's entry: dropping it would forget another file's origin.
TEST_F(RecycleBinStoreTest, AMatchingHashAloneFindsNothing) {
  std::string index = BuildIndex({{u"\\x\\b.txt", 5}}, 256);
  std::string forged = Le32(Hash(u"a.txt"));
  // Byte 16 is the hash field of the first entry. After the change the entry has the hash of a.txt
  // and the path of b.txt: a.txt fails on the path, b.txt on the hash. The index still opens, so
  // such a mismatch does not count as damage.
  index.replace(16, 4, forged);
  WriteIndexBytes(index);
  RecycleBinStore store;
  ASSERT_TRUE(store.Open(kBin, RecycleBinStore::OpenMode::ReadWrite));
  EXPECT_EQ(store.Find(u"a.txt", nullptr, 0), -1);
  EXPECT_EQ(store.Find(u"b.txt", nullptr, 0), -1);
}

TEST_F(RecycleBinStoreTest, ReadOnlyOpenCreatesNothingAndChangesNothing) {
  RecycleBinStore store;
  EXPECT_FALSE(store.Open(kBin, RecycleBinStore::OpenMode::ReadOnly));
  EXPECT_EQ(GetFileAttributesW(u"\\~Recycled\\~Recycle.trb"), INVALID_FILE_ATTRIBUTES);
  // After a failed open the store has no index, and its methods must refuse quietly. The second
  // half repeats the refusal of writes with an index that did open, where look-ups work.
  EXPECT_FALSE(store.Add(1, u"\\a.txt"));
  EXPECT_EQ(store.Find(u"a.txt", nullptr, 0), -1);
  WriteIndexBytes(BuildIndex({{u"\\a.txt", 1}}, 256));
  ASSERT_TRUE(store.Open(kBin, RecycleBinStore::OpenMode::ReadOnly));
  EXPECT_FALSE(store.Add(1, u"\\b.txt"));
  EXPECT_FALSE(store.Remove(0, 0));
  EXPECT_EQ(store.Find(u"a.txt", nullptr, 0), 0);
}

struct DamageCase {
  const char* name;
  size_t offset;  // bytes written over the good index at this offset
  std::string bytes;
  size_t cutTo;   // the file's length afterwards (0: as it is)
};

std::string GoodIndex() {
  return BuildIndex({{u"\\a\\one.txt", 1}, {u"\\b\\two.txt", 2}}, 256);
}

class RecycleBinStoreDamage : public RecycleBinStoreTest, public testing::WithParamInterface<DamageCase> {};

// A damaged index is inert for look-ups; opened to record a file it is
// kept beside a new, empty one.
TEST_P(RecycleBinStoreDamage, IsInertForReadersAndKeptWhenRenewed) {
  std::string index = GoodIndex();
  // Replacing stops at the end of the text, so bytes that reach past it lengthen the file: 520
  // bytes at 3088 turn the 3132 bytes of the good index into 3608.
  index.replace(GetParam().offset, GetParam().bytes.size(), GetParam().bytes);
  if (GetParam().cutTo)
    index.resize(GetParam().cutTo);
  WriteIndexBytes(index);

  RecycleBinStore store;
  // ReadWrite refuses a damaged index and leaves it alone; Create is the mode that moves it aside
  // as "~Recycle.bad" and starts anew. The same store object is used again after the refusal.
  EXPECT_FALSE(store.Open(kBin, RecycleBinStore::OpenMode::ReadWrite));
  EXPECT_EQ(store.Find(u"one.txt", nullptr, 0), -1);
  EXPECT_EQ(IndexBytes(), index) << "a reader changes nothing";

  ASSERT_TRUE(store.Open(kBin, RecycleBinStore::OpenMode::Create));
  EXPECT_EQ(store.Count(), 0);
  store.Close();
  EXPECT_EQ(IndexBytes(), BuildIndex({}, 256));
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath("/~Recycled/~Recycle.bad")), index);
}

// Each case breaks one rule. Entry 0 starts at 16 and entry 1 at 28, with the path offset 8 bytes
// in. Offset 20 lies inside the table; 3088 in entry 1 repeats the offset of entry 0; 520 bytes
// are 260 characters with no closing zero. The cuts leave the header one byte short of 16, the
// table short of 3088, and the last path one byte short of its end at 3132.
INSTANTIATE_TEST_SUITE_P(
    Indexes, RecycleBinStoreDamage,
    testing::Values(DamageCase{"BadMagic", 0, Le32(0xEEBBCCAB), 0},
                    DamageCase{"CountBeyondCapacity", 4, Le32(257), 0},
                    DamageCase{"CapacityBeyondFile", 8, Le32(0x10000000), 0},
                    DamageCase{"OffsetOutsideFile", 16 + 8, Le32(0x7FFFFFF0), 0},
                    DamageCase{"OffsetInsideTable", 16 + 8, Le32(20), 0},
                    DamageCase{"PathsOutOfOrder", 16 + 12 + 8, Le32(3088), 0},
                    DamageCase{"PathWithoutEnd", 3088, std::string(520, 'a'), 0},
                    DamageCase{"HeaderCut", 0, "", 15}, DamageCase{"TableCut", 0, "", 3000},
                    DamageCase{"LastPathCut", 0, "", 3088 + 22 + 21}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// Every prefix of a good index either reads as the index it is (only the
// whole file) or is refused: never a crash or a wrong path.
TEST_F(RecycleBinStoreTest, EveryTruncationIsRefusedOrWhole) {
  std::string index = GoodIndex();
  for (size_t length = 0; length <= index.size(); length += (length < 40 || length > 3080 ? 1 : 97)) {
    WriteIndexBytes(index.substr(0, length));
    RecycleBinStore store;
    BOOL opened = store.Open(kBin, RecycleBinStore::OpenMode::ReadOnly);
    if (length == index.size()) {
      ASSERT_TRUE(opened);
      WCHAR origin[MAX_PATH];
      EXPECT_EQ(store.Find(u"two.txt", origin, MAX_PATH), 1);
      EXPECT_EQ(std::u16string(origin), u"\\b\\two.txt");
    } else {
      EXPECT_FALSE(opened) << length;
    }
  }
}

struct RewriteCase {
  const char* name;
  bool withIndex;           // the index lies beside the rewrite
  size_t rewriteCutTo;      // 0: the rewrite is whole
  RecycleBinStore::OpenMode mode;
  bool rewriteStays;
  const char16_t* found;    // the name the opened store finds (null: none)
};

class RecycleBinStoreRewrite : public RecycleBinStoreTest, public testing::WithParamInterface<RewriteCase> {};

// A process killed during a rewrite leaves "~Recycle.trb2" beside the
// index. The next store that may change the index keeps the index when it
// reads whole and drops the rewrite; without an index, a whole rewrite
// becomes the index. A cut-off rewrite without an index, and anything a
// reader finds, stay as they are.
TEST_P(RecycleBinStoreRewrite, IsSettledOrDroppedByTheNextWriter) {
  const std::string rewriteHost = testing_support::HostPath(kIndexHost + "2");
  const std::string index = BuildIndex({{u"\\a\\old.txt", 1}}, 256);
  // The rewrite has one entry more than the index, so a look-up tells which of the two is in
  // force: "new.txt" can be found only through the rewrite.
  std::string rewrite = BuildIndex({{u"\\a\\old.txt", 1}, {u"\\b\\new.txt", 2}}, 512);
  if (GetParam().rewriteCutTo)
    rewrite.resize(GetParam().rewriteCutTo);
  if (GetParam().withIndex)
    WriteIndexBytes(index);
  ASSERT_TRUE(testing_support::WriteHostFile(rewriteHost, rewrite));

  RecycleBinStore store;
  // Open's BOOL is compared with a bool, so success has to be exactly 1. A case without a name to
  // find expects the open to fail.
  ASSERT_EQ(store.Open(kBin, GetParam().mode), GetParam().found != nullptr);
  if (GetParam().found) {
    EXPECT_GE(store.Find(GetParam().found, nullptr, 0), 0);
  }
  store.Close();
  EXPECT_EQ(GetFileAttributesW(u"\\~Recycled\\~Recycle.trb2") != INVALID_FILE_ATTRIBUTES, GetParam().rewriteStays);
  if (GetParam().rewriteStays) {
    EXPECT_EQ(testing_support::ReadHostFile(rewriteHost), rewrite);
  }
  if (GetParam().withIndex) {
    EXPECT_EQ(IndexBytes(), index);
  } else if (!GetParam().rewriteStays) {
    // The rewrite becomes the index unchanged, with its 512 slots, and is not written afresh with
    // 256.
    EXPECT_EQ(IndexBytes(), rewrite);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, RecycleBinStoreRewrite,
    testing::Values(
        RewriteCase{"WholeBesideIndex", true, 0, RecycleBinStore::OpenMode::ReadWrite, false, u"old.txt"},
        RewriteCase{"CutBesideIndex", true, 5000, RecycleBinStore::OpenMode::Create, false, u"old.txt"},
        RewriteCase{"BesideIndexForAReader", true, 0, RecycleBinStore::OpenMode::ReadOnly, true, u"old.txt"},
        RewriteCase{"WholeAlone", false, 0, RecycleBinStore::OpenMode::ReadWrite, false, u"new.txt"},
        RewriteCase{"CutAlone", false, 5000, RecycleBinStore::OpenMode::ReadWrite, true, nullptr},
        RewriteCase{"WholeAloneForAReader", false, 0, RecycleBinStore::OpenMode::ReadOnly, true, nullptr}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return info.param.name; });

// A folder of that name is nothing the store made.
TEST_F(RecycleBinStoreTest, AFolderNamedLikeTheRewriteStays) {
  WriteIndexBytes(GoodIndex());
  // The index beside it reads whole, so a file of this name would be dropped by the open below; a
  // folder must not be.
  ASSERT_TRUE(CreateDirectoryW(u"\\~Recycled\\~Recycle.trb2", nullptr));
  RecycleBinStore store;
  ASSERT_TRUE(store.Open(kBin, RecycleBinStore::OpenMode::ReadWrite));
  store.Close();
  EXPECT_NE(GetFileAttributesW(u"\\~Recycled\\~Recycle.trb2") & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

// A failed write leaves the index as it was.
TEST_F(RecycleBinStoreTest, AddToAFullCardChangesNothing) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Tiny", 4096, &error)) << error;
  ASSERT_TRUE(CreateDirectoryW(u"\\Tiny\\~Recycled", nullptr));
  RecycleBinStore store;
  ASSERT_TRUE(store.Open(u"\\Tiny\\~Recycled", RecycleBinStore::OpenMode::Create));
  // The path has 246 characters and takes 494 bytes with its closing zero. An empty index has 3088
  // bytes, two such paths bring it to 4076, and a third would need 4570 of the card's 4096.
  std::u16string longPath = u"\\Tiny\\" + std::u16string(240, u'n');
  int added = 0;
  while (added < 10 && store.Add(1, longPath.c_str()))
    ++added;
  ASSERT_LT(added, 10) << "the card holds 4096 bytes";
  // Read right after the refused Add and before Close, so any undoing must already have happened
  // by then.
  std::string before = testing_support::ReadHostFile(testing_support::HostPath("/Tiny/~Recycled/~Recycle.trb"));
  store.Close();
  // Opening again checks the whole file, so a half-written entry or a count raised too early would
  // be refused here or show in Count.
  ASSERT_TRUE(store.Open(u"\\Tiny\\~Recycled", RecycleBinStore::OpenMode::ReadWrite));
  EXPECT_EQ(store.Count(), added);
  WCHAR origin[MAX_PATH];
  EXPECT_EQ(store.GetEntry(added - 1, origin, MAX_PATH), 1u);
  EXPECT_EQ(std::u16string(origin), longPath);
  store.Close();
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath("/Tiny/~Recycled/~Recycle.trb")), before);
}

}  // namespace
