#include "file/PathMap.h"

#include "file/FolderNameCache.h"
#include "file/HeldFolders.h"
#include "file/NameCompare.h"
#include "file/PathSeparators.h"
#include "file/file_private.h"
#include "text/Utf.h"

#include <vocel/device.h>

#include <linux/openat2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr size_t kMaxDevicePath = MAX_PATH - 1;  // characters, without the NUL
constexpr size_t kMaxHostName = NAME_MAX;        // bytes of one host component

bool IsForbiddenChar(char16_t c) {
  if (c < 0x20)
    return true;
  switch (c) {
    case u'<': case u'>': case u':': case u'"': case u'|': case u'?': case u'*':
      return true;
    default:
      return false;
  }
}

// Splits "\a\b\c" into its components; an empty component (a doubled or a
// trailing separator) is dropped.
std::vector<std::u16string> SplitComponents(const char16_t* path, size_t length) {
  std::vector<std::u16string> components;
  size_t start = 0;
  for (size_t i = 0; i <= length; ++i) {
    if (i == length || IsPathSeparator(path[i])) {
      if (i > start)
        components.emplace_back(path + start, i - start);
      start = i + 1;
    }
  }
  return components;
}

DWORD CheckComponent(const std::u16string& component, bool allowWildcards) {
  if (component == u"." || component == u"..")
    return ERROR_INVALID_NAME;
  for (char16_t c : component) {
    if (allowWildcards && (c == u'*' || c == u'?'))
      continue;
    if (IsForbiddenChar(c))
      return ERROR_INVALID_NAME;
  }
  return ERROR_SUCCESS;
}

// Set once the kernel has answered that it has no openat2.
std::atomic<bool> g_noOpenat2{false};

// The entry of folder that equals name without case, for a name that is
// not on the host as spelled.
bool FindEntryInListing(int folder, const SharedHostFd* shared, const std::u16string& name, std::string* found) {
  switch (LookUpCachedName(folder, shared, name, found)) {
    case CachedLookup::Found:
      return true;
    case CachedLookup::Absent:
      return false;
    case CachedLookup::Unknown:
      break;
  }
  DIR* dir = OpenListing(folder);
  if (!dir)
    return false;
  bool any = false;
  size_t entries = 0;
  while (struct dirent* entry = readdir(dir)) {
    std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..")
      continue;
    ++entries;
    if (!NamesEqual(FromUtf8(candidate), name))
      continue;
    if (!any || candidate < *found)
      *found = candidate;
    any = true;
  }
  closedir(dir);
  NoteFolderListed(folder, shared, entries);
  return any;
}

// The entry of folder whose name equals name without case: the exact
// spelling when it exists, else the first matching entry in byte order (so
// that two host names differing only in case give a stable answer). A large
// folder's names are kept, so that a name it lacks costs no listing. For the
// exact spelling, *info gets what the entry is (not through a link) and
// *stated is set; a name found otherwise still needs its look.
// shared: the folder's descriptor as held by the walk, when it is one.
bool FindEntry(int folder, const SharedHostFd* shared, const std::u16string& name, const std::string& utf8Name,
               std::string* found, struct stat* info, bool* stated) {
  *stated = fstatat(folder, utf8Name.c_str(), info, AT_SYMLINK_NOFOLLOW) == 0;
  if (*stated) {
    *found = utf8Name;
    return true;
  }
  return FindEntryInListing(folder, shared, name, found);
}

std::string CanonicalRoot() {
  std::string root = device::FileSystemRoot();
  char* resolved = realpath(root.c_str(), nullptr);
  if (!resolved)
    return root;
  std::string canonical = resolved;
  free(resolved);
  return canonical;
}

bool IsInsideRoot(const std::string& canonicalPath, const std::string& canonicalRoot) {
  return canonicalPath.size() > canonicalRoot.size() &&
         canonicalPath.compare(0, canonicalRoot.size(), canonicalRoot) == 0 &&
         canonicalPath[canonicalRoot.size()] == '/';
}

// Where the kernel says an open descriptor's file is now.
std::string CurrentPathOf(int fd) {
  char buffer[PATH_MAX];
  ssize_t length = readlink(DescriptorPath(fd).c_str(), buffer, sizeof buffer);
  return length > 0 && static_cast<size_t>(length) < sizeof buffer ? std::string(buffer, length) : std::string();
}

// A link stands for its target only when that is a plain file in the root.
// The target is opened first (O_PATH: no side effects, whatever it is) and
// then checked, so what was checked is what later calls use.
void ClassifyLink(MappedPath* mapped) {
  mapped->isLink = true;
  mapped->kind = EntryKind::OpaqueLink;
  HostFd target(openat(mapped->parent.Get(), mapped->hostName.c_str(), O_PATH | O_CLOEXEC));
  struct stat info;
  if (!target.IsOpen() || fstat(target.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      !IsInsideRoot(CurrentPathOf(target.Get()), CanonicalRoot()))
    return;
  mapped->kind = EntryKind::File;
  mapped->info = info;
  mapped->linkTarget = std::move(target);
}

bool Fail(DWORD code, DWORD* error) {
  if (error)
    *error = code;
  return false;
}

// Not blocking until it is known to be a plain file, and clears the flag
// then: a fifo that took the entry's place must not hang the reader.
bool IsPlainFileOpened(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && fcntl(fd, F_SETFL, O_RDONLY) == 0;
}

// The plain file under the name as given in its walked folder, opened for
// reading and checked once open; -1 for anything else there (no entry of
// that spelling, a link, a folder, a host special), which is then looked
// up the usual way. Opening first spares a reader the look before the open
// for the common case; what turns out not to be a plain file was only
// opened non-blocking (never as a terminal) and is closed at once.
int OpenPlainFileAsGiven(const MappedPath& mapped) {
  HostFd fd(OpenBeneath(mapped.parent.Get(), mapped.hostName, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0));
  return fd.IsOpen() && IsPlainFileOpened(fd.Get()) ? fd.Release() : -1;
}

}  // namespace

std::string DescriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// The kernel enforces it: openat2 stays beneath dirFd and follows no link;
// older kernels get openat with O_NOFOLLOW, the same for a single
// component. A sandbox that filters openat2 answers EPERM: that call is
// retried with openat (which answers EPERM again when the file itself
// refuses).
int OpenBeneath(int dirFd, const std::string& name, int flags, mode_t mode) {
  flags |= O_CLOEXEC;
  if (!g_noOpenat2.load(std::memory_order_relaxed)) {
    struct open_how how = {};
    how.flags = static_cast<unsigned long long>(flags);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = syscall(SYS_openat2, dirFd, name.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
      return static_cast<int>(fd);
    if (errno == ENOSYS)
      g_noOpenat2.store(true, std::memory_order_relaxed);
  }
  return openat(dirFd, name.c_str(), flags | O_NOFOLLOW, mode);
}

bool FindEntryWithoutCase(const std::string& folder, const std::u16string& name, std::string* found) {
  HostFd folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return folderFd.IsOpen() && FindEntryWithoutCase(folderFd.Get(), name, found);
}

bool FindEntryWithoutCase(int folder, const std::u16string& name, std::string* found) {
  struct stat info;
  bool stated;
  return FindEntryWithoutCase(folder, name, found, &info, &stated);
}

bool FindEntryWithoutCase(int folder, const std::u16string& name, std::string* found, struct stat* info,
                          bool* stated) {
  return FindEntry(folder, nullptr, name, ToUtf8(name), found, info, stated);
}

bool ResolveDevicePath(LPCWSTR devicePath, LastComponent last, MappedPath* mapped, DWORD* error) {
  if (!devicePath || !mapped)
    return Fail(ERROR_INVALID_PARAMETER, error);
  size_t length = 0;
  while (devicePath[length] && length <= kMaxDevicePath)
    ++length;
  if (length > kMaxDevicePath)
    return Fail(ERROR_FILENAME_EXCED_RANGE, error);
  std::vector<std::u16string> components = SplitComponents(devicePath, length);
  for (size_t i = 0; i < components.size(); ++i) {
    bool isLast = i + 1 == components.size();
    if (DWORD code = CheckComponent(components[i], isLast && last == LastComponent::Pattern))
      return Fail(code, error);
  }
  if (length == 0 || !IsPathSeparator(devicePath[0]))
    return Fail(ERROR_PATH_NOT_FOUND, error);  // no current folder on the device

  *mapped = MappedPath();
  const std::string root = device::FileSystemRoot();
  // Every component but the last is a folder to pass through.
  const size_t folders = components.empty() ? 0 : components.size() - 1;
  WalkStart start;
  if (!StartWalk(root, components, folders, &start))
    return Fail(ERROR_PATH_NOT_FOUND, error);
  std::string folder = std::move(start.hostPath);
  SharedHostFd folderFd = std::move(start.folder);
  if (components.empty()) {
    mapped->hostPath = folder;
    mapped->parentPath = folder;
    mapped->parent = std::move(folderFd);
    mapped->hostName = ".";
    mapped->isRoot = true;
    ClassifyEntry(mapped);
    if (mapped->kind != EntryKind::Folder)
      return Fail(ERROR_PATH_NOT_FOUND, error);
    return true;
  }

  for (size_t i = start.depth; i < components.size(); ++i) {
    const std::u16string& component = components[i];
    std::string utf8 = ToUtf8(component);
    if (utf8.size() > kMaxHostName)
      return Fail(ERROR_FILENAME_EXCED_RANGE, error);
    bool isLast = i + 1 == components.size();
    std::string found;
    struct stat info;
    bool stated = false;
    bool exists = !(isLast && last != LastComponent::Name) &&
                  FindEntry(folderFd.Get(), &folderFd, component, utf8, &found, &info, &stated);
    if (!isLast) {
      // A link is never a folder, so nothing can pass through one.
      SharedHostFd next(exists ? OpenFolderBeneath(folderFd.Get(), found) : -1);
      if (!next.IsOpen())
        return Fail(ERROR_PATH_NOT_FOUND, error);
      folderFd = std::move(next);
      folder += "/" + found;
      WatchWalkedFolder(folderFd.Get(), &start);
      if (i + 1 == folders)
        HoldWalkedFolder(folders, folderFd, folder, start);
      continue;
    }
    mapped->parentPath = folder;
    mapped->parent = std::move(folderFd);
    mapped->hostName = exists ? found : utf8;
    mapped->isTopLevel = components.size() == 1;
    mapped->name = exists ? FromUtf8(found) : component;
    mapped->givenName = component;
    mapped->hostPath = folder + "/" + mapped->hostName;
    if (exists && stated)
      ClassifyStatedEntry(mapped, info);
    else if (exists)
      ClassifyEntry(mapped);
  }
  return true;
}

void ClassifyEntry(MappedPath* mapped) {
  struct stat info;
  if (fstatat(mapped->parent.Get(), mapped->hostName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    mapped->linkTarget.Reset();
    mapped->isLink = false;
    mapped->kind = EntryKind::Missing;
    return;
  }
  ClassifyStatedEntry(mapped, info);
}

void ClassifyStatedEntry(MappedPath* mapped, const struct stat& info) {
  mapped->linkTarget.Reset();
  mapped->isLink = false;
  mapped->info = info;
  if (S_ISLNK(info.st_mode))
    ClassifyLink(mapped);
  else if (S_ISREG(info.st_mode))
    mapped->kind = EntryKind::File;
  else if (S_ISDIR(info.st_mode))
    mapped->kind = EntryKind::Folder;
  else
    mapped->kind = EntryKind::Other;
}

int OpenEntry(const MappedPath& mapped, int flags, DWORD* error) {
  int fd = mapped.linkTarget.IsOpen() ? open(DescriptorPath(mapped.linkTarget.Get()).c_str(), flags | O_CLOEXEC)
                                      : OpenBeneath(mapped.parent.Get(), mapped.hostName, flags, 0);
  if (fd < 0 && error)
    *error = errno == ELOOP ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
  return fd;
}

int OpenDeviceFileForReading(LPCWSTR devicePath, DWORD* error) {
  MappedPath mapped;
  if (!ResolveDevicePath(devicePath, LastComponent::AsGiven, &mapped, error))
    return -1;
  if (!mapped.isRoot) {
    int fd = OpenPlainFileAsGiven(mapped);
    if (fd >= 0)
      return fd;
  }
  if (!ResolveDevicePath(devicePath, LastComponent::Name, &mapped, error))
    return -1;
  return OpenMappedFileForReading(mapped, error);
}

int OpenMappedFileForReading(const MappedPath& mapped, DWORD* error) {
  if (mapped.kind != EntryKind::File) {
    Fail(mapped.kind == EntryKind::Missing ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED, error);
    return -1;
  }
  HostFd fd(OpenEntry(mapped, O_RDONLY | O_NONBLOCK, error));
  if (!fd.IsOpen())
    return -1;
  if (!IsPlainFileOpened(fd.Get())) {
    Fail(ERROR_ACCESS_DENIED, error);
    return -1;
  }
  return fd.Release();
}

int CreateEntry(const MappedPath& mapped, int flags, mode_t mode) {
  return OpenBeneath(mapped.parent.Get(), mapped.hostName, flags | O_CREAT | O_EXCL, mode);
}

int OpenFolderBeneath(int dirFd, const std::string& name) {
  return OpenBeneath(dirFd, name, O_RDONLY | O_DIRECTORY, 0);
}

DIR* OpenListing(int folder) {
  int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
  if (!dir && listing >= 0)
    close(listing);
  return dir;
}

void UseOpenat2ForTesting(bool use) {
  g_noOpenat2.store(!use);
}

std::string EntryAttributePath(const MappedPath& mapped, bool* followsLastLink) {
  *followsLastLink = mapped.linkTarget.IsOpen();
  if (*followsLastLink)
    return DescriptorPath(mapped.linkTarget.Get());
  return DescriptorPath(mapped.parent.Get()) + "/" + mapped.hostName;
}

bool MapDevicePath(LPCWSTR devicePath, std::string* hostPath, DWORD* error) {
  MappedPath mapped;
  if (!ResolveDevicePath(devicePath, LastComponent::Name, &mapped, error))
    return false;
  if (mapped.kind == EntryKind::OpaqueLink || mapped.kind == EntryKind::Other)
    return Fail(ERROR_ACCESS_DENIED, error);
  if (hostPath)
    *hostPath = mapped.hostPath;
  return true;
}

std::u16string DevicePathFromHost(const std::string& hostPath) {
  for (const std::string& root : {device::FileSystemRoot(), CanonicalRoot()}) {
    if (hostPath == root || hostPath == root + "/")
      return u"\\";
    if (!IsInsideRoot(hostPath, root))
      continue;
    std::u16string devicePath = FromUtf8(hostPath.substr(root.size()));
    std::replace(devicePath.begin(), devicePath.end(), u'/', u'\\');
    return devicePath;
  }
  return std::u16string();
}

}  // namespace platform
