// Free space: the host file system under the device root answers for every
// store of the device; a storage card with a size limit answers from its
// limit (never more than the host has).

#include "file/file_private.h"
#include "storage/StorageCards.h"

#include <vocel/device.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>

namespace platform {

namespace {

struct SpaceInfo {
  unsigned long long total;
  unsigned long long free;            // all free bytes
  unsigned long long freeToCaller;    // what an unprivileged writer may use
};

bool QuerySpace(int folder, SpaceInfo* space) {
  struct statvfs info;
  if (fstatvfs(folder, &info) != 0)
    return FailWith(ErrorFromErrno(errno));
  unsigned long long unit = info.f_frsize ? info.f_frsize : info.f_bsize;
  space->total = static_cast<unsigned long long>(info.f_blocks) * unit;
  space->free = static_cast<unsigned long long>(info.f_bfree) * unit;
  space->freeToCaller = static_cast<unsigned long long>(info.f_bavail) * unit;
  return true;
}

void Store(PULARGE_INTEGER target, unsigned long long value) {
  if (target)
    target->QuadPart = value;
}

// A card with a size limit is a disk of that size.
void ApplyCardLimit(const std::string& hostPath, SpaceInfo* space) {
  std::string card;
  unsigned long long limit = CardFolderOf(hostPath, &card) ? CardSizeLimit(card) : 0;
  if (limit == 0)
    return;
  unsigned long long used = TreeBytes(card);
  unsigned long long left = used >= limit ? 0 : limit - used;
  space->total = limit;
  space->free = std::min(space->free, left);
  space->freeToCaller = std::min(space->freeToCaller, left);
}

DWORD ClampToDword(unsigned long long value) {
  return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value);
}

}  // namespace

}  // namespace platform

using namespace platform;

// --- GetDiskFreeSpaceExW ------------------------------------------------------
BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes) {
  MappedPath mapped;
  DWORD error = ERROR_SUCCESS;
  if (!ResolveDevicePath(directoryName ? directoryName : u"\\", LastComponent::Name, &mapped, &error))
    return FailWith(error);
  if (mapped.kind != EntryKind::Folder)
    return FailWith(mapped.kind == EntryKind::Missing ? ERROR_PATH_NOT_FOUND : ERROR_DIRECTORY);
  HostFd folder(OpenEntry(mapped, O_RDONLY | O_DIRECTORY, &error));
  if (!folder.IsOpen())
    return FailWith(error);
  SpaceInfo space;
  if (!QuerySpace(folder.Get(), &space))
    return FALSE;
  ApplyCardLimit(mapped.hostPath, &space);
  Store(freeBytesAvailableToCaller, space.freeToCaller);
  Store(totalNumberOfBytes, space.total);
  Store(totalNumberOfFreeBytes, space.free);
  return TRUE;
}

// --- GetStoreInformation ------------------------------------------------------
// The device's store is at most 4 GB; a larger host answers 0xFFFFFFFF.
BOOL GetStoreInformation(LPSTORE_INFORMATION storeInformation) {
  if (!storeInformation)
    return FailWith(ERROR_INVALID_PARAMETER);
  HostFd root(open(device::FileSystemRoot().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  SpaceInfo space;
  if (!root.IsOpen() || !QuerySpace(root.Get(), &space))
    return root.IsOpen() ? FALSE : FailWith(ERROR_PATH_NOT_FOUND);
  storeInformation->dwStoreSize = ClampToDword(space.total);
  storeInformation->dwFreeSize = ClampToDword(space.freeToCaller);
  return TRUE;
}
