// The schedule file: golden bytes and round trips; the reader's rules on
// damaged, cut and lying files (nothing crashes, what was read stays, and a
// copy of a file that lost events is kept); and saves that fail without
// touching the old schedule.

#include "SchedulerTestSupport.h"

#include "foundation/ErrorStack.h"
#include "resources/resource.h"
#include "scheduler/ScheduleFile.h"
#include "scheduler/ScheduleParser.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <csignal>

#include <sys/resource.h>

namespace {

using namespace scheduler_tests;

// Compares schedule files byte for byte with strings assembled by small builders, where numbers
// and text become items, items become records, and a header with a count goes in front. The
// fixture writes such bytes to a host file behind the device path, lets ScheduleFile load them
// into m_list, then looks at the events, the .bak copy and the shared error stack. Saving runs the
// other way and is compared with kGolden. Types have to be registered before events are added or
// read. The last test feeds the parser directly from memory.
const WCHAR kSchedulePath[] = u"\\Program Files\\Vocel\\Vocel.sch";
const char kScheduleHostPath[] = "\\Program Files\\Vocel\\Vocel.sch";

// --- Bytes of a schedule file, built by hand --------------------------------

std::string Le16(unsigned value) {
  // Low byte first. The masks drop anything above 16 bits, so larger values must go through Le32.
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}

std::string Le32(unsigned long value) {
  return Le16(value & 0xFFFF) + Le16(value >> 16 & 0xFFFF);
}

// The length field has 16 bits, so bytes longer than 65535 would get a wrong length.
std::string Item(const std::string& bytes) {
  return Le16(static_cast<unsigned>(bytes.size())) + bytes;
}

// The terminator counts towards the item's length: "Tue" becomes 8 bytes. Passing false builds
// names that rely on the length alone.
std::string Utf16(const std::u16string& text, bool terminated = true) {
  std::string bytes;
  for (char16_t c : text)
    bytes += Le16(c);
  return terminated ? bytes + Le16(0) : bytes;
}

// Seven 32-bit fields, 28 bytes in all, with the start time split low half first. paramsSize is
// written as given and not checked against the parameters, which lets the damaged cases announce
// more than they supply.
std::string Block(bool enabled, unsigned long long start, unsigned long length, unsigned weekdays, unsigned long type,
                  unsigned long paramsSize) {
  return Le32(enabled ? 1 : 0) + Le32(start & 0xFFFFFFFF) + Le32(start >> 32) + Le32(length) + Le32(weekdays) +
         Le32(type) + Le32(paramsSize);
}

constexpr unsigned long long kMonday0800 = 0x01DA9F8B64B98000ull;  // 2024-05-06 08:00 local
// Exactly one day after kMonday0800: the difference is 864,000,000,000 units of 100 nanoseconds.
constexpr unsigned long long kTuesday0800 = 0x01DAA0548F234000ull;

// Five bytes in total, since the count takes a single one. The first record therefore starts at
// offset 5.
std::string Header(unsigned count) {
  return std::string("SCH1") + static_cast<char>(count);
}

std::string Record(const std::string& name, const std::string& block, const std::string& params = "",
                   const std::string& magic = "EVT1") {
  // Empty parameters leave the fourth item out altogether instead of writing one of length 0,
  // matching a block whose paramsSize is 0.
  return Item(magic) + Item(name) + Item(block) + (params.empty() ? "" : Item(params));
}

// The golden file of GoldenFixture's two events.
const std::string kTuesdayPlay = Record(Utf16(u"Tue"), Block(true, kTuesday0800, 0, 0, kPlayType, 0));
// Differs from the other golden record in nearly all fields: disabled, repeating, with a length
// and two parameter bytes, so a swapped or skipped field shows up.
const std::string kMondayRecord =
    Record(Utf16(u"Mo"), Block(false, kMonday0800, 1800, kMonday | kWednesday, kRecordType, 2), "\xAA\xBB");
// Globals in one source file are initialized from top to bottom, so this must stay below the
// records it joins.
const std::string kGolden = Header(2) + kTuesdayPlay + kMondayRecord;

std::vector<BYTE> Bytes(const std::string& text) {
  return std::vector<BYTE>(text.begin(), text.end());
}

class ScheduleFileFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StopDeviceClockAt(MakeTime(2024, 5, 6, 9, 0)));
    ASSERT_TRUE(CreateDirectoryW(u"\\Program Files\\Vocel", nullptr));
    ASSERT_TRUE(m_list.AddType(&RecordType()));
    ASSERT_TRUE(m_list.AddType(&PlayType()));
    // The error stack is shared between tests, so a code left by an earlier one would spoil the
    // checks for 0.
    TheErrorStack->Clear();
  }

  static std::string HostFile(const char* devicePath = kScheduleHostPath) {
    return testing_support::HostPath(devicePath);
  }
  // The reading cases also ask for a .bak that may not exist, and take an empty string as a sign
  // that there is no copy.
  static std::string FileBytes(const char* devicePath = kScheduleHostPath) {
    return testing_support::ReadHostFile(HostFile(devicePath));
  }
  static bool PutFile(const std::string& bytes) { return testing_support::WriteHostFile(HostFile(), bytes); }

  // Must stay in step with kGolden in both values and order, because events are written in list
  // order.
  void AddGoldenEvents() {
    ScheduleEvent play;
    Fill(&play, u"Tue", MakeTime(2024, 5, 7, 8, 0), 0, 0, kPlayType);
    ScheduleEvent record;
    Fill(&record, u"Mo", MakeTime(2024, 5, 6, 8, 0), 1800, kMonday | kWednesday, kRecordType);
    // Fill leaves an event enabled, as the 1 in the other golden record shows, so this one is
    // switched off by hand.
    record.enabled = 0;
    const BYTE params[] = {0xAA, 0xBB};
    ASSERT_TRUE(record.SetParams(params, sizeof params));
    ASSERT_TRUE(m_list.Add(&play, FALSE));
    ASSERT_TRUE(m_list.Add(&record, FALSE));
  }

  // Writes with the host refusing to let a file grow past limit bytes.
  static BOOL WriteWithFileSizeLimit(ScheduleFile* file, rlim_t limit) {
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Lowers just the soft limit. The hard limit stays, so an ordinary process may raise the soft
    // one again afterwards.
    small.rlim_cur = limit;
    // Crossing the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, and that is what the test needs.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    BOOL written = file->Write(kSchedulePath);
    // The limit applies to the whole process, so it is lifted before the result is returned and
    // checked.
    setrlimit(RLIMIT_FSIZE, &old);
    return written;
  }

  ScheduleEventList m_list;
};

TEST_F(ScheduleFileFixture, WritesTheGoldenBytesAndReadsThemBack) {
  AddGoldenEvents();
  ScheduleFile file(&m_list);
  ASSERT_TRUE(file.Write(kSchedulePath));
  EXPECT_EQ(Bytes(FileBytes()), Bytes(kGolden));
  // 6 bytes of magic, 10 of name and 30 of block make 46.
  EXPECT_EQ(kTuesdayPlay.size(), 2u + 4 + 2 + 8 + 2 + 28) << "an event without parameters has three items";

  ScheduleEventList loaded;
  ASSERT_TRUE(loaded.AddType(&RecordType()));
  ASSERT_TRUE(loaded.AddType(&PlayType()));
  ScheduleFile reader(&loaded);
  ASSERT_TRUE(reader.Read(kSchedulePath));
  ASSERT_EQ(loaded.Count(), 2);
  const ScheduleEvent& record = *loaded.EventAt(1);
  EXPECT_EQ(std::u16string(record.name), u"Mo");
  EXPECT_EQ(record.enabled, 0u);
  EXPECT_EQ(record.start.wHour, 8);
  // The file stores no weekday; the reader derives it from the start time, and 1 is Monday.
  EXPECT_EQ(record.start.wDayOfWeek, 1);
  EXPECT_EQ(record.lengthSeconds, 1800u);
  EXPECT_EQ(record.weekdays, kMonday | kWednesday);
  ASSERT_EQ(record.paramsSize, 2u);
  EXPECT_EQ(record.params[1], 0xBB);
  EXPECT_EQ(loaded.EventAt(0)->enabled, 1u);
  EXPECT_EQ(TheErrorStack->GetLastCode(), 0u);
}

TEST_F(ScheduleFileFixture, AnEmptyListDeletesTheFileAndAMissingFileLoadsNothing) {
  AddGoldenEvents();
  ScheduleFile file(&m_list);
  ASSERT_TRUE(file.Write(kSchedulePath));
  ASSERT_TRUE(m_list.Remove(u"Tue"));
  ASSERT_TRUE(m_list.Remove(u"Mo"));
  // Saving an empty list removes the file instead of writing a header with count 0.
  ASSERT_TRUE(file.Write(kSchedulePath));
  EXPECT_EQ(GetFileAttributesW(kSchedulePath), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(file.Write(kSchedulePath)) << "nothing to delete is fine too";
  // A missing file gives FALSE without an error code, so the result alone does not tell a first
  // start from a damaged schedule.
  EXPECT_FALSE(file.Read(kSchedulePath));
  EXPECT_EQ(m_list.Count(), 0);
  EXPECT_EQ(TheErrorStack->GetLastCode(), 0u) << "no schedule yet is no failure";
}

TEST_F(ScheduleFileFixture, AFailedSaveKeepsTheOldSchedule) {
  AddGoldenEvents();
  ScheduleFile file(&m_list);
  ASSERT_TRUE(file.Write(kSchedulePath));
  ASSERT_TRUE(m_list.Remove(u"Mo"));

  // The new file cannot be made.
  ASSERT_TRUE(CreateDirectoryW(u"\\Program Files\\Vocel\\Vocel.sch.new", nullptr));
  // The directory occupies the name under which the new schedule is first written. The save stops
  // there, before the old file is touched.
  EXPECT_FALSE(file.Write(kSchedulePath));
  EXPECT_EQ(TheErrorStack->GetLastCode(), static_cast<DWORD>(IDS_ERR_SCHEDULE_SAVE));
  EXPECT_EQ(FileBytes(), kGolden);
  // Frees the name again, so that the second half gets past creating the file and fails while
  // writing.
  ASSERT_TRUE(RemoveDirectoryW(u"\\Program Files\\Vocel\\Vocel.sch.new"));

  // The disk fills up after the header: the first record fails, and with
  // it the save (not only a failed last record counts).
  TheErrorStack->Clear();
  ScheduleEvent later;
  Fill(&later, u"Later", MakeTime(2024, 6, 1, 8, 0), 60, 0, kRecordType);
  // The list now holds Tue and Later, so another record follows the one that fails.
  ASSERT_TRUE(m_list.Add(&later, FALSE));
  // The 5-byte header fits within 10 bytes, but the 6-byte magic item after it would end at 11.
  EXPECT_FALSE(WriteWithFileSizeLimit(&file, 10));
  EXPECT_EQ(TheErrorStack->GetLastCode(), static_cast<DWORD>(IDS_ERR_SCHEDULE_SAVE));
  EXPECT_EQ(FileBytes(), kGolden);
  // A half-written new file must be cleaned up when the save fails.
  EXPECT_EQ(GetFileAttributesW(u"\\Program Files\\Vocel\\Vocel.sch.new"), INVALID_FILE_ATTRIBUTES);
}

// --- The reader's rules ------------------------------------------------------

struct ReadCase {
  const char* name;
  std::string bytes;
  // Tells whether the file could be followed to its end, not whether all its events were accepted:
  // a duplicate name is skipped and the read still succeeds.
  bool result;
  std::vector<std::u16string> loaded;  // names, in order
  bool copyKept;                        // lost events: a copy and a message
};

void PrintTo(const ReadCase& row, std::ostream* out) {
  *out << row.name;
}

class Reading : public ScheduleFileFixture, public testing::WithParamInterface<ReadCase> {};

TEST_P(Reading, FollowsTheFormatsRules) {
  const ReadCase& row = GetParam();
  ASSERT_TRUE(PutFile(row.bytes));
  ScheduleFile file(&m_list);
  EXPECT_EQ(file.Read(kSchedulePath), row.result ? TRUE : FALSE);
  std::vector<std::u16string> names;
  // Collected whatever Read returned, because events loaded before the damage stay in the list.
  for (int i = 0; i < m_list.Count(); ++i)
    names.push_back(m_list.EventAt(i)->name);
  EXPECT_EQ(names, row.loaded);
  const std::string copy = FileBytes("\\Program Files\\Vocel\\Vocel.sch.bak");
  if (row.copyKept) {
    // The copy holds the file's original bytes, including the part that could not be loaded.
    EXPECT_EQ(copy, row.bytes);
    EXPECT_EQ(TheErrorStack->GetLastCode(), static_cast<DWORD>(IDS_ERR_SCHEDULE_DAMAGED));
  } else {
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(TheErrorStack->GetLastCode(), 0u);
  }
}

const std::string kPlayBlock = Block(true, kTuesday0800, 0, 0, kPlayType, 0);
// With its terminator this name fills 520 bytes, the longest accepted. One character more makes
// 522 and is refused. 260 characters without a terminator also take 520, but the last one gives
// way to the terminator and 259 load.
const std::u16string k259(259, u'n');
const std::u16string k260(260, u'n');

std::string WithBlockOf(size_t size) {
  std::string block = kPlayBlock;
  // Cuts the block to 27 bytes or pads it to 29. Item then writes the true length, so the refusal
  // is due to the block's size and not to a length that lies.
  block.resize(size, '\0');
  return Header(1) + Item("EVT1") + Item(Utf16(u"B")) + Item(block);
}

// Two kinds of loss meet here. Broken structure ends the reading with FALSE and keeps what came
// before: a second record cut to 20 bytes leaves Tue. A whole record with an unacceptable event is
// skipped and the result stays TRUE. Both leave a copy. Bytes after the counted records are
// ignored, and an empty file fails without a copy because nothing was lost.
INSTANTIATE_TEST_SUITE_P(
    Files, Reading,
    testing::Values(
        ReadCase{"Golden", kGolden, true, {u"Tue", u"Mo"}, false},
        ReadCase{"Empty", "", false, {}, false},
        ReadCase{"HeaderOnly", Header(0), true, {}, false},
        ReadCase{"ShortHeader", "SCH1", false, {}, true},
        ReadCase{"OtherMagic", "SCH2" + kGolden.substr(4), false, {}, true},
        ReadCase{"Count33", Header(33) + kGolden.substr(5), false, {}, true},
        ReadCase{"FourthLetterOfTheRecordDiffers",
                 Header(1) + Record(Utf16(u"X"), kPlayBlock, "", "EVTx"), true, {u"X"}, false},
        ReadCase{"RecordMagicDiffers", Header(1) + Record(Utf16(u"X"), kPlayBlock, "", "EVX1"), false, {}, true},
        ReadCase{"BlockOf27Bytes", WithBlockOf(27), false, {}, true},
        ReadCase{"BlockOf29Bytes", WithBlockOf(29), false, {}, true},
        ReadCase{"Name259Characters", Header(1) + Record(Utf16(k259), kPlayBlock), true, {k259}, false},
        ReadCase{"Name260CharactersIsTooLong", Header(1) + Record(Utf16(k260), kPlayBlock), false, {}, true},
        ReadCase{"Name520BytesUnterminated", Header(1) + Record(Utf16(k260, false), kPlayBlock), true, {k259},
                 false},
        ReadCase{"Name259BytesDropsTheOddByte",
                 Header(1) + Record(Utf16(std::u16string(129, u'o'), false) + "o", kPlayBlock), true,
                 {std::u16string(129, u'o')}, false},
        ReadCase{"NameUnterminated", Header(1) + Record(Utf16(u"Abc", false), kPlayBlock), true, {u"Abc"}, false},
        ReadCase{"Name260BytesUnterminated", Header(1) + Record(Utf16(std::u16string(130, u'q'), false), kPlayBlock),
                 true, {std::u16string(130, u'q')}, false},
        ReadCase{"ParamsShorterThanAnnounced",
                 Header(1) + Record(Utf16(u"P"), Block(true, kTuesday0800, 60, 0, kRecordType, 10), "ab"), false, {},
                 true},
        ReadCase{"ParamsOfFourGigabytes",
                 Header(1) + Record(Utf16(u"P"), Block(true, kTuesday0800, 60, 0, kRecordType, 0xFFFFFFFF), "ab"),
                 false, {}, true},
        ReadCase{"ParamsAnnouncedButMissing",
                 Header(1) + Item("EVT1") + Item(Utf16(u"P")) + Item(Block(true, kTuesday0800, 60, 0, kRecordType, 2)),
                 false, {}, true},
        ReadCase{"StartBeyondAnyDate",
                 Header(1) + Record(Utf16(u"Late"), Block(true, 0xFFFFFFFFFFFFFFFFull, 0, 0, kPlayType, 0)), false,
                 {}, true},
        // 30827-12-30 and 0xFFFFFFFF seconds: an end no time can hold; the
        // record is whole, so the next one still loads.
        ReadCase{"EndBeyondAnyDateIsRefused",
                 Header(2) + Record(Utf16(u"Far"), Block(true, 0x7FFF34629B990000ull, 0xFFFFFFFF, 0, kRecordType, 0)) +
                     kTuesdayPlay,
                 true, {u"Tue"}, true},
        ReadCase{"SecondRecordDamaged", Header(2) + kTuesdayPlay + kMondayRecord.substr(0, 20), false, {u"Tue"},
                 true},
        ReadCase{"TrailingBytesAreNoRecord", kGolden + "garbage", true, {u"Tue", u"Mo"}, false},
        ReadCase{"DuplicateNameIsRefused", Header(2) + kTuesdayPlay + Record(Utf16(u"TUE"), kPlayBlock), true,
                 {u"Tue"}, true},
        ReadCase{"UnknownTypeIsRefused",
                 Header(2) + kTuesdayPlay + Record(Utf16(u"Z"), Block(true, kMonday0800, 60, 0, 77, 0)), true,
                 {u"Tue"}, true},
        ReadCase{"PastOneShotLoads",
                 Header(1) + Record(Utf16(u"Old"), Block(true, kMonday0800, 60, 0, kRecordType, 0)), true, {u"Old"},
                 false}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(ScheduleFileFixture, ACopyOfALossyScheduleOutlivesTheNextSave) {
  // The names differ only in case, so the second event is refused and the list holds one.
  const std::string lossy = Header(2) + kTuesdayPlay + Record(Utf16(u"tue"), kPlayBlock);
  ASSERT_TRUE(PutFile(lossy));
  ScheduleFile file(&m_list);
  ASSERT_TRUE(file.Read(kSchedulePath));
  ASSERT_TRUE(file.Write(kSchedulePath));
  // The save writes the surviving event with a count of 1, so from here on the refused record
  // exists only in the .bak file.
  EXPECT_EQ(FileBytes(), Header(1) + kTuesdayPlay);
  EXPECT_EQ(FileBytes("\\Program Files\\Vocel\\Vocel.sch.bak"), lossy);
}

TEST(ScheduleParser, CutAtEveryByteLoadsOnlyWholeRecords) {
  ASSERT_TRUE(StopDeviceClockAt(MakeTime(2024, 5, 6, 9, 0)));
  const std::vector<BYTE> golden = Bytes(kGolden);
  // 5 + 46 = 51 bytes: from that size on the first record is whole and its event must load.
  const size_t firstEnd = 5 + kTuesdayPlay.size();
  for (size_t size = 0; size < golden.size(); ++size) {
    ScheduleEventList list;
    ASSERT_TRUE(list.AddType(&RecordType()));
    ASSERT_TRUE(list.AddType(&PlayType()));
    std::vector<BYTE> cut(golden.begin(), golden.begin() + size);  // its own allocation: reads past it are caught
    ScheduleParseReport report;
    // A cut anywhere is a failure, even at 51 bytes where a record ends, because the header still
    // promises two. Size 0 counts as damaged here, though Read keeps no copy of an empty file.
    EXPECT_FALSE(ParseSchedule(cut.data(), static_cast<DWORD>(cut.size()), &list, &report)) << size;
    EXPECT_TRUE(report.damaged) << size;
    EXPECT_EQ(list.Count(), size >= firstEnd ? 1 : 0) << size;
  }
}

}  // namespace
