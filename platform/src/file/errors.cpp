/*
 * Translates host errno values into the platform's error codes and sets the last error, so a
 * failing file call can report and return in one statement.
 */
#include "file/file_private.h"

#include <cerrno>

namespace platform {

DWORD ErrorFromErrno(int hostError) {
  switch (hostError) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    // RemoveDirectoryW tests for EEXIST itself, since unlinkat may report a folder that is not
    // empty this way.
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: case EFBIG: case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY: case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    // Taken as a failed write; the read loop in CopyContents sets ERROR_READ_FAULT itself.
    case EIO: return ERROR_WRITE_FAULT;
    default: return ERROR_ACCESS_DENIED;  // EACCES, EPERM, EROFS, EISDIR and the rest
  }
}

// Always FALSE, so both bool helpers and BOOL calls can return it directly.
BOOL FailWith(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace platform
