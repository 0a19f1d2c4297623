// "bookmarks.bin": the exact bytes written, the reading rules on damaged
// files (every truncation, counts, names at their limit), and writes that
// never lose the bookmarks already stored.

#include <gtest/gtest.h>

#include <vocel/cards.h>
#include <vocel/filefaults.h>

#include <cstring>
#include <string>

#include "app/bookmarks/BookmarkCollection.h"
#include "app/bookmarks/BookmarkFileIO.h"
#include "app/bookmarks/BookmarkStore.h"
#include "foundation/Allocator.h"
#include "support/TestDevice.h"

namespace {

using testing_support::HostPath;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

// The code under test gets this wide path, while the checks go through HostPath with the same name
// in narrow characters. The two spellings have to stay equal.
const char16_t kPath[] = u"\\bookmarks.bin";

// Builds the file's bytes field by field.
class FileBytes {
 public:
  // Low byte first, and bits above the sixteenth are dropped: 0x1234 becomes the bytes 34 12.
  FileBytes& Word(unsigned value) {
    m_bytes += static_cast<char>(value & 0xFF);
    m_bytes += static_cast<char>((value >> 8) & 0xFF);
    return *this;
  }
  FileBytes& Magic() { return Word(100); }
  // No length is stored, so the zero word is the only end mark: "\a" takes 6 bytes. Passing false
  // leaves the text open, for files that break off inside a string.
  FileBytes& Text(const std::u16string& text, bool terminated = true) {
    for (char16_t c : text)
      Word(c);
    return terminated ? Word(0) : *this;
  }
  // Four bytes, low word first. A negative count goes out in two's complement: -3 becomes the
  // words FFFD and FFFF.
  FileBytes& Count(int count) {
    Word(static_cast<unsigned>(count) & 0xFFFF);
    return Word(static_cast<unsigned>(count) >> 16);
  }
  // An empty text still costs its zero word, so the shortest bookmark takes 4 bytes.
  FileBytes& Mark(unsigned second, const std::u16string& text = u"") { return Word(second).Text(text); }
  const std::string& Bytes() const { return m_bytes; }

 private:
  std::string m_bytes;
};

// "name:second=text,second=text;" per entry.
std::u16string Describe(const BookmarkCollection& collection) {
  std::u16string text;
  for (int i = 0; i < collection.GetCount(); ++i) {
    const RecordingBookmarks* entry = collection.GetAt(i);
    text += entry->GetName() ? entry->GetName() : u"(null)";
    text += u":";
    for (int b = 0; b < entry->GetCount(); ++b) {
      const Bookmark* bookmark = entry->GetAt(b);
      std::string second = std::to_string(bookmark->GetPosition());
      // The digits are plain ASCII, so widening them one by one is enough. A null text and an
      // empty one both come out as nothing after "=", so a test that must tell them apart cannot
      // use this description.
      text += std::u16string(second.begin(), second.end()) + u"=" + (bookmark->GetText() ? bookmark->GetText() : u"");
      text += b + 1 < entry->GetCount() ? u"," : u"";
    }
    text += u";";
  }
  return text;
}

// The two flags vary independently: a wrong magic gives read FALSE with damaged TRUE, while a file
// cut inside a record gives TRUE for both.
struct Loaded {
  BOOL read;
  BOOL damaged;
  std::u16string entries;
};

// Overwrites the stored file with the given bytes and reads it into a fresh collection. The
// entries are returned as text because the collection ends with this call.
Loaded Load(const std::string& bytes) {
  EXPECT_TRUE(WriteHostFile(HostPath("\\bookmarks.bin"), bytes));
  BookmarkCollection collection;
  BookmarkFileIO file;
  Loaded loaded{};
  loaded.read = file.Read(kPath, &collection, &loaded.damaged);
  loaded.entries = Describe(collection);
  return loaded;
}

// The bookmark is a local, so the collection has to hold its own copy by the time this returns.
// The checks are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
int Add(BookmarkCollection* collection, const WCHAR* name, DWORD seconds, const WCHAR* text = nullptr) {
  Bookmark bookmark;
  EXPECT_TRUE(bookmark.SetPosition(seconds));
  EXPECT_TRUE(bookmark.SetText(text));
  return collection->AddBookmark(name, &bookmark);
}

bool Exists(const WCHAR* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// The file is read through the program's streams, which take their blocks
// from the program's allocator.
class WithAllocator {
 protected:
  WithAllocator() { EXPECT_TRUE(CreateAllocator()); }
  ~WithAllocator() { DestroyAllocator(); }
};

// gtest builds a new fixture object for each test, so each one gets its own allocator.
// Collections, files and stores local to a test body are destroyed before the fixture, while the
// allocator still exists.
class BookmarkFile : public ::testing::Test, WithAllocator {};
class BookmarkStoreFile : public ::testing::Test, WithAllocator {};

TEST_F(BookmarkFile, WritesTheExactLayoutAndReadsItBack) {
  BookmarkCollection collection;
  // Added out of order on purpose: second 0x1234 goes in before 5, yet the expected bytes list 5
  // first, since AddBookmark sorts by time.
  Add(&collection, u"\\r1.ogg", 0x1234, u"Hi");
  Add(&collection, u"\\r1.ogg", 5);
  Add(&collection, u"\\r2.wav", 65535);
  // An entry without bookmarks is put in through Append, as AddBookmark always brings a bookmark
  // along. It must still be written, as a name with count 0.
  RecordingBookmarks empty;
  ASSERT_TRUE(empty.SetName(u"\\e"));
  ASSERT_GE(collection.Append(&empty), 0);
  BookmarkFileIO file;
  ASSERT_TRUE(file.Write(kPath, &collection));

  const std::string expected = FileBytes()
                                   .Magic()
                                   .Text(u"\\r1.ogg").Count(2).Mark(5).Mark(0x1234, u"Hi")
                                   .Text(u"\\r2.wav").Count(1).Mark(65535)
                                   .Text(u"\\e").Count(0)
                                   .Bytes();
  EXPECT_EQ(expected, ReadHostFile(HostPath("\\bookmarks.bin")));
  // A finished write leaves nothing behind under the ".new" name.
  EXPECT_FALSE(Exists(u"\\bookmarks.bin.new"));
  const Loaded loaded = Load(expected);
  EXPECT_TRUE(loaded.read);
  EXPECT_FALSE(loaded.damaged);
  EXPECT_EQ(Describe(collection), loaded.entries);
}

struct ReadCase {
  // Becomes the last part of the gtest name, so it must be unique in the suite and made of letters
  // and digits only.
  const char* name;
  std::string bytes;
  BOOL read;
  BOOL damaged;
  const char16_t* entries;
};

class BookmarkFileRead : public ::testing::TestWithParam<ReadCase>, WithAllocator {};

TEST_P(BookmarkFileRead, LoadsTheRecordsBeforeTheFirstDamagedOne) {
  const Loaded loaded = Load(GetParam().bytes);
  EXPECT_EQ(GetParam().read, loaded.read);
  EXPECT_EQ(GetParam().damaged, loaded.damaged);
  if (GetParam().entries) {  // else checked in ReadsLimitsWhole
    EXPECT_EQ(std::u16string(GetParam().entries), loaded.entries);
  }
}

// With the closing zero this fills 260 words, the longest string the reader accepts. One character
// more counts as damage.
const std::u16string k259(259, u'n');
const std::u16string k260(260, u'n');

// Fewer than two bytes count as no file content rather than damage; "d" is just the low byte of
// the magic, 100. After a good magic the read succeeds whatever follows, and a bad record ends it:
// a count of 65 is one over the limit, so only "\a" remains. A record is kept whole or not at all,
// so the unterminated text drops "\b" as well. A repeated position is different: its bytes are
// consumed, the bookmark is skipped and reading goes on.
INSTANTIATE_TEST_SUITE_P(
    Cases, BookmarkFileRead,
    ::testing::Values(
        ReadCase{"Empty", "", FALSE, FALSE, u""},
        ReadCase{"OneByte", "d", FALSE, FALSE, u""},
        ReadCase{"WrongMagic", FileBytes().Word(101).Text(u"a").Count(0).Bytes(), FALSE, TRUE, u""},
        ReadCase{"WrongMagicAlone", FileBytes().Word(101).Bytes(), FALSE, TRUE, u""},
        ReadCase{"MagicOnly", FileBytes().Magic().Bytes(), TRUE, FALSE, u""},
        ReadCase{"HalfARecord", FileBytes().Magic().Text(u"\\a").Word(1).Bytes(), TRUE, TRUE, u""},
        ReadCase{"CountSixtyFiveInTheSecondRecord",
                 FileBytes().Magic().Text(u"\\a").Count(1).Mark(1).Text(u"\\b").Count(65).Mark(1).Bytes(), TRUE, TRUE,
                 u"\\a:1=;"},
        ReadCase{"CountZeroThenTheNextRecord",
                 FileBytes().Magic().Text(u"\\a").Count(0).Text(u"\\b").Count(1).Mark(2, u"x").Bytes(), TRUE, FALSE,
                 u"\\a:;\\b:2=x;"},
        ReadCase{"NegativeCountIsAnEntryWithoutBookmarks",
                 FileBytes().Magic().Text(u"\\a").Count(-3).Text(u"\\b").Count(0).Bytes(), TRUE, FALSE, u"\\a:;\\b:;"},
        ReadCase{"DuplicatePositionKeepsTheFirstText",
                 FileBytes().Magic().Text(u"\\a").Count(3).Mark(9, u"one").Mark(9, u"two").Mark(4).Bytes(), TRUE,
                 FALSE, u"\\a:9=one,4=;"},
        ReadCase{"SixtyFourBookmarks",
                 [] {
                   FileBytes file;
                   file.Magic().Text(u"\\a").Count(64);
                   for (unsigned i = 0; i < 64; ++i) file.Mark(i);
                   // The record after the 64 bookmarks shows that each of them was consumed. If
                   // reading stopped short, the leftover words would be taken for a name and
                   // count.
                   return file.Text(u"\\b").Count(0).Bytes();
                 }(),
                 TRUE, FALSE, nullptr},
        ReadCase{"NameOf259Characters", FileBytes().Magic().Text(k259).Count(0).Bytes(), TRUE, FALSE, nullptr},
        ReadCase{"NameOf260Characters", FileBytes().Magic().Text(u"\\a").Count(0).Text(k260).Count(0).Bytes(), TRUE,
                 TRUE, u"\\a:;"},
        ReadCase{"UnterminatedText",
                 FileBytes().Magic().Text(u"\\a").Count(0).Text(u"\\b").Count(1).Word(3).Text(u"abc", false).Bytes(),
                 TRUE, TRUE, u"\\a:;"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST_F(BookmarkFile, ReadsLimitsWhole) {
  FileBytes sixtyFour;
  sixtyFour.Magic().Text(u"\\a").Count(64);
  // Seconds run from 63 down to 0. A reader that sorted would put 0 first, so finding 63 at index
  // 0 proves that the order of the file survives.
  for (unsigned i = 0; i < 64; ++i)
    sixtyFour.Mark(63 - i);
  sixtyFour.Text(k259).Count(1).Mark(1, k259);
  BookmarkCollection collection;
  BookmarkFileIO file;
  ASSERT_TRUE(WriteHostFile(HostPath("\\bookmarks.bin"), sixtyFour.Bytes()));
  // The damaged flag is left out here; callers that don't need it may omit it.
  ASSERT_TRUE(file.Read(kPath, &collection));
  ASSERT_EQ(2, collection.GetCount());
  EXPECT_EQ(64, collection.GetAt(0)->GetCount());
  EXPECT_EQ(63, collection.GetAt(0)->GetAt(0)->GetPosition()) << "the file's order is kept";
  EXPECT_EQ(k259, std::u16string(collection.GetAt(1)->GetName()));
  EXPECT_EQ(k259, std::u16string(collection.GetAt(1)->GetAt(0)->GetText()));
}

TEST_F(BookmarkFile, EveryTruncationLoadsTheWholeRecordsBeforeIt) {
  const std::string full = FileBytes()
                               .Magic()
                               .Text(u"\\a").Count(1).Mark(1, u"t")
                               .Text(u"\\b").Count(0)
                               .Bytes();
  // The sum is 18, and the second record adds 6 + 4, so the full file has 28 bytes and the loop
  // tries the lengths 0 to 27.
  const size_t firstEnd = 2 + 6 + 4 + 2 + 4;  // magic, "\a"+0, count, second, "t"+0
  for (size_t length = 0; length < full.size(); ++length) {
    SCOPED_TRACE(length);
    const Loaded loaded = Load(full.substr(0, length));
    EXPECT_EQ(length >= 2, loaded.read != FALSE);
    // Only a cut between records looks clean: length 2, right after the magic, and length 18.
    // Lengths 3 to 17 are damaged with no entries, and 19 to 27 are damaged with "\a" kept.
    // Lengths 0 and 1 are not read at all, so they don't count as damaged.
    EXPECT_EQ(length > 2 && length != firstEnd, loaded.damaged != FALSE);
    EXPECT_EQ(length >= firstEnd ? u"\\a:1=t;" : u"", loaded.entries);
  }
}

TEST_F(BookmarkFile, WritingNoEntriesDeletesTheFile) {
  // A file is put there first, so that its absence afterwards comes from the write.
  ASSERT_TRUE(WriteHostFile(HostPath("\\bookmarks.bin"), FileBytes().Magic().Bytes()));
  BookmarkCollection empty;
  BookmarkFileIO file;
  EXPECT_TRUE(file.Write(kPath, &empty));
  EXPECT_FALSE(Exists(kPath));
}

TEST_F(BookmarkFile, AWriteThatFailsKeepsTheStoredBookmarks) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Small", 4096, &error)) << error;
  const char16_t path[] = u"\\Small\\bookmarks.bin";
  BookmarkCollection small;
  Add(&small, u"\\a", 1, u"kept");
  BookmarkFileIO file;
  ASSERT_TRUE(file.Write(path, &small));
  const std::string before = ReadHostFile(HostPath("\\Small\\bookmarks.bin"));

  // Each bookmark needs 2 + 201 * 2 = 404 bytes, so 64 of them with magic, name and count make
  // 25868, against a card made with 4096. The small collection needed only 24.
  BookmarkCollection large;
  const std::u16string text(200, u't');
  for (int i = 0; i < 64; ++i)
    Add(&large, u"\\a", static_cast<DWORD>(i), text.c_str());
  EXPECT_FALSE(file.Write(path, &large));
  // The old file must stay intact until the new one is complete, and the partial new one must be
  // gone after the failure.
  EXPECT_EQ(before, ReadHostFile(HostPath("\\Small\\bookmarks.bin")));
  EXPECT_FALSE(Exists(u"\\Small\\bookmarks.bin.new"));
}

TEST_F(BookmarkStoreFile, SavingAfterADamagedLoadKeepsTheUnreadBytesAside) {
  // The count of 65 stops the reading at "\b". The sound record "\c" behind it is lost to the
  // collection too, and the bytes set aside are then its only copy.
  const std::string damaged =
      FileBytes().Magic().Text(u"\\a").Count(1).Mark(1).Text(u"\\b").Count(65).Text(u"\\c").Count(0).Bytes();
  ASSERT_TRUE(WriteHostFile(HostPath("\\bookmarks.bin"), damaged));
  BookmarkStore store;
  // Damage does not make the load fail; the store goes on with the records it could read.
  ASSERT_TRUE(store.Load(kPath));
  ASSERT_EQ(1, store.GetCollection()->GetCount());
  Add(store.GetCollection(), u"\\a", 2);
  EXPECT_TRUE(store.SaveAndClose());
  EXPECT_EQ(nullptr, store.GetCollection());
  EXPECT_EQ(damaged, ReadHostFile(HostPath("\\bookmarks.bin.damaged")));
  // Load writes the same bytes back before reading them, so this shows what the save stored: the
  // surviving bookmark and the added one.
  EXPECT_EQ(u"\\a:1=,2=;", Load(ReadHostFile(HostPath("\\bookmarks.bin"))).entries);
}

// A missing file is neither an error nor damage, so nothing is set aside and the save has nothing
// to write.
TEST_F(BookmarkStoreFile, AMissingFileLoadsEmptyAndAnEmptyStoreLeavesNoFile) {
  BookmarkStore store;
  ASSERT_TRUE(store.Load(kPath));
  EXPECT_EQ(0, store.GetCollection()->GetCount());
  EXPECT_TRUE(store.SaveAndClose());
  EXPECT_FALSE(Exists(kPath));
  EXPECT_FALSE(Exists(u"\\bookmarks.bin.damaged"));
}

// Fails the given file call, the first time it comes and each time after,
// with the given error; the others go through.
struct CallFault {
  const char* call;
  DWORD error;
  int skip = 0;  // calls of that name let through first
};

// Returning 0 lets the call go through; another value is the error it fails with. The skip count
// is used up in the caller's CallFault, so one object serves for one run of calls.
DWORD FailCall(unsigned long, const char* call, void* context) {
  CallFault* fault = static_cast<CallFault*>(context);
  if (std::strcmp(call, fault->call) != 0)
    return 0;
  if (fault->skip > 0) {
    --fault->skip;
    return 0;
  }
  return fault->error;
}

// The hook is global and keeps the pointer, so the CallFault must be declared before this object
// and outlive it. The destructor clears the hook even when an ASSERT leaves the test early. Scopes
// must not be nested, as the inner one would remove the outer one's hook.
class ScopedFault {
 public:
  explicit ScopedFault(CallFault* fault) { device::SetFileCallHook(FailCall, fault); }
  ~ScopedFault() { device::SetFileCallHook(nullptr, nullptr); }
};

// A file that is there but could not be opened when the store loaded it is
// neither rewritten nor deleted at the save, whether the run added
// bookmarks or none.
class BookmarkStoreUnreadable : public ::testing::TestWithParam<bool>, WithAllocator {};

TEST_P(BookmarkStoreUnreadable, LeavesTheFileAsItIs) {
  const std::string stored = FileBytes().Magic().Text(u"\\a").Count(1).Mark(7, u"mine").Bytes();
  ASSERT_TRUE(WriteHostFile(HostPath("\\bookmarks.bin"), stored));
  BookmarkStore store;
  {
    // The fault ends with this block, before the save. The refusal below therefore comes from what
    // the store remembered of its load, not from a call failing again.
    CallFault fault{"CreateFileW", ERROR_READ_FAULT};
    ScopedFault scoped(&fault);
    ASSERT_TRUE(store.Load(kPath));
  }
  EXPECT_TRUE(store.IsUnreadable());
  EXPECT_EQ(0, store.GetCollection()->GetCount());
  // Without an addition the collection is empty, which would normally delete the file; with one,
  // it would normally be rewritten. Both must be refused.
  if (GetParam())
    Add(store.GetCollection(), u"\\b", 3);
  EXPECT_FALSE(store.SaveAndClose());
  EXPECT_EQ(stored, ReadHostFile(HostPath("\\bookmarks.bin")));
  EXPECT_FALSE(Exists(u"\\bookmarks.bin.new"));

  // A second store, loading without the fault, finds the bookmark intact.
  BookmarkStore again;
  ASSERT_TRUE(again.Load(kPath));
  EXPECT_FALSE(again.IsUnreadable());
  EXPECT_EQ(u"\\a:7=mine;", Describe(*again.GetCollection()));
}

INSTANTIATE_TEST_SUITE_P(Runs, BookmarkStoreUnreadable, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("WithABookmarkAdded") : std::string("WithNoneAdded");
                         });

// Whole records filling the stream's first block exactly, then one more:
// a read that fails after the first block ends the reading at a record's
// end, where nothing looks damaged.
std::string TwoBlocksOfRecords() {
  FileBytes file;
  file.Magic();
  // These counts are tied to a block of 32768 bytes. If the stream's block size or a record's
  // length changes, the boundary no longer falls between two records and the test loses its point.
  for (int i = 0; i < 3275; ++i)
    file.Text(u"\\a").Count(0);      // 10 bytes each
  file.Text(u"\\abcd").Count(0);     // 16 bytes: 2 + 32750 + 16 = 32768
  // These 22 bytes lie wholly in the second block, so "\z" can appear only if that block was read.
  file.Text(u"\\z").Count(1).Mark(5, u"last");
  return file.Bytes();
}

TEST_F(BookmarkStoreFile, AReadThatFailsAtARecordsEndKeepsTheFileAside) {
  const std::string stored = TwoBlocksOfRecords();
  ASSERT_TRUE(WriteHostFile(HostPath("\\bookmarks.bin"), stored));
  BookmarkStore store;
  {
    // The skip of 1 lets the first ReadFile deliver its block; the second call and later ones
    // fail.
    CallFault fault{"ReadFile", ERROR_READ_FAULT, 1};
    ScopedFault scoped(&fault);
    ASSERT_TRUE(store.Load(kPath));
  }
  // The file did open, so the save is allowed, but the failed read must still count as damage or
  // the unread record would be lost.
  EXPECT_FALSE(store.IsUnreadable());
  EXPECT_EQ(-1, store.GetCollection()->FindByName(u"\\z")) << "the second block was never read";
  EXPECT_TRUE(store.SaveAndClose());
  // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 32790 bytes.
  EXPECT_TRUE(stored == ReadHostFile(HostPath("\\bookmarks.bin.damaged"))) << "the whole file, kept aside";
}

TEST_F(BookmarkStoreFile, ADamagedFileWhoseCopyFailsIsNotRewritten) {
  const std::string damaged = FileBytes().Magic().Text(u"\\a").Count(1).Mark(1).Text(u"\\b").Count(65).Bytes();
  ASSERT_TRUE(WriteHostFile(HostPath("\\bookmarks.bin"), damaged));
  BookmarkStore store;
  ASSERT_TRUE(store.Load(kPath));
  Add(store.GetCollection(), u"\\a", 2);
  {
    // Here the save itself runs under the fault. Setting the damaged file aside is a CopyFileW,
    // and when it fails the original must stay, being the only place that holds the unread bytes.
    CallFault fault{"CopyFileW", ERROR_DISK_FULL};
    ScopedFault scoped(&fault);
    EXPECT_FALSE(store.SaveAndClose());
  }
  EXPECT_EQ(damaged, ReadHostFile(HostPath("\\bookmarks.bin")));
}

}  // namespace
