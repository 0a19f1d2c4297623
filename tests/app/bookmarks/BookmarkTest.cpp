// The bookmarks model: time order, one bookmark per second, at most 64 per
// recording, names without regard to case, and the follow-ups of file
// operations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/bookmarks/BookmarkCollection.h"
#include "app/bookmarks/BookmarkStore.h"

namespace {

// Passes on AddBookmark's answer: the entry's index in the collection if the name is new, the
// bookmark's index within its entry if the name is known, or -1 when refused.
int Add(BookmarkCollection* collection, const WCHAR* name, DWORD seconds, const WCHAR* text = nullptr) {
  Bookmark bookmark;
  EXPECT_TRUE(bookmark.SetPosition(seconds));
  EXPECT_TRUE(bookmark.SetText(text));
  return collection->AddBookmark(name, &bookmark);
}

// A null entry gives an empty list, so a failed lookup shows up as a mismatch instead of a crash.
std::vector<int> Positions(const RecordingBookmarks* entry) {
  std::vector<int> positions;
  for (int i = 0; entry && i < entry->GetCount(); ++i)
    positions.push_back(entry->GetAt(i)->GetPosition());
  return positions;
}

// Each name is followed by "|", so order, spelling and number of entries are checked in one
// comparison.
std::u16string Names(const BookmarkCollection& collection) {
  std::u16string names;
  for (int i = 0; i < collection.GetCount(); ++i) {
    const WCHAR* name = collection.GetAt(i)->GetName();
    names += (name ? name : u"(null)");
    names += u"|";
  }
  return names;
}

struct TimeCase {
  const char* name;
  WORD seconds;
  const char16_t* text;
};

class BookmarkTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(BookmarkTime, FormatsMinutesBelowAnHourAndHoursFromThereOn) {
  // The longest result, "18:12:15", needs 8 characters and the closing zero.
  WCHAR text[kBookmarkTimeChars] = {};
  FormatBookmarkTime(GetParam().seconds, text);
  EXPECT_EQ(std::u16string(GetParam().text), std::u16string(text));
}

// 3599 is 59 * 60 + 59, the last value without an hour part. Minutes are padded to two digits only
// once hours are shown: "0:59" but "1:00:00". For 65535, 18 hours take 64800, and the remaining
// 735 seconds are 12 minutes and 15 seconds.
INSTANTIATE_TEST_SUITE_P(Cases, BookmarkTime,
                         ::testing::Values(TimeCase{"Zero", 0, u"0:00"}, TimeCase{"Second59", 59, u"0:59"},
                                           TimeCase{"LastBelowHour", 3599, u"59:59"},
                                           TimeCase{"OneHour", 3600, u"1:00:00"},
                                           TimeCase{"Largest", 65535, u"18:12:15"}),
                         [](const ::testing::TestParamInfo<TimeCase>& info) { return info.param.name; });

TEST(Bookmark, RefusesASecondBeyondSixteenBitsInsteadOfWrapping) {
  Bookmark bookmark;
  ASSERT_TRUE(bookmark.SetPosition(65535));
  // Cut to 16 bits, 65536 would become 0 and move the bookmark to the start. The refused call
  // leaves the earlier position in place.
  EXPECT_FALSE(bookmark.SetPosition(65536));
  EXPECT_EQ(65535, bookmark.GetPosition());
  EXPECT_EQ(-1, bookmark.Compare(nullptr));
}

TEST(BookmarkCollection, KeepsBookmarksInTimeOrderAndAnswersTheirIndex) {
  BookmarkCollection collection;
  EXPECT_EQ(0, Add(&collection, u"\\a.ogg", 10));
  EXPECT_EQ(1, Add(&collection, u"\\b.ogg", 5)) << "a new entry answers its index in the collection";
  // The other spelling finds the first entry, so this 1 is a place among its bookmarks, behind 10.
  // The 1 in the line before was the place of a new entry.
  EXPECT_EQ(1, Add(&collection, u"\\A.OGG", 50));
  EXPECT_EQ(2, Add(&collection, u"\\a.ogg", 70));
  // 30 goes between 10 and 50 and pushes 50 and 70 back by one.
  EXPECT_EQ(1, Add(&collection, u"\\a.ogg", 30));
  EXPECT_EQ((std::vector<int>{10, 30, 50, 70}), Positions(collection.GetAt(0)));
  EXPECT_EQ(collection.GetAt(0), collection.GetAt(0)->GetAt(3)->GetOwner());
}

TEST(BookmarkCollection, ASecondAlreadyMarkedKeepsItsBookmarkAndText) {
  BookmarkCollection collection;
  Add(&collection, u"\\a.ogg", 10, u"first");
  // A refused duplicate must not overwrite the text either: the first bookmark of a second wins.
  EXPECT_EQ(-1, Add(&collection, u"\\a.ogg", 10, u"second"));
  ASSERT_EQ(1, collection.GetAt(0)->GetCount());
  EXPECT_EQ(std::u16string(u"first"), collection.GetAt(0)->GetAt(0)->GetText());
}

TEST(BookmarkCollection, RefusesTheSixtyFifthBookmarkOfARecording) {
  BookmarkCollection collection;
  // Seconds run down from 1000, so each new bookmark goes in front of the others and the limit is
  // reached through insertions rather than appends.
  for (DWORD second = 0; second < kMaxBookmarksPerRecording; ++second)
    ASSERT_GE(Add(&collection, u"\\a.ogg", 1000 - second), 0);
  EXPECT_TRUE(collection.GetAt(0)->IsFull());
  // Second 1 is still free in this entry, so only the limit can cause the refusal.
  EXPECT_EQ(-1, Add(&collection, u"\\a.ogg", 1));
  EXPECT_EQ(kMaxBookmarksPerRecording, collection.GetAt(0)->GetCount());
  EXPECT_EQ(1, Add(&collection, u"\\b.ogg", 1)) << "another recording still takes bookmarks";
}

TEST(BookmarkCollection, NullArgumentsChangeNothing) {
  BookmarkCollection collection;
  Bookmark bookmark;
  EXPECT_EQ(-1, collection.AddBookmark(nullptr, &bookmark));
  // A known name with no bookmark must not leave an empty "\a" entry behind, which the count at
  // the end would reveal.
  EXPECT_EQ(-1, collection.AddBookmark(u"\\a", nullptr));
  EXPECT_EQ(-1, collection.FindByName(nullptr));
  collection.RenameEntry(nullptr, u"\\a");
  collection.CopyEntry(u"\\b", nullptr);
  collection.RemoveEntry(nullptr);
  // An index past the end is ignored, even in an empty collection.
  collection.RemoveAt(5);
  EXPECT_EQ(0, collection.GetCount());
}

TEST(BookmarkCollection, MovesTheEntryUsedLastToTheFront) {
  BookmarkCollection collection;
  Add(&collection, u"\\a", 1);
  Add(&collection, u"\\b", 1);
  Add(&collection, u"\\c", 1);
  // The lookup ignores case, the stored spelling stays "\c", and the other two keep their order.
  collection.MoveToFront(u"\\C");
  EXPECT_EQ(u"\\c|\\a|\\b|", Names(collection));
  collection.MoveToFront(u"\\missing");
  EXPECT_EQ(u"\\c|\\a|\\b|", Names(collection));
}

struct RenameCase {
  const char* name;
  // The new name comes first, in the same order as the arguments of RenameEntry.
  const char16_t* newName;
  const char16_t* oldName;
  const char16_t* names;   // afterwards
  // The number of bookmarks in whichever entry is found under newName after the call.
  int bookmarksOfFirst;    // of the entry named "...b" or its new name
};

class BookmarkRename : public ::testing::TestWithParam<RenameCase> {};

TEST_P(BookmarkRename, RenamesInPlaceAndDropsAnEntryOfTheNewName) {
  BookmarkCollection collection;
  // "\a" gets one bookmark and "\b" two, so the count tells which of them survived a rename onto
  // the other.
  Add(&collection, u"\\a", 1);
  Add(&collection, u"\\b", 1);
  Add(&collection, u"\\b", 2);
  collection.RenameEntry(GetParam().newName, GetParam().oldName);
  EXPECT_EQ(std::u16string(GetParam().names), Names(collection));
  const int index = collection.FindByName(GetParam().newName);
  ASSERT_GE(index, 0);
  EXPECT_EQ(GetParam().bookmarksOfFirst, collection.GetAt(index)->GetCount());
}

// When only the case changes, the search for the new name finds the entry being renamed, which
// must not be dropped as a rival. With a missing old name, the existing "\a" must stay, so nothing
// may be removed before the old entry is found.
INSTANTIATE_TEST_SUITE_P(Cases, BookmarkRename,
                         ::testing::Values(RenameCase{"ToAFreeName", u"\\c", u"\\b", u"\\a|\\c|", 2},
                                           RenameCase{"OntoAnotherEntry", u"\\a", u"\\b", u"\\a|", 2},
                                           RenameCase{"ToItsOwnName", u"\\b", u"\\b", u"\\a|\\b|", 2},
                                           RenameCase{"OnlyTheCase", u"\\B", u"\\b", u"\\a|\\B|", 2},
                                           RenameCase{"MissingOldName", u"\\a", u"\\x", u"\\a|\\b|", 1}),
                         [](const ::testing::TestParamInfo<RenameCase>& info) { return info.param.name; });

TEST(BookmarkCollection, CopyEntryAppendsADeepCopyReplacingTheTarget) {
  BookmarkCollection collection;
  Add(&collection, u"\\src", 7, u"text");
  Add(&collection, u"\\dst", 1);
  Add(&collection, u"\\other", 1);
  // The target comes first here too. The old "\dst" goes from the middle and the copy is added at
  // the end.
  collection.CopyEntry(u"\\dst", u"\\src");
  EXPECT_EQ(u"\\src|\\other|\\dst|", Names(collection));
  RecordingBookmarks* copy = collection.GetAt(2);
  ASSERT_EQ(1, copy->GetCount());
  // The copied bookmark must point to its new entry, or its owner would still be the source.
  EXPECT_EQ(copy, copy->GetAt(0)->GetOwner());
  // This compares addresses, not characters: the copy needs its own text buffer, so that removing
  // one entry leaves the other's text valid.
  EXPECT_NE(collection.GetAt(0)->GetAt(0)->GetText(), copy->GetAt(0)->GetText());
  EXPECT_EQ(std::u16string(u"text"), copy->GetAt(0)->GetText());
}

TEST(BookmarkCollection, RemoveMissingFilesKeepsExistingFilesAndUnnamedEntries) {
  HANDLE file = CreateFileW(u"\\here.ogg", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  CloseHandle(file);
  BookmarkCollection collection;
  Add(&collection, u"\\gone.ogg", 1);
  Add(&collection, u"\\here.ogg", 1);
  // An entry without a name has no path to look for, so it can't be judged missing and stays. It
  // goes in through Append because AddBookmark refuses a null name.
  RecordingBookmarks unnamed;
  ASSERT_GE(collection.Append(&unnamed), 0);
  collection.RemoveMissingFiles();
  EXPECT_EQ(u"\\here.ogg|(null)|", Names(collection));
}

TEST(BookmarkStore, ReplaceCollectionKeepsADeepCopy) {
  BookmarkStore store;
  EXPECT_FALSE(store.Load(nullptr));
  EXPECT_EQ(nullptr, store.GetCollection());
  ASSERT_TRUE(store.Load(u"\\bookmarks.bin"));
  ASSERT_NE(nullptr, store.GetCollection());
  EXPECT_EQ(0, store.GetCollection()->GetCount());
  BookmarkCollection working;
  Add(&working, u"\\a", 3, u"x");
  ASSERT_TRUE(store.ReplaceCollection(&working));
  // A null collection reports success and changes nothing; the bookmark stored just before is
  // still there below.
  EXPECT_TRUE(store.ReplaceCollection(nullptr));
  // Emptying the source before the checks shows that the store shares neither entries nor text
  // with it.
  working.RemoveAt(0);
  ASSERT_EQ(1, store.GetCollection()->GetCount());
  EXPECT_EQ(std::u16string(u"x"), store.GetCollection()->GetAt(0)->GetAt(0)->GetText());
}

}  // namespace
