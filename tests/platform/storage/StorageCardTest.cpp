// Storage cards: inserting and removing them, their enumeration through
// "note_prj.dll", their size limits, free space and formatting.

#include "platform/file/FileTestSupport.h"

#include <gtest/gtest.h>
#include <projects.h>
#include <vocel/cards.h>
#include <vocel/filefaults.h>
#include <windows.h>

#include <string>
#include <vector>

using file_test::Open;
using file_test::ReadDeviceFile;
using file_test::ScopedHandle;
using file_test::WriteDeviceFile;

namespace {

// The temporary attribute is what tells a card from a plain folder, which has
// FILE_ATTRIBUTE_DIRECTORY alone.
constexpr DWORD kCardFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;

// The limit is in bytes, and 0 means none. A failed ASSERT here ends only this helper: the failure
// is recorded and the calling test runs on.
void Insert(const char16_t* name, unsigned long long limit = 0) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(name, limit, &error)) << error;
}

void Remove(const char16_t* name) {
  std::string error;
  ASSERT_TRUE(device::RemoveCard(name, &error)) << error;
}

// The cards as the system sees them: through the ordinals it imports.
std::vector<std::u16string> EnumeratedCards() {
  HMODULE library = LoadLibraryW(u"Note_prj.dll");
  // Looked up by the ordinals 7 and 8 instead of calling the linked functions, so the library's
  // export numbers are tested too.
  auto first = reinterpret_cast<FINDFIRSTFLASHCARD>(GetProcAddressW(library, MAKEINTRESOURCEW(7)));
  auto next = reinterpret_cast<FINDNEXTFLASHCARD>(GetProcAddressW(library, MAKEINTRESOURCEW(8)));
  std::vector<std::u16string> names;
  // The marker equals no list a test expects, so a missing export shows up as a failed comparison
  // instead of a call through a null pointer.
  if (!first || !next)
    return {u"<no exports>"};
  WIN32_FIND_DATAW data = {};
  HANDLE search = first(&data);
  // No card at all is a normal answer: the list stays empty and there is no search to close.
  if (search == INVALID_HANDLE_VALUE)
    return names;
  // The first call has already filled in a card, so its name is taken before the next one is asked
  // for.
  do
    names.push_back(data.cFileName);
  while (next(search, &data));
  // Read before FindClose, which may set an error of its own.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(search));
  return names;
}

// Returns the bytes available to the caller and, when asked, the size of the whole volume through
// total.
unsigned long long FreeBytes(const char16_t* folder, unsigned long long* total = nullptr) {
  ULARGE_INTEGER available = {};
  ULARGE_INTEGER size = {};
  EXPECT_TRUE(GetDiskFreeSpaceExW(folder, &available, &size, nullptr));
  if (total)
    *total = size.QuadPart;
  return available.QuadPart;
}

TEST(StorageCard, ComesAndGoesKeepingItsFiles) {
  EXPECT_EQ(GetFileAttributesW(u"\\Storage Card"), kCardFolder) << "a new device has one card";
  Insert(u"SD Card", 1 << 20);
  EXPECT_EQ(GetFileAttributesW(u"\\sd card"), kCardFolder);
  ASSERT_TRUE(WriteDeviceFile(u"\\SD Card\\song.wav", "tune"));

  // Removed under another spelling than it was inserted with: card names match without regard to
  // case.
  Remove(u"sd CARD");
  EXPECT_EQ(GetFileAttributesW(u"\\SD Card"), INVALID_FILE_ATTRIBUTES);
  // "<missing>" is what the helper gives for a file it can't open, so it can't be mistaken for an
  // empty one.
  EXPECT_EQ(ReadDeviceFile(u"\\SD Card\\song.wav"), "<missing>");
  ASSERT_EQ(device::InsertedCards().size(), 1u);

  Insert(u"SD Card");
  EXPECT_EQ(ReadDeviceFile(u"\\SD Card\\song.wav"), "tune") << "a card keeps its files while it is out";
  std::vector<device::CardInfo> cards = device::InsertedCards();
  // Asserted rather than expected, because the lines below index the list. The cards come by name:
  // SD Card is first though it was inserted after Storage Card.
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].name, u"SD Card");
  EXPECT_EQ(cards[1].name, u"Storage Card");
  // The limit belongs to the insertion and not to the card: the 1 MiB from the first time is not
  // remembered.
  EXPECT_EQ(cards[0].sizeLimit, 0u) << "inserted again without a limit";
}

TEST(StorageCard, RefusesNamesThatCannotBeACard) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Notes", nullptr));
  // An empty name, the parent folder, separators, a colon, a wildcard, a folder that exists (in
  // either case) and a trailing dot.
  const char16_t* const refused[] = {u"", u"..", u"a\\b", u"a/b", u"a:b", u"card?", u"Notes", u"NOTES", u"trailing."};
  for (const char16_t* name : refused) {
    // A fresh string for each name, so that text from an earlier refusal can't satisfy the check
    // below.
    std::string error;
    EXPECT_FALSE(device::InsertCard(name, 0, &error)) << std::string(name, name + std::char_traits<char16_t>::length(name));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(GetFileAttributesW(u"\\Notes"), FILE_ATTRIBUTE_DIRECTORY) << "a plain folder stays one";
  std::string error;
  // Removal takes nothing but cards: a plain folder is refused just like a name that isn't there.
  EXPECT_FALSE(device::RemoveCard(u"Notes", &error));
  EXPECT_FALSE(device::RemoveCard(u"Nothing", &error));
  // A folder made where a removed card was is no card, and blocks it.
  Remove(u"Storage Card");
  ASSERT_TRUE(CreateDirectoryW(u"\\Storage Card", nullptr));
  EXPECT_EQ(GetFileAttributesW(u"\\Storage Card"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(device::InsertCard(u"Storage Card", 0, &error));
}

TEST(StorageCard, EnumerationVisitsEveryCardInOrder) {
  Remove(u"Storage Card");
  EXPECT_TRUE(EnumeratedCards().empty());
  WIN32_FIND_DATAW data = {};
  // Called directly this time. An empty enumeration reports the same error as one that has run to
  // its end.
  EXPECT_EQ(FindFirstFlashCard(&data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));

  Insert(u"Storage Card");
  // Inserted last yet listed first, so the order is by name and not by time of insertion.
  Insert(u"Card2");
  EXPECT_EQ(EnumeratedCards(), (std::vector<std::u16string>{u"Card2", u"Storage Card"}));

  // A caller that stops at its match still closes the search.
  HANDLE search = FindFirstFlashCard(&data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"Card2");
  EXPECT_EQ(data.dwFileAttributes, kCardFolder);
  EXPECT_TRUE(FindClose(search));
  // The search ended with FindClose, so its handle must no longer give a card, although Storage
  // Card had not been visited.
  EXPECT_FALSE(FindNextFlashCard(search, &data));
}

// A listing begun before the card went may still name the card's entries;
// using them fails, and nothing else is touched.
TEST(StorageCard, CardPulledDuringAListingTouchesNothingElse) {
  // Three files, so that after the first is returned two names are left for the listing to give.
  for (const char16_t* name : {u"\\Storage Card\\a.wav", u"\\Storage Card\\b.wav", u"\\Storage Card\\c.wav"})
    ASSERT_TRUE(WriteDeviceFile(name, "x"));
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\keep.wav", "kept"));
  WIN32_FIND_DATAW data = {};
  HANDLE search = FindFirstFileW(u"\\Storage Card\\*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // The card goes while the search is open, between its first entry and the next.
  Remove(u"Storage Card");
  int more = 0;
  while (FindNextFileW(search, &data)) {
    ++more;
    std::u16string path = std::u16string(u"\\Storage Card\\") + data.cFileName;
    EXPECT_EQ(ReadDeviceFile(path.c_str()), "<missing>");
  }
  // Zero to two more names are all fine, since it is left open how much of the listing was read
  // ahead.
  EXPECT_LE(more, 2);
  // The loop ends on a failed FindNextFileW, so this is that call's error and not one from reading
  // the files.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(search));
  EXPECT_EQ(ReadDeviceFile(u"\\My Documents\\keep.wav"), "kept");
  Insert(u"Storage Card");
  EXPECT_EQ(ReadDeviceFile(u"\\Storage Card\\c.wav"), "x");
}

TEST(StorageCard, SizeLimitIsItsCapacity) {
  Insert(u"Small", 64 * 1024);
  unsigned long long total = 0;
  EXPECT_EQ(FreeBytes(u"\\Small", &total), 64u * 1024);
  EXPECT_EQ(total, 64u * 1024);
  // Another case and a closing backslash must reach the same card.
  EXPECT_EQ(FreeBytes(u"\\SMALL\\"), 64u * 1024);
  ASSERT_TRUE(WriteDeviceFile(u"\\Small\\a.bin", std::string(40 * 1024, 'a')));
  // 64 KiB less the 40 KiB file leaves 24 KiB.
  EXPECT_EQ(FreeBytes(u"\\Small"), 24u * 1024);

  // A card without a limit answers what the host disk has.
  unsigned long long hostFree = FreeBytes(u"\\My Documents");
  EXPECT_GT(FreeBytes(u"\\Storage Card"), 64u * 1024);
  // The host's free space can change between the two questions, so 1 MiB of slack is allowed.
  EXPECT_LE(FreeBytes(u"\\Storage Card"), hostFree + (1u << 20));
  STORE_INFORMATION store = {};
  ASSERT_TRUE(GetStoreInformation(&store));
  EXPECT_GT(store.dwFreeSize, 0u);
}

TEST(StorageCard, WritesBeyondTheLimitFailWithDiskFullKeepingWhatFit) {
  Insert(u"Small", 64 * 1024);
  // Takes 40 of the 64 KiB, leaving 24 KiB for the file below.
  ASSERT_TRUE(WriteDeviceFile(u"\\Small\\a.bin", std::string(40 * 1024, 'a')));
  ScopedHandle file(Open(u"\\Small\\b.bin", GENERIC_WRITE, 0, CREATE_NEW));
  ASSERT_TRUE(file.IsValid());
  std::string block(40 * 1024, 'b');
  DWORD written = 0;
  // Of the 40 KiB offered, 24 fit. The call fails, yet those bytes are written and counted, so a
  // caller has to look at the count as well as the result.
  EXPECT_FALSE(WriteFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(written, 24u * 1024);
  EXPECT_EQ(FreeBytes(u"\\Small"), 0u);
  // On a full card even one byte is refused, and the count goes back to 0 instead of keeping the
  // last value.
  EXPECT_FALSE(WriteFile(file.get(), "x", 1, &written, nullptr));
  EXPECT_EQ(written, 0u);

  // Rewriting in place needs no room; growing by SetEndOfFile does.
  ASSERT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN), 0u);
  // The two bytes fall inside the 24 KiB the file already has, so a full card is no obstacle.
  EXPECT_TRUE(WriteFile(file.get(), "BB", 2, &written, nullptr));
  // Moving the pointer past the end is allowed and takes no room; only SetEndOfFile would have to
  // find the 6 KiB more.
  ASSERT_EQ(SetFilePointer(file.get(), 30 * 1024, nullptr, FILE_BEGIN), 30u * 1024);
  EXPECT_FALSE(SetEndOfFile(file.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  ASSERT_EQ(SetFilePointer(file.get(), 1024, nullptr, FILE_BEGIN), 1024u);
  EXPECT_TRUE(SetEndOfFile(file.get())) << "shrinking always works";
  // Opened without sharing, so it must be closed before the file can be read back.
  file.Close();
  // The file was cut to 1,024 bytes: the two rewritten ones and 1,022 of the first block.
  EXPECT_EQ(ReadDeviceFile(u"\\Small\\b.bin"), "BB" + std::string(1022, 'b'));
  // 64 KiB less 40 for a.bin and 1 for what is left of b.bin.
  EXPECT_EQ(FreeBytes(u"\\Small"), 23u * 1024);
}

TEST(StorageCard, CopiesAndMovesOntoAFullCardAreRefusedWhole) {
  Insert(u"Small", 16 * 1024);
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\big.wav", std::string(20 * 1024, 'g')));
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\fits.wav", std::string(10 * 1024, 'f')));
  // 20 KiB can't fit on a 16 KiB card. Unlike WriteFile, which keeps the part that fits, a copy
  // must leave no target file behind.
  EXPECT_FALSE(CopyFileW(u"\\My Documents\\big.wav", u"\\Small\\big.wav", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(GetFileAttributesW(u"\\Small\\big.wav"), INVALID_FILE_ATTRIBUTES);
  // A move from the main store needs room on the card like a copy does, and the source may go only
  // if that succeeds.
  EXPECT_FALSE(MoveFileW(u"\\My Documents\\big.wav", u"\\Small\\big.wav"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(ReadDeviceFile(u"\\My Documents\\big.wav").size(), 20u * 1024) << "the source stays";

  ASSERT_TRUE(CopyFileW(u"\\My Documents\\fits.wav", u"\\Small\\fits.wav", TRUE));
  // Only 6 KiB are free and the file has 10, so this works only if the room of the replaced file
  // counts as available.
  EXPECT_TRUE(CopyFileW(u"\\My Documents\\fits.wav", u"\\Small\\fits.wav", FALSE)) << "replacing takes no more room";
  ASSERT_TRUE(CreateDirectoryW(u"\\Small\\Sub", nullptr));
  // Again 10 KiB against 6 free: within the card the file only changes its place.
  EXPECT_TRUE(MoveFileW(u"\\Small\\fits.wav", u"\\Small\\Sub\\fits.wav")) << "a move on the card takes no room";
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Box", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\Box\\in.wav", std::string(8 * 1024, 'i')));
  // The folder's 8 KiB file must be counted before anything is moved, as 6 KiB are free.
  EXPECT_FALSE(MoveFileW(u"\\My Documents\\Box", u"\\Small\\Box")) << "a folder carries its files";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  ASSERT_TRUE(DeleteFileW(u"\\Small\\Sub\\fits.wav"));
  EXPECT_TRUE(MoveFileW(u"\\My Documents\\Box", u"\\Small\\Box"));
  // Deleting fits.wav freed all 16 KiB, and the folder's file took 8 of them.
  EXPECT_EQ(FreeBytes(u"\\Small"), 8u * 1024);
}

TEST(StorageCard, FormatEmptiesTheCardThroughItsVolume) {
  Insert(u"Small", 64 * 1024);
  ASSERT_TRUE(CreateDirectoryW(u"\\Small\\Deep", nullptr));
  // Read-only, hidden and in a subfolder: formatting must clear what an ordinary delete would
  // refuse or a shallow one would miss.
  ASSERT_TRUE(WriteDeviceFile(u"\\Small\\Deep\\a.wav", "a", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(WriteDeviceFile(u"\\Small\\b.wav", "b"));
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\keep.wav", "kept"));

  // The volume is opened as a name inside the card's folder, in any case. Read access is enough to
  // open it but not to format it.
  ScopedHandle reader(CreateFileW(u"\\small\\VOL:", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(reader.IsValid());
  EXPECT_FALSE(DeviceIoControl(reader.get(), IOCTL_DISK_FORMAT_VOLUME, nullptr, 0, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  char byte;
  DWORD got;
  EXPECT_FALSE(ReadFile(reader.get(), &byte, 1, &got, nullptr)) << "a volume is no file";

  // Formatting needs write access. Both handles share reading and writing, so this one can be
  // opened while the reader is still open.
  ScopedHandle volume(CreateFileW(u"\\Small\\Vol:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(volume.IsValid());
  // A control code the volume doesn't handle must fail with its own error and leave the card as it
  // is.
  EXPECT_FALSE(DeviceIoControl(volume.get(), 0x70000, nullptr, 0, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  ASSERT_TRUE(DeviceIoControl(volume.get(), IOCTL_DISK_FORMAT_VOLUME, nullptr, 0, nullptr, 0, nullptr, nullptr));
  WIN32_FIND_DATAW data;
  // An empty folder lists no "." or ".." here, so the search finds nothing at all.
  EXPECT_EQ(FindFirstFileW(u"\\Small\\*", &data), INVALID_HANDLE_VALUE) << "nothing left";
  EXPECT_EQ(GetFileAttributesW(u"\\Small"), kCardFolder) << "the card itself stays";
  EXPECT_EQ(FreeBytes(u"\\Small"), 64u * 1024) << "and keeps its capacity";
  EXPECT_EQ(ReadDeviceFile(u"\\My Documents\\keep.wav"), "kept");

  Remove(u"Small");
  // The old handle learns that its card is gone, while a new open below fails with
  // ERROR_FILE_NOT_FOUND, because the name itself no longer exists.
  EXPECT_FALSE(DeviceIoControl(volume.get(), IOCTL_DISK_FORMAT_VOLUME, nullptr, 0, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY)) << "the card was pulled";
  EXPECT_EQ(CreateFileW(u"\\Small\\Vol:", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CreateFileW(u"\\My Documents\\Vol:", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE) << "only cards are volumes";
}

TEST(StorageCard, SettingChoosesTheCards) {
  std::string error;
  // Cards are parted by semicolons, each with an optional size after a colon: SD gets 2 MiB and
  // Other has no limit.
  ASSERT_TRUE(device::ApplyCardSetting("SD:2M;Other", &error)) << error;
  std::vector<device::CardInfo> cards = device::InsertedCards();
  // A setting replaces the cards instead of adding to them: the device's own Storage Card is not
  // named, so it is out.
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].name, u"Other");
  EXPECT_EQ(cards[1].name, u"SD");
  EXPECT_EQ(cards[1].sizeLimit, 2u << 20);
  EXPECT_FALSE(device::ApplyCardSetting("SD:2X", &error));
  ASSERT_TRUE(device::ApplyCardSetting("", &error));
  EXPECT_TRUE(device::InsertedCards().empty());

  // K, M and G in either case are powers of 1024, so "3m" is 3,145,728 bytes. Anything after the
  // suffix, a sign, an unknown letter or a number beyond 64 bits is refused, and so is a size of
  // 0, which lets 0 mark the refused rows.
  struct {
    const char* text;
    unsigned long long bytes;  // 0: refused
  } const sizes[] = {{"1500000", 1500000}, {"64K", 64 << 10}, {"3m", 3 << 20},     {"2G", 2ull << 30},
                     {"0", 0},             {"", 0},         {"12Q", 0},         {"1KB", 0},
                     {"-5", 0},            {"99999999999999999999", 0}};
  for (const auto& size : sizes) {
    unsigned long long bytes = 0;
    EXPECT_EQ(device::ParseCardSize(size.text, &bytes), size.bytes != 0) << size.text;
    // The parsed number is compared only for accepted texts; what a refusal leaves in it is not
    // tested.
    if (size.bytes) {
      EXPECT_EQ(bytes, size.bytes) << size.text;
    }
  }
}

}  // namespace

// A pulled card is gone for every handle opened on it: each call fails
// from that moment, also once the card is back; what was written before
// stays on the card, and handles elsewhere go on.
TEST(StorageCard, PulledCardFailsEveryCallOnItsOpenHandlesForGood) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Storage Card\\old.wav", "old"));
  ScopedHandle writer(Open(u"\\Storage Card\\rec.wav", GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW));
  ScopedHandle reader(Open(u"\\Storage Card\\old.wav", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  // The control: a handle on the main store must not notice the pull.
  ScopedHandle elsewhere(Open(u"\\My Documents\\rec.wav", GENERIC_WRITE, 0, CREATE_NEW));
  ASSERT_TRUE(writer.IsValid() && reader.IsValid() && elsewhere.IsValid());
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(writer.get(), "before", 6, &done, nullptr));

  Remove(u"Storage Card");
  // The call is made while the arguments are evaluated, so GetLastError inside still reads that
  // call's error.
  const auto expectPulled = [](BOOL result, const char* call) {
    EXPECT_FALSE(result) << call;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY)) << call;
  };
  char byte;
  FILETIME time = {};
  expectPulled(WriteFile(writer.get(), "after", 5, &done, nullptr), "WriteFile");
  // It held 6 from the write before the pull, so the failed call must have reset it.
  EXPECT_EQ(done, 0u);
  expectPulled(ReadFile(reader.get(), &byte, 1, &done, nullptr), "ReadFile");
  // These two calls report failure by a special value, so the comparison turns it into the FALSE
  // the helper expects.
  expectPulled(SetFilePointer(writer.get(), 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER, "SetFilePointer");
  expectPulled(SetEndOfFile(writer.get()), "SetEndOfFile");
  expectPulled(FlushFileBuffers(writer.get()), "FlushFileBuffers");
  expectPulled(GetFileSize(reader.get(), nullptr) != INVALID_FILE_SIZE, "GetFileSize");
  expectPulled(GetFileTime(reader.get(), nullptr, nullptr, &time), "GetFileTime");
  EXPECT_TRUE(WriteFile(elsewhere.get(), "main", 4, &done, nullptr)) << "the main store is no card";

  Insert(u"Storage Card");
  // Being pulled is a lasting state of the handle: the card's return helps only handles opened
  // afterwards.
  expectPulled(WriteFile(writer.get(), "after", 5, &done, nullptr), "WriteFile once the card is back");
  expectPulled(ReadFile(reader.get(), &byte, 1, &done, nullptr), "ReadFile once the card is back");
  EXPECT_TRUE(CloseHandle(writer.get()));
  writer.Close();
  EXPECT_EQ(ReadDeviceFile(u"\\Storage Card\\rec.wav"), "before");
  EXPECT_EQ(ReadDeviceFile(u"\\Storage Card\\old.wav"), "old") << "new handles work";
}

namespace {

// Pulls the card at the chosen call of the named kind; the call itself
// goes on and meets the pulled card.
struct PullAt {
  const char* call;
  // Counted from 1: with 2 the card goes at the second call of that kind.
  unsigned long count;
  unsigned long seen = 0;
  static DWORD Hook(unsigned long, const char* call, void* context) {
    auto* pull = static_cast<PullAt*>(context);
    std::string error;
    // The name is tested first, so other calls don't count. Equality with the count makes the pull
    // happen once, and later calls pass by.
    if (std::string(call) == pull->call && ++pull->seen == pull->count) {
      EXPECT_TRUE(device::RemoveCard(u"Storage Card", &error)) << error;
    }
    // With 0 the hook lets the call carry on, so the error the test sees comes from the missing
    // card.
    return 0;
  }
};

// A copy the way the file manager makes one, through two handles and a
// small buffer; false when a call failed (with its error in *error).
bool CopyByHandles(const char16_t* from, const char16_t* to, DWORD* error) {
  ScopedHandle source(Open(from, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  // CREATE_NEW refuses a target that already exists, so the copy never overwrites a file.
  ScopedHandle target(Open(to, GENERIC_WRITE, 0, CREATE_NEW));
  if (!source.IsValid() || !target.IsValid()) {
    *error = GetLastError();
    return false;
  }
  // At 1 KiB a round, the test's 8 KiB file needs eight rounds, which puts the second call well
  // inside the copy.
  char buffer[1024];
  DWORD got = 0;
  DWORD put = 0;
  for (;;) {
    // A read that succeeds with 0 bytes marks the end of the file, and the check on got keeps that
    // from becoming an empty write.
    if (!ReadFile(source.get(), buffer, sizeof buffer, &got, nullptr) ||
        (got && !WriteFile(target.get(), buffer, got, &put, nullptr))) {
      *error = GetLastError();
      return false;
    }
    if (!got)
      return true;
  }
}

// The test creates the file at from itself; the target must not exist yet.
struct PulledCopyCase {
  const char* name;
  const char16_t* from;
  const char16_t* to;
  const char* call;  // at whose second call the card goes
};

class PulledCardCopy : public testing::TestWithParam<PulledCopyCase> {};

}  // namespace

TEST_P(PulledCardCopy, FailsWithTheCardGoneAndTheSourceWhole) {
  const PulledCopyCase& c = GetParam();
  const std::string bytes(8 * 1024, 's');
  ASSERT_TRUE(WriteDeviceFile(c.from, bytes));
  PullAt pull{c.call, 2};
  // Set only after the source is written, so that the setup's own calls don't count towards the
  // second one.
  device::SetFileCallHook(PullAt::Hook, &pull);
  DWORD error = 0;
  const bool copied = CopyByHandles(c.from, c.to, &error);
  // Taken off before the checks below open and read files, and before pull, which the hook points
  // to, goes out of scope.
  device::SetFileCallHook(nullptr, nullptr);
  EXPECT_FALSE(copied);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_READY));
  // One of the two files is on the card in either direction, so it must be back before both can be
  // read.
  Insert(u"Storage Card");
  EXPECT_EQ(ReadDeviceFile(c.from), bytes) << "the source is whole";
  // The first round's 1,024 bytes may have arrived, but not all 8,192.
  EXPECT_LT(ReadDeviceFile(c.to).size(), bytes.size()) << "nothing was written after the pull";
}

// Each direction pulls the card at the call that works on it: the read when copying from the card,
// the write when copying onto it.
INSTANTIATE_TEST_SUITE_P(Directions, PulledCardCopy,
                         testing::Values(PulledCopyCase{"FromTheCard", u"\\Storage Card\\a.wav",
                                                        u"\\My Documents\\a.wav", "ReadFile"},
                                         PulledCopyCase{"OntoTheCard", u"\\My Documents\\b.wav",
                                                        u"\\Storage Card\\b.wav", "WriteFile"}),
                         [](const testing::TestParamInfo<PulledCopyCase>& info) { return std::string(info.param.name); });
