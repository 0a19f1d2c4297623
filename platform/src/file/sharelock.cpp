// Share modes between handles, also between the device's processes.
//
// Every open of a file claims marker bytes far beyond any real data with
// open-file-description read locks: one byte per access it holds and one
// per share right it denies. Read locks of one description never conflict
// with each other, but a write-lock probe finds any other description's
// lock, so "does anyone deny me write?" is one F_OFD_GETLK. The kernel
// drops the claims when the descriptor closes, also when a process dies.
//
// An open first sets its own claims and then probes for conflicts. Two
// conflicting opens of different processes racing each other may then both
// fail, never both win; within the process the claim steps take turns, so
// there exactly one wins.

#include "file/file_private.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

constexpr off_t kMarkerBase = 0x7FFFFFFF00000000LL;
constexpr off_t kDenyOffset = 8;
constexpr DWORD kRights[] = {kAccessRead, kAccessWrite, kAccessDelete};

constexpr DWORD kAllRights = kAccessRead | kAccessWrite | kAccessDelete;

struct flock MarkerLock(short type, off_t offset, off_t length) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = length;
  lock.l_pid = 0;
  return lock;
}

// Hands each run of neighbouring rights of rights (kRights order) to fn as
// the offset and length of their markers from base: one lock call covers a
// run, as it covers each of its bytes.
template <typename Fn>
bool ForEachRun(DWORD rights, off_t base, Fn fn) {
  off_t start = -1;
  for (off_t i = 0; i <= 3; ++i) {
    const bool set = i < 3 && (rights & kRights[i]);
    if (set && start < 0)
      start = i;
    if (!set && start >= 0) {
      if (!fn(base + start, i - start))
        return false;
      start = -1;
    }
  }
  return true;
}

// False only when the host refuses locks altogether (then nothing is
// enforced between processes, as before this layer existed).
bool SetMarkers(int fd, off_t offset, off_t length) {
  struct flock lock = MarkerLock(F_RDLCK, offset, length);
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

std::mutex& ClaimMutex() {
  static std::mutex* mutex = new std::mutex;  // never destroyed: files close during exit
  return *mutex;
}

// Whether another open holds any marker of the run.
bool SomeoneHolds(int fd, off_t offset, off_t length) {
  struct flock lock = MarkerLock(F_WRLCK, offset, length);
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
    return false;
  return lock.l_type != F_UNLCK;
}

}  // namespace

bool PlaceShareMarkers(int fd, DWORD access, DWORD share) {
  return ForEachRun(access, kMarkerBase, [fd](off_t at, off_t length) { return SetMarkers(fd, at, length); }) &&
         ForEachRun(kAllRights & ~share, kMarkerBase + kDenyOffset,
                    [fd](off_t at, off_t length) { return SetMarkers(fd, at, length); });
}

bool ClaimShareMode(int fd, DWORD access, DWORD share, DWORD* error) {
  std::lock_guard<std::mutex> guard(ClaimMutex());
  if (!PlaceShareMarkers(fd, access, share))
    return true;
  // What this open holds, against what others deny; what it denies,
  // against what others hold.
  auto free = [fd](off_t at, off_t length) { return !SomeoneHolds(fd, at, length); };
  if (ForEachRun(access, kMarkerBase + kDenyOffset, free) && ForEachRun(kAllRights & ~share, kMarkerBase, free))
    return true;
  *error = ERROR_SHARING_VIOLATION;
  return false;
}

int ClaimDeleteAccess(const MappedPath& mapped, DWORD* error) {
  int fd = OpenEntry(mapped, O_RDONLY | O_NONBLOCK, nullptr);
  if (fd < 0)
    return -2;
  if (!ClaimShareMode(fd, kAccessDelete, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, error)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace platform
