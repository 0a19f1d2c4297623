/*
 * Checks what file calls report and leave behind when the disk fills up in the middle of an
 * operation. FullDisk lowers the file size limit of the whole process for the length of a scope,
 * and writing, extending and copying are each tried under it. Where a test writes more files or
 * reads results by path, the scope ends first, so that those steps run under the normal limit.
 */
#include "platform/file/FileTestSupport.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>
#include <string>
#include <sys/resource.h>

using file_test::Open;
using file_test::ReadDeviceFile;
using file_test::ScopedHandle;
using file_test::WriteDeviceFile;

namespace {

// Makes the host refuse to grow any file of this process past limit bytes,
// which the layer sees as a full disk.
class FullDisk {
 public:
  // SIGXFSZ is ignored before the limit drops, because its default action ends the process instead
  // of letting the write fail. Only the soft limit is lowered: an unprivileged process may raise
  // that again, but not a hard limit.
  explicit FullDisk(rlim_t limit) {
    m_oldHandler = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    struct rlimit small = m_old;
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  // Undone in reverse order, so that the low limit is never in force with the old signal handler
  // back in place.
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_oldHandler);
  }

 private:
  struct rlimit m_old;
  void (*m_oldHandler)(int);
};

TEST(DiskFull, WriteReportsWhatFitAndKeepsIt) {
  ScopedHandle file(Open(u"\\My Documents\\rec.wav", GENERIC_WRITE, 0, CREATE_NEW));
  ASSERT_TRUE(file.IsValid());
  std::string block(10000, 'r');
  DWORD written = 0;
  {
    FullDisk full(4096);
    // Of the 10000 bytes asked for, 4096 fit. The call fails, yet the count and the file pointer
    // both tell how much was kept.
    EXPECT_FALSE(WriteFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  }
  EXPECT_EQ(written, 4096u);
  EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_CURRENT), 4096u);
  file.Close();
  EXPECT_EQ(ReadDeviceFile(u"\\My Documents\\rec.wav"), std::string(4096, 'r'));
}

TEST(DiskFull, ExtendingPastTheLimitFailsAndKeepsTheSize) {
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\a.bin", "abc"));
  ScopedHandle file(Open(u"\\My Documents\\a.bin", GENERIC_WRITE, 0, OPEN_EXISTING));
  // Moving the pointer to 1048576 does not grow the file; SetEndOfFile does that, and runs into
  // the limit of 4096.
  ASSERT_EQ(SetFilePointer(file.get(), 1 << 20, nullptr, FILE_BEGIN), 1u << 20);
  FullDisk full(4096);
  EXPECT_FALSE(SetEndOfFile(file.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(GetFileSize(file.get(), nullptr), 3u);
}

TEST(DiskFull, FailedCopyLeavesNoPartialNewFile) {
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\big.wav", std::string(100000, 'b')));
  {
    FullDisk full(4096);
    EXPECT_FALSE(CopyFileW(u"\\My Documents\\big.wav", u"\\Storage Card\\big.wav", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  }
  // The target did not exist before the copy, so the part already written must be removed again.
  EXPECT_EQ(GetFileAttributesW(u"\\Storage Card\\big.wav"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadDeviceFile(u"\\My Documents\\big.wav").size(), 100000u);
}

}  // namespace
