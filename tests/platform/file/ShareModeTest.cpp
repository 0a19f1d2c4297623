/*
 * Checks how open handles limit what others may do with the same file. The table-driven
 * ShareConflict tests open one file twice and compare the second open with the row's expectation.
 * The ShareMode tests then cover when a denial ends, what a refused open leaves behind, and
 * enforcement across processes and threads. WhileOpen holds a read handle and runs a delete, move,
 * replace or copy against the file. The tests share one path, so each writes the file afresh
 * before opening it.
 */
#include "platform/file/FileTestSupport.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

using file_test::Open;
using file_test::ReadDeviceFile;
using file_test::ScopedHandle;
using file_test::WriteDeviceFile;

namespace {

constexpr const char16_t* kFile = u"\\My Documents\\shared.bin";
constexpr DWORD kRead = GENERIC_READ;
constexpr DWORD kWrite = GENERIC_WRITE;
constexpr DWORD kShareRead = FILE_SHARE_READ;
constexpr DWORD kShareWrite = FILE_SHARE_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct ShareCase {
  const char* name;
  DWORD firstAccess;
  DWORD firstShare;
  DWORD secondAccess;
  DWORD secondShare;
  bool secondOpens;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages instead of its raw bytes.
void PrintTo(const ShareCase& row, std::ostream* out) {
  *out << row.name;
}

class ShareConflict : public testing::TestWithParam<ShareCase> {};

TEST_P(ShareConflict, SecondOpenHonoursBothHandlesModes) {
  const ShareCase& row = GetParam();
  ASSERT_TRUE(WriteDeviceFile(kFile, "data"));
  ScopedHandle first(Open(kFile, row.firstAccess, row.firstShare, OPEN_EXISTING));
  ASSERT_TRUE(first.IsValid());
  // Clearing the code first means a sharing violation left by an earlier call cannot satisfy the
  // check below.
  SetLastError(0);
  ScopedHandle second(Open(kFile, row.secondAccess, row.secondShare, OPEN_EXISTING));
  // Both directions count: the second access must be allowed by the first share mode, and the
  // first access by the second share mode. In ReaderDenyingWriteAfterWriter the first handle lets
  // readers in, yet the open fails because the newcomer does not share the write access already
  // held.
  EXPECT_EQ(second.IsValid(), row.secondOpens);
  if (!row.secondOpens) {
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
}

// The two query rows are not symmetrical. A first handle with access 0 and share 0 still shuts out
// a reader, because its share mode counts. A second handle asking for access 0 gets past an
// exclusive writer, because it requests nothing that could be denied and itself shares everything.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShareConflict,
    testing::Values(ShareCase{"ReadersSharingRead", kRead, kShareRead, kRead, kShareRead, true},
                    ShareCase{"WriterAfterReaderSharingOnlyRead", kRead, kShareRead, kWrite, kShareAll, false},
                    ShareCase{"ReaderAfterExclusiveReader", kRead, 0, kRead, kShareAll, false},
                    ShareCase{"ReaderSharingWriteAfterWriter", kWrite, kShareRead, kRead, kShareRead | kShareWrite, true},
                    ShareCase{"ReaderDenyingWriteAfterWriter", kWrite, kShareRead, kRead, kShareRead, false},
                    ShareCase{"WriterAfterWriterSharingWrite", kWrite, kShareWrite, kWrite, kShareWrite, true},
                    ShareCase{"ReadWriteSharingAll", kRead | kWrite, kShareAll, kRead | kWrite, kShareAll, true},
                    ShareCase{"ReaderAfterQueryHandleSharingNothing", 0, 0, kRead, kShareAll, false},
                    ShareCase{"QueryHandleAfterExclusiveWriter", kWrite, 0, 0, kShareAll, true},
                    ShareCase{"ReaderDenyingReadAfterReader", kRead, kShareAll, kRead, 0, false}),
    [](const testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

TEST(ShareMode, ClosingTheHandleLiftsItsDenials) {
  ASSERT_TRUE(WriteDeviceFile(kFile, "data"));
  ScopedHandle first(Open(kFile, kWrite, 0, OPEN_EXISTING));
  // The temporary lives only to the end of the statement, so this attempt leaves no handle that
  // could affect the open after Close.
  EXPECT_FALSE(ScopedHandle(Open(kFile, kRead, kShareAll, OPEN_EXISTING)).IsValid());
  first.Close();
  EXPECT_TRUE(ScopedHandle(Open(kFile, kRead, kShareAll, OPEN_EXISTING)).IsValid());
}

TEST(ShareMode, RefusedOpenDoesNotTruncate) {
  ASSERT_TRUE(WriteDeviceFile(kFile, "precious"));
  // Sharing only read makes both write opens below conflict. Their dispositions would empty the
  // file if truncation came before the sharing check; the size seen through this handle must stay
  // 8, the length of "precious".
  ScopedHandle reader(Open(kFile, kRead, kShareRead, OPEN_EXISTING));
  EXPECT_FALSE(ScopedHandle(Open(kFile, kWrite, kShareAll, CREATE_ALWAYS)).IsValid());
  EXPECT_FALSE(ScopedHandle(Open(kFile, kWrite, kShareAll, TRUNCATE_EXISTING)).IsValid());
  EXPECT_EQ(GetFileSize(reader.get(), nullptr), 8u);
}

TEST(ShareMode, IsEnforcedBetweenProcessesOfTheDevice) {
  ASSERT_TRUE(WriteDeviceFile(kFile, "data"));
  ScopedHandle owner(Open(kFile, kWrite, 0, OPEN_EXISTING));
  ASSERT_TRUE(owner.IsValid());
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child gets its own open of the file, as another program would.
    HANDLE other = Open(kFile, kRead, kShareAll, OPEN_EXISTING);
    // An exit status carries only eight bits, which is enough for ERROR_SHARING_VIOLATION (32); 0
    // reports that the open succeeded. _exit ends the child without running the exit handlers and
    // test reporting it inherited from the parent.
    _exit(other == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no meaningful exit status, so a normal exit is established
  // before the code is compared.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), ERROR_SHARING_VIOLATION);
}

TEST(ShareMode, ExactlyOneOfRacingExclusiveOpensWins) {
  ASSERT_TRUE(WriteDeviceFile(kFile, "data"));
  constexpr int kThreads = 8;
  std::mutex mutex;
  std::condition_variable allTried;
  int tried = 0;
  int winners = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      // The open happens before the mutex is taken, so the threads really race here; the lock
      // guards only the two counters.
      HANDLE handle = Open(kFile, kRead | kWrite, 0, OPEN_EXISTING);
      std::unique_lock<std::mutex> lock(mutex);
      winners += handle != INVALID_HANDLE_VALUE;
      ++tried;
      allTried.notify_all();
      // Without this wait a winner could close its handle before a slow thread tried, and that
      // thread would then rightly win as well. The thread that raises the count to 8 makes the
      // condition true for the others, and waiting releases the mutex so they can get there.
      allTried.wait(lock, [&] { return tried == kThreads; });  // the winner holds on until all tried
      lock.unlock();
      if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  // Joining the threads first makes it valid to read the counter without the mutex.
  EXPECT_EQ(winners, 1);
}

// --- delete and rename while open ------------------------------------------------

struct WhileOpenCase {
  const char* name;
  // Refused rows call this a second time after the handle is closed, so an operation has to
  // prepare whatever it needs by itself.
  BOOL (*operation)();
  DWORD share;
  bool succeeds;
};

void PrintTo(const WhileOpenCase& row, std::ostream* out) {
  *out << row.name;
}

BOOL DeleteIt() {
  return DeleteFileW(kFile);
}
BOOL RenameIt() {
  return MoveFileW(kFile, u"\\My Documents\\renamed.bin");
}
BOOL MoveItAway() {
  return MoveFileW(kFile, u"\\Windows\\moved.bin");
}
// Here the open file is the one being replaced. The source is written on each call because a
// successful replacement consumes it.
BOOL ReplaceIt() {
  return WriteDeviceFile(u"\\My Documents\\new.bin", "new") &&
         DeleteAndRenameFile(kFile, u"\\My Documents\\new.bin");
}
// The roles are swapped: the open file is the source, which has to give up its own name.
BOOL ReplaceWithIt() {
  return WriteDeviceFile(u"\\My Documents\\old.bin", "old") &&
         DeleteAndRenameFile(u"\\My Documents\\old.bin", kFile);
}
// FALSE permits an existing target, so a refusal comes from the open handle and not from the name
// being taken.
BOOL CopyOverIt() {
  return WriteDeviceFile(u"\\My Documents\\new.bin", "new") && CopyFileW(u"\\My Documents\\new.bin", kFile, FALSE);
}

class WhileOpen : public testing::TestWithParam<WhileOpenCase> {};

TEST_P(WhileOpen, OperationNeedsDeleteSharing) {
  const WhileOpenCase& row = GetParam();
  ASSERT_TRUE(WriteDeviceFile(kFile, "data"));
  ScopedHandle open(Open(kFile, kRead, row.share, OPEN_EXISTING));
  ASSERT_TRUE(open.IsValid());
  SetLastError(0);
  EXPECT_EQ(row.operation(), row.succeeds ? TRUE : FALSE);
  if (!row.succeeds) {
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    open.Close();
    // The contents are checked before the operation runs again, since a successful second run
    // removes, moves or overwrites the file.
    EXPECT_EQ(ReadDeviceFile(kFile), "data") << "the refused operation left the file alone";
    EXPECT_TRUE(row.operation()) << "closing the handle lets it through";
  }
}

// The Rename row shares both read and write and is still refused, while RenameSharingDelete
// differs only by adding delete sharing and succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhileOpen,
    testing::Values(WhileOpenCase{"Delete", DeleteIt, kShareRead, false},
                    WhileOpenCase{"DeleteSharingDelete", DeleteIt, kShareRead | FILE_SHARE_DELETE, true},
                    WhileOpenCase{"Rename", RenameIt, kShareRead | kShareWrite, false},
                    WhileOpenCase{"RenameSharingDelete", RenameIt, kShareAll, true},
                    WhileOpenCase{"MoveToOtherFolder", MoveItAway, kShareRead, false},
                    WhileOpenCase{"ReplaceAsTarget", ReplaceIt, kShareRead, false},
                    WhileOpenCase{"ReplaceAsSource", ReplaceWithIt, kShareRead, false},
                    WhileOpenCase{"CopyOver", CopyOverIt, kShareRead, false}),
    [](const testing::TestParamInfo<WhileOpenCase>& info) { return std::string(info.param.name); });

}  // namespace
