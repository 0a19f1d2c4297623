// What the file calls of the layer share among themselves. Nothing above
// the platform includes this.
#pragma once

#include "file/PathMap.h"

#include <windows.h>

#include <string>
#include <sys/stat.h>

namespace platform {

// --- errors ----------------------------------------------------------------

// The platform's code for a host errno.
DWORD ErrorFromErrno(int hostError);

// Sets the last error and returns FALSE, for one-line failure returns.
BOOL FailWith(DWORD code);

// --- times -----------------------------------------------------------------

FILETIME FileTimeFromTimespec(const struct timespec& time);
struct timespec TimespecFromFileTime(const FILETIME& time);

struct EntryTimes {
  FILETIME created;
  FILETIME accessed;
  FILETIME written;
};

// The three times of an entry. Linux cannot set a birth time, so a creation
// time set through SetFileTime is kept beside the file (like its attributes)
// and wins over the host's birth time.
EntryTimes TimesOf(const MappedPath& mapped);
EntryTimes TimesOfOpenFile(int fd, const struct stat& info);
// The same for an open file not yet looked at: its times and birth are read
// in one call, with its size, inode, links and device into *facts when
// asked (its other fields are then not all filled). False with errno set
// when the file cannot be read.
[[nodiscard]] bool ReadTimesOfOpenFile(int fd, EntryTimes* times, struct stat* facts = nullptr);
[[nodiscard]] bool StoreCreationTime(int fd, const FILETIME& created);

// --- attributes ------------------------------------------------------------

// The attributes a caller can set; the rest are the entry's nature.
constexpr DWORD kSettableAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// The device's attributes that Linux lacks live in an extended attribute of
// the host entry, so they follow it through rename and move. A host file
// system without user extended attributes reads as "none stored".
DWORD ReadStoredAttributes(const MappedPath& mapped);
DWORD ReadStoredAttributes(int fd);
// The word of a top-level entry of fs/ named by its host path (the entry
// itself, never a link's target): one call, for the frequent question
// whether a path lies on a storage card.
DWORD ReadStoredAttributesOfTopLevel(const std::string& hostPath);
[[nodiscard]] bool WriteStoredAttributes(const MappedPath& mapped, DWORD attributes, DWORD* error);
[[nodiscard]] bool WriteStoredAttributes(int fd, DWORD attributes, DWORD* error);

// One extended attribute of an existing mapped entry (the entry itself, or a
// file link's checked target), named through descriptors; as getxattr and
// setxattr.
ssize_t GetEntryAttribute(const MappedPath& mapped, const char* name, void* value, size_t size);
int SetEntryAttribute(const MappedPath& mapped, const char* name, const void* value, size_t size);

// The attribute word the device reports for a mapped, existing entry: never
// 0 for a file (NORMAL alone), DIRECTORY for folders, TEMPORARY for storage
// cards, and a link that is not a file link reads as a plain file.
DWORD ReportedAttributes(const MappedPath& mapped);

// Top-level folders that stand for mounted volumes.
bool IsStorageCard(const MappedPath& mapped);

// --- faults for tests ---------------------------------------------------------

// True (with the last error set) when the test hook of vocel/filefaults.h
// makes this call fail; every counted export asks first.
bool FileCallFails(const char* call);

// --- sharing ---------------------------------------------------------------

// Access bits of an open, in the same positions as the share bits.
constexpr DWORD kAccessRead = FILE_SHARE_READ;
constexpr DWORD kAccessWrite = FILE_SHARE_WRITE;
constexpr DWORD kAccessDelete = FILE_SHARE_DELETE;

// Claims access (kAccess* bits) and denies what share leaves out, for the
// open file description fd (which must be open for reading). Fails with
// ERROR_SHARING_VIOLATION when another open of the same file, in this or
// another process of the device, conflicts; closing fd drops the claims.
[[nodiscard]] bool ClaimShareMode(int fd, DWORD access, DWORD share, DWORD* error);

// Places the claims alone, for a file no other open can reach yet (made
// unnamed): nothing can conflict. False when the host refuses locks (then
// nothing is enforced, as with ClaimShareMode).
bool PlaceShareMarkers(int fd, DWORD access, DWORD share);

// Opens the mapped file only to claim delete access (for delete, rename and
// replace). Returns the descriptor to close when the operation is done, or
// -1 with *error set (ERROR_SHARING_VIOLATION when an open handle does not
// share delete). A file the host will not let us open has no handles here:
// returns -2 and leaves the decision to the operation itself.
[[nodiscard]] int ClaimDeleteAccess(const MappedPath& mapped, DWORD* error);

// --- opening -----------------------------------------------------------------

struct OpenRequest {
  DWORD access = 0;  // kAccess* bits
  DWORD share = 0;   // FILE_SHARE_* bits
  DWORD disposition = OPEN_EXISTING;
  DWORD flagsAndAttributes = 0;
};

struct OpenResult {
  int fd = -1;
  bool existed = false;  // the file was there before the call
  bool marked = false;   // made unnamed with its attributes and share claims already placed
  // Where a new file was made, for taking it back when the work fails.
  SharedHostFd parent;
  std::string hostName;
  std::u16string deviceName;  // the name as the caller spelled it
  std::string cardFolder;  // the storage card the file lies on, or empty
  unsigned long long cardMountId = 0;  // which insertion of that card
};

// The storage card the entry at hostPath lies on and the identity of its
// insertion; false when it lies on a card that was pulled just now. An
// entry on no card leaves both empty.
[[nodiscard]] bool FindCardOf(const std::string& hostPath, std::string* cardFolder, unsigned long long* mountId);

// Opens or creates the file named by fileName as CreateFileW does (checks,
// share modes, truncation, attributes of a new file). Returns false with
// *error set; the caller owns result->fd otherwise.
[[nodiscard]] bool OpenDeviceFile(LPCWSTR fileName, const OpenRequest& request, OpenResult* result, DWORD* error);

}  // namespace platform
