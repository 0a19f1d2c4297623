// The buffered writer under every file the engine writes.
#include <gtest/gtest.h>

#include <string>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "audio/streams/StreamFactory.h"
#include "support/TestDevice.h"
#include "windows.h"

namespace {

// Checks, through the Stream interface, how a block-buffered writer batches bytes, moves its
// position and takes over or leaves a file handle. The tests write known bytes to one shared path
// and compare the file as the host sees it. Release comes before the content checks because it
// writes out what is still buffered. The full-storage tests run the writer in a forked child, so
// the file size limit stays out of the test process, and judge it by exit code and by the file
// left behind.
constexpr DWORD kBlock = 32768;
const WCHAR kPath[] = u"\\My Documents\\out.bin";

std::string HostFile() { return testing_support::HostPath("\\My Documents\\out.bin"); }
size_t FileSize() { return testing_support::ReadHostFile(HostFile()).size(); }

// The i / 251 term keeps the bytes from repeating every 256: with seed 0, byte 0 is 0 but byte 256
// is 1. A block written twice or in the wrong place therefore shows up in a comparison.
std::string Pattern(size_t length, char seed = 0) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
  return bytes;
}

// A failed open is recorded here but does not stop the test, so callers assert that the result is
// not null before using it.
Stream* MakeWriter(DWORD preallocBytes = 0, BOOL* preallocOk = nullptr) {
  Stream* writer = nullptr;
  EXPECT_EQ(0, OpenWriter(&writer, kPath, kBlock, preallocBytes, preallocOk));
  return writer;
}

DWORD Write(Stream* writer, const std::string& bytes) {
  return writer->Write(bytes.data(), static_cast<DWORD>(bytes.size()));
}

}  // namespace

TEST(BufferedFileWriter, OverwritesAfterSeekingBackAndKeepsTheFurthestEnd) {
  Stream* writer = MakeWriter();
  ASSERT_NE(nullptr, writer);
  EXPECT_EQ(10u, Write(writer, "0123456789"));
  EXPECT_EQ(0u, writer->Seek(0, kSeekFromStart));
  EXPECT_EQ(4u, Write(writer, "abcd"));
  EXPECT_EQ(4u, writer->Tell());
  // The size is the furthest byte written, not the current position: after rewriting 4 of 10
  // bytes, Tell gives 4 and the size stays 10. Cutting the file at the position on Release would
  // lose "456789".
  EXPECT_EQ(10u, writer->GetSize());
  writer->Release();
  EXPECT_EQ("abcd456789", testing_support::ReadHostFile(HostFile()));
}

TEST(BufferedFileWriter, CutsAPreallocatedFileToWhatWasWritten) {
  BOOL preallocated = FALSE;
  Stream* writer = MakeWriter(1 << 20, &preallocated);
  ASSERT_NE(nullptr, writer);
  EXPECT_TRUE(preallocated);
  // The reserved megabyte is already visible as file size before the first write, so Release has
  // to shorten the file to the 1000 bytes written.
  EXPECT_EQ(size_t{1} << 20, FileSize());
  const std::string data = Pattern(1000);
  EXPECT_EQ(1000u, Write(writer, data));
  writer->Release();
  EXPECT_EQ(data, testing_support::ReadHostFile(HostFile()));
}

struct BlockCase {
  const char* name;
  std::vector<DWORD> writes;
  size_t onDiskBeforeRelease;  // whole blocks handed to the file
};
// ctest lists each row by its name.
void PrintTo(const BlockCase& row, std::ostream* os) { *os << row.name; }

class BufferedFileWriterBlocks : public testing::TestWithParam<BlockCase> {};

// Pieces wait in memory until a block is full; a piece of a block or more
// goes to the file in whole blocks and leaves only its tail in the buffer.
TEST_P(BufferedFileWriterBlocks, HandsTheFileWholeBlocks) {
  const BlockCase& row = GetParam();
  Stream* writer = MakeWriter();
  ASSERT_NE(nullptr, writer);
  std::string expected;
  for (DWORD count : row.writes) {
    // Seeding with the running total makes each piece start differently, so pieces that are
    // swapped or repeated do not compare equal.
    const std::string piece = Pattern(count, static_cast<char>(expected.size()));
    EXPECT_EQ(count, Write(writer, piece));
    expected += piece;
  }
  // This has to be read before Release, which adds the buffered tail and would hide how much was
  // handed over earlier.
  EXPECT_EQ(row.onDiskBeforeRelease, FileSize());
  EXPECT_EQ(expected.size(), writer->Tell());
  writer->Release();
  // Comparing inside EXPECT_TRUE keeps a failure from printing up to 100000 bytes of binary data.
  EXPECT_TRUE(expected == testing_support::ReadHostFile(HostFile()));
}

// The expected size is the total rounded down to whole blocks. 27 + 4000 + 30000 + 255 is 34282,
// so one block is on disk and 1514 bytes wait; 100000 gives three blocks (98304) and a tail of
// 1696; 10 + 65536 gives two blocks and leaves 10.
INSTANTIATE_TEST_SUITE_P(
    Pieces, BufferedFileWriterBlocks,
    testing::Values(BlockCase{"OneByteShortOfABlock", {kBlock - 1}, 0},
                    BlockCase{"ExactlyABlock", {kBlock}, kBlock},
                    BlockCase{"ABlockInTwoPieces", {kBlock - 1, 1}, kBlock},
                    BlockCase{"SmallPiecesOverABlock", {27, 4000, 30000, 255}, kBlock},
                    BlockCase{"OnePieceOfThreeBlocksAndATail", {100000}, 3 * kBlock},
                    BlockCase{"BufferedBytesThenALargePiece", {10, 2 * kBlock}, 2 * kBlock}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST(BufferedFileWriter, RefusesNothingToWriteAndReads) {
  Stream* writer = MakeWriter();
  ASSERT_NE(nullptr, writer);
  char byte = 'x';
  EXPECT_EQ(0u, writer->Write(nullptr, 5));
  EXPECT_EQ(0u, writer->Write(&byte, 0));
  EXPECT_EQ(0u, writer->Read(&byte, 1));
  EXPECT_FALSE(writer->IsEof());
  EXPECT_FALSE(writer->Query(1, 2));
  const BYTE* data = nullptr;
  DWORD length = 0;
  EXPECT_EQ(0u, writer->GetBuffer(&data, &length));
  // The refused calls must not move the position, not even the null write that claimed 5 bytes.
  EXPECT_EQ(0u, writer->Tell());
  writer->Release();
  EXPECT_EQ(0u, FileSize());
}

TEST(StreamFactory, ReportsWritersThatCannotBeMade) {
  // A non-null start value, not dereferenced, proves that a failed open sets the output pointer to
  // null rather than leaving it alone.
  Stream* writer = reinterpret_cast<Stream*>(1);
  EXPECT_EQ(-1, OpenWriter(&writer, u"\\No Such Folder\\out.bin", kBlock, 0, nullptr));
  EXPECT_EQ(nullptr, writer);
  writer = reinterpret_cast<Stream*>(1);
  EXPECT_EQ(-1, OpenWriterOnHandle(&writer, INVALID_HANDLE_VALUE, kBlock, 0, nullptr));
  EXPECT_EQ(nullptr, writer);
  EXPECT_EQ(-1, OpenWriterOnHandle(&writer, nullptr, kBlock, 0, nullptr));
  EXPECT_EQ(nullptr, writer);
}

// Without a buffer the writer must not take the handle: the caller still
// owns it and can use it.
TEST(StreamFactory, LeavesTheHandleToTheCallerWhenTheWriterFails) {
  HANDLE file = CreateFileW(kPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  Stream* writer = nullptr;
  // The block size of 0 is what makes this call fail; the handle itself is valid.
  EXPECT_EQ(-1, OpenWriterOnHandle(&writer, file, 0, 0, nullptr));
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "ok", 2, &written, nullptr));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ("ok", testing_support::ReadHostFile(HostFile()));
}

TEST(StreamFactory, WriterOnHandleOwnsAndClosesIt) {
  HANDLE file = CreateFileW(kPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  Stream* writer = nullptr;
  ASSERT_EQ(0, OpenWriterOnHandle(&writer, file, kBlock, 0, nullptr));
  EXPECT_EQ(file, writer->GetHandle());
  EXPECT_EQ(5u, Write(writer, "hello"));
  writer->Release();
  EXPECT_FALSE(CloseHandle(file)) << "the writer closed it";
  EXPECT_EQ("hello", testing_support::ReadHostFile(HostFile()));
}

// Full storage, played by a file size limit in a child process. Afterwards
// the limit is lifted before the writer is released, as a disk that is full
// still lets a file be cut or extended without data: the file must end where
// its data really ends, not where the writer would have got to.
namespace {

// These travel as process exit codes, so they must fit in 8 bits; starting at 10 keeps them apart
// from the usual 0 and 1.
enum ChildResult { kWriteFailedAsExpected = 10, kWriteSucceeded = 11, kSeekDidNotReport = 12, kSetupFailed = 13 };

// Lies between one block (32768) and two (65536): the first block fits whole, while the second
// crosses the limit after 7232 bytes.
constexpr rlim_t kLimit = 40000;

int WriteBeyondTheLimit(bool seekBeforeRelease) {
  // By default this signal ends the process when a write passes the limit; ignored, the write
  // fails with an error the writer can report.
  signal(SIGXFSZ, SIG_IGN);
  Stream* writer = nullptr;
  if (OpenWriter(&writer, kPath, kBlock, 0, nullptr) != 0) return kSetupFailed;
  // Just the soft limit is lowered. The hard limit stays infinite, so the same process may raise
  // the soft one again below.
  const rlimit limited{kLimit, RLIM_INFINITY};
  if (setrlimit(RLIMIT_FSIZE, &limited) != 0) return kSetupFailed;
  const std::string piece = Pattern(1000);
  bool failed = false;
  // Up to 100000 bytes are offered, well past the limit. With 1000-byte pieces the second block
  // fills during the 66th write, so failure shows up there and not at byte 40000.
  for (int i = 0; i < 100 && !failed; ++i) failed = Write(writer, piece) != piece.size();
  int result = failed ? kWriteFailedAsExpected : kWriteSucceeded;
  if (seekBeforeRelease) {
    Write(writer, "tail");
    // Moving by 0 leaves the position alone, so an error here comes from flushing the pending
    // bytes and not from the move.
    if (writer->Seek(0, kSeekFromCurrent) != INVALID_SET_FILE_POINTER) result = kSeekDidNotReport;
  }
  const rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &lifted);
  writer->Release();
  return result;
}

// The child reports through its exit code alone, as gtest failures recorded there would not reach
// the parent. _exit skips the exit handlers and stdio buffers copied from the parent. A child
// killed by a signal gives -1, which matches no ChildResult.
int RunInChild(bool seekBeforeRelease) {
  const pid_t child = fork();
  if (child == 0) _exit(WriteBeyondTheLimit(seekBeforeRelease));
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(BufferedFileWriter, EndsTheFileWhereItsDataEndsWhenStorageRunsOut) {
  ASSERT_EQ(kWriteFailedAsExpected, RunInChild(false));
  const std::string content = testing_support::ReadHostFile(HostFile());
  EXPECT_LE(content.size(), kLimit);
  EXPECT_GE(content.size(), size_t{kBlock}) << "the first block reached the file";
  // The child wrote the same 1000-byte pattern over and over, so whole copies are laid down until
  // they cover the file and the surplus is ignored: 32768 bytes need 33 copies.
  std::string expected;
  while (expected.size() < content.size()) expected += Pattern(1000);
  EXPECT_TRUE(expected.compare(0, content.size(), content) == 0) << "no zero-filled tail";
}

TEST(BufferedFileWriter, ReportsAFailedFlushFromSeek) {
  EXPECT_EQ(kWriteFailedAsExpected, RunInChild(true));
  EXPECT_LE(testing_support::ReadHostFile(HostFile()).size(), kLimit);
}
