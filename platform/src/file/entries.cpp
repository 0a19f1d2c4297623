// Whole entries: create and remove folders, delete, move, copy and replace
// files.

#include "file/file_private.h"
#include "storage/StorageCards.h"
#include "text/Utf.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

namespace platform {

namespace {

// Holds a delete claim on a file for the length of one operation.
class DeleteClaim {
 public:
  DeleteClaim() = default;
  ~DeleteClaim() {
    if (m_fd >= 0)
      close(m_fd);
  }
  DeleteClaim(const DeleteClaim&) = delete;
  DeleteClaim& operator=(const DeleteClaim&) = delete;

  // Files only: folders have no handles here.
  bool Claim(const MappedPath& mapped, DWORD* error) {
    if (mapped.kind != EntryKind::File || mapped.isLink)
      return true;
    m_fd = ClaimDeleteAccess(mapped, error);
    return m_fd != -1;
  }

 private:
  int m_fd = -1;
};

bool MapPath(LPCWSTR path, MappedPath* mapped) {
  DWORD error = ERROR_SUCCESS;
  if (!ResolveDevicePath(path, LastComponent::Name, mapped, &error))
    return FailWith(error);
  return true;
}

bool IsReadOnly(const MappedPath& mapped) {
  return mapped.kind != EntryKind::OpaqueLink &&
         (ReadStoredAttributes(mapped) & FILE_ATTRIBUTE_READONLY) != 0;
}

// The root and the mounted volumes stay where they are.
bool IsFixedEntry(const MappedPath& mapped) {
  return mapped.isRoot || IsStorageCard(mapped);
}

bool IsSameEntry(const MappedPath& a, const MappedPath& b) {
  return a.kind != EntryKind::Missing && b.kind != EntryKind::Missing && a.info.st_dev == b.info.st_dev &&
         a.info.st_ino == b.info.st_ino && a.parentPath == b.parentPath;
}

// Renames an entry to toName in the folder of to, without replacing an
// existing target; a host file system that cannot say so atomically gets
// the check just before the rename.
bool RenameNoReplace(const MappedPath& from, const MappedPath& to, const std::string& toName, bool sameEntry) {
  const int fromFolder = from.parent.Get();
  const int toFolder = to.parent.Get();
  if (sameEntry)  // a change of case only
    return renameat(fromFolder, from.hostName.c_str(), toFolder, toName.c_str()) == 0;
  if (renameat2(fromFolder, from.hostName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS)
    return false;
  struct stat info;
  if (fstatat(toFolder, toName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return renameat(fromFolder, from.hostName.c_str(), toFolder, toName.c_str()) == 0;
}

bool CardStillThere(const OpenResult& opened) {
  return opened.cardFolder.empty() || CardStillInserted(opened.cardFolder, opened.cardMountId);
}

// A card on either side pulled during the copy ends it, as its driver
// would: nothing more is read from it or written onto it.
bool CardsStillThere(const OpenResult& from, const OpenResult& to, DWORD* error) {
  if (CardStillThere(from) && CardStillThere(to))
    return true;
  *error = ERROR_NOT_READY;
  return false;
}

bool CopyContents(const OpenResult& source, const OpenResult& target, DWORD* error) {
  const int from = source.fd;
  const int to = target.fd;
  for (;;) {
    if (!CardsStillThere(source, target, error))
      return false;
    ssize_t copied = copy_file_range(from, nullptr, to, nullptr, 1 << 20, 0);
    if (copied == 0)
      return CardsStillThere(source, target, error);
    if (copied > 0)
      continue;
    if (errno == EINTR)
      continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      *error = ErrorFromErrno(errno);
      return false;
    }
    break;  // fall back to plain reads and writes
  }
  char buffer[64 * 1024];
  for (;;) {
    if (!CardsStillThere(source, target, error))
      return false;
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got == 0)
      return CardsStillThere(source, target, error);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      *error = ERROR_READ_FAULT;
      return false;
    }
    for (ssize_t put = 0; put < got;) {
      ssize_t wrote = write(to, buffer + put, static_cast<size_t>(got - put));
      if (wrote < 0 && errno == EINTR)
        continue;
      if (wrote < 0) {
        *error = ErrorFromErrno(errno);
        return false;
      }
      put += wrote;
    }
  }
}

// The copy takes the source's attributes and times, as on the device.
bool CopyMetadata(int from, int to, DWORD* error) {
  struct stat info;
  if (fstat(from, &info) != 0) {
    *error = ErrorFromErrno(errno);
    return false;
  }
  EntryTimes times = TimesOfOpenFile(from, info);
  struct timespec hostTimes[2] = {info.st_atim, info.st_mtim};
  // Times are worth keeping but not worth failing a finished copy for.
  (void)futimens(to, hostTimes);
  (void)StoreCreationTime(to, times.created);
  return WriteStoredAttributes(to, ReadStoredAttributes(from) & kSettableAttributes, error);
}

// A move within one volume takes no room; one onto a storage card from
// elsewhere needs room there for all it carries.
bool MoveFitsOnCard(const MappedPath& from, const MappedPath& to) {
  if (from.parentPath == to.parentPath)
    return true;  // a new name in the same folder takes no room
  std::string toCard;
  std::string fromCard;
  if (!CardFolderOf(to.hostPath, &toCard) || (CardFolderOf(from.hostPath, &fromCard) && fromCard == toCard))
    return true;
  unsigned long long size =
      from.kind == EntryKind::Folder ? TreeBytes(from.hostPath) : static_cast<unsigned long long>(from.info.st_size);
  return FitsOnCard(to.hostPath, size);
}

// A copy onto a storage card must fit as a whole (a partial copy would be
// deleted anyway), so a full card is known before anything is written or
// an old target cut short.
bool CopyFitsOnCard(int source, LPCWSTR target) {
  MappedPath mapped;
  DWORD ignored;
  struct stat info;
  if (!ResolveDevicePath(target, LastComponent::Name, &mapped, &ignored) || fstat(source, &info) != 0)
    return true;  // the copy itself reports these
  unsigned long long size = static_cast<unsigned long long>(info.st_size);
  unsigned long long replaced = mapped.kind == EntryKind::File ? static_cast<unsigned long long>(mapped.info.st_size) : 0;
  return FitsOnCard(mapped.hostPath, size > replaced ? size - replaced : 0);
}

}  // namespace

}  // namespace platform

using namespace platform;

// --- CreateDirectoryW ---------------------------------------------------------
BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
  if (FileCallFails("CreateDirectoryW"))
    return FALSE;
  MappedPath mapped;
  if (!MapPath(pathName, &mapped))
    return FALSE;
  if (mapped.kind != EntryKind::Missing)
    return FailWith(ERROR_ALREADY_EXISTS);
  if (mkdirat(mapped.parent.Get(), mapped.hostName.c_str(), 0755) != 0)
    return FailWith(ErrorFromErrno(errno));
  return TRUE;
}

// --- RemoveDirectoryW ---------------------------------------------------------
BOOL RemoveDirectoryW(LPCWSTR pathName) {
  if (FileCallFails("RemoveDirectoryW"))
    return FALSE;
  MappedPath mapped;
  if (!MapPath(pathName, &mapped))
    return FALSE;
  if (mapped.kind == EntryKind::Missing)
    return FailWith(ERROR_FILE_NOT_FOUND);
  if (mapped.kind != EntryKind::Folder)
    return FailWith(ERROR_DIRECTORY);
  if (IsFixedEntry(mapped) || IsReadOnly(mapped))
    return FailWith(ERROR_ACCESS_DENIED);
  if (unlinkat(mapped.parent.Get(), mapped.hostName.c_str(), AT_REMOVEDIR) != 0)
    return FailWith(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno));
  return TRUE;
}

// --- DeleteFileW --------------------------------------------------------------
BOOL DeleteFileW(LPCWSTR fileName) {
  if (FileCallFails("DeleteFileW"))
    return FALSE;
  MappedPath mapped;
  if (!MapPath(fileName, &mapped))
    return FALSE;
  switch (mapped.kind) {
    case EntryKind::Missing:
    case EntryKind::Other:
      return FailWith(ERROR_FILE_NOT_FOUND);
    case EntryKind::Folder:
      return FailWith(ERROR_ACCESS_DENIED);
    default:
      break;
  }
  if (IsReadOnly(mapped))
    return FailWith(ERROR_ACCESS_DENIED);
  DeleteClaim claim;
  DWORD error = ERROR_SUCCESS;
  if (!claim.Claim(mapped, &error))
    return FailWith(error);
  if (unlinkat(mapped.parent.Get(), mapped.hostName.c_str(), 0) != 0)
    return FailWith(ErrorFromErrno(errno));
  return TRUE;
}

// --- MoveFileW ----------------------------------------------------------------
BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
  if (FileCallFails("MoveFileW"))
    return FALSE;
  MappedPath from;
  MappedPath to;
  if (!MapPath(existingFileName, &from) || !MapPath(newFileName, &to))
    return FALSE;
  if (from.kind == EntryKind::Missing || from.kind == EntryKind::Other)
    return FailWith(ERROR_FILE_NOT_FOUND);
  if (IsFixedEntry(from) || to.isRoot)
    return FailWith(ERROR_ACCESS_DENIED);
  bool sameEntry = IsSameEntry(from, to);
  if (to.kind != EntryKind::Missing && !sameEntry)
    return FailWith(ERROR_ALREADY_EXISTS);
  if (from.kind == EntryKind::Folder && to.hostPath.compare(0, from.hostPath.size() + 1, from.hostPath + "/") == 0)
    return FailWith(ERROR_ACCESS_DENIED);  // a folder into itself
  if (!MoveFitsOnCard(from, to))
    return FailWith(ERROR_DISK_FULL);
  DeleteClaim claim;
  DWORD error = ERROR_SUCCESS;
  if (!claim.Claim(from, &error))
    return FailWith(error);
  // A change of case only: the target is the entry itself, spelled anew.
  std::string targetName = sameEntry ? ToUtf8(to.givenName) : to.hostName;
  if (!RenameNoReplace(from, to, targetName, sameEntry))
    return FailWith(errno == EEXIST || errno == ENOTEMPTY ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno));
  return TRUE;
}

// --- CopyFileW ----------------------------------------------------------------
BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  if (FileCallFails("CopyFileW"))
    return FALSE;
  OpenRequest source;
  source.access = kAccessRead;
  source.share = FILE_SHARE_READ;
  OpenResult from;
  DWORD error = ERROR_SUCCESS;
  if (!OpenDeviceFile(existingFileName, source, &from, &error))
    return FailWith(error);
  if (!CopyFitsOnCard(from.fd, newFileName)) {
    close(from.fd);
    return FailWith(ERROR_DISK_FULL);
  }

  OpenRequest target;
  target.access = kAccessWrite;
  target.disposition = failIfExists ? CREATE_NEW : CREATE_ALWAYS;
  OpenResult to;
  if (!OpenDeviceFile(newFileName, target, &to, &error)) {
    close(from.fd);
    return FailWith(error);
  }
  bool copied = CopyContents(from, to, &error) && CopyMetadata(from.fd, to.fd, &error);
  if (!copied && to.parent.IsOpen()) {
    // A partial new file is worth nothing; an overwritten one is already lost.
    unlinkat(to.parent.Get(), to.hostName.c_str(), 0);
  }
  close(from.fd);
  close(to.fd);
  return copied ? TRUE : FailWith(error);
}

// --- DeleteAndRenameFile ------------------------------------------------------
BOOL DeleteAndRenameFile(LPCWSTR oldFile, LPCWSTR newFile) {
  if (FileCallFails("DeleteAndRenameFile"))
    return FALSE;
  MappedPath target;
  MappedPath source;
  if (!MapPath(oldFile, &target) || !MapPath(newFile, &source))
    return FALSE;
  if (target.kind != EntryKind::File || source.kind != EntryKind::File)
    return FailWith(target.kind == EntryKind::Missing || source.kind == EntryKind::Missing ? ERROR_FILE_NOT_FOUND
                                                                                          : ERROR_ACCESS_DENIED);
  if (IsSameEntry(target, source) || IsReadOnly(target))
    return FailWith(ERROR_ACCESS_DENIED);
  DeleteClaim targetClaim;
  DeleteClaim sourceClaim;
  DWORD error = ERROR_SUCCESS;
  if (!targetClaim.Claim(target, &error) || !sourceClaim.Claim(source, &error))
    return FailWith(error);
  if (renameat(source.parent.Get(), source.hostName.c_str(), target.parent.Get(), target.hostName.c_str()) != 0)
    return FailWith(ErrorFromErrno(errno));
  return TRUE;
}
