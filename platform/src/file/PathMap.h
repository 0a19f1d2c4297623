// Device paths ("\My Documents\a.ogg") and where they live on the host
// (<device root>/fs/My Documents/a.ogg).
//
// The device's names are found without regard to case: each component is
// looked up in its folder, the exact spelling first, else the entry whose
// name matches without case. A path never leaves the root: ".." and "."
// are refused, and a symbolic link is never a folder; a link in the last
// place stands for its target only when that target is a plain file inside
// the root.
//
// Host paths are never handed to the kernel as strings for the work itself:
// the folders are opened one by one from the root's descriptor, each
// refusing links in the kernel (openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS where the kernel has it, else openat with
// O_NOFOLLOW), and every open, create, delete, rename and attribute call
// names its entry relative to the folder's descriptor. So swapping an entry
// for a link between the look-up and the call cannot lead outside the root.
#pragma once

#include "file/HostFd.h"

#include <windows.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace platform {

// The host path of an existing entry, or of a new last component in an
// existing folder (spelled as the caller gave it). On failure returns false
// and sets *error to the platform's code (3 missing folder, 5 a link that
// leads outside the root or to a folder, 123 bad name, 206 too long).
[[nodiscard]] bool MapDevicePath(LPCWSTR devicePath, std::string* hostPath, DWORD* error);

// The device path of a host path under the device root ("\" for the root
// itself); empty when the host path lies outside the root.
std::u16string DevicePathFromHost(const std::string& hostPath);

// What one mapped device path names. The layer's file calls work on this.
enum class EntryKind {
  Missing,      // the folder exists, the last component does not
  File,         // a plain file (also through a link to a file in the root)
  Folder,       // a folder (never a link)
  OpaqueLink,   // a link to a folder or outside the root: listed, never followed
  Other,        // a host entry the device cannot use (fifo, socket, device)
};

struct MappedPath {
  std::string hostPath;    // the entry, or where a new entry would go (for naming it, not for opening)
  std::string parentPath;  // its folder on the host
  SharedHostFd parent;     // that folder, opened without passing through any link
  std::string hostName;    // the entry's name in parent ("." for the root itself)
  HostFd linkTarget;       // a file link's target (O_PATH), checked to be a plain file in the root
  std::u16string name;       // the last component as stored (or as given when missing)
  std::u16string givenName;  // the last component as the caller spelled it
  EntryKind kind = EntryKind::Missing;
  bool isRoot = false;      // "\" itself
  bool isTopLevel = false;  // directly in "\"
  bool isLink = false;      // the host entry itself is a symbolic link
  struct stat info = {};    // of the target for File and Folder, of the link for OpaqueLink
};

enum class LastComponent {
  Name,     // a plain name
  Pattern,  // may hold the wildcards '*' and '?': not looked up
  AsGiven,  // a plain name, not looked up: the caller opens it as spelled
};

// Maps devicePath. Succeeds when every folder on the way exists, whether or
// not the last component does; *error gets the platform's code otherwise.
[[nodiscard]] bool ResolveDevicePath(LPCWSTR devicePath, LastComponent last, MappedPath* mapped, DWORD* error);

// The name of the entry of a host folder that equals name without case: the
// exact spelling when it exists, else the first match in byte order. False
// when there is none.
bool FindEntryWithoutCase(const std::string& folder, const std::u16string& name, std::string* found);
bool FindEntryWithoutCase(int folder, const std::u16string& name, std::string* found);
// The same; for the exact spelling, *info gets what the entry is (not
// through a link) and *stated is set.
bool FindEntryWithoutCase(int folder, const std::u16string& name, std::string* found, struct stat* info,
                          bool* stated);

// Fills kind, isLink, info and linkTarget of a MappedPath whose parent and
// hostName are set (for listings, which know their entries' names already).
void ClassifyEntry(MappedPath* mapped);
// The same from what fstatat (not following a link) just said of the entry.
void ClassifyStatedEntry(MappedPath* mapped, const struct stat& info);

// Opens the existing entry with open(2) flags: the entry itself, never
// through a link, except a file link through its checked target. -1 with
// *error set on failure (5 when a link took the entry's place).
[[nodiscard]] int OpenEntry(const MappedPath& mapped, int flags, DWORD* error);

// Opens an existing plain file of the device for reading, as the layer's
// readers of device files need it (pictures, data modules): through the
// folders' descriptors, refusing what is not a plain file. -1 with *error
// set on failure.
[[nodiscard]] int OpenDeviceFileForReading(LPCWSTR devicePath, DWORD* error);

// The same for a path already mapped: the plain file it names, opened
// through its folder's descriptor, so what a caller checked is what it
// reads, loads or runs (through /proc/self/fd). -1 with *error set.
[[nodiscard]] int OpenMappedFileForReading(const MappedPath& mapped, DWORD* error);

// Creates the missing entry as a new file (O_CREAT | O_EXCL: never through
// a link). -1 with errno set on failure.
[[nodiscard]] int CreateEntry(const MappedPath& mapped, int flags, mode_t mode);

// The kernel's name of an open descriptor ("/proc/self/fd/<fd>"): opening
// it reaches the very file the descriptor holds, wherever it is now and
// whatever took its old place.
std::string DescriptorPath(int fd);

// Opens name (one component, never "." or "..") below dirFd with open(2)
// flags (O_CLOEXEC added), refusing to pass through or end in a link. -1
// with errno set (ELOOP for a link).
[[nodiscard]] int OpenBeneath(int dirFd, const std::string& name, int flags, mode_t mode);

// A folder below dirFd, opened for listing (O_RDONLY | O_DIRECTORY) without
// passing through a link; -1 with errno set.
[[nodiscard]] int OpenFolderBeneath(int dirFd, const std::string& name);

// A listing of the folder open at folder, on a descriptor of its own (the
// folder's stays as it is); null on failure. Ends with closedir.
DIR* OpenListing(int folder);

// Makes the look-ups walk with openat and O_NOFOLLOW even where the kernel
// has openat2, so that tests cover both ways.
void UseOpenat2ForTesting(bool use);
// The same for the extended attributes of an entry: named in its folder's
// descriptor (getxattrat, setxattrat) or through /proc.
void UseXattrAtForTesting(bool use);

// A path the xattr calls can take for the entry, resolved through the
// descriptors (/proc/self/fd/...). followsLastLink tells whether the call
// must follow the last component (a file link's target) or must not (the
// entry itself: use the l*xattr calls).
std::string EntryAttributePath(const MappedPath& mapped, bool* followsLastLink);

}  // namespace platform
