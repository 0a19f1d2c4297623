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

off_t RightIndex(DWORD right) {
  return right == kAccessRead ? 0 : right == kAccessWrite ? 1 : 2;
}

off_t AccessMarker(DWORD right) {
  return kMarkerBase + RightIndex(right);
}

off_t DenyMarker(DWORD right) {
  return kMarkerBase + kDenyOffset + RightIndex(right);
}

struct flock MarkerLock(short type, off_t offset) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  lock.l_pid = 0;
  return lock;
}

// False only when the host refuses locks altogether (then nothing is
// enforced between processes, as before this layer existed).
bool SetMarker(int fd, off_t offset) {
  struct flock lock = MarkerLock(F_RDLCK, offset);
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

std::mutex& ClaimMutex() {
  static std::mutex* mutex = new std::mutex;  // never destroyed: files close during exit
  return *mutex;
}

bool SomeoneHolds(int fd, off_t offset) {
  struct flock lock = MarkerLock(F_WRLCK, offset);
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
    return false;
  return lock.l_type != F_UNLCK;
}

}  // namespace

bool PlaceShareMarkers(int fd, DWORD access, DWORD share) {
  for (DWORD right : kRights) {
    if ((access & right) && !SetMarker(fd, AccessMarker(right)))
      return false;
    if (!(share & right) && !SetMarker(fd, DenyMarker(right)))
      return false;
  }
  return true;
}

bool ClaimShareMode(int fd, DWORD access, DWORD share, DWORD* error) {
  std::lock_guard<std::mutex> guard(ClaimMutex());
  if (!PlaceShareMarkers(fd, access, share))
    return true;
  for (DWORD right : kRights) {
    bool conflict = ((access & right) && SomeoneHolds(fd, DenyMarker(right))) ||
                    (!(share & right) && SomeoneHolds(fd, AccessMarker(right)));
    if (conflict) {
      *error = ERROR_SHARING_VIOLATION;
      return false;
    }
  }
  return true;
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
