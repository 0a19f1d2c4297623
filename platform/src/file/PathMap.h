// Device paths ("\My Documents\a.ogg") and where they live on the host
// (<device root>/fs/My Documents/a.ogg).
//
// The device's names are found without regard to case: each component is
// looked up in its folder, the exact spelling first, else the entry whose
// name matches without case. A path never leaves the root: ".." and "."
// are refused, and a symbolic link is never a folder; a link in the last
// place stands for its target only when that target is a plain file inside
// the root.
#pragma once

#include <windows.h>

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
  std::string hostPath;    // the entry, or where a new entry would go
  std::string parentPath;  // its folder on the host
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
};

// Maps devicePath. Succeeds when every folder on the way exists, whether or
// not the last component does; *error gets the platform's code otherwise.
[[nodiscard]] bool ResolveDevicePath(LPCWSTR devicePath, LastComponent last, MappedPath* mapped, DWORD* error);

// The name of the entry of a host folder that equals name without case: the
// exact spelling when it exists, else the first match in byte order. False
// when there is none.
bool FindEntryWithoutCase(const std::string& folder, const std::u16string& name, std::string* found);

// Fills kind, isLink and info of a MappedPath whose hostPath is set (for
// listings, which know their entries' host names already).
void ClassifyEntry(MappedPath* mapped);

}  // namespace platform
