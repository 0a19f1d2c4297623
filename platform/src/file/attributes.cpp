// File attributes: the device's words kept in an extended attribute of the
// host entry, and the calls that read and set them.

#include "file/file_private.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kAttributesName = "user.vocel.attributes";
// Kept as a little-endian DWORD; TEMPORARY is kept too, so that the host
// side (the device tool) can mark further top-level folders as cards.
constexpr DWORD kStoredMask = kSettableAttributes | FILE_ATTRIBUTE_TEMPORARY;

DWORD DecodeAttributes(const unsigned char (&bytes)[4], ssize_t length) {
  if (length != 4)
    return 0;
  DWORD value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
  return value & kStoredMask;
}

void EncodeAttributes(DWORD attributes, unsigned char (&bytes)[4]) {
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<unsigned char>(attributes >> (8 * i));
}

bool FinishWrite(int result, DWORD attributes, DWORD* error) {
  if (result == 0)
    return true;
  // No user attributes on this host file system: nothing to keep is fine,
  // a word that would be lost is a failure.
  if ((errno == ENOTSUP || errno == EOPNOTSUPP) && attributes == 0)
    return true;
  if (error)
    *error = errno == ENOTSUP || errno == EOPNOTSUPP ? ERROR_NOT_SUPPORTED : ErrorFromErrno(errno);
  return false;
}

bool FillAttributeData(const MappedPath& mapped, WIN32_FILE_ATTRIBUTE_DATA* data) {
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = ReportedAttributes(mapped);
  EntryTimes times = TimesOf(mapped);
  data->ftCreationTime = times.created;
  data->ftLastAccessTime = times.accessed;
  data->ftLastWriteTime = times.written;
  if (mapped.kind == EntryKind::File) {
    unsigned long long size = static_cast<unsigned long long>(mapped.info.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
  }
  return true;
}

// Maps fileName to an existing entry, or sets the last error.
bool MapExisting(LPCWSTR fileName, MappedPath* mapped) {
  DWORD error = ERROR_SUCCESS;
  if (!ResolveDevicePath(fileName, LastComponent::Name, mapped, &error))
    return FailWith(error);
  if (mapped->kind == EntryKind::Missing || mapped->kind == EntryKind::Other)
    return FailWith(ERROR_FILE_NOT_FOUND);
  return true;
}

// The calls that name an entry in a folder's descriptor (Linux 6.13 on);
// their numbers are the same on every architecture.
constexpr long kSetXattrAt = 463;
constexpr long kGetXattrAt = 464;

struct XattrArgs {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};

// Set once the kernel has answered that it lacks them: the entry is then
// named through /proc, which costs the kernel a walk of that name.
std::atomic<bool> s_noXattrAt{false};

// The result of an *xattrat call on the entry itself, or false when the
// call must go through /proc instead (a kernel without it; a sandbox that
// refuses it, which the /proc call then answers again).
bool CallXattrAt(long call, const MappedPath& mapped, const char* name, const void* value, size_t size,
                 long* result) {
  if (mapped.linkTarget.IsOpen() || s_noXattrAt.load(std::memory_order_relaxed))
    return false;
  XattrArgs args = {reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
  *result = syscall(call, mapped.parent.Get(), mapped.hostName.c_str(), AT_SYMLINK_NOFOLLOW, name, &args, sizeof args);
  if (*result >= 0 || (errno != ENOSYS && errno != EPERM))
    return true;
  if (errno == ENOSYS)
    s_noXattrAt.store(true, std::memory_order_relaxed);
  return false;
}

}  // namespace

void UseXattrAtForTesting(bool use) {
  s_noXattrAt.store(!use);
}

ssize_t GetEntryAttribute(const MappedPath& mapped, const char* name, void* value, size_t size) {
  long result;
  if (CallXattrAt(kGetXattrAt, mapped, name, value, size, &result))
    return static_cast<ssize_t>(result);
  bool followsLastLink = false;
  std::string path = EntryAttributePath(mapped, &followsLastLink);
  return followsLastLink ? getxattr(path.c_str(), name, value, size) : lgetxattr(path.c_str(), name, value, size);
}

int SetEntryAttribute(const MappedPath& mapped, const char* name, const void* value, size_t size) {
  long result;
  if (CallXattrAt(kSetXattrAt, mapped, name, value, size, &result))
    return static_cast<int>(result);
  bool followsLastLink = false;
  std::string path = EntryAttributePath(mapped, &followsLastLink);
  return followsLastLink ? setxattr(path.c_str(), name, value, size, 0) : lsetxattr(path.c_str(), name, value, size, 0);
}

DWORD ReadStoredAttributes(const MappedPath& mapped) {
  unsigned char bytes[4];
  return DecodeAttributes(bytes, GetEntryAttribute(mapped, kAttributesName, bytes, sizeof bytes));
}

DWORD ReadStoredAttributes(int fd) {
  unsigned char bytes[4];
  return DecodeAttributes(bytes, fgetxattr(fd, kAttributesName, bytes, sizeof bytes));
}

DWORD ReadStoredAttributesOfTopLevel(const std::string& hostPath) {
  unsigned char bytes[4];
  return DecodeAttributes(bytes, lgetxattr(hostPath.c_str(), kAttributesName, bytes, sizeof bytes));
}

bool WriteStoredAttributes(const MappedPath& mapped, DWORD attributes, DWORD* error) {
  unsigned char bytes[4];
  EncodeAttributes(attributes & kStoredMask, bytes);
  return FinishWrite(SetEntryAttribute(mapped, kAttributesName, bytes, sizeof bytes), attributes & kStoredMask, error);
}

bool WriteStoredAttributes(int fd, DWORD attributes, DWORD* error) {
  unsigned char bytes[4];
  EncodeAttributes(attributes & kStoredMask, bytes);
  return FinishWrite(fsetxattr(fd, kAttributesName, bytes, sizeof bytes, 0), attributes & kStoredMask, error);
}

bool IsStorageCard(const MappedPath& mapped) {
  return mapped.isTopLevel && mapped.kind == EntryKind::Folder &&
         (ReadStoredAttributes(mapped) & FILE_ATTRIBUTE_TEMPORARY) != 0;
}

DWORD ReportedAttributes(const MappedPath& mapped) {
  switch (mapped.kind) {
    case EntryKind::Folder: {
      DWORD stored = ReadStoredAttributes(mapped) & kSettableAttributes;
      return FILE_ATTRIBUTE_DIRECTORY | stored | (IsStorageCard(mapped) ? FILE_ATTRIBUTE_TEMPORARY : 0);
    }
    case EntryKind::File: {
      DWORD stored = ReadStoredAttributes(mapped) & kSettableAttributes;
      return stored ? stored : FILE_ATTRIBUTE_NORMAL;
    }
    default:
      return FILE_ATTRIBUTE_NORMAL;
  }
}

}  // namespace platform

using namespace platform;

// --- GetFileAttributesW -------------------------------------------------------
DWORD GetFileAttributesW(LPCWSTR fileName) {
  MappedPath mapped;
  if (!MapExisting(fileName, &mapped))
    return INVALID_FILE_ATTRIBUTES;
  return ReportedAttributes(mapped);
}

// --- GetFileAttributesExW -----------------------------------------------------
BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation) {
  if (infoLevel != GetFileExInfoStandard || !fileInformation)
    return FailWith(ERROR_INVALID_PARAMETER);
  MappedPath mapped;
  if (!MapExisting(fileName, &mapped))
    return FALSE;
  return FillAttributeData(mapped, static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(fileInformation));
}

// --- SetFileAttributesW -------------------------------------------------------
BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes) {
  if (FileCallFails("SetFileAttributesW"))
    return FALSE;
  MappedPath mapped;
  if (!MapExisting(fileName, &mapped))
    return FALSE;
  if (mapped.isRoot || mapped.kind == EntryKind::OpaqueLink)
    return FailWith(ERROR_ACCESS_DENIED);
  // The caller's word replaces the settable bits; a card mark stays.
  DWORD kept = ReadStoredAttributes(mapped) & FILE_ATTRIBUTE_TEMPORARY;
  DWORD error = ERROR_SUCCESS;
  if (!WriteStoredAttributes(mapped, (fileAttributes & kSettableAttributes) | kept, &error))
    return FailWith(error);
  return TRUE;
}
