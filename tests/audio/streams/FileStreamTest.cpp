// The plain file stream.
#include <gtest/gtest.h>

#include "audio/streams/StreamFactory.h"
#include "support/TestDevice.h"
#include "windows.h"

namespace {

// Exercises an unbuffered-looking view of one file through Stream: opening it read-only or
// read-write, moving through it, and reading up to its end. The third argument of OpenFileStream
// selects read-only when TRUE, and in that mode the file must already exist. Content checks go
// through the host's copy after Release.
const WCHAR kPath[] = u"\\My Documents\\data.bin";
std::string HostFile() { return testing_support::HostPath("\\My Documents\\data.bin"); }

}  // namespace

TEST(FileStream, ReportsAMissingFileForReading) {
  Stream* stream = reinterpret_cast<Stream*>(1);
  EXPECT_EQ(-1, OpenFileStream(&stream, kPath, TRUE));
  EXPECT_EQ(nullptr, stream);
}

TEST(FileStream, ReadsWritesAndSeeksThroughTheFile) {
  Stream* stream = nullptr;
  ASSERT_EQ(0, OpenFileStream(&stream, kPath, FALSE)) << "read-write creates the file";
  EXPECT_EQ(6u, stream->Write("abcdef", 6));
  EXPECT_EQ(6u, stream->Tell());
  EXPECT_EQ(6u, stream->GetSize());
  // The end is a matter of position, not of a failed read: after writing 6 bytes the position
  // equals the size, and seeking back to 2 clears it.
  EXPECT_TRUE(stream->IsEof());
  EXPECT_EQ(2u, stream->Seek(2, kSeekFromStart));
  EXPECT_FALSE(stream->IsEof());
  char bytes[8] = {};
  // Asking for 8 with 4 left returns a short count; the zeroed array still ends the string for the
  // comparison.
  EXPECT_EQ(4u, stream->Read(bytes, sizeof bytes));
  EXPECT_STREQ("cdef", bytes);
  EXPECT_EQ(0u, stream->Read(bytes, sizeof bytes)) << "at the end";
  EXPECT_EQ(4u, stream->Seek(-2, kSeekFromEnd));
  EXPECT_EQ(5u, stream->Seek(1, kSeekFromCurrent));
  EXPECT_EQ(0u, stream->GetBuffer(nullptr, nullptr));
  EXPECT_FALSE(stream->Query(0, 0));
  stream->Release();
  EXPECT_EQ("abcdef", testing_support::ReadHostFile(HostFile()));
}

TEST(FileStream, ReadOnlyRefusesWritesAndSharesReading) {
  ASSERT_TRUE(testing_support::WriteHostFile(HostFile(), "1234"));
  Stream* first = nullptr;
  Stream* second = nullptr;
  ASSERT_EQ(0, OpenFileStream(&first, kPath, TRUE));
  // The first stream is still open here, which is what puts the sharing to the test.
  ASSERT_EQ(0, OpenFileStream(&second, kPath, TRUE)) << "readers share the file";
  EXPECT_EQ(0u, first->Write("x", 1));
  char bytes[5] = {};
  EXPECT_EQ(4u, second->Read(bytes, 4));
  EXPECT_STREQ("1234", bytes);
  first->Release();
  second->Release();
  EXPECT_EQ("1234", testing_support::ReadHostFile(HostFile()));
}

TEST(FileStream, SaysEndAtOnceForAnEmptyFile) {
  ASSERT_TRUE(testing_support::WriteHostFile(HostFile(), ""));
  Stream* stream = nullptr;
  ASSERT_EQ(0, OpenFileStream(&stream, kPath, TRUE));
  // Position 0 already equals size 0, so no read is needed first.
  EXPECT_TRUE(stream->IsEof());
  stream->Release();
}
