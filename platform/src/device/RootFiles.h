// The layer's own files in the device root (state files, locks, logs,
// sockets' folders, the staged program folder), reached the way the file
// layer reaches the device's files: from the root's descriptor, one folder
// at a time, never through a link (file/PathMap.h OpenBeneath). A link
// planted anywhere below the root, or swapped in while a file is opened,
// fails the open (ELOOP) instead of leading out of the root.
#pragma once

#include <string>

#include <sys/types.h>

namespace platform {

// <root>/run: the state of the running device processes.
constexpr char kRunFolderName[] = "run";

// The folder <root>/<relative> ("run", "bluetooth/received/0010C6A1B2C3";
// "" is the root itself), opened O_RDONLY | O_DIRECTORY. With create,
// missing folders on the way are made with mode. -1 with errno set.
[[nodiscard]] int OpenRootFolder(const std::string& relative, bool create, mode_t mode = 0755);

// <root>/run/<name> (one component), opened O_RDONLY | O_DIRECTORY: made
// owner-only when missing, made owner-only again when others may enter it,
// and refused (EACCES) unless it is a folder of this user. -1 with errno set.
[[nodiscard]] int OpenRunSubfolder(const std::string& name);

// The file <root>/<relative>, opened with flags (O_NOFOLLOW and O_CLOEXEC
// are always added; O_CREAT takes mode). Its folders must exist. -1 with
// errno set.
[[nodiscard]] int OpenRootFile(const std::string& relative, int flags, mode_t mode = 0644);

// The part of hostPath below the device root in force ("run/power" for
// <root>/run/power); false when hostPath does not lie below the root.
bool RootRelativePath(const std::string& hostPath, std::string* relative);

// The folder that holds hostPath, opened O_DIRECTORY: through the root's
// descriptor when it lies in the root, else as the host names it. *name
// gets the last component. -1 with errno set.
[[nodiscard]] int OpenFolderOf(const std::string& hostPath, bool create, std::string* name);

// An existing plain file or a new one at folder/name for appending (a log),
// never through a link; a fifo or anything else in its place is refused
// without blocking. -1 with errno set.
[[nodiscard]] int OpenAppendFile(int folder, const std::string& name, mode_t mode);

// hostPath with its folder spelled without links (as realpath gives it),
// for the openers that take only a path (SQLite): with their own flag
// against a link in the last place, no link is followed at all.
std::string PathWithoutLinks(const std::string& hostPath);

// A name for a new file in a folder that no other writer (of this process
// or another) picks: "<stem>.<pid>.<count>.new". Created with O_EXCL, so
// even a name taken meanwhile is never opened.
std::string UniqueTemporaryName(const std::string& stem);

// Whether name is one UniqueTemporaryName gives, spelled exactly as it
// spells it; *stem and *writer get its stem and the process id it names.
bool ParseTemporaryName(const std::string& name, std::string* stem, pid_t* writer);

// Opens a new file at folder/name for writing (O_CREAT | O_EXCL, never
// through a link); a leftover of that name from a writer that died is
// removed first. -1 with errno set.
[[nodiscard]] int CreateFreshFile(int folder, const std::string& name, mode_t mode);

}  // namespace platform
