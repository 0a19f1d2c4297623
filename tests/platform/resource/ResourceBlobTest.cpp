// A damaged blob is refused as a whole and never read out of bounds: every
// truncation, every field pointing outside, and every change the checksum
// catches.

#include <gtest/gtest.h>

#include "platform/resource/RcTestSupport.h"
#include "resource/ResourceBlob.h"
#include "resource/ResourceFormat.h"

#include <functional>
#include <vector>

namespace fmt = platform::resformat;
using platform::ResourceBlob;

namespace {

// Mixes numeric and named types and names, with a gap in the string ids, so that each kind of key
// can be damaged and looked up. The index constants below follow from this script and must change
// with it.
const char kScript[] =
    "STRINGTABLE\nBEGIN\n1 \"one\"\n2 \"two\"\n40000 \"last\"\nEND\n"
    "7 WAVE \"beep.wav\"\n"
    "Logo RCDATA BEGIN 1, 2, 3 END\n"
    "Other RCDATA BEGIN 4 END\n";

// Only EXPECT is possible in a function that returns a value. After a failed compile the blob is
// empty, and it is the caller's own check of Open that stops the test.
std::vector<unsigned char> GoodBlob() {
  rc_test::Compiled compiled = rc_test::CompileScript(kScript, {{"beep.wav", rc_test::TinyWave()}});
  EXPECT_TRUE(compiled.ok) << compiled.messages;
  return std::vector<unsigned char>(compiled.blob.begin(), compiled.blob.end());
}

// The sum runs from the end of the header to the end of the blob. The blob must be at least
// kHeaderSize long, or the unsigned subtraction wraps.
void Reseal(std::vector<unsigned char>& blob) {
  fmt::WriteU32(blob.data() + fmt::kChecksumAt,
                fmt::Checksum(blob.data() + fmt::kHeaderSize, blob.size() - fmt::kHeaderSize));
}

// Finds the directory through the offset in the header, so it must be called before that offset is
// damaged. The pointer is into the vector and dies when the vector is resized.
unsigned char* Entry(std::vector<unsigned char>& blob, size_t index) {
  return blob.data() + fmt::ReadU32(blob.data() + fmt::kEntriesOffsetAt) + index * fmt::kEntrySize;
}

// Entry order of kScript: strings 1, 2, 40000 (type 6), RCDATA LOGO, OTHER
// (type 10), then WAVE 7 (named type).
constexpr size_t kFirstString = 0;
constexpr size_t kLastString = 2;
constexpr size_t kLogo = 3;
constexpr size_t kOther = 4;
constexpr size_t kWave = 5;

// One way of spoiling a good blob. apply works in place and may also change the length.
struct Damage {
  const char* name;
  std::function<void(std::vector<unsigned char>&)> apply;
  bool reseal;  // recompute the checksum so that the structural checks are reached
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedBlobs : public testing::TestWithParam<Damage> {};

// The same reader first opens the good blob, so the final IsOpen check also shows that a failed
// Open drops what was open before.
TEST_P(DamagedBlobs, AreRefused) {
  std::vector<unsigned char> blob = GoodBlob();
  ResourceBlob reader;
  ASSERT_TRUE(reader.Open(blob.data(), blob.size()));
  GetParam().apply(blob);
  // The size check keeps a blob shorter than its header away from Reseal's subtraction.
  if (GetParam().reseal && blob.size() >= fmt::kHeaderSize)
    Reseal(blob);
  // A copy at a new address, so no earlier check of the good blob counts.
  std::vector<unsigned char> copy(blob);
  // Cleared so that the error found below can only come from this Open.
  SetLastError(0);
  EXPECT_FALSE(reader.Open(copy.data(), copy.size()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
  EXPECT_FALSE(reader.IsOpen());
}

// at counts bytes from the start of the blob, which is why the cases subtract b.data() from the
// pointer Entry returns.
void SetU32(std::vector<unsigned char>& blob, size_t at, uint32_t value) {
  fmt::WriteU32(blob.data() + at, value);
}

}  // namespace

// Each resealed case breaks one rule while the checksum still fits. "one" takes 6 bytes in UTF-16,
// so StringWithoutNul overwrites its terminator at offset 6. DirectoryPastEnd starts inside the
// blob but has only 8 bytes left. With DataSizeWraps, offset plus 0xFFFFFFFF in 32 bits would come
// out one below the offset and seem to fit. Swapped and repeated neighbours show that keys must
// strictly ascend. The last two cases are not resealed: changing 'o' to 'O' leaves the structure
// valid, so only the checksum can tell.
INSTANTIATE_TEST_SUITE_P(
    Blob, DamagedBlobs,
    testing::Values(
        Damage{"Empty", [](auto& b) { b.clear(); }, false},
        Damage{"HeaderOnlyHalf", [](auto& b) { b.resize(fmt::kHeaderSize / 2); }, false},
        Damage{"BadMagic", [](auto& b) { b[0] ^= 1; }, true},
        Damage{"OtherVersion", [](auto& b) { b[fmt::kVersionAt] = 2; }, true},
        Damage{"TotalSizeTooLarge", [](auto& b) { SetU32(b, fmt::kTotalSizeAt, b.size() + 4); }, true},
        Damage{"Appended", [](auto& b) { b.push_back(0); }, true},
        Damage{"HugeEntryCount", [](auto& b) { SetU32(b, fmt::kEntryCountAt, 0x10000001u); }, true},
        Damage{"DirectoryPastEnd", [](auto& b) { SetU32(b, fmt::kEntriesOffsetAt, b.size() - 8); }, true},
        Damage{"DirectoryInHeader", [](auto& b) { SetU32(b, fmt::kEntriesOffsetAt, 4); }, true},
        Damage{"NamePoolPastEnd", [](auto& b) { SetU32(b, fmt::kNamesSizeAt, 0xFFFFFFF0u); }, true},
        Damage{"NamePoolUnterminated", [](auto& b) { uint32_t end = fmt::ReadU32(b.data() + fmt::kNamesOffsetAt) + fmt::ReadU32(b.data() + fmt::kNamesSizeAt); b[end - 2] = 'X'; }, true},
        Damage{"DataPastEnd", [](auto& b) { SetU32(b, Entry(b, kLogo) - b.data() + fmt::kEntryDataAt, b.size()); }, true},
        Damage{"DataSizeWraps", [](auto& b) { SetU32(b, Entry(b, kLogo) - b.data() + fmt::kEntrySizeAt, 0xFFFFFFFFu); }, true},
        Damage{"DataMisaligned", [](auto& b) { SetU32(b, Entry(b, kOther) - b.data() + fmt::kEntryDataAt, fmt::ReadU32(Entry(b, kOther) + fmt::kEntryDataAt) + 1); }, true},
        Damage{"StringWithoutNul", [](auto& b) { uint32_t at = fmt::ReadU32(Entry(b, kFirstString) + fmt::kEntryDataAt); b[at + 6] = 'x'; }, true},
        Damage{"StringOddSize", [](auto& b) { SetU32(b, Entry(b, kLastString) - b.data() + fmt::kEntrySizeAt, 3); }, true},
        Damage{"NumericIdTooLarge", [](auto& b) { SetU32(b, Entry(b, kLastString) - b.data() + fmt::kEntryNameAt, 0x10000); }, true},
        Damage{"NameKeyOutsidePool", [](auto& b) { SetU32(b, Entry(b, kLogo) - b.data() + fmt::kEntryNameAt, fmt::kNamedKey | 0x7FFFFF00u); }, true},
        Damage{"NameKeyOdd", [](auto& b) { SetU32(b, Entry(b, kWave) - b.data() + fmt::kEntryTypeAt, fmt::ReadU32(Entry(b, kWave) + fmt::kEntryTypeAt) + 1); }, true},
        Damage{"EntriesOutOfOrder", [](auto& b) { std::swap_ranges(Entry(b, 0), Entry(b, 1), Entry(b, 1)); }, true},
        Damage{"DuplicateEntries", [](auto& b) { std::copy(Entry(b, 0), Entry(b, 1), Entry(b, 1)); }, true},
        Damage{"ChangedTextCaughtByChecksum", [](auto& b) { uint32_t at = fmt::ReadU32(Entry(b, kFirstString) + fmt::kEntryDataAt); b[at] ^= 0x20; }, false},
        Damage{"ChangedDirectoryCaughtByChecksum", [](auto& b) { Entry(b, kLogo)[fmt::kEntrySizeAt] ^= 1; }, false}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// Runs from 0 to one byte short of the whole. Each cut is a copy of just that length, so the
// missing bytes do not simply follow it in memory.
TEST(ResourceBlob, RefusesEveryTruncation) {
  std::vector<unsigned char> blob = GoodBlob();
  for (size_t length = 0; length < blob.size(); ++length) {
    std::vector<unsigned char> cut(blob.begin(), blob.begin() + length);
    ResourceBlob reader;
    EXPECT_FALSE(reader.Open(cut.data(), cut.size())) << "length " << length;
  }
}

TEST(ResourceBlob, FindsEveryEntryOfAGoodBlob) {
  std::vector<unsigned char> blob = GoodBlob();
  ResourceBlob reader;
  ASSERT_TRUE(reader.Open(blob.data(), blob.size()));
  const unsigned char* data = nullptr;
  DWORD size = 0;
  // Puts a number in the pointer form of MAKEINTRESOURCE, which ResourceKey takes as an id and not
  // as text; 6 is RT_STRING and 10 is RT_RCDATA.
  auto id = [](int value) { return platform::ResourceKey(reinterpret_cast<LPCWSTR>(uintptr_t(value))); };
  for (int string : {1, 2, 40000})
    EXPECT_TRUE(reader.Find(id(6), id(string), &data, &size)) << string;
  // 3 falls in the gap between 2 and 40000, and 0 lies before the first string, so a search that
  // settles for a neighbouring entry would fail here.
  EXPECT_FALSE(reader.Find(id(6), id(3), &data, &size));
  EXPECT_FALSE(reader.Find(id(6), id(0), &data, &size));
  // The script spells this name "Other" and the next type "WAVE", so both lookups also show that
  // case does not matter.
  EXPECT_TRUE(reader.Find(id(10), platform::ResourceKey(u"OTHER"), &data, &size));
  EXPECT_TRUE(reader.Find(platform::ResourceKey(u"Wave"), id(7), &data, &size));
  // Must directly follow the WAVE lookup, since every Find shares the same size variable; the
  // sound is 48 bytes.
  EXPECT_EQ(size, rc_test::TinyWave().size());
  EXPECT_FALSE(reader.Find(platform::ResourceKey(u""), id(7), &data, &size));
}
