// The layer's own files in the device root, reached through descriptors.

#include "device/RootFiles.h"

#include "file/HostFd.h"
#include "file/PathMap.h"

#include <vocel/device.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<unsigned> s_temporaryCount{0};

std::vector<std::string> SplitRelative(const std::string& relative) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= relative.size(); ++i) {
    if (i == relative.size() || relative[i] == '/') {
      if (i > start)
        parts.push_back(relative.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool IsPlainName(const std::string& part) {
  return part != "." && part != "..";
}

// The next folder below folder; made first when missing and asked for.
int StepInto(int folder, const std::string& name, bool create, mode_t mode) {
  int next = OpenBeneath(folder, name, O_RDONLY | O_DIRECTORY, 0);
  if (next >= 0 || errno != ENOENT || !create)
    return next;
  // mkdirat makes a folder or fails; it never follows a link in the name.
  if (mkdirat(folder, name.c_str(), mode) != 0 && errno != EEXIST)
    return -1;
  return OpenBeneath(folder, name, O_RDONLY | O_DIRECTORY, 0);
}

// The run folder of the root in force, kept open between calls: the
// layer's files are reached through it many times in a run (a short-lived
// start reads notes, stamps and sockets there). It is opened as any root
// folder is, once, and taken again while its path still names that very
// folder; another root, or a folder removed and made again, is opened
// afresh. Users share the descriptor, so that none is closed under another.
class RunFolder {
 public:
  std::shared_ptr<const HostFd> Get() {
    const std::string root = device::Root();
    struct stat now;
    const bool there = lstat((root + "/" + kRunFolderName).c_str(), &now) == 0 && S_ISDIR(now.st_mode);
    std::lock_guard<std::mutex> guard(m_mutex);
    if (there && m_folder && m_root == root && now.st_dev == m_device && now.st_ino == m_inode)
      return m_folder;
    auto folder = std::make_shared<HostFd>(OpenRootFolder(kRunFolderName, true, 0755));
    struct stat opened;
    if (!folder->IsOpen() || fstat(folder->Get(), &opened) != 0)
      return nullptr;
    m_root = root;
    m_device = opened.st_dev;
    m_inode = opened.st_ino;
    m_folder = folder;
    return m_folder;
  }

 private:
  std::mutex m_mutex;
  std::string m_root;
  dev_t m_device = 0;
  ino_t m_inode = 0;
  std::shared_ptr<const HostFd> m_folder;
};

RunFolder& TheRunFolder() {
  static RunFolder* folder = new RunFolder;  // never destroyed: the layer's files are reached during static destruction
  return *folder;
}

}  // namespace

int OpenRootFolder(const std::string& relative, bool create, mode_t mode) {
  const std::string root = device::Root();
  // The root is there but at a device's first start: opened first, made
  // only when missing.
  HostFd folder(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.IsOpen() && errno == ENOENT && create) {
    if (mkdir(root.c_str(), mode) != 0 && errno != EEXIST)
      return -1;
    folder = HostFd(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  if (!folder.IsOpen())
    return -1;
  for (const std::string& part : SplitRelative(relative)) {
    if (!IsPlainName(part)) {
      errno = EINVAL;
      return -1;
    }
    HostFd next(StepInto(folder.Get(), part, create, mode));
    if (!next.IsOpen())
      return -1;
    folder = std::move(next);
  }
  return folder.Release();
}

int OpenRunSubfolder(const std::string& name) {
  if (name.empty() || !IsPlainName(name) || name.find('/') != std::string::npos) {
    errno = EINVAL;
    return -1;
  }
  std::shared_ptr<const HostFd> run = TheRunFolder().Get();
  if (!run)
    return -1;
  HostFd folder(StepInto(run->Get(), name, true, 0700));
  struct stat status;
  if (!folder.IsOpen() || fstat(folder.Get(), &status) != 0)
    return -1;
  if (status.st_uid != getuid()) {
    errno = EACCES;
    return -1;
  }
  if ((status.st_mode & 077) != 0 && fchmod(folder.Get(), 0700) != 0)
    return -1;
  return folder.Release();
}

int OpenRootFile(const std::string& relative, int flags, mode_t mode) {
  const size_t slash = relative.rfind('/');
  const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  if (name.empty() || !IsPlainName(name)) {
    errno = EINVAL;
    return -1;
  }
  HostFd folder(OpenRootFolder(slash == std::string::npos ? std::string() : relative.substr(0, slash), false));
  if (!folder.IsOpen())
    return -1;
  return OpenBeneath(folder.Get(), name, flags | O_NOFOLLOW, mode);
}

bool RootRelativePath(const std::string& hostPath, std::string* relative) {
  const std::string root = device::Root();
  if (hostPath.size() <= root.size() + 1 || hostPath.compare(0, root.size(), root) != 0 || hostPath[root.size()] != '/')
    return false;
  *relative = hostPath.substr(root.size() + 1);
  return true;
}

int OpenFolderOf(const std::string& hostPath, bool create, std::string* name) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos || slash + 1 == hostPath.size()) {
    errno = EINVAL;
    return -1;
  }
  *name = hostPath.substr(slash + 1);
  const std::string folder = hostPath.substr(0, slash);
  std::string relative;
  if (folder == device::Root())
    return OpenRootFolder(std::string(), create);
  if (RootRelativePath(folder, &relative))
    return OpenRootFolder(relative, create);
  return open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int OpenAppendFile(int folder, const std::string& name, mode_t mode) {
  HostFd file(OpenBeneath(folder, name, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK, mode));
  struct stat info;
  if (!file.IsOpen() || fstat(file.Get(), &info) != 0)
    return -1;
  if (!S_ISREG(info.st_mode) || fcntl(file.Get(), F_SETFL, O_WRONLY | O_APPEND) != 0) {
    errno = EACCES;
    return -1;
  }
  return file.Release();
}

std::string PathWithoutLinks(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos)
    return hostPath;
  char* folder = realpath(slash == 0 ? "/" : hostPath.substr(0, slash).c_str(), nullptr);
  if (!folder)
    return hostPath;
  std::string path = std::string(folder) + hostPath.substr(slash);
  free(folder);
  return path;
}

std::string UniqueTemporaryName(const std::string& stem) {
  return stem + "." + std::to_string(getpid()) + "." + std::to_string(++s_temporaryCount) + ".new";
}

namespace {

// A positive decimal number without a leading zero, as std::to_string
// spells one; false for anything else or one beyond max.
bool ParseCount(const std::string& digits, unsigned long long max, unsigned long long* value) {
  if (digits.empty() || digits.size() > 19 || digits[0] == '0')
    return false;
  *value = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9')
      return false;
    *value = *value * 10 + static_cast<unsigned>(digit - '0');
  }
  return *value <= max;
}

}  // namespace

bool ParseTemporaryName(const std::string& name, std::string* stem, pid_t* writer) {
  static const std::string kSuffix = ".new";
  if (name.size() <= kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return false;
  const std::string rest = name.substr(0, name.size() - kSuffix.size());
  const size_t countDot = rest.rfind('.');
  const size_t pidDot = countDot == std::string::npos || countDot == 0 ? std::string::npos : rest.rfind('.', countDot - 1);
  unsigned long long count;
  unsigned long long pid;
  if (pidDot == std::string::npos || pidDot == 0 ||
      !ParseCount(rest.substr(countDot + 1), UINT32_MAX, &count) ||
      !ParseCount(rest.substr(pidDot + 1, countDot - pidDot - 1), static_cast<unsigned long long>(INT32_MAX), &pid))
    return false;
  *stem = rest.substr(0, pidDot);
  *writer = static_cast<pid_t>(pid);
  return true;
}

int CreateFreshFile(int folder, const std::string& name, mode_t mode) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(folder, name.c_str(), flags, mode);
  if (fd >= 0 || errno != EEXIST)
    return fd;
  // unlinkat removes a link itself, never what it points to.
  if (unlinkat(folder, name.c_str(), 0) != 0)
    return -1;
  return openat(folder, name.c_str(), flags, mode);
}

}  // namespace platform
